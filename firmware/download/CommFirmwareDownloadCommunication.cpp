/*
 * Forwards the download operations for one device to a borrowed communication model and turns the
 * results into 1 for success and 0 for failure. Model calls address the device through GetHandle,
 * which is resolved anew for each call, so with no handle bound they follow the model's current
 * device. Raw byte transfer builds an RS232 command, executes it through the model and then
 * compares the byte count reported back with the one requested. The model has to be set first; the
 * object and segmented operations are stubs that return 0 here.
 */
#include "firmware/download/CommFirmwareDownloadCommunication.h"

#include "core/command/LayerParameterStack.h"
#include "interface/Command_I_RS232.h"
#include "interface/InterfaceManager.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "kmx/VirtualDeviceCommunicationModel.h"

#include <cstring>

namespace
{
constexpr const char* kRs232 = "RS232";
constexpr const char* kUsb = "USB";

// The command's result error code to the output (0 when the command holds none).
void CopyErrorCode(const CCommandRoot& command, uint32_t* errorCode)
{
    if (errorCode != nullptr)
    {
        uint32_t code = 0;
        *errorCode = command.GetErrorCode(&code) ? code : 0;
    }
}
} // namespace

CCommFirmwareDownloadCommunication::CCommFirmwareDownloadCommunication()
    : m_stack(std::make_unique<CLayerParameterStack>())
{
}

// Defaulted here rather than in the header because the unique_ptr member needs the complete
// CLayerParameterStack type to delete it, and the header only forward-declares that class.
CCommFirmwareDownloadCommunication::~CCommFirmwareDownloadCommunication() = default;

void CCommFirmwareDownloadCommunication::SetCommunicationModel(CVirtualDeviceCommunicationModelBase* model)
{
    m_model = model;
}

void CCommFirmwareDownloadCommunication::SetHandle(uint32_t handle)
{
    m_handle = handle;
}

void CCommFirmwareDownloadCommunication::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    m_stack->AssignStack(stack);
}

