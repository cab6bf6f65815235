/*
 * Turns the CANopen stack's SDO, NMT and frame commands into device commands of one gateway
 * family, whose differences are data in an SFamily table. ProcessCommand checks and traces a
 * command and Dispatch picks its handler, which resolves the address, runs a device command and
 * writes the returns. A segmented transfer spans several commands: the initiate takes the lock,
 * the segment commands move bytes through a buffer between CAN segments and device segments of
 * another size, and the last segment, an error or an abort releases the lock.
 */
#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/layer/LayerManagerCast.h"
#include "core/log/Log.h"
#include "device/Command_DCS.h"
#include "device/DeviceCommandSetManager.h"
#include "protocol/Command_PS_CANopen.h"

#include <algorithm>

namespace
{
using C = CCommand_PS_CANopen;

// The communication level of the protocol stack layer in the log.
constexpr int kProtocolLogLayerType = 2;

// A request COB-ID is this base plus the node id: 0x605 names node 5 and 0x67F node 127.
constexpr uint32_t kSdoRequestBase = 0x600;
constexpr uint32_t kSdoRequestLast = 0x67F;
// SliceUpload copies up to this many bytes into a 7-byte array, so the two sizes have to agree.
constexpr uint32_t kSegmentSize = C::kSegmentDataSize;
constexpr uint32_t kExpeditedSize = C::kExpeditedDataSize;
constexpr uint32_t kLssFrameSize = 8;

// Kora control byte.
constexpr uint8_t kKoraMoreBit = 0x80;
// Example: 7 bytes with more to come and the toggle set give 0x80 | 0x40 | 0x07 = 0xC7.
constexpr uint8_t kKoraToggleBit = 0x40;
constexpr uint8_t kKoraCountMask = 0x3F;
// Kora4 control byte.
constexpr uint8_t kKora4ToggleBit = 0x01;
constexpr uint8_t kKora4LastBit = 0x02;
// Lumo control byte of an upload segment.
constexpr uint8_t kLumoLastBit = 0x80;
// Example: a last segment of 63 bytes has the control byte 0x80 | 0x3F = 0xBF.
constexpr uint8_t kLumoCountMask = 0x7F;
// Lumo2 control byte.
constexpr uint8_t kLumo2ToggleBit = 0x01;
constexpr uint8_t kLumo2LastBit = 0x02;

// The gateway device's own objects that Cleanup Communication reads and writes.
constexpr uint16_t kErrorHistory = 0x1003;
// Cleanup Communication reads the statusword to see whether a fault is pending and writes the
// controlword to reset it.
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kCanErrorPassive = 0x8120;
constexpr uint16_t kStatuswordFault = 0x0008;
constexpr uint16_t kControlwordFaultReset = 0x0080;
constexpr uint8_t kResetCommunication = 0x82;
constexpr uint16_t kLargestTimeout = 0xFFFF;

// The return "abortCode" of the CANopen commands that have one.
int AbortCodeReturn(uint32_t commandId)
{
    switch (commandId)
    {
    case C::kInitiateSdoDownload:
    case C::kNetworkIndication:
        return 3;
    case C::kDownloadSdoSegment:
        return 2;
    case C::kInitiateSdoUpload:
        return 7;
    case C::kUploadSdoSegment:
        return 5;
    // Finish takes a negative index as "no such return" and leaves the returns alone.
    default:
        return -1;
    }
}

template <class T> void SetInput(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// A value of the given width (1 or 2 bytes); false when the input is not of that width.
bool SetSized(CCommandRoot& command, int index, uint16_t value, uint8_t size)
{
    if (size == 1)
    {
        // The node ids and command specifiers passed in come from 8-bit values, so the cut to one
        // byte loses nothing.
        const auto narrow = static_cast<uint8_t>(value);
        return command.SetParameterData(index, &narrow, sizeof(narrow));
    }
    return command.SetParameterData(index, &value, sizeof(value));
}

void SetBytes(CCommandRoot& command, int index, std::span<const uint8_t> data)
{
    command.SetParameterData(index, data.data(), static_cast<uint32_t>(data.size()));
}

template <class T> T Return(const CCommandRoot& command, int index)
{
    // Starts at zero, so a return that is not filled reads as 0 and not as an undefined value.
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

std::vector<uint8_t> ReturnBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// The first bytes of the data, zero-filled to the size.
std::vector<uint8_t> Fitted(const std::vector<uint8_t>& data, size_t size)
{
    std::vector<uint8_t> fitted(size, 0);
    std::copy_n(data.begin(), std::min(size, data.size()), fitted.begin());
    return fitted;
}

uint32_t LittleEndian32(std::span<const uint8_t> data)
{
    // Builds the value from the highest of at most four bytes downwards: the bytes 2C 01 give
    // 0x012C = 300. Shorter data counts as if zeros followed, and empty data gives 0.
    uint32_t value = 0;
    for (size_t position = std::min<size_t>(data.size(), 4); position > 0; --position)
    {
        value = (value << 8) | data[position - 1];
    }
    return value;
}

std::array<uint8_t, 4> LittleEndianBytes(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// The command's stack without a leading set of the protocol layer, with its lock owner.
void HandDown(const CLayerParameterStack& source, CLayerParameterStack& handedDown)
{
    handedDown.SetLockOwner(source.GetLockOwner());
    // A stack of a protocol set and a device set is handed down as the device set alone; a stack
    // that starts with a device set goes down complete. Only the first position is tested.
    const size_t first = source.GetSetCount() > 0 && source.GetSet(0)->GetLayer() == Layer::Protocol ? 1 : 0;
    for (size_t position = first; position < source.GetSetCount(); ++position)
    {
        auto set = std::make_unique<CLayerParameterSet>();
        set->AssignLayerSet(*source.GetSet(position));
        handedDown.AddLayerParameterSet(std::move(set));
    }
}

// The Kora4 member's addressing: the remote node as the only layer set of the command, the
// lock owner kept.
void SetRemoteNodeId(CCommandRoot& command, uint8_t node)
{
    CLayerParameterStack* stack = command.GetLayerParameterStack();
    if (stack == nullptr)
    {
        return;
    }
    // Built as a new stack because the remote node has to be the single set; changing the old one
    // would leave its other sets in the command. The lock owner is carried over, since the new
    // stack does not have it by itself.
    CLayerParameterStack replaced;
    replaced.SetLockOwner(stack->GetLockOwner());
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    set->AddEntry("NodeId", &node, 1);
    set->SetValue("NodeId", &node, 1);
    replaced.AddLayerParameterSet(std::move(set));
    command.SetLayerParameterStack(replaced);
}

// Tells whether a failed read should end an upload under UnlessSdoProtocolError. Code 0 belongs
// here too: it comes from a failure without a device answer, such as a missing device command or
// device layer, where a segmented read would fare no better.
bool IsSdoProtocolError(uint32_t code)
{
    return code == 0 || code == CGatewayPStoDCS::kToggleError ||
           (code >= CGatewayPStoDCS::kSdoProtocolTimedOut && code <= CGatewayPStoDCS::kSdoCrcError);
}
}

// Makes one device command per role and keeps it for the life of the gateway. A role whose id is 0
// stays a null pointer, which Prepare passes on and the handlers turn into a failed command.
CGatewayPStoDCS::CGatewayPStoDCS(const SFamily& family)
    : m_deviceSegmentSize(family.deviceSegmentSize),
      m_family(family)
{
    m_upperLayer = Layer::Protocol;
    m_lowerLayer = Layer::Device;
    for (size_t role = 0; role < kRoleCount; ++role)
    {
        if (family.commandIds[role] != 0)
        {
            m_commands[role] = family.makeCommand(family.commandIds[role]);
        }
    }
}

CGatewayPStoDCS::~CGatewayPStoDCS() = default;

// Gives 0 for a COB-ID outside the request range, so 0x600 and an id that is out of range look
// alike in the result; a caller that must tell them apart asks IsSdoRequestCobId.
uint8_t CGatewayPStoDCS::NodeIdFromCobId(uint32_t cobId)
{
    return IsSdoRequestCobId(cobId) ? static_cast<uint8_t>(cobId - kSdoRequestBase) : 0;
}

bool CGatewayPStoDCS::IsSdoRequestCobId(uint32_t cobId)
{
    return cobId >= kSdoRequestBase && cobId <= kSdoRequestLast;
}

bool CGatewayPStoDCS::Serves(uint32_t commandId) const
{
    // The SDO transfer commands, the network indication and NMT are accepted for each family. The
    // frame commands depend on the id table, so a family gains or loses one by its table entry
    // alone.
    const auto has = [this](ERole role) { return m_family.commandIds[role] != 0; };
    switch (commandId)
    {
    case C::kInitiateSdoDownload:
    case C::kDownloadSdoSegment:
    case C::kInitiateSdoUpload:
    case C::kUploadSdoSegment:
    case C::kAbortSdoTransfer:
    case C::kNetworkIndication:
    case C::kSendNmtService:
        return true;
    case C::kSendCanFrame:
        return has(SendCanFrame);
    case C::kRequestCanFrame:
        return has(RequestCanFrame);
    case C::kReadCanFrame:
        return has(ReadCanFrame);
    case C::kSendLssFrame:
        return has(SendLssFrame);
    case C::kReadLssFrame:
        return has(ReadLssFrame);
    case C::kCleanupCommunication:
        return m_family.cleanup != ECleanup::None;
    default:
        return false;
    }
}

int CGatewayPStoDCS::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                                    uintptr_t transactionHandle)
{
    // A command of another layer, a wrong lower layer or an unserved command id gives 0 before
    // anything is traced or changed.
    if (command == nullptr || command->GetLayer() != m_upperLayer ||
        (lowerLayer != nullptr && lowerLayer->GetLayerNumber() != m_lowerLayer) || !Serves(command->GetCommandId()))
    {
        return 0;
    }
    // Without a lower layer the call is just a question whether the command is served: 1 means
    // yes, and nothing is run.
    if (lowerLayer == nullptr)
    {
        return 1;
    }
    Trace(*command, 0);
    const bool result = Dispatch(*command, STarget{lowerLayer, lowerLayerHandle, transactionHandle});
    Trace(*command, 1);
    return result ? 1 : 0;
}

void CGatewayPStoDCS::Trace(const CCommandRoot& command, int isOut) const
{
    const CCommunicationMessageLevel level(kProtocolLogLayerType);
    if (!IsLogEnabled(LogTypeInfo, level))
    {
        return;
    }
    CStdStr text;
    // A plain trace writes the class name with "-Before" or "-After"; otherwise the command
    // describes itself, with its returns in the second call.
    if (m_family.plainTrace)
    {
        text = CStdStr(m_family.className) + (isOut != 0 ? "-After" : "-Before");
    }
    else
    {
        command.GetTraceText(text, m_family.className, isOut);
    }
    Log(LogTypeInfo, level, text);
}

bool CGatewayPStoDCS::Dispatch(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case C::kInitiateSdoDownload:
        return InitiateSdoDownload(command, target);
    case C::kDownloadSdoSegment:
        return DownloadSdoSegment(command, target);
    case C::kInitiateSdoUpload:
        return InitiateSdoUpload(command, target);
    case C::kUploadSdoSegment:
        return UploadSdoSegment(command, target);
    case C::kAbortSdoTransfer:
        return AbortSdoTransfer(command, target);
    case C::kSendNmtService:
        return SendNmtServiceCommand(command, target);
    case C::kSendCanFrame:
        return SendFrame(command, target, SendCanFrame);
    case C::kSendLssFrame:
        return SendFrame(command, target, SendLssFrame);
    case C::kRequestCanFrame:
        return ReadFrame(command, target, RequestCanFrame);
    case C::kReadLssFrame:
        return ReadFrame(command, target, ReadLssFrame);
    case C::kCleanupCommunication:
        return CleanupCommunication(command, target);
    // Serves lets a command through that has no case here, such as Read CAN Frame, so that a
    // derived gateway can handle it in its override.
    default:
        return ServeOwnCommand(command, target);
    }
}

bool CGatewayPStoDCS::ServeOwnCommand(CCommandRoot& command, const STarget&)
{
    // The base accepts a network indication without doing anything: no lock is taken and no result
    // is set.
    return command.GetCommandId() == C::kNetworkIndication;
}

int CGatewayPStoDCS::SetLayerParameterStack(CCommandRoot* command)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return 0;
    }
    // The copy is made once and given to each device command, so whichever role runs next works
    // with the same parameters and the same lock owner. Commands made later by MakeOwnCommand do
    // not get it from here and copy their origin's stack themselves.
    CLayerParameterStack handedDown;
    HandDown(*command->GetLayerParameterStack(), handedDown);
    for (const auto& deviceCommand : m_commands)
    {
        if (deviceCommand)
        {
            deviceCommand->SetLayerParameterStack(handedDown);
        }
    }
    return 1;
}

