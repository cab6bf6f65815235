/*
 * Keeps two lists of protocol stacks, one reached through interfaces and one through gateway
 * devices, and gives out handles on them. A stack is added first, then a handle is opened on it by
 * name; later calls bring that handle back, and the registry of the instance key turns it into a
 * route of stack, lower manager and lower handle. Calls by name work on the lists under the
 * manager lock, while calls by handle go through the registry and do not take that lock here.
 * Methods that hold the manager lock call others that take it again, so it must be one the same
 * thread can enter repeatedly.
 */
#include "protocol/ProtocolStackManager.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxSingleLock.h"
#include "interface/InterfaceKinds.h"
#include "interface/InterfaceManager.h"
#include "protocol/GatewayDeviceManager.h"
#include "protocol/GatewayPStoDevice.h"
#include "protocol/InterfacePlugInManager.h"
#include "protocol/ProtocolStack_CANopen.h"
#include "protocol/ProtocolStack_EtherCAT.h"
#include "protocol/ProtocolStack_InfoteamSerial.h"
#include "protocol/ProtocolStack_ZeltoSerialV1.h"
#include "protocol/ProtocolStack_ZeltoSerialV2.h"

#include <array>
#include <mutex>

namespace
{
// The stacks the factory makes, in the order the names are listed, and the settle time of the
// port-update worker each gets (0: none).
struct SStackFactoryEntry
{
    // Compared without regard to case when a stack is created, and handed out in this spelling by
    // GetProtocolStackNames.
    const char* name;
    // A plain function pointer, so that a row can name either the general template or a function
    // with extra set-up, as EtherCAT does.
    std::unique_ptr<CProtocolStackBase> (*create)();
    // Zero does more than skip the delay: CreateProtocolStack then makes no plug-in manager at
    // all, so code that walks the stacks has to expect a null one.
    uint32_t plugInSettleTime;
};

// The managers alive in the process, for RequestStopOfWorkers.
std::mutex& LiveManagersMutex()
{
    // A local static is built on first use, and the language makes that first use thread-safe. A
    // manager that is constructed during static initialisation of another source file therefore
    // still finds a ready mutex.
    static std::mutex mutex;
    return mutex;
}

// The list holds plain pointers and owns nothing. An entry is valid because the constructor adds
// it as its last step and the destructor removes it as its first. Hold LiveManagersMutex for as
// long as the list or a pointer taken from it is in use.
std::vector<CProtocolStackManager*>& LiveManagers()
{
    static std::vector<CProtocolStackManager*> managers;
    return managers;
}

// Gives each stack class a creator with the same signature, which the factory table needs. The
// return converts the pointer to the base class, so TStack must derive from CProtocolStackBase or
// the table does not compile.
template <class TStack>
std::unique_ptr<CProtocolStackBase> CreateStack()
{
    return std::make_unique<TStack>();
}

// EtherCAT has its own creator because the mailbox starts and lengths have to be set on the
// concrete class; once the stack is returned as a base pointer, the callers here no longer see
// that method.
std::unique_ptr<CProtocolStackBase> CreateEtherCATStack()
{
    auto stack = std::make_unique<CProtocolStack_EtherCAT>();
    stack->SetMailboxSettings(CProtocolStack_EtherCAT::kDefaultMailboxStarts,
                              CProtocolStack_EtherCAT::kDefaultMailboxLengths);
    return stack;
}

constexpr uint32_t kZeltoSerialSettleTime = 500;

// The row order is visible outside: it is the order of GetProtocolStackNames and so the order in
// which InitProtocolStacks adds the stacks. Keep the array size equal to the number of rows. A
// surplus row fails to compile, but a missing one leaves an entry with a null name and a null
// creator, which the loops over the table would then use.
const std::array<SStackFactoryEntry, 5> kStackFactory = {{
    {"ZELTO_RS232", &CreateStack<CProtocolStack_ZeltoSerialV1>, kZeltoSerialSettleTime},
    {"ZELTO SERIAL V2", &CreateStack<CProtocolStack_ZeltoSerialV2>, kZeltoSerialSettleTime},
    {"CANopen", &CreateStack<CProtocolStack_CANopen>, 0},
    {"INFOTEAM SERIAL", &CreateStack<CProtocolStack_InfoteamSerial>, CProtocolStack_InfoteamSerial::kPlugInSettleTime},
    {"EtherCAT-CoE", &CreateEtherCATStack, 0},
}};
}

// The two Init calls are qualified with the class name, since a virtual call from a constructor
// would not reach a derived class anyway. Joining the live list comes last, so that
// RequestStopOfWorkers on another thread meets the manager only when its registry and error
// handling are set.
CProtocolStackManager::CProtocolStackManager(int32_t instanceKey)
    : CProtocolStackManagerBase(instanceKey)
{
    m_layer = Layer::Protocol;
    CProtocolStackManager::InitClassName();
    CProtocolStackManager::InitErrorHandling();
    // Registers this manager as a user of the registry that belongs to the instance key. The
    // destructor must give it back with the same key and the same pointer.
    m_registry = CHandleRegistrationMap_PS::GetRegistry(instanceKey, this);
    std::lock_guard<std::mutex> guard(LiveManagersMutex());
    LiveManagers().push_back(this);
}

// The order matters. Leaving the live list first means RequestStopOfWorkers can no longer pick
// this manager up, and waits for a call that is already using it. The registry is released next,
// before the stacks its entries were registered with are destroyed under the manager lock.
CProtocolStackManager::~CProtocolStackManager()
{
    {
        // The inner block frees the live-list mutex before the manager lock is taken.
        // RequestStopOfWorkers takes the two in the order mutex, then manager lock, so holding
        // both here the other way round could deadlock.
        std::lock_guard<std::mutex> guard(LiveManagersMutex());
        std::erase(LiveManagers(), this);
    }
    CHandleRegistrationMap_PS::ReleaseRegistry(m_instanceKey, this);
    m_registry = nullptr;
    CDvxSingleLock managerLock(&m_managerLock, true);
    // All port-update workers are asked first, so that they end together while each is joined.
    RequestStopOfWorkersLocked();
    m_stacks.clear();
    m_gatewayStacks.clear();
}

