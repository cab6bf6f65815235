/*
 * Carries the reads, writes and device commands of an export or import to a device through a
 * communication model. Object and parameter calls narrow down to ReadWithCommand or
 * WriteWithCommand, simple commands to RunPlainCommand, and all of them end in RunCommand, which
 * picks the layer settings and the handle. Callers set the model first; without one the device
 * calls return 0 and leave the error output alone. The handle, the base settings and the optional
 * override settings are shared by every call, so a change to them affects all later commands.
 */
#include "exportimport/engine/ExportImportCommunicationWrapper.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/od/ObjectEntry.h"
#include "core/platform/DvxCurrentIds.h"
#include "kmx/Command_KMX_Parameter.h"
#include "kmx/VirtualDeviceCommunicationModel.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterValue.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
using namespace KmxCommandId;

constexpr uint16_t kCanBitRateObject = 0x200A;
constexpr uint16_t kIdentityObject = 0x1018;
constexpr uint8_t kSerialNumberSubIndex = 4;
constexpr const char* kSearchTitle = "Searching Communication";

// The bit rates of the CAN bit-rate codes 0 to 8; code 5 has none.
constexpr std::array<uint16_t, 9> kCanBitRates = {1000, 800, 500, 250, 125, 0, 50, 20, 10};

// Bytes a value of the data type travels with; 0 for a type the wrapper does not size.
uint32_t GetTransferSize(int dataType)
{
    switch (dataType)
    {
    case DataTypeBoolean:
    case DataTypeInt8:
    case DataTypeUInt8:
        return 1;
    case DataTypeInt16:
    case DataTypeUInt16:
        return 2;
    case DataTypeInt32:
    case DataTypeUInt32:
    case DataTypeFloat:
        return 4;
    case DataTypeInt64:
    case DataTypeUInt64:
    case DataTypeReal64:
        return 8;
    // The string and domain types end here too, so ReadObject and WriteObject test
    // IsVariableSizeType first; otherwise those values would be refused as unsupported.
    default:
        return 0;
    }
}

// The types whose values are as long as the device's value: their bytes travel as they are.
bool IsVariableSizeType(int dataType)
{
    return dataType == DataTypeString || dataType == DataTypeOctetString || dataType == DataTypeUnicodeString ||
           dataType == DataTypeDomain;
}

void SetErrorCode(uint32_t* errorCode, uint32_t code)
{
    if (errorCode != nullptr)
    {
        *errorCode = code;
    }
}

// The error code of the command's result to the output (0 when the result holds no error).
void CopyErrorCode(const CCommandRoot& command, uint32_t* errorCode)
{
    // A command without a result leaves the output as it was, which is why callers that test the
    // code start it at 0.
    const CErrorInfo* result = command.GetResultErrorInfo();
    if (errorCode != nullptr && result != nullptr)
    {
        *errorCode = result->GetErrorCode();
    }
}

} // namespace

// The base stack exists from the start, possibly empty, so it is used below without a null check.
// The override stack stays null until SetLayerParameterStack.
CExportImportCommunicationWrapper::CExportImportCommunicationWrapper()
    : m_baseStack(std::make_unique<CLayerParameterStack>())
{
}

// Defined here because unique_ptr needs the complete CLayerParameterStack to delete it.
CExportImportCommunicationWrapper::~CExportImportCommunicationWrapper() = default;

void CExportImportCommunicationWrapper::SetCommunicationModel(CVirtualDeviceCommunicationModelBase* model)
{
    m_model = model;
}

void CExportImportCommunicationWrapper::SetHandle(uint32_t handle)
{
    m_handle = handle;
}

// A handle set explicitly wins. With 0 the model is asked anew on each call, so the wrapper
// follows the model's current device. A missing model, one of another class or one without a
// current device gives 0.
uint32_t CExportImportCommunicationWrapper::GetHandle() const
{
    if (m_handle != 0)
    {
        return m_handle;
    }
    uint32_t current = 0;
    auto* model = dynamic_cast<CVirtualDeviceCommunicationModel*>(m_model);
    return model != nullptr && model->GetCurrentDeviceHandle(&current) ? current : 0;
}