std::vector<uint8_t> CGatewayPStoDCS::InputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

bool CGatewayPStoDCS::InputBool(const CCommandRoot& command, int index)
{
    // Read as a 4-byte value, so a flag counts as set for whatever value other than 0.
    return Input<uint32_t>(command, index) != 0;
}

bool CGatewayPStoDCS::GetDeviceSetting(CCommandRoot* command, const STarget& target, const char* name, void* value,
                                       uint32_t size, CErrorInfo& errorInfo)
{
    // A value in the command's own layer parameters goes before the one stored in the device
    // layer, so a single command can differ from the device's setting. When neither has it, the
    // error is kBadParameter.
    if (command != nullptr && command->GetLayerParameter(Layer::Device, name, value, size, nullptr))
    {
        return true;
    }
    if (target.deviceLayer != nullptr &&
        target.deviceLayer->GetLayerParameter(Layer::Device, target.handle, name, value, size, nullptr))
    {
        return true;
    }
    errorInfo.SetError(ErrorCode::kBadParameter);
    return false;
}

void CGatewayPStoDCS::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo)
{
    // The error code of the result is also handed back as the SDO abort code where the command has
    // such a return, so errorInfo must hold the final error when this is called.
    command.SetResult(ok ? 1 : 0, &errorInfo);
    const int abortCodeIndex = AbortCodeReturn(command.GetCommandId());
    if (abortCodeIndex >= 0)
    {
        const uint32_t abortCode = errorInfo.GetErrorCode();
        command.SetReturnParameterData(abortCodeIndex, &abortCode, sizeof(abortCode));
    }
}

CCommandRoot* CGatewayPStoDCS::Command(ERole role) const
{
    return m_commands[role].get();
}

// Fetches the kept command of a role and readies it for another run. The status is reset because
// the object is reused, and an old error would otherwise be read as the new one.
CCommandRoot* CGatewayPStoDCS::Prepare(ERole role, const SAddress& address)
{
    CCommandRoot* deviceCommand = Command(role);
    if (deviceCommand == nullptr)
    {
        return nullptr;
    }
    deviceCommand->ResetStatus();
    // An NMT service carries its node among its inputs, so its layer parameters stay as they were
    // handed down.
    if (m_family.nodeInLayerParameter && role != SendNmtService)
    {
        SetRemoteNodeId(*deviceCommand, address.node);
    }
    return deviceCommand;
}