int CCommFirmwareDownloadCommunication::GetDeviceName(CStdStr& name)
{
    // Cleared before the model is checked, so a caller's old text does not survive when no model
    // is bound.
    name.clear();
    return m_model != nullptr && m_model->GetDeviceName(GetHandle(), &name, nullptr) ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::GetInterfaceName(CStdStr& name)
{
    name.clear();
    return m_model != nullptr && m_model->GetInterfaceName(GetHandle(), &name, nullptr) ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::GetProtocolStackName(CStdStr& name)
{
    name.clear();
    return m_model != nullptr && m_model->GetProtocolStackName(GetHandle(), &name, nullptr) ? 1 : 0;
}

// A missing model gives 0 even when a handle was set, so a bound handle only counts together with
// a model.
uint32_t CCommFirmwareDownloadCommunication::GetHandle()
{
    if (m_model == nullptr)
    {
        return 0;
    }
    if (m_handle != 0)
    {
        return m_handle;
    }
    uint32_t current = 0;
    // The current device is asked of CVirtualDeviceCommunicationModel, not of the base class; with
    // another kind of model the cast yields null and the result is 0.
    auto* model = dynamic_cast<CVirtualDeviceCommunicationModel*>(m_model);
    return model != nullptr && model->GetCurrentDeviceHandle(&current) ? current : 0;
}

int CCommFirmwareDownloadCommunication::GetGatewayInterfaceName(CStdStr& name)
{
    name.clear();
    const uint32_t gateway = GetGatewayHandle();
    // A nonzero gateway already implies a bound model, since GetGatewayHandle returns 0 without
    // one; that is why m_model is used here without its own null check.
    return gateway != 0 && m_model->GetInterfaceName(gateway, &name, nullptr) ? 1 : 0;
}

uint32_t CCommFirmwareDownloadCommunication::GetGatewayHandle()
{
    uint32_t gateway = 0;
    return m_model != nullptr && m_model->GetGatewayHandle(GetHandle(), &gateway, nullptr) ? gateway : 0;
}

bool CCommFirmwareDownloadCommunication::IsRS232Interface()
{
    CStdStr name;
    return GetInterfaceName(name) && name == kRs232;
}

bool CCommFirmwareDownloadCommunication::IsUSBInterface()
{
    CStdStr name;
    return GetInterfaceName(name) && name == kUsb;
}

int CCommFirmwareDownloadCommunication::ReadSettings(uint32_t& baudrate, uint32_t& timeout)
{
    return m_model != nullptr && m_model->GetProtocolStackSettings(GetHandle(), &baudrate, &timeout, nullptr) ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::GetBaudrate(uint32_t& baudrate)
{
    uint32_t timeout = 0;
    return ReadSettings(baudrate, timeout);
}

int CCommFirmwareDownloadCommunication::SetBaudrate(uint32_t baudrate)
{
    return ChangeSettings(&baudrate, nullptr);
}

int CCommFirmwareDownloadCommunication::GetTimeout(uint32_t& timeout)
{
    uint32_t baudrate = 0;
    return ReadSettings(baudrate, timeout);
}

int CCommFirmwareDownloadCommunication::SetTimeout(uint32_t timeout)
{
    return ChangeSettings(nullptr, &timeout);
}

// The model takes baudrate and timeout as a pair, so the current pair is read first and fills in
// whichever pointer is null. With 115200 and 500 in force, SetTimeout(1000) writes 115200 and
// 1000, while SetTimeout(500) returns 1 without a write. If the read fails, nothing is written.
int CCommFirmwareDownloadCommunication::ChangeSettings(const uint32_t* baudrate, const uint32_t* timeout)
{
    uint32_t currentBaudrate = 0;
    uint32_t currentTimeout = 0;
    if (!ReadSettings(currentBaudrate, currentTimeout))
    {
        return 0;
    }
    const uint32_t newBaudrate = baudrate != nullptr ? *baudrate : currentBaudrate;
    const uint32_t newTimeout = timeout != nullptr ? *timeout : currentTimeout;
    if (newBaudrate == currentBaudrate && newTimeout == currentTimeout)
    {
        return 1;
    }
    return m_model->SetProtocolStackSettings(GetHandle(), newBaudrate, newTimeout, true, nullptr) ? 1 : 0;
}

// Asks the model's manager for the interface layer belonging to the device handle. Returns null
// when there is no model, no manager, no such layer, or when the layer manager is not a
// CInterfaceManager; interfaceHandle is to be used only with a non-null result.
CInterfaceManager* CCommFirmwareDownloadCommunication::FindInterfaceManager(uint32_t& interfaceHandle)
{
    if (m_model == nullptr || m_model->GetManager() == nullptr)
    {
        return nullptr;
    }
    CLayerManagerBase* manager = nullptr;
    interfaceHandle = 0;
    if (!m_model->GetManager()->GetLayerManager(GetHandle(), Layer::Interface, &manager, &interfaceHandle))
    {
        return nullptr;
    }
    return dynamic_cast<CInterfaceManager*>(manager);
}

int CCommFirmwareDownloadCommunication::GetPortMode(uint16_t& mode)
{
    uint32_t interfaceHandle = 0;
    CInterfaceManager* manager = FindInterfaceManager(interfaceHandle);
    return manager != nullptr && manager->GetPortMode(interfaceHandle, &mode, nullptr) ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::SetPortMode(uint16_t mode)
{
    uint32_t interfaceHandle = 0;
    CInterfaceManager* manager = FindInterfaceManager(interfaceHandle);
    return manager != nullptr && manager->SetPortMode(interfaceHandle, mode, nullptr) ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::ReadByte(uint8_t& byte, uint32_t* errorCode)
{
    return ReadData(&byte, 1, errorCode);
}

int CCommFirmwareDownloadCommunication::ReadData(void* buffer, uint32_t count, uint32_t* errorCode)
{
    // The interface check also proves that m_model is not null, because the name lookup fails
    // without a model. On this early return neither the buffer nor errorCode is touched.
    if (buffer == nullptr || !IsRS232Interface())
    {
        return 0;
    }
    CCommand_I_RS232 command(CCommand_I_RS232::kReadData);
    command.SetParameterData(0, &count, sizeof(count));
    command.ResetStatus();
    // The outcome is held back until the end, so the data received and the error code reach the
    // caller even when the command failed or came up short.
    const bool ok = m_model->ExecuteCommand(&command, GetHandle(), 0);
    const uint32_t returned = command.GetReturnParameterLength(0);
    // At most count bytes, the rest zero-filled.
    std::memset(buffer, 0, count);
    command.GetReturnParameterData(0, buffer, count);
    CopyErrorCode(command, errorCode);
    // A short answer counts as failure: with count 8 and 5 bytes returned the result is 0, though
    // those 5 bytes are in the buffer, followed by three zeros.
    return ok && returned == count ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::WriteByte(uint8_t byte, uint32_t* errorCode)
{
    return WriteData(&byte, 1, errorCode);
}

int CCommFirmwareDownloadCommunication::WriteData(const void* buffer, uint32_t count, uint32_t* errorCode)
{
    if (buffer == nullptr || !IsRS232Interface())
    {
        return 0;
    }
    CCommand_I_RS232 command(CCommand_I_RS232::kWriteData);
    command.SetParameterData(0, buffer, count);
    command.ResetStatus();
    const bool ok = m_model->ExecuteCommand(&command, GetHandle(), 0);
    // Starts at 0 so that a command that returns no count is not taken for a complete write of a
    // nonempty buffer.
    uint32_t written = 0;
    command.GetReturnParameterData(0, &written, sizeof(written));
    CopyErrorCode(command, errorCode);
    return ok && written == count ? 1 : 0;
}

int CCommFirmwareDownloadCommunication::RunWithLayerSettings(CCommandRoot& command)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    // Without settings of its own the command carries none: the model keeps none for a handle.
    CLayerParameterStack stack;
    // The bound settings are copied into a local stack for each run, so m_stack itself is not
    // handed to the command.
    stack.AssignStack(*m_stack);
    command.SetLayerParameterStack(stack);
    return m_model->ExecuteCommand(&command, GetHandle(), 0) ? 1 : 0;
}

// Fails without touching the buffer or the error code, so a caller must not read either after the
// 0.
int CCommFirmwareDownloadCommunication::ReadObject(uint16_t, uint8_t, void*, uint32_t, uint32_t*)
{
    return 0;
}

int CCommFirmwareDownloadCommunication::WriteObject(uint16_t, uint8_t, const void*, uint32_t, uint32_t*)
{
    return 0;
}

int CCommFirmwareDownloadCommunication::InitiateSegmentedWrite(uint16_t, uint8_t, uint32_t)
{
    return 0;
}

// The written count is left as the caller passed it.
int CCommFirmwareDownloadCommunication::SegmentedWrite(int, int, const void*, uint32_t, uint32_t&)
{
    return 0;
}