// Asks the workers of the managers with this instance key to stop; managers with another key are
// passed over. The live-list mutex stays held for the whole walk, which keeps a manager from being
// destroyed while it is used. The price is that managers cannot be created or destroyed until the
// walk ends.
void CProtocolStackManager::RequestStopOfWorkers(int32_t instanceKey)
{
    std::lock_guard<std::mutex> guard(LiveManagersMutex());
    for (CProtocolStackManager* manager : LiveManagers())
    {
        if (manager->m_instanceKey == instanceKey)
        {
            // Second lock of the fixed order: live-list mutex first, manager lock inside it. A
            // thread that waits for the mutex while it holds one of these manager locks could
            // block this loop and itself.
            CDvxSingleLock managerLock(&manager->m_managerLock, true);
            manager->RequestStopOfWorkersLocked();
        }
    }
}

// The caller must hold the manager lock, since the list is walked without taking it here.
void CProtocolStackManager::RequestStopOfWorkersLocked()
{
    for (const auto& stack : m_stacks)
    {
        // CANopen and EtherCAT-CoE have a settle time of 0 in the factory table and so get no
        // plug-in manager from it. For them there is nothing to stop.
        if (stack->GetPlugInManager() != nullptr)
        {
            stack->GetPlugInManager()->RequestStopMonitoring();
        }
    }
}

// Reaches the stacks that are in the two lists at the time of the call. For the stack and lower
// manager behind a single handle, SetHandleJournal is the one to use.
void CProtocolStackManager::SetJournal(CCommandJournal* journal)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    // Taking the addresses of both lists lets one loop body serve interface and gateway stacks
    // without copying the owning pointers. It compiles only while both lists have the same type.
    for (const auto* stacks : {&m_stacks, &m_gatewayStacks})
    {
        for (const auto& stack : *stacks)
        {
            stack->SetJournal(journal);
        }
    }
}

void CProtocolStackManager::ResetJournal()
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    for (const auto* stacks : {&m_stacks, &m_gatewayStacks})
    {
        for (const auto& stack : *stacks)
        {
            stack->ResetJournal();
        }
    }
}

// Uses the null journal that SetHandleJournal understands as a reset, so setting and resetting
// share one path to the handle.
bool CProtocolStackManager::ResetHandleJournal(uint32_t handle)
{
    return SetHandleJournal(handle, nullptr);
}

// A null journal means reset. The change is made on the handle's stack and then one layer down
// with the lower handle, so that both layers record into the same journal. The result tells only
// whether the handle could be resolved: the answers of the lower layer are not looked at, and no
// error info is filled, because null is passed for it.
bool CProtocolStackManager::SetHandleJournal(uint32_t handle, CCommandJournal* journal)
{
    return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
        if (journal != nullptr)
        {
            route.stack->SetJournal(journal);
            route.lowerManager->SetHandleJournal(route.lowerHandle, journal);
        }
        else
        {
            route.stack->ResetJournal();
            route.lowerManager->ResetHandleJournal(route.lowerHandle);
        }
        return true;
    });
}

// The checks for registry and command come first in the chain because the command is dereferenced
// while the arguments of RunCommandOnEntry are built. The registry resolves the handle, then
// ExecuteInLayerOrBelow gets both possible targets, this layer's stack and the lower manager with
// its own handle.
bool CProtocolStackManager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    return m_registry != nullptr && command != nullptr &&
           m_registry->RunCommandOnEntry(
               handle, *command,
               [&](const SRoute& route, bool& keepLock) {
                   // keepLock is a reference that belongs to the registry, so whatever the
                   // execution sets there is seen by the registry after this function returns.
                   // Pass it on as it is rather than through a local copy.
                   return ExecuteInLayerOrBelow(*command, *route.stack, *route.lowerManager, route.lowerHandle,
                                                transactionHandle, keepLock);
               },
               [] { return false; });
}

// A request for this manager's own layer is answered by the stack. A request for another layer
// goes down unchanged except for the handle, which is replaced by the lower one, since a handle
// has a meaning only in the manager that gave it out.
bool CProtocolStackManager::GetCommandInfo(uint32_t handle, int layer, CStdStr* text)
{
    return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
        if (layer == m_layer)
        {
            return route.stack->GetCommandInfo(text);
        }
        return route.lowerManager->GetCommandInfo(route.lowerHandle, layer, text);
    });
}

// Both calls are made before the results are joined. Writing them directly into one && expression
// would skip the lower manager when the stack refuses, and the two layers could end up in
// different modes.
bool CProtocolStackManager::SetGatewayLockingMode(uint32_t handle, int mode)
{
    return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
        const bool stackResult = route.stack->SetMode(mode);
        const bool lowerResult = route.lowerManager->SetGatewayLockingMode(route.lowerHandle, mode);
        return stackResult && lowerResult;
    });
}

// Gives the errors this manager reports its layer and name. Without an error-handling object it
// returns false and changes nothing; the constructor does not look at that result.
bool CProtocolStackManager::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Protocol, "ProtocolStackManager");
    m_errorHandling->SetProducer(&producer);
    return true;
}

// The four layer-parameter calls pass straight to the registry, which gets the layer along with
// the handle and so decides where the parameter belongs. With no registry they return false and
// leave the error info untouched, so a caller should go by the result and not by the code alone.
bool CProtocolStackManager::SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                                                  CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->SetLayerParameterText(layer, handle, name, text, errorInfo);
}

bool CProtocolStackManager::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                              uint32_t size, CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->SetLayerParameter(layer, handle, name, data, size, errorInfo);
}

bool CProtocolStackManager::GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                                                  CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->GetLayerParameterText(layer, handle, name, text, errorInfo);
}

bool CProtocolStackManager::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer,
                                              uint32_t size, CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
}

// Own layer and lower layers take different paths: the first is answered by GetOwnLayerManager,
// the others by the lower manager behind the handle. Neither path sets an error code here, as
// there is no error info to put it in.
bool CProtocolStackManager::GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager,
                                            uint32_t* managerHandle)
{
    if (layer == m_layer)
    {
        return GetOwnLayerManager(handle, manager, managerHandle);
    }
    return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
        return route.lowerManager->GetLayerManager(route.lowerHandle, layer, manager, managerHandle);
    });
}

bool CProtocolStackManager::InitClassName()
{
    m_className = "CProtocolStackManager";
    return true;
}