bool CGatewayPStoDCS::Run(CCommandRoot& deviceCommand, const STarget& target, CErrorInfo& errorInfo) const
{
    if (target.deviceLayer == nullptr)
    {
        return false;
    }
    const bool ok = target.deviceLayer->ExecuteCommand(&deviceCommand, target.handle, target.transactionHandle);
    // Copied after success and failure alike, so whatever the caller had in errorInfo before the
    // run is replaced.
    deviceCommand.GetErrorInfo(&errorInfo);
    if (!ok && errorInfo.GetErrorCode() == ErrorCode::kNoError)
    {
        // A device handle that is gone says nothing; the caller must not read that as success.
        errorInfo.SetError(ErrorCode::kBadDeviceHandle);
    }
    return ok;
}

// Writes the family's leading input and returns how many inputs it used, which is also the index
// of the next free one: 1 with a port or network, 0 without.
int CGatewayPStoDCS::SetPrefix(CCommandRoot& deviceCommand, const SAddress& address) const
{
    switch (m_family.prefix)
    {
    case EPrefix::PortNumber:
        SetInput(deviceCommand, 0, address.port);
        return 1;
    case EPrefix::RemoteNetwork:
        SetInput(deviceCommand, 0, address.network);
        return 1;
    case EPrefix::None:
        break;
    }
    return 0;
}

// Writes prefix, node, index and subIndex in the order of the layout and leaves in next the index
// where the caller goes on. Example: a prefixed layout with the node after the object fills inputs
// 0 to 3 and gives 4; an unprefixed one with the node before the object fills 0 to 2 and gives 3.
void CGatewayPStoDCS::SetObjectInputs(CCommandRoot& deviceCommand, const SObjectLayout& layout,
                                      const SAddress& address, uint16_t index, uint8_t subIndex, int& next) const
{
    next = 0;
    if (layout.prefixed)
    {
        next = SetPrefix(deviceCommand, address);
    }
    if (layout.nodeAt == ENodeAt::BeforeObject)
    {
        SetSized(deviceCommand, next++, address.node, layout.nodeSize);
    }
    SetInput(deviceCommand, next++, index);
    SetInput(deviceCommand, next++, subIndex);
    if (layout.nodeAt == ENodeAt::AfterObject)
    {
        SetSized(deviceCommand, next++, address.node, layout.nodeSize);
    }
}

bool CGatewayPStoDCS::ResolveAddress(CCommandRoot& command, const STarget& target, EUse use, SAddress& address,
                                     CErrorInfo& errorInfo)
{
    // An abort does not need the port: the family that has this prefix leaves it out of its abort
    // layout, so a missing setting must not stop an abort.
    if (m_family.prefix == EPrefix::PortNumber && use != EUse::Abort &&
        !GetDeviceSetting(&command, target, "PortNumber", &address.port, 1, errorInfo))
    {
        return false;
    }
    if (use == EUse::Initiate || use == EUse::DownloadSegment || use == EUse::UploadSegment || use == EUse::Abort)
    {
        const uint32_t cobId = Input<uint32_t>(command, 0);
        // Families that check the COB-ID refuse one outside 0x600 to 0x67F. For an upload segment,
        // and in families without the check, such an id gives node 0 instead.
        if (m_family.checkedCobId && use != EUse::UploadSegment && !IsSdoRequestCobId(cobId))
        {
            errorInfo.SetError(ErrorCode::kBadParameter);
            return false;
        }
        address.node = NodeIdFromCobId(cobId);
    }
    return true;
}

// Takes the gateway lock for the command's owner. It is virtual together with ReleaseTransfer, so
// a gateway with further conditions on the lock overrides both as a pair.
bool CGatewayPStoDCS::LockTransfer(CCommandRoot& command)
{
    return Lock(&command);
}

void CGatewayPStoDCS::ReleaseTransfer(CCommandRoot& command)
{
    Unlock(&command);
}

// Empties the buffer and its counters. Toggle, device segment size and transfer address stay,
// because an initiate sets them just before it calls this.
void CGatewayPStoDCS::ResetTransferState()
{
    m_transferBuffer.clear();
    m_collectedLength = 0;
    m_forwardedLength = 0;
    m_lastSegment = 0;
}

void CGatewayPStoDCS::AppendTransferData(std::span<const uint8_t> data, bool last)
{
    // Empty data changes nothing, not even the last flag. A device segment without bytes therefore
    // leaves SliceUpload with what it had before.
    if (data.empty())
    {
        return;
    }
    m_transferBuffer.insert(m_transferBuffer.end(), data.begin(), data.end());
    m_collectedLength += static_cast<uint32_t>(data.size());
    m_lastSegment = last ? 1 : 0;
}

// Initiate SDO Download: inputs COB-IDs (0, 1), expeditedTransfer (2), sizeIndicated (3),
// nonValidNbOfBytes (4), index (5), subIndex (6), data (7).
bool CGatewayPStoDCS::InitiateSdoDownload(CCommandRoot& command, const STarget& target)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    const bool expedited = InputBool(command, 2);
    const bool sizeIndicated = InputBool(command, 3);
    const uint32_t nonValid = Input<uint8_t>(command, 4);
    const uint16_t index = Input<uint16_t>(command, 5);
    const uint8_t subIndex = Input<uint8_t>(command, 6);
    const std::vector<uint8_t> data = InputBytes(command, 7);
    // Without sign: more unused bytes than the field has leave the whole data.
    const auto length = static_cast<uint32_t>(data.size());
    // Example: 4 data bytes with a size indicated and nonValid 1 leave 3 bytes to write.
    const uint32_t count = std::min<uint32_t>(sizeIndicated ? kExpeditedSize - nonValid : kExpeditedSize, length);

    CErrorInfo errorInfo;
    SAddress address;
    bool ok = ResolveAddress(command, target, EUse::Initiate, address, errorInfo);
    if (ok && expedited)
    {
        // An object of up to 4 bytes goes to the device in one write, and the transfer is over
        // with this command.
        ok = DeviceWriteObject(Prepare(WriteObject, address), target, address, index, subIndex,
                               std::span(data).first(count), errorInfo);
    }
    else if (ok && sizeIndicated && count == kExpeditedSize)
    {
        // Without the expedited flag the 4 data bytes are the object's size, which the device gets
        // as one number. That is why the branch asks for an indicated size and all 4 bytes; a
        // segmented download without them ends with kInternal below.
        CCommandRoot* deviceCommand = Prepare(InitiateSegmentedWrite, address);
        ok = deviceCommand != nullptr;
        if (ok)
        {
            int next = 0;
            SetObjectInputs(*deviceCommand, m_family.objectLayout, address, index, subIndex, next);
            SetInput(*deviceCommand, next, LittleEndian32(data));
            ok = Run(*deviceCommand, target, errorInfo);
        }
        // Both start afresh for each download: the toggle at 0, and the segment size at the
        // family's value, since ForwardDownload may have lowered it in an earlier transfer.
        m_toggle = 0;
        m_deviceSegmentSize = m_family.deviceSegmentSize;
    }
    else if (ok)
    {
        errorInfo.SetError(ErrorCode::kInternal);
        ok = false;
    }
    // Kept for ForwardDownload, which may have to abort the object later; a segment command names
    // neither index nor subIndex.
    m_transferIndex = index;
    m_transferSubIndex = subIndex;
    m_transferAddress = address;

    const uint32_t serverToClient = Input<uint32_t>(command, 1);
    command.SetReturnParameterData(0, &serverToClient, sizeof(serverToClient));
    command.SetReturnParameterData(1, &index, sizeof(index));
    command.SetReturnParameterData(2, &subIndex, sizeof(subIndex));
    Finish(command, ok, errorInfo);
    ResetTransferState();
    // After a good segmented initiate the lock stays with the owner, so no other owner's transfer
    // gets between the segments. In the other cases nothing follows and it is released.
    if (!ok || expedited)
    {
        ReleaseTransfer(command);
    }
    return ok;
}

