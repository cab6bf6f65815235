/*
 * Answers commands in place of a real device and records what arrived. CTestKmxManager builds a
 * CTestDrive3 whose "KORA4" row makes a CTestFamilyGateway, and commands end in that gateway's
 * ProcessCommand, which sets the result itself and passes nothing to the lower layer. A gateway
 * takes the log that TestGatewayLog() holds when it is made and hands it on to its clones, so a
 * fixture that wants its own log sets it before making devices. The log's mutex guards the
 * recorded calls, the counters and the release flag, since commands may run on other threads than
 * the test.
 */
#include "KmxManagerTestSupport.h"

#include <chrono>

namespace
{
// Bounds both waits so that a failing test ends instead of hanging. When it runs out, WaitForHeld
// reports false, while a held command simply carries on.
constexpr auto kWaitLimit = std::chrono::seconds(10);

std::unique_ptr<CGatewayKMXtoDCS> MakeTestGateway()
{
    return std::make_unique<CTestFamilyGateway>(TestGatewayLog());
}

const SVirtualDeviceKind& TestDrive3Kind()
{
    // Built once from the real kind: the "KORA4" row gets the test factory and the other rows keep
    // their own. The rows are static like the kind that is given them, so they last as long as it
    // does.
    static const std::vector<SVirtualDeviceGatewayRow> rows = [] {
        const CVirtualDevice_Drive3 drive3;
        std::vector<SVirtualDeviceGatewayRow> copy(drive3.GetKind().devices.begin(), drive3.GetKind().devices.end());
        for (SVirtualDeviceGatewayRow& row : copy)
        {
            if (CStdStr(row.deviceName).CompareNoCase("KORA4") == 0)
            {
                row.makeGateway = MakeTestGateway;
            }
        }
        return copy;
    }();
    static const SVirtualDeviceKind kind = [] {
        SVirtualDeviceKind copy = CVirtualDevice_Drive3().GetKind();
        copy.devices = rows;
        return copy;
    }();
    return kind;
}

std::vector<void*>& RetiredModels()
{
    static std::vector<void*> retired;
    return retired;
}
}

// Returns a copy taken under the mutex, so a test can go through it while commands are still being
// added.
std::vector<STestGatewayLog::SCall> STestGatewayLog::Calls()
{
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

// The held counter never goes down, so waiting for a second held command on the same log means
// passing 2.
bool STestGatewayLog::WaitForHeld(int count)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kWaitLimit, [&] { return held >= count; });
}

// The flag stays set, so later held commands on this log pass without stopping.
void STestGatewayLog::Release()
{
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
}

CTestFamilyGateway::CTestFamilyGateway(std::shared_ptr<STestGatewayLog> log) : m_log(std::move(log)) {}

// The clone shares the log and gets the parameter values, but its list of written timeouts starts
// empty.
std::unique_ptr<CGateway> CTestFamilyGateway::Clone() const
{
    auto clone = std::make_unique<CTestFamilyGateway>(m_log);
    clone->GetParameterSet()->Assign(*GetParameterSet());
    return clone;
}

int CTestFamilyGateway::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                       uint32_t lowerLayerHandle, uintptr_t)
{
    // A null command, one that is not accepted or one that cannot get the lock returns 0 and
    // leaves no trace in the log. The null check must stay first, as the other two use the
    // command.
    if (command == nullptr || !IsAccepted(command, lowerLayer) || !Lock(command))
    {
        return 0;
    }
    {
        std::unique_lock<std::mutex> lock(m_log->mutex);
        m_log->calls.push_back({command->GetCommandId(), lowerLayerHandle, lowerLayer, this});
        if (command->GetCommandId() == kHeldCommandId)
        {
            ++m_log->held;
            m_log->changed.notify_all();
            // Waiting frees the log's mutex, so the test can read the calls and release, but the
            // gateway lock stays held, as for a command still in progress.
            m_log->changed.wait_for(lock, kWaitLimit, [&] { return m_log->released; });
        }
    }
    command->SetResult(1, nullptr);
    if (command->GetCommandId() != kKeepLockCommandId)
    {
        Unlock(command);
    }
    // Counted after the unlock, so the gateway can already be free before the counter rises.
    std::lock_guard<std::mutex> lock(m_log->mutex);
    ++m_log->finished;
    return 1;
}

int CTestFamilyGateway::WriteIfDifferent(CDeviceCommandSetManager*, uint32_t, uintptr_t, uint32_t value)
{
    m_writtenTimeouts.push_back(value);
    return 1;
}

std::shared_ptr<STestGatewayLog>& TestGatewayLog()
{
    static std::shared_ptr<STestGatewayLog> log = std::make_shared<STestGatewayLog>();
    return log;
}