// Starts from an empty list, so each name of the factory table leads to a newly created stack. The
// loop ends at the first failure and keeps what was added before it. If CANopen, the third row,
// fails, the two Zelto serial stacks are in the list, and INFOTEAM SERIAL and EtherCAT-CoE have
// not been tried.
bool CProtocolStackManager::InitProtocolStacks(CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    m_stacks.clear();
    std::vector<CStdStr> names;
    GetProtocolStackNames(&names);
    for (const CStdStr& name : names)
    {
        if (!AddProtocolStack(name, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// This and the next two methods differ only in how much of the stack they set up: its interfaces,
// one named interface, or one port of an interface. Finding or creating the stack and adding it to
// the list is left to AddProtocolStackWith.
bool CProtocolStackManager::AddProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(stackName, errorInfo,
                                [&](CProtocolStackBase& stack) { return stack.InitInterfaces(errorInfo); });
}

bool CProtocolStackManager::AddProtocolStackInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                                      CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitInterface(interfaceName, errorInfo);
    });
}

bool CProtocolStackManager::AddProtocolStackPort(const CStdStr& stackName, const CStdStr& interfaceName,
                                                 const CStdStr& portName, CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitPort(interfaceName, portName, errorInfo);
    });
}

// Finds or creates the stack, runs the given set-up on it and keeps a new stack only if that
// succeeded. When the set-up of a new stack fails, the local owner destroys it and the list is as
// before; a stack that was already listed stays listed whatever the set-up returns.
bool CProtocolStackManager::AddProtocolStackWith(const CStdStr& stackName, CErrorInfo* errorInfo,
                                                 const std::function<bool(CProtocolStackBase&)>& setUp)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = nullptr;
    std::unique_ptr<CProtocolStackBase> created;
    // The extra null test catches an empty stack name, for which GetOrCreateProtocolStack returns
    // true without a stack. The result is then false with no error code set.
    if (!GetOrCreateProtocolStack(stackName, &stack, created, errorInfo) || stack == nullptr)
    {
        return false;
    }
    if (!setUp(*stack))
    {
        return false;
    }
    // Filled only when the stack was made in this call. Adding "CANopen" and later "canopen" thus
    // gives one list entry: the second call finds the first stack, created stays empty, and the
    // set-up runs on the existing object.
    if (created)
    {
        m_stacks.push_back(std::move(created));
    }
    return true;
}

// On return, stack points to the object to work on, and created owns it only if it is new, so the
// caller has to move created into a list or lose the stack. An empty name returns true with a null
// stack. The instance key and the event source are set on a found stack as well as on a new one,
// so a repeated add brings them up to date.
bool CProtocolStackManager::GetOrCreateProtocolStack(const CStdStr& stackName, CProtocolStackBase** stack,
                                                     std::unique_ptr<CProtocolStackBase>& created,
                                                     CErrorInfo* errorInfo)
{
    *stack = nullptr;
    created.reset();
    if (stackName.empty())
    {
        return true;
    }
    *stack = FindProtocolStack(stackName);
    if (*stack == nullptr)
    {
        if (!CreateProtocolStack(stackName, created))
        {
            SetError(ErrorCode::kBadProtocolStackName, errorInfo);
            return false;
        }
        *stack = created.get();
    }
    (*stack)->SetInstanceKey(m_instanceKey);
    (*stack)->SetEventSource(m_eventsSource.get());
    return true;
}

// A stack that is not in the list counts as success, so a caller can set lists for stacks that
// were not added. False with kInternal means the stack exists and refused the list.
bool CProtocolStackManager::SetBaudRateList(const CStdStr& stackName, const CStdStr& interfaceName,
                                            const std::vector<int32_t>& baudrates, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    if (stack != nullptr && !stack->SetBaudRateList(interfaceName, baudrates))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// Follows the rule of SetBaudRateList: an unlisted stack is no error. SetDefaultInterfaceSettings
// and SetDefaultPortSettings are stricter and report kBadProtocolStackName in that case.
bool CProtocolStackManager::SetDefaultSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                               uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    if (stack != nullptr && !stack->SetDefaultSettings(interfaceName, baudrate, timeout))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// A missing stack is reported by WithProtocolStack. Once the stack is found, it gets the error
// info itself and its result is returned as it is, which holds for most of the calls by name below
// too.
bool CProtocolStackManager::InterfaceKindCall(const CStdStr& stackName, const CStdStr& interfaceName,
                                              const CStdStr& text, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InterfaceKindCall(interfaceName, text, errorInfo);
    });
}

bool CProtocolStackManager::InterfaceKindCall2(const CStdStr& stackName, const CStdStr& interfaceName,
                                               const CStdStr& text, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InterfaceKindCall2(interfaceName, text, errorInfo);
    });
}

// Returns a new handle, or 0 on failure. The steps build on each other: find the interface
// manager, refresh the ports, create the gateway, open the port, take over its settings, and
// register the pair of stack and interface handle. The manager lock is held from start to end, so
// the stack found at the beginning cannot leave the list in between.
uint32_t CProtocolStackManager::OpenProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName,
                                                        const CStdStr& portName, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        SetError(ErrorCode::kHandleNotValid, errorInfo);
        return 0;
    }
    CInterfaceManager* interfaceManager = nullptr;
    if (!FindInterfaceManagerOfStack(stackName, interfaceName, &interfaceManager, errorInfo))
    {
        // The stack is there but no interface of that name: the reason, and the code it gives.
        if (errorInfo != nullptr && errorInfo->GetErrorCode() == ErrorCode::kBadInterfaceName)
        {
            // Replaces the general kBadInterfaceName by the code ReportUnlistedInterface returns.
            // This happens only when the caller passed an error info, because the earlier code is
            // read from there.
            SetError(ReportUnlistedInterface(interfaceName), errorInfo);
        }
        return 0;
    }
    // Needs no null test: the search for the interface manager just succeeded on a stack of this
    // name, and the manager lock has been held since.
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    // The ports are refreshed before the open, so that a port that appeared since the last update
    // can be found. The result is not used; whether the port exists is decided by
    // OpenInterfacePort.
    stack->UpdatePorts(interfaceName, 0);
    // Done before the port is opened, so a failure here can return without an interface handle to
    // close.
    if (!stack->CreateGateway(interfaceName))
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return 0;
    }
    const uint32_t interfaceHandle = interfaceManager->OpenInterfacePort(interfaceName, portName, errorInfo);
    if (interfaceHandle == 0)
    {
        return 0;
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    // Failing to read the settings does not fail the open. The stack then keeps the baud rate and
    // time-out it had, which is why its setters are called only inside this branch.
    if (interfaceManager->GetPortSettings(interfaceHandle, &baudrate, &timeout, nullptr))
    {
        stack->SetBaudrate(baudrate);
        stack->SetTimeout(timeout);
    }
    return m_registry->RegisterInterfaceHandle(stack, interfaceManager, interfaceHandle);
}