void CExportImportCommunicationWrapper::SetBaseLayerParameterStack(const CLayerParameterStack& stack)
{
    m_baseStack->AssignStack(stack);
}

// Does not test m_model, so each caller must do so before coming here. The settings are copied to
// a local stack and the lock owner is set on the copy: it names the thread that runs this command,
// not the one that stored the settings, and the stored stacks stay unchanged.
int CExportImportCommunicationWrapper::RunCommand(CCommandRoot& command)
{
    CLayerParameterStack stack;
    // An override counts here as soon as it exists, even when it is empty; the base stack is then
    // not used.
    if (m_overrideStack != nullptr)
    {
        stack.AssignStack(*m_overrideStack);
        stack.SetLockOwner(DvxGetCurrentThreadId());
    }
    else if (!m_baseStack->IsEmpty())
    {
        stack.AssignStack(*m_baseStack);
        stack.SetLockOwner(DvxGetCurrentThreadId());
    }
    // Otherwise the command goes with no settings and owner 0, the calling thread: the model
    // keeps no settings of its own for a handle.
    command.SetLayerParameterStack(stack);
    return m_model->ExecuteCommand(&command, GetHandle(), 0) ? 1 : 0;
}

int CExportImportCommunicationWrapper::RunPlainCommand(CCommandRoot& command, uint32_t* errorCode)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    const int result = RunCommand(command);
    CopyErrorCode(command, errorCode);
    return result;
}

int CExportImportCommunicationWrapper::GetDeviceName(CStdStr& name)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    // Only the derived model class knows a current device, so the cast is needed just for the case
    // without a handle of our own. The two name getters below follow the same pattern.
    if (m_handle != 0)
    {
        return m_model->GetDeviceName(m_handle, &name, nullptr) ? 1 : 0;
    }
    auto* model = dynamic_cast<CVirtualDeviceCommunicationModel*>(m_model);
    return model != nullptr && model->GetCurrentDeviceName(&name, nullptr) ? 1 : 0;
}

int CExportImportCommunicationWrapper::GetProtocolStackName(CStdStr& name)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    if (m_handle != 0)
    {
        return m_model->GetProtocolStackName(m_handle, &name, nullptr) ? 1 : 0;
    }
    auto* model = dynamic_cast<CVirtualDeviceCommunicationModel*>(m_model);
    return model != nullptr && model->GetCurrentProtocolStackName(&name, nullptr) ? 1 : 0;
}

int CExportImportCommunicationWrapper::GetInterfaceName(CStdStr& name)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    if (m_handle != 0)
    {
        return m_model->GetInterfaceName(m_handle, &name, nullptr) ? 1 : 0;
    }
    auto* model = dynamic_cast<CVirtualDeviceCommunicationModel*>(m_model);
    return model != nullptr && model->GetCurrentInterfaceName(&name, nullptr) ? 1 : 0;
}

// The first stack that is not empty decides alone: a name missing from the override is not looked
// for in the base stack or the model. The model is asked only when both stacks hold nothing and
// askHandle is set. The size must match the caller's buffer, such as 1 byte for the node id.
bool CExportImportCommunicationWrapper::LookUpLayerSetting(const char* name, void* buffer, uint32_t size,
                                                            bool askHandle)
{
    if (m_overrideStack != nullptr && !m_overrideStack->IsEmpty())
    {
        return m_overrideStack->GetParameter(Layer::Device, name, buffer, size);
    }
    if (!m_baseStack->IsEmpty())
    {
        return m_baseStack->GetParameter(Layer::Device, name, buffer, size);
    }
    return askHandle && m_model != nullptr &&
           m_model->GetLayerParameter(Layer::Device, GetHandle(), name, buffer, size, nullptr);
}