// Writes a whole object with one device command, for an expedited download and for the gateway
// device's own objects. The command is passed in, so it can be a kept or a freshly made one.
bool CGatewayPStoDCS::DeviceWriteObject(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address,
                                        uint16_t index, uint8_t subIndex, std::span<const uint8_t> data,
                                        CErrorInfo& errorInfo)
{
    if (deviceCommand == nullptr)
    {
        return false;
    }
    int next = 0;
    SetObjectInputs(*deviceCommand, m_family.objectLayout, address, index, subIndex, next);
    SetBytes(*deviceCommand, next++, data);
    // Families with sized object commands take the byte count as a further input behind the data.
    if (m_family.sizedObjectCommands)
    {
        SetInput(*deviceCommand, next, static_cast<uint32_t>(data.size()));
    }
    return Run(*deviceCommand, target, errorInfo);
}

// Download SDO Segment: inputs COB-IDs (0, 1), toggle (2), nonValidNbOfBytes (3),
// noMoreSegments (4), segData (5); returns the COB-ID (0), the toggle (1).
bool CGatewayPStoDCS::DownloadSdoSegment(CCommandRoot& command, const STarget& target)
{
    // A segment continues a transfer, so the owner must already hold the lock from the initiate;
    // it is checked and not taken. If it is missing, the command ends here without touching the
    // running transfer's state.
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint32_t nonValid = Input<uint8_t>(command, 3);
    const bool noMoreSegments = InputBool(command, 4);
    const std::vector<uint8_t> segment = InputBytes(command, 5);
    // Example: nonValid 4 leaves 7 - 4 = 3 bytes. A nonValid above 7 wraps to a large number, and
    // the segment's own length is then the limit.
    const uint32_t count = std::min<uint32_t>(kSegmentSize - nonValid, static_cast<uint32_t>(segment.size()));

    CErrorInfo errorInfo;
    SAddress address;
    bool complete = false;
    bool ok = ResolveAddress(command, target, EUse::DownloadSegment, address, errorInfo);
    if (ok && count == 0)
    {
        // A segment without a data byte carries nothing to forward.
        errorInfo.SetError(ErrorCode::kBadParameter);
        ok = false;
    }
    if (ok)
    {
        AppendTransferData(std::span(segment).first(count), noMoreSegments);
        ok = ForwardDownload(target, address, complete, errorInfo);
    }

    // The client's toggle is just echoed. The device side runs on m_toggle, because one device
    // segment can hold many CAN segments and the two toggles do not change together.
    const uint32_t serverToClient = Input<uint32_t>(command, 1);
    const uint32_t toggle = Input<uint32_t>(command, 2);
    command.SetReturnParameterData(0, &serverToClient, sizeof(serverToClient));
    command.SetReturnParameterData(1, &toggle, sizeof(toggle));
    Finish(command, ok, errorInfo);
    // The buffer and the lock live until the device has the last byte or something fails; a good
    // segment in between leaves both for the next command.
    if (!ok || complete)
    {
        ResetTransferState();
        ReleaseTransfer(command);
    }
    return ok;
}

// Sends as many device segments as the buffer can fill and returns true when it must wait for
// more. Example with 255-byte segments: 36 CAN segments make 252 bytes, which wait; the 37th makes
// 259, so 255 are sent and 4 stay in the buffer.
bool CGatewayPStoDCS::ForwardDownload(const STarget& target, const SAddress& address, bool& complete,
                                      CErrorInfo& errorInfo)
{
    complete = false;
    for (;;)
    {
        const uint32_t available = m_collectedLength - m_forwardedLength;
        const uint32_t size = m_deviceSegmentSize;
        uint32_t count = 0;
        bool last = false;
        if (available == 0)
        {
            return true;
        }
        // More bytes are waiting than fit, so this segment cannot be the last, even if the client
        // has already sent its final one.
        if (available > size)
        {
            count = size;
        }
        else if (available == size)
        {
            // An exact fit is sent at once and carries the last flag when the client is done. Were
            // it held back or sent as not last, no byte would be left to end the transfer with.
            count = size;
            last = m_lastSegment != 0;
        }
        else if (m_lastSegment != 0)
        {
            // A short segment goes out only at the end of the object; until then the bytes are
            // held back.
            count = available;
            last = true;
        }
        else
        {
            return true;
        }
        // Asked before each device segment, so a mode other than 0 stops a long download between
        // two segments and not just between two commands.
        if (m_family.downloadChecksMode && GetMode() != 0)
        {
            errorInfo.SetError(ErrorCode::kCommandAbortedByUser);
            return false;
        }
        uint32_t accepted = 0;
        const std::span<const uint8_t> bytes(m_transferBuffer.data() + m_forwardedLength, count);
        if (!DeviceSegmentWrite(target, address, bytes, last, accepted, errorInfo))
        {
            return false;
        }
        // Position and toggle move on for each segment the device has answered, also when it took
        // only a part; the part not taken is given back further down.
        m_forwardedLength += count;
        m_toggle ^= 1;
        if (accepted == 0)
        {
            // A device that takes nothing would be sent the same bytes for ever: the download
            // ends here, and the device hears that it does.
            CErrorInfo abortError;
            DeviceAbort(*Command(AbortTransfer), target, m_transferAddress, m_transferIndex, m_transferSubIndex,
                        kGeneralError, abortError);
            errorInfo.SetError(ErrorCode::kV2BadDataSizeReceived);
            return false;
        }
        if (accepted < count)
        {
            // The device took less than was sent. Example: of 255 bytes it accepts 100, so the
            // position goes back by 155 and the next segment starts at the first byte not taken.
            // The accepted count becomes the segment size for the rest of the transfer, and a last
            // flag already sent is set again when the real end is reached.
            m_forwardedLength -= count - accepted;
            m_deviceSegmentSize = accepted;
            continue;
        }
        if (last)
        {
            complete = true;
            return true;
        }
    }
}

// Sends one segment in the form of the family's protocol and reports how many bytes the device
// took. It leaves toggle and position to ForwardDownload, which alone knows whether the segment
// has to be repeated in part.
bool CGatewayPStoDCS::DeviceSegmentWrite(const STarget& target, const SAddress& address,
                                         std::span<const uint8_t> data, bool last, uint32_t& accepted,
                                         CErrorInfo& errorInfo)
{
    CCommandRoot* deviceCommand = Prepare(SegmentWrite, address);
    if (deviceCommand == nullptr)
    {
        return false;
    }
    // The caller sends at most a device segment, which the families set to 255 bytes or less, so
    // the count fits one byte.
    const auto count = static_cast<uint8_t>(data.size());
    const bool toggle = m_toggle != 0;
    int dataIndex = 0;
    switch (m_family.segmentProtocol)
    {
    case ESegmentProtocol::Kora:
        SetInput(*deviceCommand, 0, static_cast<uint16_t>(address.node));
        // The high bit means that more follows, so it is left out for the last segment. Example: 7
        // last bytes with the toggle set give 0x47.
        SetInput(*deviceCommand, 1,
                 static_cast<uint8_t>((last ? 0 : kKoraMoreBit) | (toggle ? kKoraToggleBit : 0) |
                                      (count & kKoraCountMask)));
        dataIndex = 2;
        break;
    case ESegmentProtocol::Kora4:
        // This control byte has no room for a count; the length goes to the device with the data
        // alone.
        SetInput(*deviceCommand, 0, static_cast<uint8_t>((toggle ? kKora4ToggleBit : 0) | (last ? kKora4LastBit : 0)));
        dataIndex = 1;
        break;
    case ESegmentProtocol::Lumo:
        // The device writes the object when the last segment (bit 7) has come.
        SetInput(*deviceCommand, 0, address.port);
        SetInput(*deviceCommand, 1, static_cast<uint8_t>(count | (last ? kLumoLastBit : 0)));
        dataIndex = 2;
        break;
    case ESegmentProtocol::Lumo2:
        SetInput(*deviceCommand, 0, count);
        SetInput(*deviceCommand, 1, static_cast<uint8_t>((last ? kLumo2LastBit : 0) | (toggle ? kLumo2ToggleBit : 0)));
        dataIndex = 2;
        break;
    }
    SetBytes(*deviceCommand, dataIndex, data);
    if (!Run(*deviceCommand, target, errorInfo))
    {
        return false;
    }
    // Each protocol reports the accepted count in another place and width, so it is read by
    // protocol again after the run.
    switch (m_family.segmentProtocol)
    {
    case ESegmentProtocol::Kora:
        accepted = Return<uint8_t>(*deviceCommand, 1) & kKoraCountMask;
        break;
    case ESegmentProtocol::Kora4:
        accepted = Return<uint32_t>(*deviceCommand, 2) & 0xFF;
        break;
    case ESegmentProtocol::Lumo:
        // The Lumo device takes a segment whole.
        accepted = count;
        break;
    case ESegmentProtocol::Lumo2:
        accepted = Return<uint8_t>(*deviceCommand, 1);
        break;
    }
    // Held to what was sent, so the caller can treat the result as a part of this segment.
    accepted = std::min<uint32_t>(accepted, count);
    return true;
}