bool CProtocolStackManager::CloseProtocolStackHandle(uint32_t handle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    // The entry lock of the calling thread is taken and released, a hold it had before included.
    // A handle on a gateway device leaves the device's handle open.
    return CloseEntry(handle, errorInfo, [&](const SRoute& route) {
        return route.interfaceManager == nullptr || route.interfaceManager->ClosePort(route.interfaceHandle, errorInfo);
    });
}

// Each handle is closed through CloseProtocolStackHandle, which takes the manager lock again on
// the same thread. Holding it around the whole walk keeps other threads from opening handles
// through this manager meanwhile.
bool CProtocolStackManager::CloseAllProtocolStackHandles(CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    return m_registry != nullptr && m_registry->CloseAllEntries([&](uint32_t handle) {
        return CloseProtocolStackHandle(handle, errorInfo);
    });
}

bool CProtocolStackManager::IsEmpty()
{
    return m_registry != nullptr && m_registry->IsEmpty();
}

// Searches the open handles, not the lists of stacks, so a stack that exists but has no open
// handle counts as not found. The output is zeroed first and receives a handle only on success.
// The handle pointer may be null when only the existence matters.
bool CProtocolStackManager::FindProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName,
                                                    const CStdStr& portName, uint32_t* handle,
                                                    CErrorInfo* errorInfo)
{
    if (handle != nullptr)
    {
        *handle = 0;
    }
    if (m_registry == nullptr)
    {
        return false;
    }
    // How far the best entry matched: 0 nothing, 1 the stack, 2 also the interface.
    int bestMatch = 0;
    uint32_t found = 0;
    m_registry->ForEachEntry([&](const CHandleRegistrationMap_PS::SEntryView& entry) {
        if (entry.stackName.CompareNoCase(stackName.c_str()) != 0)
        {
            return true;
        }
        // The maximum keeps the best level reached so far. Without it, an entry that matches only
        // the stack would lower a 2 from an earlier entry to 1 and the wrong name would be blamed.
        bestMatch = std::max(bestMatch, 1);
        if (entry.interfaceName.CompareNoCase(interfaceName.c_str()) != 0)
        {
            return true;
        }
        bestMatch = 2;
        if (entry.portName.CompareNoCase(portName.c_str()) != 0)
        {
            return true;
        }
        found = entry.handle;
        // False ends the walk at the first full match, while true asks for the next entry.
        return false;
    });
    if (found == 0)
    {
        // Indexed by bestMatch, so the order must follow its levels. If a handle is open on the
        // wanted stack and interface but on another port, bestMatch is 2 and the caller gets
        // kBadPortName; with no entry on that stack it is 0 and gives kBadProtocolStackName.
        static constexpr uint32_t kErrors[] = {ErrorCode::kBadProtocolStackName,
                                               ErrorCode::kBadInterfaceName,
                                               ErrorCode::kBadPortName};
        SetError(kErrors[bestMatch], errorInfo);
        return false;
    }
    if (handle != nullptr)
    {
        *handle = found;
    }
    return true;
}

bool CProtocolStackManager::GetDefaultPortSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                                   const CStdStr& portName, uint32_t* baudrate, uint32_t* timeout,
                                                   CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.GetDefaultPortSettings(interfaceName, portName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackManager::GetDefaultInterfaceSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                                        uint32_t* baudrate, uint32_t* timeout,
                                                        CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.GetDefaultInterfaceSettings(interfaceName, baudrate, timeout, errorInfo);
    });
}

// Looks into both lists. True is therefore no promise that the calls based on WithProtocolStack
// will find the name, since those search the interface stacks only.
bool CProtocolStackManager::HasProtocolStack(const CStdStr& stackName)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    return FindProtocolStack(stackName) != nullptr || FindGatewayProtocolStack(stackName) != nullptr;
}

bool CProtocolStackManager::SetDefaultPortSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                                   const CStdStr& portName, uint32_t baudrate, uint32_t timeout,
                                                   CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.SetDefaultPortSettings(interfaceName, portName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackManager::SetDefaultInterfaceSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                                        uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.SetDefaultInterfaceSettings(interfaceName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackManager::InitInterfacePortOnly(const CStdStr& stackName, const CStdStr& interfaceName,
                                                  const CStdStr& portName, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitInterfacePortOnly(interfaceName, portName, errorInfo);
    });
}

bool CProtocolStackManager::InitInterfaceOnly(const CStdStr& stackName, const CStdStr& interfaceName,
                                              CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitInterfaceOnly(interfaceName, errorInfo);
    });
}

bool CProtocolStackManager::UpdateInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                            CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.UpdateInterface(interfaceName, errorInfo);
    });
}

bool CProtocolStackManager::UpdatePorts(const CStdStr& stackName, const CStdStr& interfaceName,
                                        CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo,
                             [&](CProtocolStackBase& stack) { return stack.UpdatePorts(interfaceName, 0); });
}

// Lists the stacks that have been added, in the order they were added. GetProtocolStackNames gives
// the names that could be created instead.
bool CProtocolStackManager::GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& stack : m_stacks)
    {
        names->push_back(stack->GetStackName());
    }
    return true;
}

bool CProtocolStackManager::GetInterfaceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                                      CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo,
                             [&](CProtocolStackBase& stack) { return stack.GetInterfaceNames(names, errorInfo); });
}

bool CProtocolStackManager::GetPortNameSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                                 std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.GetPortNames(interfaceName, names, errorInfo);
    });
}

bool CProtocolStackManager::GetBaudrateSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                                 const CStdStr& portName, std::vector<int32_t>* baudrates,
                                                 CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.GetBaudrateSelection(interfaceName, portName, baudrates, errorInfo);
    });
}

