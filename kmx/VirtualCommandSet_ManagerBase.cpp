/*
 * Sets up the state shared by KMX layer managers and supplies a fallback body for each overridable
 * operation. Both constructors let the layer manager base initialise first, then set the layer and
 * make the events source. The operations leave their parameters unnamed, so they read no input,
 * write no output and record nothing in the error object; the result is a fixed false, 0 or
 * nullptr. A derived class replaces the bodies it supports, and the rest keep answering that
 * nothing was done.
 */
#include "kmx/VirtualCommandSet_ManagerBase.h"

CVirtualCommandSet_ManagerBase::CVirtualCommandSet_ManagerBase()
{
    // m_layer is inherited, so it cannot stand in this constructor's initialiser list and is
    // assigned in the body, replacing whatever the base constructor left there.
    m_layer = Layer::Application;
    CreateEventsSource();
}

// Differs from the default constructor only in handing the key to the layer manager base. The body
// is repeated rather than delegated, so a change to the common set-up has to be made in both
// constructors.
CVirtualCommandSet_ManagerBase::CVirtualCommandSet_ManagerBase(int32_t instanceKey)
    : CLayerManagerBase(instanceKey)
{
    m_layer = Layer::Application;
    // This runs before the constructor of a derived class, so derived code can already use the
    // events source while building its own members.
    CreateEventsSource();
}

// The unique_ptr member deletes the events source here, so pointers obtained from
// GetEventsSource() must not be used after the manager is gone.
CVirtualCommandSet_ManagerBase::~CVirtualCommandSet_ManagerBase() = default;

void CVirtualCommandSet_ManagerBase::CreateEventsSource()
{
    // An existing source is kept. Replacing it on a second call would delete the object that
    // earlier callers of GetEventsSource() may still point to.
    if (!m_eventsSource)
    {
        // If the allocation throws during construction, the exception leaves the constructor, so
        // no manager comes into being without its events source.
        m_eventsSource = std::make_unique<CVirtualDeviceManagerEvents>();
    }
}

bool CVirtualCommandSet_ManagerBase::SetGatewayLockingMode(uint32_t, int)
{
    return false;
}