// Initiate SDO Upload: inputs COB-IDs (0, 1), index (2), subIndex (3); returns the COB-ID (0),
// expeditedTransfer (1), sizeIndicated (2), nonValidNbOfBytes (3), index (4), subIndex (5),
// data (6).
bool CGatewayPStoDCS::InitiateSdoUpload(CCommandRoot& command, const STarget& target)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    const uint16_t index = Input<uint16_t>(command, 2);
    const uint8_t subIndex = Input<uint8_t>(command, 3);

    CErrorInfo errorInfo;
    SAddress address;
    bool expedited = false;
    bool sizeIndicated = false;
    uint8_t nonValid = 0;
    std::vector<uint8_t> data(kExpeditedSize, 0);
    SInitialData first;
    bool ok = ResolveAddress(command, target, EUse::Initiate, address, errorInfo);
    if (ok)
    {
        std::vector<uint8_t> read;
        // A plain read of 4 bytes is tried first. If it succeeds, the upload is expedited and done
        // in this one command; its error code decides below whether a segmented upload is worth
        // trying.
        ok = DeviceReadObject(Prepare(ReadObject, address), target, address, index, subIndex, kExpeditedSize, read,
                              errorInfo);
        const uint32_t failure = errorInfo.GetErrorCode();
        if (ok && read.empty())
        {
            // An answer without data holds no object value: zeros in its place would pass for one.
            errorInfo.SetError(ErrorCode::kBadDataSizeReceived);
            ok = false;
        }
        else if (ok)
        {
            // The answer states how many of its bytes the device sent.
            expedited = true;
            sizeIndicated = true;
            // Example: a 3-byte answer gives nonValid 1, and the fourth data byte is filled with
            // zero.
            nonValid = static_cast<uint8_t>(kExpeditedSize - std::min<size_t>(read.size(), kExpeditedSize));
            data = Fitted(read, kExpeditedSize);
        }
        else if (m_family.segmentedRequiredOpensUpload && failure == kSegmentedTransferRequired)
        {
            // The answer's data bytes hold the object's size; since the object does not fit an
            // expedited answer, a size of 4 or less (a device that sends zeros) names none.
            ok = true;
            data = Fitted(read, kExpeditedSize);
            // Example: the bytes 0A 00 00 00 give a size of 10, which is above 4 and is passed on.
            sizeIndicated = LittleEndian32(data) > kExpeditedSize;
            if (!sizeIndicated)
            {
                data.assign(kExpeditedSize, 0);
            }
            errorInfo = CErrorInfo();
            // The failed read has already opened the segmented upload on the device, so no
            // initiate command is sent and just the toggle is set to its start.
            m_toggle = 0;
        }
        else if (m_family.uploadFallback == EUploadFallback::Always || !IsSdoProtocolError(failure))
        {
            // The error of the plain read is dropped, because the segmented read now decides the
            // outcome. If this branch is not taken, that error stays and ends the upload.
            errorInfo = CErrorInfo();
            uint32_t objectLength = 0;
            ok = DeviceInitiateSegmentedRead(target, address, index, subIndex, objectLength, first, errorInfo);
            if (ok && m_family.uploadReportsSize)
            {
                sizeIndicated = true;
                // The client expects the size in the data field, lowest byte first: 300 becomes 2C
                // 01 00 00.
                const auto bytes = LittleEndianBytes(objectLength);
                data.assign(bytes.begin(), bytes.end());
            }
            m_toggle = 0;
        }
    }
    m_transferIndex = index;
    m_transferSubIndex = subIndex;
    m_transferAddress = address;

    const uint32_t serverToClient = Input<uint32_t>(command, 1);
    const uint32_t expeditedValue = expedited ? 1 : 0;
    const uint32_t sizeIndicatedValue = sizeIndicated ? 1 : 0;
    command.SetReturnParameterData(0, &serverToClient, sizeof(serverToClient));
    command.SetReturnParameterData(1, &expeditedValue, sizeof(expeditedValue));
    command.SetReturnParameterData(2, &sizeIndicatedValue, sizeof(sizeIndicatedValue));
    command.SetReturnParameterData(3, &nonValid, sizeof(nonValid));
    command.SetReturnParameterData(4, &index, sizeof(index));
    command.SetReturnParameterData(5, &subIndex, sizeof(subIndex));
    command.SetReturnParameterData(6, data.data(), static_cast<uint32_t>(data.size()));
    Finish(command, ok, errorInfo);
    // The reset has to come before the first bytes are appended, or it would throw them away.
    ResetTransferState();
    if (ok && !expedited)
    {
        // The bytes that came with the initiate's answer are the first of the upload.
        AppendTransferData(first.bytes, first.complete);
    }
    if (!ok || expedited)
    {
        ReleaseTransfer(command);
    }
    return ok;
}

// Reads an object with one device command; length goes out only in families with sized object
// commands, others ignore it.
bool CGatewayPStoDCS::DeviceReadObject(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address,
                                       uint16_t index, uint8_t subIndex, uint32_t length, std::vector<uint8_t>& data,
                                       CErrorInfo& errorInfo)
{
    if (deviceCommand == nullptr)
    {
        return false;
    }
    int next = 0;
    SetObjectInputs(*deviceCommand, m_family.objectLayout, address, index, subIndex, next);
    if (m_family.sizedObjectCommands)
    {
        SetInput(*deviceCommand, next, length);
    }
    const bool ok = Run(*deviceCommand, target, errorInfo);
    // Fetched after a failure as well: the answer that asks for a segmented transfer carries the
    // object's size in its data, and InitiateSdoUpload looks there.
    data = ReturnBytes(*deviceCommand, 1);
    return ok;
}