// The stack's own values are the starting point and the answer for a gateway handle; for an
// interface handle the port's values replace them. The outputs are written only after the read
// succeeded, and each pointer may be null.
bool CProtocolStackManager::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                                     CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        uint32_t portBaudrate = route.stack->GetBaudrate();
        uint32_t portTimeout = route.stack->GetTimeout();
        // A handle on a gateway device answers with its stack copy's settings.
        if (route.interfaceManager != nullptr)
        {
            if (!route.interfaceManager->GetPortSettings(route.interfaceHandle, &portBaudrate, &portTimeout,
                                                         errorInfo))
            {
                return false;
            }
            // Brings the stack's time-out in line with the port's, as the port's settings may have
            // changed since the stack last took them over.
            route.stack->SetTimeout(portTimeout);
        }
        if (baudrate != nullptr)
        {
            *baudrate = portBaudrate;
        }
        if (timeout != nullptr)
        {
            *timeout = portTimeout;
        }
        return true;
    });
}

// The time-out is checked before the handle, so a value above kMaxTimeout gives kBadParameter even
// for an unknown handle; kMaxTimeout itself is accepted. An interface handle passes the settings
// to its port, a gateway handle to the protocol stack handle of the gateway device.
bool CProtocolStackManager::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout,
                                                     bool changeOnly, CErrorInfo* errorInfo)
{
    // Every wait of a request is bounded by this time-out.
    if (timeout > kMaxTimeout)
    {
        SetError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    // Has to be a named object declared before the call: it then lives until RunOnHandle has
    // returned and the entry is no longer in use. An unnamed temporary would be gone by the end of
    // its own line.
    const CInterfaceManager::CSettingsChangeNote note;
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        route.stack->SetTimeout(timeout);
        if (route.interfaceManager != nullptr)
        {
            return route.interfaceManager->SetPortSettings(route.interfaceHandle, baudrate, timeout, changeOnly,
                                                           errorInfo);
        }
        // The gateway device learns the time-out before its own handle's settings change.
        auto* deviceGateway = dynamic_cast<CGatewayPStoDevice*>(route.stack->GetDeviceGateway());
        // The cast gives null when the stack has no device gateway or one of another class, and
        // the step is then skipped.
        if (deviceGateway != nullptr)
        {
            deviceGateway->SetTimeout(route.deviceManager, route.deviceHandle, timeout);
        }
        // A baud rate of 0 stands for "leave it as it is" on this path. With 0 given and the
        // device at 115200, the device's own value is read and 115200 is passed on with the new
        // time-out. If the read fails, 0 is passed on.
        uint32_t deviceBaudrate = baudrate;
        if (deviceBaudrate == 0)
        {
            route.deviceManager->GetProtocolStackSettings(route.deviceHandle, &deviceBaudrate, nullptr, nullptr);
        }
        return route.deviceManager->SetProtocolStackSettings(route.deviceHandle, deviceBaudrate, timeout, changeOnly,
                                                             errorInfo);
    });
}

bool CProtocolStackManager::GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) { return route.stack->GetName(name); });
}

// Has an answer only for handles opened on an interface. For a handle on a gateway device
// RunOnInterfaceRoute reports kInternal, and the same goes for the port name and the line trace.
bool CProtocolStackManager::GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnInterfaceRoute(handle, errorInfo, [&](const SRoute& route) {
        return route.interfaceManager->GetInterfaceName(route.interfaceHandle, name, errorInfo);
    });
}

bool CProtocolStackManager::GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnInterfaceRoute(handle, errorInfo, [&](const SRoute& route) {
        return route.interfaceManager->GetPortName(route.interfaceHandle, name, errorInfo);
    });
}

bool CProtocolStackManager::StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo)
{
    return RunOnInterfaceRoute(handle, errorInfo, [&](const SRoute& route) {
        return route.interfaceManager->StartTrace(route.interfaceHandle, fileName, errorInfo);
    });
}

bool CProtocolStackManager::StopLineTrace(uint32_t handle, CErrorInfo* errorInfo)
{
    return RunOnInterfaceRoute(handle, errorInfo, [&](const SRoute& route) {
        return route.interfaceManager->StopTrace(route.interfaceHandle, errorInfo);
    });
}

// Takes ownership in every case. If the stack is not found, the call on it is skipped, the
// parameter still owns the interface manager, and it is destroyed when the method returns.
bool CProtocolStackManager::AddInterfaceManager(const CStdStr& stackName,
                                                std::unique_ptr<CInterfaceManager> interfaceManager)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    return stack != nullptr && stack->AddInterfaceManager(std::move(interfaceManager));
}

// The pointer is borrowed, as the stack stays the owner. The manager lock is free again on return,
// so the caller has to see to it that RemoveInterfaceManager or a new initialisation does not end
// the object while it is in use.
bool CProtocolStackManager::GetInterfaceManager(const CStdStr& stackName, const CStdStr& interfaceName,
                                                CInterfaceManager** interfaceManager)
{
    CErrorInfo discarded;
    return FindInterfaceManagerOfStack(stackName, interfaceName, interfaceManager, &discarded);
}

// Hands the ownership back to the caller, who destroys the interface manager by dropping the
// result. Null is returned when the stack is not listed.
std::unique_ptr<CInterfaceManager> CProtocolStackManager::RemoveInterfaceManager(const CStdStr& stackName,
                                                                                 CInterfaceManager* interfaceManager)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    return stack != nullptr ? stack->RemoveInterfaceManager(interfaceManager) : nullptr;
}

// Gives an empty manager with instance key 0, not a copy: neither the stacks nor the key of this
// object are carried over.
std::unique_ptr<CProtocolStackManager> CProtocolStackManager::CreateInstance() const
{
    return std::make_unique<CProtocolStackManager>(0);
}

void CProtocolStackManager::GetProtocolStackNames(std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return;
    }
    names->clear();
    for (const SStackFactoryEntry& entry : kStackFactory)
    {
        names->push_back(entry.name);
    }
}

// Takes the first row whose name matches without regard to case and leaves stack empty when none
// does. "canopen" reaches the third row, gets a CANopen stack and, with a settle time of 0, no
// plug-in manager. The new stack is in no list yet; the caller decides whether it becomes an
// interface or a gateway stack.
bool CProtocolStackManager::CreateProtocolStack(const CStdStr& stackName, std::unique_ptr<CProtocolStackBase>& stack)
{
    stack.reset();
    for (const SStackFactoryEntry& entry : kStackFactory)
    {
        if (stackName.CompareNoCase(entry.name) != 0)
        {
            continue;
        }
        stack = entry.create();
        if (entry.plugInSettleTime != 0)
        {
            // Must come before the next line, which uses the plug-in manager through the pointer
            // the stack returns.
            stack->InitPlugInManager();
            stack->GetPlugInManager()->SetSettleTime(entry.plugInSettleTime);
        }
        return true;
    }
    return false;
}