int CExportImportCommunicationWrapper::GetNodeId(uint16_t& nodeId)
{
    // The setting is one byte wide and is widened on success; after a failure nodeId keeps the
    // caller's value.
    uint8_t value = 0;
    if (!LookUpLayerSetting("NodeId", &value, 1, true) && !LookUpLayerSetting("NodeId", &value, 1, true))
    {
        return 0;
    }
    nodeId = value;
    return 1;
}

int CExportImportCommunicationWrapper::GetRemoteNetworkId(int& networkId)
{
    uint16_t value = 0;
    // The model is not asked for this setting, so without a stack that holds it the id is 0. This
    // still counts as success, and GetNetworkName then gives "Network 0".
    networkId = LookUpLayerSetting("RemoteNetworkId", &value, 2, false) ? value : 0;
    return 1;
}

int CExportImportCommunicationWrapper::GetNetworkName(CStdStr& name)
{
    int networkId = 0;
    GetRemoteNetworkId(networkId);
    name.Format("Network %i", networkId);
    return 1;
}

int CExportImportCommunicationWrapper::GetCanBitRate(uint16_t& kbitPerSecond)
{
    uint8_t code = 0;
    uint32_t error = 0;
    // Both the result and the error code must be good, as a command can report an error of its own
    // beside its return value.
    if (!ReadObjectData(kCanBitRateObject, 0, &code, 1, &error) || error != 0)
    {
        return 0;
    }
    // Code 3 gives 250 and code 8 gives 10. Code 5 and every code from 9 up give 0 with a result
    // of 1, so a caller must treat a rate of 0 as unknown.
    kbitPerSecond = code < kCanBitRates.size() ? kCanBitRates[code] : 0;
    return 1;
}

int CExportImportCommunicationWrapper::GetSerialNumber(uint32_t& serialNumber)
{
    uint32_t error = 0;
    // The four bytes go straight into the output, which the read also fills after a failed
    // command; the value counts only when 1 is returned.
    return ReadObjectData(kIdentityObject, kSerialNumberSubIndex, &serialNumber, 4, &error) && error == 0 ? 1 : 0;
}

int CExportImportCommunicationWrapper::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    // The stack object is reused when an override is already set, so a second call replaces the
    // settings. They stay in force until ResetLayerParameterStack brings the base stack back.
    if (m_overrideStack == nullptr)
    {
        m_overrideStack = std::make_unique<CLayerParameterStack>();
    }
    m_overrideStack->AssignStack(stack);
    return 1;
}

int CExportImportCommunicationWrapper::ResetLayerParameterStack()
{
    m_overrideStack.reset();
    return 1;
}

// Reads up to size bytes and leaves in value just the bytes that came back. The vector is cleared
// first, so without a model the caller gets an empty value and not an old one.
int CExportImportCommunicationWrapper::ReadValueBytes(uint16_t index, uint8_t subIndex, uint32_t size,
                                                      std::vector<uint8_t>& value, uint32_t* errorCode)
{
    value.clear();
    if (m_model == nullptr)
    {
        return 0;
    }
    CCommand_KMX_CanOpen command(CanOpen::kGetObject);
    uint32_t read = 0;
    const int result = RunReadCommand(command, index, subIndex, size, &read, errorCode);
    // The return's own bytes, without a copy of the size asked for; never more than were counted.
    if (!command.SwapReturnParameterValue(0, value))
    {
        value.assign(command.GetReturnParameterLength(0), 0);
        if (!value.empty())
        {
            command.GetReturnParameterData(0, value.data(), static_cast<uint32_t>(value.size()));
        }
    }
    // The smallest of the three lengths wins. With 100 bytes asked for, a return buffer of 100 and
    // a read count of 12, the value keeps 12 bytes; a count larger than the buffer cannot make it
    // grow.
    value.resize(std::min<size_t>({value.size(), read, size}));
    return result;
}