bool CGatewayPStoDCS::DeviceInitiateSegmentedRead(const STarget& target, const SAddress& address, uint16_t index,
                                                  uint8_t subIndex, uint32_t& objectLength, SInitialData& first,
                                                  CErrorInfo& errorInfo)
{
    first = SInitialData();
    CCommandRoot* deviceCommand = Prepare(InitiateSegmentedRead, address);
    if (deviceCommand == nullptr)
    {
        return false;
    }
    int next = 0;
    SetObjectInputs(*deviceCommand, m_family.objectLayout, address, index, subIndex, next);
    const bool ok = Run(*deviceCommand, target, errorInfo);
    // Families that do not report a size give 0 here, and the client is then told that no size is
    // indicated.
    objectLength = m_family.uploadReportsSize ? Return<uint32_t>(*deviceCommand, 1) : 0;
    if (ok && m_family.segmentProtocol == ESegmentProtocol::Kora4)
    {
        // The Kora4 answer: completeSize, dataRead and the first bytes of the object; the
        // transfer is whole when they make the complete size. Without bytes (a size of 0 can
        // also mean one not known) the segments follow.
        const auto completeSize = Return<uint32_t>(*deviceCommand, 1);
        const auto dataRead = Return<uint32_t>(*deviceCommand, 2);
        first.bytes = ReturnBytes(*deviceCommand, 3);
        first.bytes.resize(std::min<size_t>(dataRead, first.bytes.size()));
        // Example: a complete size of 600 with 200 bytes read leaves the transfer open, and the
        // 200 bytes wait in the buffer; a complete size of 10 with 10 read ends it.
        first.complete = dataRead > 0 && completeSize <= dataRead;
        if (first.complete && first.bytes.size() < completeSize)
        {
            // The device ended the transfer with fewer bytes than the object has.
            errorInfo.SetError(ErrorCode::kV2BadDataSizeReceived);
            return false;
        }
        if (first.complete)
        {
            // Bytes beyond the object's size are cut off, so the client does not get padding as
            // data: a size of 3 with 4 bytes read keeps 3.
            first.bytes.resize(completeSize);
        }
    }
    return ok;
}

// Upload SDO Segment: inputs COB-IDs (0, 1), toggle (2); returns the COB-ID (0), the toggle
// (1), nonValidNbOfBytes (2), noMoreSegments (3), segData (4).
bool CGatewayPStoDCS::UploadSdoSegment(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    SAddress address;
    std::array<uint8_t, 7> segment{};
    uint32_t count = 0;
    bool last = false;
    bool ok = ResolveAddress(command, target, EUse::UploadSegment, address, errorInfo);
    // The buffer is served first, and the device is asked only when it cannot fill a CAN segment.
    // Example: a 63-byte device segment serves nine upload commands, so eight of them cause no
    // device traffic.
    if (ok && !SliceUpload(segment, count, last))
    {
        std::vector<uint8_t> read;
        bool deviceLast = false;
        ok = DeviceSegmentRead(target, address, read, deviceLast, errorInfo);
        if (ok)
        {
            // The toggle changes only after a good read, so it stays in step with the segments the
            // device has delivered.
            m_toggle ^= 1;
            AppendTransferData(read, deviceLast);
            ok = SliceUpload(segment, count, last);
            if (!ok)
            {
                // The device segment gave nothing that could go on as a CAN segment.
                errorInfo.SetError(ErrorCode::kV2BadDataSizeReceived);
            }
        }
    }
    // A failed segment returns seven zero bytes that are all marked as not valid, so no part of an
    // earlier slice gets out.
    if (!ok)
    {
        count = 0;
        segment.fill(0);
    }

    const uint32_t serverToClient = Input<uint32_t>(command, 1);
    const uint32_t toggle = Input<uint32_t>(command, 2);
    // Example: a final slice of 3 bytes gives 7 - 3 = 4 unused bytes.
    const auto nonValid = static_cast<uint8_t>(kSegmentSize - count);
    const uint32_t noMoreSegments = ok && last ? 1 : 0;
    command.SetReturnParameterData(0, &serverToClient, sizeof(serverToClient));
    command.SetReturnParameterData(1, &toggle, sizeof(toggle));
    command.SetReturnParameterData(2, &nonValid, sizeof(nonValid));
    command.SetReturnParameterData(3, &noMoreSegments, sizeof(noMoreSegments));
    command.SetReturnParameterData(4, segment.data(), static_cast<uint32_t>(segment.size()));
    Finish(command, ok, errorInfo);
    // The last segment ends the upload for the client as well, so the buffer is emptied and the
    // lock released without a further command.
    if (!ok || noMoreSegments != 0)
    {
        ResetTransferState();
        ReleaseTransfer(command);
    }
    return ok;
}

// Cuts the next CAN segment from the buffer and moves the position on; false means more device
// data is needed and nothing was changed. Example: 20 bytes with the last flag set come out as 7,
// 7 and 6, the last one marked.
bool CGatewayPStoDCS::SliceUpload(std::array<uint8_t, 7>& segment, uint32_t& count, bool& last)
{
    const uint32_t available = m_collectedLength - m_forwardedLength;
    if (available > kSegmentSize)
    {
        count = kSegmentSize;
        last = false;
    }
    else if (available == kSegmentSize)
    {
        // With exactly 7 bytes left, the last flag has to go out with them: afterwards the buffer
        // is empty, and no segment would remain to carry it.
        count = kSegmentSize;
        last = m_lastSegment != 0;
    }
    else if (available > 0 && m_lastSegment != 0)
    {
        count = available;
        last = true;
    }
    else
    {
        return false;
    }
    segment.fill(0);
    std::copy_n(m_transferBuffer.begin() + m_forwardedLength, count, segment.begin());
    m_forwardedLength += count;
    return true;
}

// Fetches one segment and brings the four answer forms to the same result, the data bytes and a
// last flag. The toggle is sent as it stands; the caller changes it after success.
bool CGatewayPStoDCS::DeviceSegmentRead(const STarget& target, const SAddress& address, std::vector<uint8_t>& data,
                                        bool& last, CErrorInfo& errorInfo)
{
    CCommandRoot* deviceCommand = Prepare(SegmentRead, address);
    if (deviceCommand == nullptr)
    {
        return false;
    }
    const bool toggle = m_toggle != 0;
    switch (m_family.segmentProtocol)
    {
    case ESegmentProtocol::Kora:
        SetInput(*deviceCommand, 0, static_cast<uint16_t>(address.node));
        SetInput(*deviceCommand, 1, static_cast<uint8_t>(toggle ? kKoraToggleBit : 0));
        SetInput(*deviceCommand, 2, static_cast<uint8_t>(0));
        break;
    case ESegmentProtocol::Kora4:
        SetInput(*deviceCommand, 0, static_cast<uint8_t>(toggle ? kKora4ToggleBit : 0));
        SetInput(*deviceCommand, 1, static_cast<uint32_t>(0));
        break;
    case ESegmentProtocol::Lumo:
        // This protocol has no toggle, so the port is the only input.
        SetInput(*deviceCommand, 0, address.port);
        break;
    case ESegmentProtocol::Lumo2:
        SetInput(*deviceCommand, 0, static_cast<uint8_t>(toggle ? kLumo2ToggleBit : 0));
        SetInput(*deviceCommand, 1, static_cast<uint8_t>(0));
        break;
    }
    if (!Run(*deviceCommand, target, errorInfo))
    {
        return false;
    }
    uint32_t count = 0;
    switch (m_family.segmentProtocol)
    {
    case ESegmentProtocol::Kora: {
        const auto control = Return<uint8_t>(*deviceCommand, 1);
        data = ReturnBytes(*deviceCommand, 2);
        count = control & kKoraCountMask;
        // The bit says that more follows, so last is its opposite. Example: 0x45 means 5 bytes,
        // toggle set, last segment.
        last = (control & kKoraMoreBit) == 0;
        break;
    }
    case ESegmentProtocol::Kora4: {
        // A count beyond the data the device returned is not made up with zeros.
        const auto control = Return<uint8_t>(*deviceCommand, 1);
        count = Return<uint32_t>(*deviceCommand, 2);
        data = ReturnBytes(*deviceCommand, 3);
        last = (control & kKora4LastBit) != 0;
        break;
    }
    case ESegmentProtocol::Lumo: {
        const auto control = Return<uint8_t>(*deviceCommand, 1);
        data = ReturnBytes(*deviceCommand, 2);
        count = control & kLumoCountMask;
        last = (control & kLumoLastBit) != 0;
        break;
    }
    case ESegmentProtocol::Lumo2: {
        // The count has a byte of its own here, ahead of the control byte.
        count = Return<uint8_t>(*deviceCommand, 1);
        const auto control = Return<uint8_t>(*deviceCommand, 2);
        data = ReturnBytes(*deviceCommand, 3);
        last = (control & kLumo2LastBit) != 0;
        break;
    }
    }
    // The stated count can shorten the data but not lengthen it, so bytes the device did not send
    // are not made up.
    data.resize(std::min<size_t>(count, data.size()));
    return true;
}