// Searches the interface stacks only and takes no lock, so the caller must hold the manager lock
// and keep it while it uses the returned pointer.
CProtocolStackBase* CProtocolStackManager::FindProtocolStack(const CStdStr& stackName) const
{
    for (const auto& stack : m_stacks)
    {
        if (stack->GetStackName().CompareNoCase(stackName.c_str()) == 0)
        {
            return stack.get();
        }
    }
    return nullptr;
}

// The common frame of the calls by stack name. The lock is held while work runs, which keeps the
// stack in the list and lets work touch it without further checks. Work that takes long therefore
// holds up other callers that need the manager lock.
bool CProtocolStackManager::WithProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo,
                                              const std::function<bool(CProtocolStackBase&)>& work)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindProtocolStack(stackName);
    if (stack == nullptr)
    {
        SetError(ErrorCode::kBadProtocolStackName, errorInfo);
        return false;
    }
    return work(*stack);
}

// The two failures carry different codes, kBadProtocolStackName for the stack and
// kBadInterfaceName for the interface. OpenProtocolStackHandle relies on this to tell whether the
// interface was the part that was missing.
bool CProtocolStackManager::FindInterfaceManagerOfStack(const CStdStr& stackName, const CStdStr& interfaceName,
                                                        CInterfaceManager** interfaceManager, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        if (!stack.FindInterfaceManager(interfaceName, interfaceManager))
        {
            SetError(ErrorCode::kBadInterfaceName, errorInfo);
            return false;
        }
        return true;
    });
}

// The common frame of the calls by handle. The registry finds the entry and runs work on its
// route; the manager lock is not taken, so a long request on one handle does not block calls by
// name. KeepOwnersHold differs from the mode CloseEntry uses, where a hold the calling thread had
// before is given up.
bool CProtocolStackManager::RunOnHandle(uint32_t handle, CErrorInfo* errorInfo,
                                        CFunctionRef<bool(const SRoute&)> work)
{
    return m_registry != nullptr &&
           m_registry->RunOnEntry(handle, EHandleHold::KeepOwnersHold,
                                  {ErrorCode::kHandleNotValid, ErrorCode::kInternal,
                                   ErrorCode::kInternal, m_errorHandling.get(), errorInfo},
                                  work);
}

// Mirrors AddProtocolStackWith for the gateway list: a new stack is kept only after its device was
// added, and a second device for the same stack name goes to the existing object. Only the gateway
// list is searched, so "CANopen" can be present in both lists as two separate stacks.
bool CProtocolStackManager::AddGatewayProtocolStack(const CStdStr& stackName, const CStdStr& deviceName,
                                                    const CStdStr& deviceStackName, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (stackName.empty())
    {
        return false;
    }
    CProtocolStackBase* stack = FindGatewayProtocolStack(stackName);
    std::unique_ptr<CProtocolStackBase> created;
    if (stack == nullptr)
    {
        if (!CreateProtocolStack(stackName, created))
        {
            SetError(ErrorCode::kBadProtocolStackName, errorInfo);
            return false;
        }
        stack = created.get();
    }
    stack->SetInstanceKey(m_instanceKey);
    stack->SetEventSource(m_eventsSource.get());
    if (!stack->AddGatewayDevice(deviceName, deviceStackName, errorInfo))
    {
        return false;
    }
    if (created)
    {
        m_gatewayStacks.push_back(std::move(created));
    }
    return true;
}

// Opens a device handle on the given protocol stack handle of the gateway device, then registers a
// handle of this manager on it. Returns 0 on failure.
uint32_t CProtocolStackManager::OpenGatewayProtocolStackHandle(const CStdStr& stackName, const CStdStr& deviceName,
                                                               uint32_t devicePsHandle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    CGatewayDeviceManager* deviceManager = nullptr;
    if (!FindDeviceCommandSetManagerOfStack(stackName, deviceName, &deviceManager, errorInfo))
    {
        return 0;
    }
    const uint32_t deviceHandle = deviceManager->OpenDeviceOnProtocolStackHandle(deviceName, devicePsHandle, errorInfo);
    if (deviceHandle == 0)
    {
        return 0;
    }
    const uint32_t handle = RegisterOnDeviceHandle(stackName, *deviceManager, deviceHandle, deviceName, errorInfo);
    if (handle == 0)
    {
        // The device handle was opened in this call and nobody else knows it, so it has to be
        // closed here. Null is passed for the error info to keep the code that explains why the
        // registration failed.
        deviceManager->CloseDevice(deviceHandle, nullptr);
    }
    return handle;
}

// For a device handle the caller already has. It stays the caller's on failure: unlike
// OpenGatewayProtocolStackHandle, this method did not open it and so does not close it.
uint32_t CProtocolStackManager::RegisterGatewayProtocolStackHandle(const CStdStr& stackName, uint32_t deviceHandle,
                                                                   const CStdStr& deviceName, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        SetError(ErrorCode::kHandleNotValid, errorInfo);
        return 0;
    }
    CGatewayDeviceManager* deviceManager = nullptr;
    if (!FindDeviceCommandSetManagerOfStack(stackName, deviceName, &deviceManager, errorInfo))
    {
        return 0;
    }
    return RegisterOnDeviceHandle(stackName, *deviceManager, deviceHandle, deviceName, nullptr);
}

// Shared last step of the two methods above. They must have taken the manager lock and checked the
// registry, since it is used here without a test.
uint32_t CProtocolStackManager::RegisterOnDeviceHandle(const CStdStr& stackName, CGatewayDeviceManager& deviceManager,
                                                       uint32_t deviceHandle, const CStdStr& deviceName,
                                                       CErrorInfo* errorInfo)
{
    CProtocolStackBase* stack = FindGatewayProtocolStack(stackName);
    if (stack == nullptr)
    {
        SetError(ErrorCode::kBadProtocolStackName, errorInfo);
        return 0;
    }
    if (!stack->CreateDeviceGateway(deviceName))
    {
        SetError(ErrorCode::kBadDeviceName, errorInfo);
        return 0;
    }
    // Comes before the registration, so that the stack already carries the device handle's
    // settings when the registry receives it. GetProtocolStackSettings answers from the stack for
    // such handles.
    stack->ReadDeviceHandleSettings(&deviceManager, deviceHandle);
    return m_registry->RegisterDeviceHandle(stack, &deviceManager, deviceHandle);
}