int CExportImportCommunicationWrapper::ReadVariableSizeObject(CObjectEntry* entry, uint32_t* errorCode)
{
    std::vector<uint8_t> value;
    // One byte more than the longest value tells a longer value from one that fills it.
    int ok = ReadValueBytes(entry->GetIndex(), entry->GetSubIndex(), kMaxValueSize + 1, value, errorCode);
    // Only visible strings are tried again with the shorter sizes, in the order of the list, until
    // one read succeeds. Each try overwrites value and the error code, so after a complete failure
    // the caller sees the code of the last try.
    if (!ok && entry->m_dataType == DataTypeString)
    {
        for (const uint32_t size : kShortStringReadSizes)
        {
            ok = ReadValueBytes(entry->GetIndex(), entry->GetSubIndex(), size, value, errorCode);
            if (ok)
            {
                break;
            }
        }
    }
    if (!ok)
    {
        return 0;
    }
    // Reached only when more than the limit came back, which the extra byte makes visible. The
    // entry keeps its former value, as it does after a failed read.
    if (value.size() > kMaxValueSize)
    {
        SetErrorCode(errorCode, ErrorCode::kBufferTooSmall);
        return 0;
    }
    // An empty value leaves the entry without one.
    entry->m_value = std::move(value);
    return 1;
}

int CExportImportCommunicationWrapper::ReadObject(CObjectEntry* entry, uint32_t* errorCode)
{
    if (entry == nullptr)
    {
        return 0;
    }
    // An entry that may not be read counts as done and keeps its value, so it does not make a
    // whole export fail.
    if (!entry->IsUploadAllowed())
    {
        return 1;
    }
    if (IsVariableSizeType(entry->m_dataType))
    {
        return ReadVariableSizeObject(entry, errorCode);
    }
    const uint32_t size = GetTransferSize(entry->m_dataType);
    if (size == 0)
    {
        SetErrorCode(errorCode, ErrorCode::kFunctionNotSupported);
        return 0;
    }
    // Eight bytes hold the largest size GetTransferSize gives.
    std::array<uint8_t, 8> buffer{};
    if (!ReadObjectData(entry->GetIndex(), entry->GetSubIndex(), buffer.data(), size, errorCode))
    {
        return 0;
    }
    // Any nonzero byte becomes TRUE, so a device value of 2 is not kept as 2.
    if (entry->m_dataType == DataTypeBoolean)
    {
        return entry->SetValueText(buffer[0] != 0 ? "TRUE" : "FALSE") ? 1 : 0;
    }
    return entry->SetValue(buffer.data(), size) ? 1 : 0;
}

int CExportImportCommunicationWrapper::WriteObject(CObjectEntry* entry, uint32_t* errorCode)
{
    if (entry == nullptr)
    {
        return 0;
    }
    // Nothing to send is a success, so a caller cannot tell from the result whether a write took
    // place. The later steps rely on the value holding at least one byte.
    if (!entry->IsDownloadAllowed() || entry->m_value.empty())
    {
        return 1;
    }
    const std::vector<uint8_t>& value = entry->m_value;
    if (IsVariableSizeType(entry->m_dataType))
    {
        // A visible string's text gets a terminating zero that the device's value ends before; an
        // empty text keeps it, as no write carries 0 bytes.
        const bool textZero = entry->m_dataType == DataTypeString && value.size() > 1 && value.back() == 0;
        const auto size = static_cast<uint32_t>(value.size() - (textZero ? 1 : 0));
        return WriteObjectData(entry->GetIndex(), entry->GetSubIndex(), value.data(), size, errorCode);
    }
    const uint32_t size = GetTransferSize(entry->m_dataType);
    if (size == 0)
    {
        SetErrorCode(errorCode, ErrorCode::kFunctionNotSupported);
        return 0;
    }
    // A Boolean travels as one byte; a value kept as a 16-bit word goes as its low byte.
    const bool booleanWord = entry->m_dataType == DataTypeBoolean && value.size() == 2;
    // A 32-bit entry that holds 2 bytes stops here, so the write below does not read past the end
    // of the value. The Boolean word passes because only 1 of its 2 bytes is sent.
    if (value.size() != size && !booleanWord)
    {
        // A value of another size is refused rather than sent as a made-up value.
        SetErrorCode(errorCode, ErrorCode::kBadParameter);
        return 0;
    }
    return WriteObjectData(entry->GetIndex(), entry->GetSubIndex(), value.data(), size, errorCode);
}