CTestDrive3::CTestDrive3() : CVirtualDeviceKindOf(TestDrive3Kind()) {}

bool CTestKmxManager::MakeVirtualDevice(const CStdStr& virtualDeviceName,
                                        std::unique_ptr<CVirtualDeviceBase>& virtualDevice) const
{
    if (virtualDeviceName.CompareNoCase("DRIVE 3") != 0)
    {
        return CVirtualCommandSet_Manager::MakeVirtualDevice(virtualDeviceName, virtualDevice);
    }
    auto drive3 = std::make_unique<CTestDrive3>();
    auto dcsManager = std::make_unique<CDeviceCommandSetManager>(m_instanceKey);
    auto fake = std::make_unique<CFakeProtocolStackManager>(m_instanceKey);
    // A plain pointer, noted before ownership moves on; it is valid only while the fake's new
    // owner lives.
    m_fakes.push_back(fake.get());
    // The first failing step stops the chain, so the manager is released from its unique_ptr only
    // once the three steps before have succeeded.
    if (!dcsManager->AddDeviceProtocolStack("KORA4", "", nullptr) ||
        !dcsManager->AddProtocolStackManager("KORA4", std::move(fake)) ||
        !dcsManager->AddDeviceProtocolStack("KORA4", kTestStack, nullptr) ||
        !drive3->AddDeviceManager(dcsManager.release()))
    {
        return false;
    }
    virtualDevice = std::move(drive3);
    return true;
}

bool CTestKmxManager::AddTestCombination(const char* port, CErrorInfo* errorInfo)
{
    return AddDevicePort("DRIVE 3", "KORA4", kTestStack, "RS232", port, errorInfo);
}

uint32_t CTestKmxManager::OpenTestDevice(const char* port, CErrorInfo* errorInfo)
{
    return OpenDevice("DRIVE 3", "KORA4", kTestStack, "RS232", port, errorInfo);
}

uint32_t CTestKmxManager::OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                        const CStdStr& stackName, uint32_t gatewayHandle, CErrorInfo* errorInfo)
{
    // Recorded before the check for failing devices, so refused opens are in the list too.
    m_subDeviceOpens.push_back({virtualDeviceName, deviceName, stackName, CStdStr(std::to_string(gatewayHandle))});
    for (const CStdStr& failing : m_failingSubDevices)
    {
        if (failing == deviceName)
        {
            return 0;
        }
    }
    // For "PRAX2" the port is "/dev/sub-PRAX2", which gives each device name a port of its own.
    return OpenTestDevice(("/dev/sub-" + deviceName).c_str(), errorInfo);
}

bool CTestCommunicationModel::CreateManagerAndDefaults(bool testManager)
{
    const int32_t key = GetInstanceKey();
    // The old manager goes first, so that two managers with the same key never exist side by side
    // here.
    m_manager.reset();
    if (testManager)
    {
        m_manager = std::make_unique<CTestKmxManager>(key);
    }
    else
    {
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(key);
    }
    bool result = m_manager->AddDevicePort("DRIVE 3", "PRAX2", "ZELTO SERIAL V2", "USB", "HID VID_1234&PID_7E01",
                                           nullptr);
    for (const char* interfaceName : {"IXXAT", "Kvaser", "NI", "Vector"})
    {
        // The call stands before the && so that the remaining interfaces are still added after one
        // has failed.
        result = m_manager->AddDeviceInterface("DRIVE 3", "PRAX2", "CANopen", interfaceName, nullptr) && result;
    }
    return result;
}

int32_t CTestCommunicationModel::GetInstanceKey() const
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu);
}

// Null when the plain manager is in use or none has been made yet.
CTestKmxManager* CTestCommunicationModel::GetTestManager() const
{
    return dynamic_cast<CTestKmxManager*>(m_manager.get());
}

void* CTestCommunicationModel::operator new(size_t size)
{
    return ::operator new(size);
}

// The destructor has already run; just the raw memory is kept back.
void CTestCommunicationModel::operator delete(void* memory)
{
    RetiredModels().push_back(memory);
}

void CTestCommunicationModel::ReleaseRetiredModels()
{
    for (void* memory : RetiredModels())
    {
        ::operator delete(memory);
    }
    // Without this a second call would free the same blocks again.
    RetiredModels().clear();
}

bool CTestCommunicationModel::RunSearchSubCommunicationDlg(uint32_t, const CStdStr&, int, uint8_t* nodeId,
                                                           CStdStr* deviceName)
{
    *nodeId = m_searchNodeId;
    *deviceName = m_searchDeviceName;
    // The node id and name are written even when the search is set to find nothing.
    return m_searchFinds;
}

uint32_t ResultCode(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}