// Counterpart of OpenGatewayProtocolStackHandle. CloseProtocolStackHandle also accepts a gateway
// handle but leaves the device handle open, so the choice between the two decides who still has to
// close the device. A handle on an interface has no device manager and gives kInternal.
bool CProtocolStackManager::CloseGatewayProtocolStackHandle(uint32_t handle, uint32_t value, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    return CloseEntry(handle, errorInfo, [&](const SRoute& route) {
        // The device handle goes; the gateway device's own PS handle stays open.
        if (route.deviceManager == nullptr ||
            !route.deviceManager->CloseDeviceOnProtocolStackHandle(route.deviceHandle, value, errorInfo))
        {
            SetError(ErrorCode::kInternal, errorInfo);
            return false;
        }
        return true;
    });
}

// Goes through the device entries only; handles on interfaces stay open. The first failure ends
// the loop, with the entries closed up to then gone and the later ones untouched.
bool CProtocolStackManager::CloseAllGatewayProtocolStackHandles(uint32_t value, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        return false;
    }
    for (const CHandleRegistrationMap_PS::SDeviceEntry& entry : m_registry->GetDeviceEntries())
    {
        if (!CloseGatewayProtocolStackHandle(entry.handle, value, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// Closes this manager's handles on one device handle without closing the device handle itself,
// hence the call to CloseProtocolStackHandle. If handles 21 and 22 are on device handle 7 and 23
// is on 8, a call with 7 closes 21 and 22.
bool CProtocolStackManager::CloseProtocolStackHandlesOnDevice(uint32_t deviceHandle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        return false;
    }
    for (const CHandleRegistrationMap_PS::SDeviceEntry& entry : m_registry->GetDeviceEntries())
    {
        if (entry.deviceHandle == deviceHandle && !CloseProtocolStackHandle(entry.handle, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// Searches the open gateway handles by stack, device and node id, and fills the output only on
// success. Without layer parameters, or without a NodeId among them, the wanted id is 0.
bool CProtocolStackManager::FindGatewayProtocolStackHandle(const CStdStr& stackName, const CStdStr& deviceName,
                                                           const CLayerParameterStack* layerParameters,
                                                           uint32_t* handle, CErrorInfo* errorInfo)
{
    if (handle != nullptr)
    {
        *handle = 0;
    }
    if (m_registry == nullptr)
    {
        return false;
    }
    uint8_t wantedNodeId = 0;
    if (layerParameters != nullptr)
    {
        if (!layerParameters->GetParameter(Layer::Device, "NodeId", &wantedNodeId, sizeof(wantedNodeId)))
        {
            wantedNodeId = 0;
        }
    }
    // How far the best entry matched: 0 nothing, 1 the stack, 2 also the device.
    int bestMatch = 0;
    uint32_t found = 0;
    for (const CHandleRegistrationMap_PS::SDeviceEntry& entry : m_registry->GetDeviceEntries())
    {
        if (entry.stackName.CompareNoCase(stackName.c_str()) != 0)
        {
            continue;
        }
        bestMatch = std::max(bestMatch, 1);
        if (entry.deviceName.CompareNoCase(deviceName.c_str()) != 0)
        {
            continue;
        }
        bestMatch = 2;
        uint8_t nodeId = 0;
        // The node id is asked from the device behind the entry at the time of the search. A
        // device that does not give one counts as 0 and so matches a search without a NodeId.
        if (!entry.deviceManager->GetLayerParameter(Layer::Device, entry.deviceHandle, "NodeId", &nodeId,
                                                    sizeof(nodeId), nullptr))
        {
            nodeId = 0;
        }
        if (nodeId == wantedNodeId)
        {
            found = entry.handle;
            break;
        }
    }
    if (found == 0)
    {
        // Indexed by bestMatch. If the stack and device match but the only open entry has node id
        // 1 and 3 is wanted, bestMatch is 2 and the caller gets kBadAddressParameters.
        static constexpr uint32_t kErrors[] = {ErrorCode::kBadProtocolStackName, ErrorCode::kBadDeviceName,
                                               ErrorCode::kBadAddressParameters};
        SetError(kErrors[bestMatch], errorInfo);
        return false;
    }
    if (handle != nullptr)
    {
        *handle = found;
    }
    return true;
}

bool CProtocolStackManager::GetGatewayDeviceHandle(uint32_t handle, uint32_t* deviceHandle, CErrorInfo* errorInfo)
{
    return RunOnGatewayRoute(handle, errorInfo, [&](const SRoute& route) {
        if (deviceHandle != nullptr)
        {
            *deviceHandle = route.deviceHandle;
        }
        return true;
    });
}

// The inner call gets no error info, so a failure is reported with this manager's own kInternal.
bool CProtocolStackManager::GetGatewayDeviceProtocolStackHandle(uint32_t handle, uint32_t* psHandle,
                                                                CErrorInfo* errorInfo)
{
    return RunOnGatewayRoute(handle, errorInfo, [&](const SRoute& route) {
        if (!route.deviceManager->GetProtocolStackHandle(route.deviceHandle, psHandle, nullptr))
        {
            SetError(ErrorCode::kInternal, errorInfo);
            return false;
        }
        return true;
    });
}

// The registry takes the same two numbers in the opposite order. Both are uint32_t, so the
// compiler would not notice if they were exchanged.
bool CProtocolStackManager::IsGatewayDeviceHandle(uint32_t deviceHandle, uint32_t handle)
{
    return m_registry != nullptr && m_registry->IsOnDeviceHandle(handle, deviceHandle);
}

bool CProtocolStackManager::GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnGatewayRoute(handle, errorInfo, [&](const SRoute& route) {
        return route.deviceManager->GetDeviceName(route.deviceHandle, name, errorInfo);
    });
}

bool CProtocolStackManager::GetInterfaceHandle(uint32_t handle, uint32_t* interfaceHandle, CErrorInfo* errorInfo)
{
    return RunOnInterfaceRoute(handle, errorInfo, [&](const SRoute& route) {
        if (interfaceHandle != nullptr)
        {
            *interfaceHandle = route.interfaceHandle;
        }
        return true;
    });
}

// An interface handle of 0 is refused explicitly, as 0 is the value for "no handle". A handle on a
// gateway device fails the test for the interface manager, whatever number its route holds.
bool CProtocolStackManager::IsOnInterfaceHandle(uint32_t interfaceHandle, uint32_t handle)
{
    SRoute route;
    return m_registry != nullptr && m_registry->FindRoute(handle, route) && route.interfaceManager != nullptr &&
           interfaceHandle != 0 && route.interfaceHandle == interfaceHandle;
}

bool CProtocolStackManager::GetDeviceProtocolStackNameSelection(const CStdStr& stackName, const CStdStr& deviceName,
                                                                std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithGatewayProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        return stack.GetDeviceProtocolStackNameSelection(deviceName, names, errorInfo);
    });
}

bool CProtocolStackManager::GetGatewayProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& stack : m_gatewayStacks)
    {
        names->push_back(stack->GetStackName());
    }
    return true;
}

bool CProtocolStackManager::GetDeviceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                                   CErrorInfo* errorInfo)
{
    return WithGatewayProtocolStack(stackName, errorInfo,
                                    [&](CProtocolStackBase& stack) { return stack.GetDeviceNames(names, errorInfo); });
}