int CExportImportCommunicationWrapper::ReadObjectData(uint16_t index, uint8_t subIndex, void* data, uint32_t size,
                                                      uint32_t* errorCode)
{
    uint32_t read = 0;
    return GetObject(index, subIndex, data, size, &read, errorCode);
}

int CExportImportCommunicationWrapper::WriteObjectData(uint16_t index, uint8_t subIndex, const void* data,
                                                       uint32_t size, uint32_t* errorCode)
{
    uint32_t written = 0;
    return SetObject(index, subIndex, data, size, &written, errorCode);
}

// Reads as many bytes as the entry's value has now, so the entry must already hold a value of the
// right length. The length is not changed by the device's answer.
int CExportImportCommunicationWrapper::ReadParameter(CParameterEntry* entry, uint32_t* errorCode)
{
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    if (entry == nullptr || !entry->GetValueData(&bytes, &count))
    {
        return 0;
    }
    // The buffer starts as a copy of the present bytes. Without a model the read returns before it
    // touches the buffer, and the entry gets the same bytes back.
    std::vector<uint8_t> buffer(bytes, bytes + count);
    uint32_t read = 0;
    const int result = GetParameterObject(entry->GetIndex(), entry->GetSubIndex(), buffer.data(), count, &read,
                                          errorCode);
    // What the command gave back replaces the bytes of the value that holds them (after its
    // references), also after a failure.
    entry->GetValue().SetRawData(buffer.data(), count);
    return result;
}

int CExportImportCommunicationWrapper::WriteParameter(CParameterEntry* entry, uint32_t* errorCode)
{
    if (entry == nullptr)
    {
        return 0;
    }
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    if (!entry->GetValueData(&bytes, &count))
    {
        return 0;
    }
    uint32_t written = 0;
    return SetParameterObject(entry->GetIndex(), entry->GetSubIndex(), bytes, count, &written, errorCode);
}

// This command takes no parameters, like those for storing, clearing errors and the safe state, so
// RunPlainCommand does all the work, including the check for a model.
int CExportImportCommunicationWrapper::RestoreDefaultParameters(uint32_t* errorCode)
{
    CCommand_KMX_Parameter command(Parameter::kRestore);
    return RunPlainCommand(command, errorCode);
}

int CExportImportCommunicationWrapper::StoreParameters(uint32_t* errorCode)
{
    CCommand_KMX_Parameter command(Parameter::kStore);
    return RunPlainCommand(command, errorCode);
}

int CExportImportCommunicationWrapper::ResetDevice(uint32_t* errorCode)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    // Unlike the plain commands, the reset copies the error code only after a failure; on success
    // the caller's output is left untouched.
    CCommand_KMX_ErrorHandling command(ErrorHandling::kResetDevice);
    const int32_t waitForReboot = 1;
    const uint32_t rebootTimeout = 0;
    command.SetParameterData(0, &waitForReboot, sizeof(waitForReboot));
    command.SetParameterData(1, &rebootTimeout, sizeof(rebootTimeout));
    const int result = RunCommand(command);
    if (result == 0)
    {
        CopyErrorCode(command, errorCode);
    }
    return result;
}

int CExportImportCommunicationWrapper::ClearDeviceErrors(uint32_t* errorCode)
{
    CCommand_KMX_ErrorHandling command(ErrorHandling::kClearDeviceErrors);
    return RunPlainCommand(command, errorCode);
}

int CExportImportCommunicationWrapper::GotoSafeState(uint32_t* errorCode)
{
    CCommand_KMX_ErrorHandling command(ErrorHandling::kGotoSafeState);
    return RunPlainCommand(command, errorCode);
}

