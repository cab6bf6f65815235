/*
 * Keeps the handle of one current device and offers the handle-based calls of the base class for
 * it, so that callers need not carry the handle themselves. The value 0 means that no device is
 * open. Opening, searching and SetCurrentDeviceHandle set the handle, a successful close puts it
 * back to 0, and the calls in between pass it on as it is. They do not check for 0 first, so
 * without a current device the answer is that of the base class or the manager.
 */
#include "kmx/VirtualDeviceCommunicationModel.h"

CVirtualDeviceCommunicationModel::~CVirtualDeviceCommunicationModel()
{
    // The current device is closed with the model, and a failure goes unreported because no error
    // info is passed. Other handles opened through the base class are not closed here.
    if (m_manager && m_manager->CloseDevice(m_currentDeviceHandle, nullptr))
    {
        m_currentDeviceHandle = 0;
    }
}

// The current device is among those closed, so its handle has to be forgotten too; otherwise
// IsCurrentDeviceOpen would go on answering true. On failure the handle is kept.
bool CVirtualDeviceCommunicationModel::CloseAllDevices(CErrorInfo* errorInfo)
{
    if (!CVirtualDeviceCommunicationModelBase::CloseAllDevices(errorInfo))
    {
        return false;
    }
    m_currentDeviceHandle = 0;
    return true;
}

bool CVirtualDeviceCommunicationModel::OpenCurrentDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         const CStdStr& stackName, const CStdStr& interfaceName,
                                                         const CStdStr& portName, CErrorInfo* errorInfo)
{
    // The test for 0 comes first and stops the call, so an open device is not replaced and its
    // handle is not lost. Example: with handle 5 the answer is false, OpenDevice is not called and
    // errorInfo stays untouched. Close the current device before opening another.
    return m_currentDeviceHandle == 0 && OpenDevice(virtualDeviceName, deviceName, stackName, interfaceName, portName,
                                                    &m_currentDeviceHandle, errorInfo);
}

bool CVirtualDeviceCommunicationModel::CloseCurrentDevice(CErrorInfo* errorInfo)
{
    // The handle is cleared only after the manager has confirmed the close, so a failed close can
    // be tried again. Without a manager the answer is false and errorInfo is not filled.
    if (!m_manager || !m_manager->CloseDevice(m_currentDeviceHandle, errorInfo))
    {
        return false;
    }
    m_currentDeviceHandle = 0;
    return true;
}

bool CVirtualDeviceCommunicationModel::GetCurrentProtocolStackSettings(uint32_t* baudrate, uint32_t* timeout,
                                                                       CErrorInfo* errorInfo)
{
    return GetProtocolStackSettings(m_currentDeviceHandle, baudrate, timeout, errorInfo);
}

bool CVirtualDeviceCommunicationModel::SetCurrentProtocolStackSettings(uint32_t baudrate, uint32_t timeout,
                                                                       bool changeOnly, CErrorInfo* errorInfo)
{
    return SetProtocolStackSettings(m_currentDeviceHandle, baudrate, timeout, changeOnly, errorInfo);
}