bool CProtocolStackManager::ReservedStackQuery(const CStdStr& stackName, uint32_t value, CErrorInfo* errorInfo)
{
    return WithProtocolStack(stackName, errorInfo,
                             [&](CProtocolStackBase& stack) { return stack.ReservedQuery(value, errorInfo); });
}

bool CProtocolStackManager::ReservedHandleCall(uint32_t handle, uint32_t value, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo,
                       [&](const SRoute& route) { return route.stack->ReservedValueCall(value, errorInfo); });
}

bool CProtocolStackManager::ReservedHandleWordCall(uint32_t handle, uint16_t value, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo,
                       [&](const SRoute& route) { return route.stack->ReservedWordCall(value, errorInfo); });
}

// Hands a nested protocol stack manager to the manager of a gateway device. As with
// AddInterfaceManager the ownership is given up at once: if the stack or the device is not found,
// the nested manager is destroyed on return.
bool CProtocolStackManager::AddProtocolStackManager(const CStdStr& stackName, const CStdStr& deviceName,
                                                    std::unique_ptr<CProtocolStackManager> manager)
{
    CErrorInfo discarded;
    CGatewayDeviceManager* deviceManager = nullptr;
    return FindDeviceCommandSetManagerOfStack(stackName, deviceName, &deviceManager, &discarded) &&
           deviceManager->AddProtocolStackManager(deviceName, std::move(manager));
}

// The result is borrowed from the device manager. The error info is discarded, so the caller
// learns that something was not found but not which of the names it was.
bool CProtocolStackManager::GetProtocolStackManager(const CStdStr& stackName, const CStdStr& deviceName,
                                                    const CStdStr& deviceStackName, CProtocolStackManager** manager)
{
    CErrorInfo discarded;
    CGatewayDeviceManager* deviceManager = nullptr;
    return FindDeviceCommandSetManagerOfStack(stackName, deviceName, &deviceManager, &discarded) &&
           deviceManager->FindProtocolStackManager(deviceName, deviceStackName, manager);
}

// The gateway counterpart of FindProtocolStack, with the same need for a held manager lock. The
// two searches are kept apart because one name may stand in both lists.
CProtocolStackBase* CProtocolStackManager::FindGatewayProtocolStack(const CStdStr& stackName) const
{
    for (const auto& stack : m_gatewayStacks)
    {
        if (stack->GetStackName().CompareNoCase(stackName.c_str()) == 0)
        {
            return stack.get();
        }
    }
    return nullptr;
}

bool CProtocolStackManager::WithGatewayProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo,
                                                     const std::function<bool(CProtocolStackBase&)>& work)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackBase* stack = FindGatewayProtocolStack(stackName);
    if (stack == nullptr)
    {
        SetError(ErrorCode::kBadProtocolStackName, errorInfo);
        return false;
    }
    return work(*stack);
}

// Tells a missing stack from a missing device by the code, kBadProtocolStackName or
// kBadDeviceName. The device manager stays with the stack; the caller only borrows the pointer.
bool CProtocolStackManager::FindDeviceCommandSetManagerOfStack(const CStdStr& stackName, const CStdStr& deviceName,
                                                               CGatewayDeviceManager** deviceManager,
                                                               CErrorInfo* errorInfo)
{
    return WithGatewayProtocolStack(stackName, errorInfo, [&](CProtocolStackBase& stack) {
        if (!stack.FindDeviceCommandSetManager(deviceName, deviceManager))
        {
            SetError(ErrorCode::kBadDeviceName, errorInfo);
            return false;
        }
        return true;
    });
}

// Makes sure the route is of the wanted sort before work runs, so work may use that manager
// without a null test. With interfaceRoute true the interface manager must be there, otherwise the
// device manager; the wrong sort gives kInternal.
bool CProtocolStackManager::RunOnRoute(uint32_t handle, CErrorInfo* errorInfo, bool interfaceRoute,
                                       const std::function<bool(const SRoute&)>& work)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        if ((interfaceRoute ? route.interfaceManager == nullptr : route.deviceManager == nullptr))
        {
            SetError(ErrorCode::kInternal, errorInfo);
            return false;
        }
        return work(route);
    });
}

bool CProtocolStackManager::RunOnInterfaceRoute(uint32_t handle, CErrorInfo* errorInfo,
                                                const std::function<bool(const SRoute&)>& work)
{
    return RunOnRoute(handle, errorInfo, true, work);
}

bool CProtocolStackManager::RunOnGatewayRoute(uint32_t handle, CErrorInfo* errorInfo,
                                              const std::function<bool(const SRoute&)>& work)
{
    return RunOnRoute(handle, errorInfo, false, work);
}

// Runs closeBelow on the route, so that the lower handle can still be reached through the entry,
// and leaves the entry itself to the registry. The callers differ only in closeBelow, which closes
// a port, closes a device handle or does nothing below.
bool CProtocolStackManager::CloseEntry(uint32_t handle, CErrorInfo* errorInfo,
                                       const std::function<bool(const SRoute&)>& closeBelow)
{
    // The entry lock of the calling thread is taken and released, a hold it had before included.
    const CInterfaceManager::CSettingsChangeNote note;
    return m_registry != nullptr &&
           m_registry->CloseEntry(handle, EHandleHold::ReleaseAtEnd,
                                  {ErrorCode::kHandleNotValid, ErrorCode::kInternal, ErrorCode::kHandleNotValid,
                                   m_errorHandling.get(), errorInfo},
                                  ErrorCode::kInternal, closeBelow);
}