// With a model, state is always overwritten, also after a failed command, so the result must be
// checked before the state is used. Without one it keeps the caller's value.
int CExportImportCommunicationWrapper::GetDeviceState(int& state, uint32_t* errorCode)
{
    CCommand_KMX_StateMachine command(StateMachine::kGetDeviceState);
    const int result = RunPlainCommand(command, errorCode);
    if (m_model != nullptr)
    {
        int32_t value = 0;
        command.GetReturnParameterData(0, &value, sizeof(value));
        state = value;
    }
    return result;
}

int CExportImportCommunicationWrapper::SetDeviceState(uint32_t state, uint32_t* errorCode)
{
    CCommand_KMX_StateMachine command(StateMachine::kSetDeviceState);
    // The state travels as the command's single 4-byte parameter and is passed on without a range
    // check.
    command.SetParameterData(0, &state, sizeof(state));
    return RunPlainCommand(command, errorCode);
}

int CExportImportCommunicationWrapper::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                                         uint16_t* applicationNumber, uint16_t* applicationVersion,
                                                         uint32_t* errorCode)
{
    CCommand_KMX_Device command(Device::kGetVersion);
    const int result = RunPlainCommand(command, errorCode);
    // RunPlainCommand has already returned 0 in this case; leaving here keeps the outputs as the
    // caller set them.
    if (m_model == nullptr)
    {
        return 0;
    }
    // The return values come hardware version first.
    uint16_t* outputs[] = {hardwareVersion, softwareVersion, applicationNumber, applicationVersion};
    for (int position = 0; position < 4; ++position)
    {
        if (outputs[position] != nullptr)
        {
            command.GetReturnParameterData(position, outputs[position], sizeof(uint16_t));
        }
    }
    return result;
}

int CExportImportCommunicationWrapper::GetHardwareVersion(uint16_t& hardwareVersion, uint32_t* errorCode)
{
    return GetDeviceVersions(nullptr, &hardwareVersion, nullptr, nullptr, errorCode);
}

// Reading the hardware version serves as the probe. Only when it fails are the names behind the
// handle collected and a search started with them; with no handle, or with one of the names
// missing, there is nothing to search for and the result is 0.
int CExportImportCommunicationWrapper::CheckCommunication(int /*showMessages*/)
{
    if (m_model == nullptr)
    {
        return 0;
    }
    uint16_t hardwareVersion = 0;
    if (GetHardwareVersion(hardwareVersion, nullptr))
    {
        return 1;
    }
    uint32_t handle = GetHandle();
    CStdStr virtualDeviceName;
    CStdStr deviceName;
    CStdStr stackName;
    if (handle == 0 || !m_model->GetVirtualDeviceName(handle, &virtualDeviceName, nullptr) ||
        !m_model->GetDeviceName(handle, &deviceName, nullptr) ||
        !m_model->GetProtocolStackName(handle, &stackName, nullptr))
    {
        return 0;
    }
    // The search tries every interface and port with "GetDeviceType"; the handle open at its end
    // replaces the one searched from.
    const bool found =
        m_model->SearchDevice(&handle, nullptr, kSearchTitle, virtualDeviceName, deviceName, stackName, 0);
    // The handle is taken over even when nothing was found, as the old one may no longer be open.
    // From then on GetHandle returns this handle and no longer follows the model's current device.
    if (handle != 0)
    {
        m_handle = handle;
    }
    return found ? 1 : 0;
}

int CExportImportCommunicationWrapper::GetErrorText(uint32_t code, CStdStr& text)
{
    return m_model != nullptr && m_model->GetErrorText(code, &text) ? 1 : 0;
}

// Fills in index, sub-index and size, runs the command and fetches the count of bytes read, which
// is return value 1. The data, return value 0, stays in the command, so ReadValueBytes can take it
// over whole and ReadWithCommand can copy it. Callers must have checked the model.
int CExportImportCommunicationWrapper::RunReadCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex,
                                                      uint32_t size, uint32_t* nbOfBytesRead, uint32_t* errorCode)
{
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    const int result = RunCommand(command);
    uint32_t read = 0;
    command.GetReturnParameterData(1, &read, sizeof(read));
    // The count is handed out also after a failure, before the error code.
    if (nbOfBytesRead != nullptr)
    {
        *nbOfBytesRead = read;
    }
    CopyErrorCode(command, errorCode);
    return result;
}