// Abort SDO Transfer: inputs COB-ID (0), index (1), subIndex (2), abortCode (3).
bool CGatewayPStoDCS::AbortSdoTransfer(CCommandRoot& command, const STarget& target)
{
    // An abort does not take the transfer lock before it runs. DeviceAbort therefore works with a
    // command object of its own and leaves the kept ones alone.
    CErrorInfo errorInfo;
    SAddress address;
    bool ok = ResolveAddress(command, target, EUse::Abort, address, errorInfo);
    if (ok)
    {
        ok = DeviceAbort(command, target, address, Input<uint16_t>(command, 1), Input<uint8_t>(command, 2),
                         Input<uint32_t>(command, 3), errorInfo);
    }
    command.SetResult(ok ? 1 : 0, &errorInfo);
    // Released after failure too: the client has given up the transfer, and a lock still held
    // would keep other owners out.
    ReleaseTransfer(command);
    return ok;
}

// Makes a fresh device command that does not share state with the kept ones, so it can run beside
// a transfer. It takes over the origin's parameters without a leading protocol set; a null origin
// leaves it without any, and a role the family lacks gives null.
std::unique_ptr<CCommandRoot> CGatewayPStoDCS::MakeOwnCommand(ERole role, const CCommandRoot* origin) const
{
    if (m_family.commandIds[role] == 0)
    {
        return nullptr;
    }
    std::unique_ptr<CCommandRoot> deviceCommand = m_family.makeCommand(m_family.commandIds[role]);
    if (origin != nullptr && origin->GetLayerParameterStack() != nullptr)
    {
        CLayerParameterStack handedDown;
        HandDown(*origin->GetLayerParameterStack(), handedDown);
        deviceCommand->SetLayerParameterStack(handedDown);
    }
    return deviceCommand;
}

bool CGatewayPStoDCS::DeviceAbort(const CCommandRoot& command, const STarget& target, const SAddress& address,
                                  uint16_t index, uint8_t subIndex, uint32_t abortCode, CErrorInfo& errorInfo)
{
    // The origin can be the client's abort command or, from ForwardDownload, the kept abort
    // command, whose stack already lacks the protocol set. In both cases the new command gets the
    // same lock owner as the transfer.
    std::unique_ptr<CCommandRoot> deviceCommand = MakeOwnCommand(AbortTransfer, &command);
    if (!deviceCommand)
    {
        return false;
    }
    if (m_family.nodeInLayerParameter)
    {
        SetRemoteNodeId(*deviceCommand, address.node);
    }
    int next = 0;
    SetObjectInputs(*deviceCommand, m_family.abortLayout, address, index, subIndex, next);
    SetInput(*deviceCommand, next, abortCode);
    return Run(*deviceCommand, target, errorInfo);
}

// Send NMT Service: inputs commandSpecifier (0), nodeId (1).
bool CGatewayPStoDCS::SendNmtServiceCommand(CCommandRoot& command, const STarget& target)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    SAddress address;
    bool ok = ResolveAddress(command, target, EUse::NmtService, address, errorInfo);
    if (ok)
    {
        // The order changes here: the client puts the command specifier first, while the device
        // commands take the node before it.
        ok = DeviceNmt(Prepare(SendNmtService, address), target, address, Input<uint8_t>(command, 1),
                       Input<uint8_t>(command, 0), errorInfo);
    }
    Finish(command, ok, errorInfo);
    // An NMT service is complete in one command, so the lock taken above is released whatever the
    // outcome.
    ReleaseTransfer(command);
    return ok;
}

bool CGatewayPStoDCS::DeviceNmt(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address,
                                uint16_t node, uint16_t commandSpecifier, CErrorInfo& errorInfo)
{
    if (deviceCommand == nullptr)
    {
        return false;
    }
    // A network or port prefix moves the two values one place back, so they are placed relative to
    // next.
    int next = SetPrefix(*deviceCommand, address);
    // A value that does not fit its input would reach the device cut or not at all.
    if (!SetSized(*deviceCommand, next, node, m_family.nmtValueSize) ||
        !SetSized(*deviceCommand, next + 1, commandSpecifier, m_family.nmtValueSize))
    {
        errorInfo.SetError(ErrorCode::kInternal);
        return false;
    }
    return Run(*deviceCommand, target, errorInfo);
}

// Send CAN Frame: inputs cobId (0), length (1), data (2). Send LSS Frame: data (0).
bool CGatewayPStoDCS::SendFrame(CCommandRoot& command, const STarget& target, ERole role)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    SAddress address;
    bool ok = ResolveAddress(command, target, EUse::SendFrame, address, errorInfo);
    CCommandRoot* deviceCommand = ok ? Prepare(role, address) : nullptr;
    if (deviceCommand != nullptr)
    {
        int next = SetPrefix(*deviceCommand, address);
        std::vector<uint8_t> data;
        if (role == SendCanFrame)
        {
            data = InputBytes(command, 2);
            // The stated length can only shorten the data: length 8 with 3 data bytes sends 3, and
            // the length input below is taken from the result.
            data.resize(std::min<size_t>(Input<uint8_t>(command, 1), data.size()));
            SetInput(*deviceCommand, next++, static_cast<uint16_t>(Input<uint32_t>(command, 0)));
            SetInput(*deviceCommand, next++, static_cast<uint16_t>(data.size()));
        }
        else
        {
            data = InputBytes(command, 0);
        }
        SetBytes(*deviceCommand, next, data);
        ok = Run(*deviceCommand, target, errorInfo);
    }
    // A missing device command, also for a role the family does not have, must not pass as a frame
    // that was sent.
    ok = ok && deviceCommand != nullptr;
    Finish(command, ok, errorInfo);
    ReleaseTransfer(command);
    return ok;
}

// Request CAN Frame: inputs cobId (0), length (1); Read LSS Frame: timeout (0); both return
// data (0).
bool CGatewayPStoDCS::ReadFrame(CCommandRoot& command, const STarget& target, ERole role)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    SAddress address;
    CCommandRoot* deviceCommand =
        ResolveAddress(command, target, EUse::ReadFrame, address, errorInfo) ? Prepare(role, address) : nullptr;
    bool ok = deviceCommand != nullptr;
    std::vector<uint8_t> data;
    if (ok)
    {
        int next = SetPrefix(*deviceCommand, address);
        uint32_t size = kLssFrameSize;
        if (role == ReadLssFrame)
        {
            // An LSS read takes a time-out instead of a COB-ID and a length; its answer is brought
            // to the fixed size of 8.
            SetInput(*deviceCommand, next, Input<uint16_t>(command, 0));
        }
        else
        {
            size = Input<uint8_t>(command, 1);
            SetInput(*deviceCommand, next++, static_cast<uint16_t>(Input<uint32_t>(command, 0)));
            SetInput(*deviceCommand, next++, static_cast<uint16_t>(size));
            // Only this role has a third input; Request CAN Frame ends with the length.
            if (role == ReadCanFrame)
            {
                SetInput(*deviceCommand, next, Input<uint32_t>(command, 2));
            }
        }
        ok = Run(*deviceCommand, target, errorInfo);
        // The client gets exactly the size it asked for: an answer of 5 bytes to a request for 8
        // is filled with three zeros, and a longer one is cut.
        data = Fitted(ReturnBytes(*deviceCommand, 1), size);
    }
    command.SetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    Finish(command, ok, errorInfo);
    ReleaseTransfer(command);
    return ok;
}