bool CVirtualDeviceCommunicationModel::GetCurrentVirtualDeviceName(CStdStr* name, CErrorInfo* errorInfo)
{
    return GetVirtualDeviceName(m_currentDeviceHandle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModel::GetCurrentDeviceName(CStdStr* name, CErrorInfo* errorInfo)
{
    return GetDeviceName(m_currentDeviceHandle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModel::GetCurrentProtocolStackName(CStdStr* name, CErrorInfo* errorInfo)
{
    return GetProtocolStackName(m_currentDeviceHandle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModel::GetCurrentInterfaceName(CStdStr* name, CErrorInfo* errorInfo)
{
    return GetInterfaceName(m_currentDeviceHandle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModel::GetCurrentPortName(CStdStr* name, CErrorInfo* errorInfo)
{
    return GetPortName(m_currentDeviceHandle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModel::IsCurrentDeviceOpen()
{
    // Looks at the stored number alone and does not ask the manager, so a value given to
    // SetCurrentDeviceHandle counts as open whether or not it belongs to a device.
    return m_currentDeviceHandle != 0;
}

// The previous handle is not closed, so a caller that still needs that device must have kept its
// handle. From here on the closing calls and the destructor act on the new one. Passing 0 detaches
// the model from its device and lets OpenCurrentDevice work again.
bool CVirtualDeviceCommunicationModel::SetCurrentDeviceHandle(uint32_t handle)
{
    m_currentDeviceHandle = handle;
    return true;
}

bool CVirtualDeviceCommunicationModel::GetCurrentDeviceHandle(uint32_t* handle)
{
    if (handle == nullptr)
    {
        return false;
    }
    *handle = m_currentDeviceHandle;
    // True says that the value was written, not that a device is open; the handle may be 0.
    return true;
}

bool CVirtualDeviceCommunicationModel::ExecuteCommandOnCurrentDevice(CCommandRoot* command,
                                                                     uintptr_t transactionHandle)
{
    return ExecuteCommand(command, m_currentDeviceHandle, transactionHandle);
}

bool CVirtualDeviceCommunicationModel::GetCurrentCommandInfo(int layer, CStdStr* text)
{
    return GetCommandInfo(m_currentDeviceHandle, layer, text);
}

bool CVirtualDeviceCommunicationModel::SetCurrentGatewayLockingMode(uint8_t mode)
{
    return SetGatewayLockingMode(m_currentDeviceHandle, mode);
}

bool CVirtualDeviceCommunicationModel::StartCurrentLineTrace(const CStdStr& fileName, CErrorInfo* errorInfo)
{
    return StartLineTrace(m_currentDeviceHandle, fileName, errorInfo);
}

bool CVirtualDeviceCommunicationModel::StopCurrentLineTrace(CErrorInfo* errorInfo)
{
    return StopLineTrace(m_currentDeviceHandle, errorInfo);
}

bool CVirtualDeviceCommunicationModel::ExecuteCommandInTransactionOnCurrentDevice(CCommandRoot* command,
                                                                                  uintptr_t value)
{
    return ExecuteCommandInTransaction(command, m_currentDeviceHandle, value);
}

bool CVirtualDeviceCommunicationModel::OpenCurrentTransaction(uintptr_t value, uintptr_t* transactionHandle)
{
    // The transaction is opened for the handle of this moment; a later change of the current
    // device is not passed on to it.
    return OpenTransaction(m_currentDeviceHandle, value, transactionHandle);
}

bool CVirtualDeviceCommunicationModel::SearchCurrentDevice(CCommandRoot* testCommand, const CStdStr& text,
                                                           const CStdStr& virtualDeviceName,
                                                           const CStdStr& deviceName, const CStdStr& stackName,
                                                           int option)
{
    // The search gets the address of the member, so whatever handle it writes becomes the current
    // device at once.
    return SearchCommunication(&m_currentDeviceHandle, testCommand, text, virtualDeviceName, deviceName, stackName,
                               option);
}

// Searches on one port and makes the handle the search leaves behind the current one, which the
// caller also receives.
bool CVirtualDeviceCommunicationModel::SearchCurrentDeviceOnPort(CCommandRoot* testCommand, const CStdStr& text,
                                                                 const CStdStr& virtualDeviceName,
                                                                 const CStdStr& deviceName, const CStdStr& stackName,
                                                                 const CStdStr& interfaceName,
                                                                 const CStdStr& portName, uint32_t* foundHandle,
                                                                 int option)
{
    // Checked before the search starts, so that a call without a place for the result leaves the
    // current device as it is.
    if (foundHandle == nullptr)
    {
        return false;
    }
    // Starting from the current handle gives the variable a defined value when the search writes
    // nothing. Example: with current handle 4, a search that writes 7 leaves 7 in both the member
    // and foundHandle; one that writes nothing leaves 4 in both.
    uint32_t open = m_currentDeviceHandle;
    const bool found = SearchCommunicationOnPort(m_currentDeviceHandle, testCommand, text, virtualDeviceName,
                                                 deviceName, stackName, interfaceName, portName, &open, option);
    // Taken over whatever the result, since the search may have changed the handle without finding
    // anything. Callers must therefore go by the returned value, not by a handle other than 0.
    m_currentDeviceHandle = open;
    *foundHandle = open;
    return found;
}

// Treats the handle as SearchCurrentDeviceOnPort does. nodeId is handed to the search without a
// check here, while a null foundHandle ends the call before the search.
bool CVirtualDeviceCommunicationModel::SearchCurrentDeviceWholeCanIdRange(
    CCommandRoot* testCommand, const CStdStr& text, const CStdStr& virtualDeviceName, const CStdStr& deviceName,
    const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName, uint16_t* nodeId,
    uint32_t* foundHandle, int option)
{
    if (foundHandle == nullptr)
    {
        return false;
    }
    uint32_t open = m_currentDeviceHandle;
    const bool found =
        SearchCommunicationWholeCanIdRange(m_currentDeviceHandle, testCommand, text, virtualDeviceName, deviceName,
                                           stackName, interfaceName, portName, nodeId, &open, option);
    // Member and out value are set together, so the caller's handle and the current device agree
    // after the call.
    m_currentDeviceHandle = open;
    *foundHandle = open;
    return found;
}