// The list is not touched, not even cleared: a vector holding two names before the call still
// holds those two after it. The result, not the size of the list, tells whether names were
// delivered.
bool CVirtualCommandSet_ManagerBase::GetVirtualDeviceNames(std::vector<CStdStr>*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetSupportedDeviceNames(const CStdStr&, std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetSupportedProtocolStackNames(const CStdStr&, const CStdStr&,
                                                                    std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::AddDevicePort(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&,
                                                   const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::AddDeviceInterface(const CStdStr&, const CStdStr&, const CStdStr&,
                                                        const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::AddGatewayProtocolStack(const CStdStr&, const CStdStr&, const CStdStr&,
                                                             const CStdStr&, const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::SetProtocolStackSetting(const CStdStr&, const CStdStr&, const CStdStr&,
                                                             const CStdStr&, const std::vector<int32_t>&,
                                                             CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::SetProtocolStackSettingsByName(const CStdStr&, const CStdStr&, const CStdStr&,
                                                                    const CStdStr&, uint32_t, uint32_t, CErrorInfo*)
{
    return false;
}

// The opening methods report failure through the handle itself: 0 means that nothing was opened,
// so an override must not give out 0 as the handle of an open device.
uint32_t CVirtualCommandSet_ManagerBase::OpenSubDevice(const CStdStr&, const CStdStr&, const CStdStr&, uint32_t,
                                                       CErrorInfo*)
{
    return 0;
}

uint32_t CVirtualCommandSet_ManagerBase::OpenDeviceOnProtocolStack(const CStdStr&, const CStdStr&, uint32_t,
                                                                   CErrorInfo*)
{
    return 0;
}

uint32_t CVirtualCommandSet_ManagerBase::OpenDevice(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&,
                                                    const CStdStr&, CErrorInfo*)
{
    return 0;
}

bool CVirtualCommandSet_ManagerBase::CloseDeviceKeepProtocolStack(uint32_t, uint32_t, CErrorInfo*)
{
    return false;
}

// False is returned for any handle, including 0, because the handle is not looked at.
bool CVirtualCommandSet_ManagerBase::CloseDevice(uint32_t, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::CloseAllDevicesKeepProtocolStack(uint32_t, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::CloseAllDevices(CErrorInfo*)
{
    return false;
}

// A fixed answer that consults no device list. Unlike the false of the neighbouring methods, it
// reads as a state, "not empty", and not as a failed call.
bool CVirtualCommandSet_ManagerBase::IsEmpty()
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::CloseSubDevices(uint32_t, CErrorInfo*)
{
    return false;
}

// The handle is passed back through the pointer, which stays unwritten here. A caller that set its
// variable to 7 beforehand still sees 7 after the false, so the result has to be checked before
// the handle is used.
bool CVirtualCommandSet_ManagerBase::FindHandleByNodeId(const CStdStr&, const CStdStr&, const CLayerParameterStack*,
                                                        uint32_t*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::FindHandleByNames(const CStdStr&, const CStdStr&, const CStdStr&,
                                                       const CStdStr&, const CStdStr&, uint32_t*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetInterfaceSettings(const CStdStr&, const CStdStr&, const CStdStr&,
                                                          const CStdStr&, uint32_t*, uint32_t*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetGatewayHandle(uint32_t, uint32_t*, CErrorInfo*)
{
    return false;
}

// Neither the input handle nor the output pointer is used, so a null output pointer does no harm
// in this body; an override that writes through it cannot rely on the same.
bool CVirtualCommandSet_ManagerBase::GetProtocolStackHandle(uint32_t, uint32_t*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetVirtualDeviceNameSelection(std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetDeviceNameSelection(const CStdStr&, std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetProtocolStackNameSelection(const CStdStr&, const CStdStr&,
                                                                   std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetInterfaceNameSelection(const CStdStr&, const CStdStr&, const CStdStr&,
                                                               std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetPortNameSelection(const CStdStr&, const CStdStr&, const CStdStr&,
                                                          const CStdStr&, std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetBaudrateSelection(const CStdStr&, const CStdStr&, const CStdStr&,
                                                          const CStdStr&, const CStdStr&, std::vector<int32_t>*,
                                                          CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::UpdateInterface(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&,
                                                     CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetProtocolStackSettings(uint32_t, uint32_t*, uint32_t*, CErrorInfo*)
{
    return false;
}

// No setting is stored, so a later GetProtocolStackSettings() on this class has nothing to give
// back either.
bool CVirtualCommandSet_ManagerBase::SetProtocolStackSettings(uint32_t, uint32_t, uint32_t, bool, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetVirtualDeviceName(uint32_t, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetDeviceName(uint32_t, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetProtocolStackName(uint32_t, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetInterfaceName(uint32_t, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetPortName(uint32_t, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::StartLineTrace(uint32_t, const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::StopLineTrace(uint32_t, CErrorInfo*)
{
    return false;
}

// The manager arrives by value in a unique_ptr, so the caller has given it up even though the
// answer is false. The unnamed parameter destroys it when the call ends, and a raw pointer the
// caller kept to it is then dangling.
bool CVirtualCommandSet_ManagerBase::AddInterfaceManager(const CStdStr&, const CStdStr&, const CStdStr&,
                                                         std::unique_ptr<CInterfaceManager>)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetInterfaceManager(const CStdStr&, const CStdStr&, const CStdStr&,
                                                         const CStdStr&, CInterfaceManager**)
{
    return false;
}

// The raw pointer only says which manager is meant. Nothing is deleted here, and the nullptr tells
// the caller that it has received no ownership.
std::unique_ptr<CInterfaceManager> CVirtualCommandSet_ManagerBase::RemoveInterfaceManager(const CStdStr&,
                                                                                          const CStdStr&,
                                                                                          const CStdStr&,
                                                                                          CInterfaceManager*)
{
    return nullptr;
}

bool CVirtualCommandSet_ManagerBase::AddProtocolStackManager(const CStdStr&, const CStdStr&,
                                                             std::unique_ptr<CProtocolStackManager>)
{
    return false;
}

bool CVirtualCommandSet_ManagerBase::GetProtocolStackManager(const CStdStr&, const CStdStr&, const CStdStr&,
                                                             CProtocolStackManager**)
{
    return false;
}

std::unique_ptr<CProtocolStackManager> CVirtualCommandSet_ManagerBase::RemoveProtocolStackManager(
    const CStdStr&, const CStdStr&, CProtocolStackManager*)
{
    return nullptr;
}

bool CVirtualCommandSet_ManagerBase::AddDeviceManager(const CStdStr&, std::unique_ptr<CDeviceCommandSetManager>)
{
    return false;
}

// The output pointer is not set to null on failure, so callers should initialise their variable or
// test the result before following it.
bool CVirtualCommandSet_ManagerBase::GetDeviceManager(const CStdStr&, const CStdStr&, CDeviceCommandSetManager**)
{
    return false;
}

std::unique_ptr<CDeviceCommandSetManager> CVirtualCommandSet_ManagerBase::RemoveDeviceManager(
    const CStdStr&, CDeviceCommandSetManager*)
{
    return nullptr;
}

// An override has to return exactly this unique_ptr type, even when it makes a derived object:
// covariant return types work for raw pointers and references, not for unique_ptr.
std::unique_ptr<CVirtualCommandSet_ManagerBase> CVirtualCommandSet_ManagerBase::CreateInstance() const
{
    return nullptr;
}