// Cleanup Communication: input cleanupCanPassive (0). No lock, no result, always true.
bool CGatewayPStoDCS::CleanupCommunication(CCommandRoot& command, const STarget& target)
{
    // Without the flag there is nothing to do, and the command still counts as served.
    if (!InputBool(command, 0))
    {
        return true;
    }
    if (m_family.cleanup == ECleanup::ResetFirst)
    {
        // In this order the communication is reset without a look at the error history; the
        // history then decides about the fault reset alone.
        OwnNmt(command, target, kResetCommunication);
        if (IsCanPassive(command, target))
        {
            ResetFault(command, target);
        }
    }
    else if (IsCanPassive(command, target))
    {
        // In the other order a device without the CAN passive entry is left alone: it is neither
        // reset nor written to.
        OwnNmt(command, target, kResetCommunication);
        ResetFault(command, target);
    }
    return true;
}

// Node id of the gateway device itself, as opposed to the remote node of a transfer. It gives 0
// when the device layer is missing or does not know it.
uint8_t CGatewayPStoDCS::OwnNodeId(const STarget& target) const
{
    uint8_t node = 0;
    if (target.deviceLayer == nullptr ||
        !target.deviceLayer->GetLayerParameter(Layer::Device, target.handle, "NodeId", &node, 1, nullptr))
    {
        return 0;
    }
    return node;
}

// Reads an object of the gateway device itself, with its own node in place of a remote one. A
// command of its own is used because Cleanup Communication runs without the lock and must not
// touch the kept commands; errors show up as false alone.
bool CGatewayPStoDCS::OwnReadObject(const CCommandRoot* origin, const STarget& target, uint16_t index,
                                    uint8_t subIndex, uint32_t length, std::vector<uint8_t>& data)
{
    std::unique_ptr<CCommandRoot> deviceCommand = MakeOwnCommand(ReadObject, origin);
    SAddress address;
    address.node = OwnNodeId(target);
    if (deviceCommand && m_family.nodeInLayerParameter)
    {
        SetRemoteNodeId(*deviceCommand, address.node);
    }
    CErrorInfo errorInfo;
    return deviceCommand && DeviceReadObject(deviceCommand.get(), target, address, index, subIndex, length, data,
                                             errorInfo);
}

bool CGatewayPStoDCS::OwnWriteObject(const CCommandRoot* origin, const STarget& target, uint16_t index,
                                     std::span<const uint8_t> data)
{
    std::unique_ptr<CCommandRoot> deviceCommand = MakeOwnCommand(WriteObject, origin);
    SAddress address;
    address.node = OwnNodeId(target);
    // DeviceWriteObject does not go through Prepare here, so the node has to be put into the layer
    // parameters by hand.
    if (deviceCommand && m_family.nodeInLayerParameter)
    {
        SetRemoteNodeId(*deviceCommand, address.node);
    }
    CErrorInfo errorInfo;
    return deviceCommand && DeviceWriteObject(deviceCommand.get(), target, address, index, 0, data, errorInfo);
}

void CGatewayPStoDCS::OwnNmt(const CCommandRoot& origin, const STarget& target, uint8_t commandSpecifier)
{
    std::unique_ptr<CCommandRoot> deviceCommand = MakeOwnCommand(SendNmtService, &origin);
    CErrorInfo errorInfo;
    if (deviceCommand)
    {
        // The outcome is not reported: the cleanup goes on with its next step even if the reset
        // could not be sent.
        DeviceNmt(deviceCommand.get(), target, SAddress{}, OwnNodeId(target), commandSpecifier, errorInfo);
    }
}

bool CGatewayPStoDCS::IsCanPassive(const CCommandRoot& origin, const STarget& target)
{
    std::vector<uint8_t> data;
    // Subindex 0 of the error history holds the number of entries. If it cannot be read, the
    // device counts as not passive.
    if (!OwnReadObject(&origin, target, kErrorHistory, 0, 1, data) || data.empty())
    {
        return false;
    }
    const uint8_t entries = data[0];
    // The test against 0 ends the loop when the 8-bit counter wraps: with 255 entries, 255 is
    // followed by 0, which would otherwise start the scan again. An entry that cannot be read is
    // skipped.
    for (uint8_t subIndex = 1; subIndex != 0 && subIndex <= entries; ++subIndex)
    {
        // The low word holds the error code; the high word is the device's own information.
        if (OwnReadObject(&origin, target, kErrorHistory, subIndex, 4, data) &&
            (LittleEndian32(data) & 0xFFFF) == kCanErrorPassive)
        {
            return true;
        }
    }
    return false;
}

void CGatewayPStoDCS::ResetFault(const CCommandRoot& origin, const STarget& target)
{
    std::vector<uint8_t> data;
    // Bit 3 of the statusword shows a fault. Without it, or without an answer, the controlword is
    // not written.
    if (!OwnReadObject(&origin, target, kStatusword, 0, 2, data) || (LittleEndian32(data) & kStatuswordFault) == 0)
    {
        return;
    }
    const std::array<uint8_t, 2> cleared{0, 0};
    const std::array<uint8_t, 2> faultReset{static_cast<uint8_t>(kControlwordFaultReset), 0};
    // The reset works on the change of controlword bit 7 from 0 to 1, so a zero is written first.
    // If that fails, the second write would bring no sure change and is left out.
    if (OwnWriteObject(&origin, target, kControlword, cleared))
    {
        OwnWriteObject(&origin, target, kControlword, faultReset);
    }
}

bool CGatewayPStoDCS::SetTimeout(CLayerManagerBase* deviceLayer, uint32_t deviceHandle, uint32_t timeout)
{
    auto* manager = LayerManagerCast<CDeviceCommandSetManager>(deviceLayer);
    if (manager == nullptr)
    {
        return false;
    }
    // A name is looked up only if some row of the table asks for it, so a family that does not
    // care about the stack cannot fail on its name.
    const bool needsStack = std::any_of(m_family.timeoutObjects.begin(), m_family.timeoutObjects.end(),
                                        [](const STimeoutObject& row) { return row.stackName != nullptr; });
    const bool needsInterface = std::any_of(m_family.timeoutObjects.begin(), m_family.timeoutObjects.end(),
                                            [](const STimeoutObject& row) { return row.interfaceName != nullptr; });
    CStdStr stackName;
    CStdStr interfaceName;
    CErrorInfo errorInfo;
    if ((needsStack && !manager->GetProtocolStackName(deviceHandle, &stackName, &errorInfo)) ||
        (needsInterface && !manager->GetInterfaceName(deviceHandle, &interfaceName, &errorInfo)))
    {
        return false;
    }
    // The first row that fits wins, and a null name in a row fits whatever the device has. The
    // order of the table therefore counts when rows overlap.
    const auto row = std::find_if(
        m_family.timeoutObjects.begin(), m_family.timeoutObjects.end(), [&](const STimeoutObject& candidate) {
            return (candidate.stackName == nullptr || stackName == candidate.stackName) &&
                   (candidate.interfaceName == nullptr || interfaceName == candidate.interfaceName);
        });
    const STarget target{deviceLayer, deviceHandle, 0};
    uint8_t node = 0;
    // The node read here serves as a test that the id is known; OwnWriteObject fetches it again
    // for the address. The missing row is tested first, since row is used further down.
    if (row == m_family.timeoutObjects.end() ||
        (m_family.timeoutNeedsOwnNodeId &&
         !deviceLayer->GetLayerParameter(Layer::Device, deviceHandle, "NodeId", &node, 1, nullptr)))
    {
        return false;
    }
    // The object takes 16 bits, so a longer time-out becomes the largest one instead of wrapping:
    // 70000 is written as 65535. The low byte goes first, so 500 is sent as F4 01.
    const auto value = static_cast<uint16_t>(std::min<uint32_t>(timeout, kLargestTimeout));
    const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    // There is no client command behind this write, so the origin is null and the device command
    // gets no stack handed down.
    return OwnWriteObject(nullptr, target, row->index, bytes);
}