int CExportImportCommunicationWrapper::ReadWithCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex,
                                                       void* data, uint32_t size, uint32_t* nbOfBytesRead,
                                                       uint32_t* errorCode)
{
    // A null buffer is refused before anything is sent. This also ends the read of an empty
    // parameter value, whose buffer may have no address.
    if (m_model == nullptr || data == nullptr)
    {
        return 0;
    }
    const int result = RunReadCommand(command, index, subIndex, size, nbOfBytesRead, errorCode);
    // Also after a failure: at most the bytes asked for, the rest zero-filled.
    command.GetReturnParameterData(0, data, size);
    return result;
}

// The data is parameter 2 and its size parameter 3, unlike a read, where the size is parameter 2.
// The count of bytes written is return value 0. It is passed on but not compared with size, so a
// caller that cares about a short write must compare them itself.
int CExportImportCommunicationWrapper::WriteWithCommand(CCommandRoot& command, uint16_t index, uint8_t subIndex,
                                                        const void* data, uint32_t size,
                                                        uint32_t* nbOfBytesWritten, uint32_t* errorCode)
{
    if (m_model == nullptr || data == nullptr)
    {
        return 0;
    }
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, data, size);
    command.SetParameterData(3, &size, sizeof(size));
    const int result = RunCommand(command);
    uint32_t written = 0;
    command.GetReturnParameterData(0, &written, sizeof(written));
    if (nbOfBytesWritten != nullptr)
    {
        *nbOfBytesWritten = written;
    }
    CopyErrorCode(command, errorCode);
    return result;
}

// GetObject and GetParameterObject differ only in the command they build. Both commands take the
// same parameters in the same positions, which lets them share ReadWithCommand; the two setters
// share WriteWithCommand in the same way.
int CExportImportCommunicationWrapper::GetObject(uint16_t index, uint8_t subIndex, void* data,
                                                 uint32_t nbOfBytesToRead, uint32_t* nbOfBytesRead,
                                                 uint32_t* errorCode)
{
    CCommand_KMX_CanOpen command(CanOpen::kGetObject);
    return ReadWithCommand(command, index, subIndex, data, nbOfBytesToRead, nbOfBytesRead, errorCode);
}

int CExportImportCommunicationWrapper::SetObject(uint16_t index, uint8_t subIndex, const void* data,
                                                 uint32_t nbOfBytesToWrite, uint32_t* nbOfBytesWritten,
                                                 uint32_t* errorCode)
{
    CCommand_KMX_CanOpen command(CanOpen::kSetObject);
    return WriteWithCommand(command, index, subIndex, data, nbOfBytesToWrite, nbOfBytesWritten, errorCode);
}

int CExportImportCommunicationWrapper::GetParameterObject(uint16_t index, uint8_t subIndex, void* data,
                                                          uint32_t nbOfBytesToRead, uint32_t* nbOfBytesRead,
                                                          uint32_t* errorCode)
{
    CCommand_KMX_Parameter command(Parameter::kGetObject);
    return ReadWithCommand(command, index, subIndex, data, nbOfBytesToRead, nbOfBytesRead, errorCode);
}

// WriteParameter comes through here and drops the count of bytes written, so its result rests on
// the command alone.
int CExportImportCommunicationWrapper::SetParameterObject(uint16_t index, uint8_t subIndex, const void* data,
                                                          uint32_t nbOfBytesToWrite, uint32_t* nbOfBytesWritten,
                                                          uint32_t* errorCode)
{
    CCommand_KMX_Parameter command(Parameter::kSetObject);
    return WriteWithCommand(command, index, subIndex, data, nbOfBytesToWrite, nbOfBytesWritten, errorCode);
}
