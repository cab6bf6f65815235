/*
 * Carries out object access, device state, storing, reset and interface settings for the Kora
 * gateways by running a fixed set of pre-built device commands. The constructor makes these
 * commands from a factory and an id base; each Dcs wrapper runs one and fetches its returns.
 * ReadObject and WriteObject build transfers of any size on the wrappers, ReadValue and WriteValue
 * convert integers, and the higher operations use those. The commands are shared members:
 * HandDownStack gives them the caller's parameter stack, and a command's returns have to be
 * fetched before it runs again.
 */
#include "family_gateways/kora2/GatewayKMXtoKoraFamily.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/PrebuiltDcsCommand.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr uint32_t kAbortCode = 0xFFFFFFFF;
// The control byte of a segment: bits 0 to 5 hold the byte count, bit 6 the toggle, and bit 7
// tells that more segments follow. 0xC5 is 5 bytes with toggle 1 and more to come.
constexpr uint8_t kLengthMask = 0x3F;
constexpr uint8_t kToggleShift = 6;
constexpr uint8_t kMoreBit = 0x80;

// The layout's own numbers of the pre-built commands.
constexpr uint32_t kSendNmtService = 0x0E;
constexpr uint32_t kReadObject = 0x10;
constexpr uint32_t kWriteObject = 0x11;
constexpr uint32_t kInitiateSegmentedRead = 0x12;
constexpr uint32_t kInitiateSegmentedWrite = 0x13;
constexpr uint32_t kSegmentedRead = 0x14;
constexpr uint32_t kSegmentedWrite = 0x15;
constexpr uint32_t kAbortTransfer = 0x16;
constexpr uint32_t kSendCanFrame = 0x20;
constexpr uint32_t kRequestCanFrame = 0x21;
constexpr uint32_t kReadCanFrame = 0x22;
constexpr uint32_t kSendLssFrame = 0x30;
constexpr uint32_t kReadLssFrame = 0x31;

constexpr uint16_t kErrorRegister = 0x1001;
constexpr uint16_t kStoreParameters = 0x1010;
// The characters "save" in little-endian byte order, the signature CiA 301 requires before 0x1010
// stores anything.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint16_t kRs232BitRate = 0x2002;
constexpr uint16_t kRs232Timeout = 0x2005;
constexpr uint16_t kUsbTimeout = 0x2006;
// A code that the older devices refuse, so TestBitRateObjectWritable can tell the two code tables
// apart by writing it.
constexpr uint16_t kCodeProbe = 7;

constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint32_t kStoreTimeout = 5000;
// Serves twice in ResetDevice: as the stack's time-out while the reset is sent and as the pause
// after it.
constexpr uint32_t kResetTimeout = 100;
constexpr uint32_t kRebootTimeout = 8000;
constexpr uint32_t kRebootPollInterval = 10;
constexpr int kNmtRepeats = 10;
// The lower limit for the device's time-out in AdaptDeviceTimeout, however short the host's is.
constexpr uint32_t kMinDeviceTimeout = 50;
// From this rate upwards, codes 0 to 4, both code tables agree, so no probe of the device is
// needed.
constexpr uint32_t kLowestCurrentTableRate = 125000;
constexpr uint32_t kRateWithCodeZero = 1000000;

constexpr const char* kStackCanOpen = "CANopen";
constexpr const char* kInterfaceRs232 = "RS232";
constexpr const char* kInterfaceUsb = "USB";

// The codes of 0x2001 on devices that refuse code 7.
constexpr SCanBitRateCode kOlderCanCodes[] = {{0, 1000000}, {1, 800000}, {2, 500000}, {3, 250000},
                                              {4, 125000},  {5, 50000},  {6, 20000},  {9, 0xFFFFFFFF}};
// The codes of 0x2002; a higher code reads as the highest rate.
constexpr std::array<uint32_t, 6> kRs232Rates = {9600, 14400, 19200, 38400, 57600, 115200};

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

// FindDeviceTimeoutObject knows a time-out object for these stacks alone.
bool IsSerialStack(const CStdStr& stack)
{
    return stack == "ZELTO_RS232" || stack == "ZELTO SERIAL V2";
}

// Stops at the first failure. Without a manager it returns false and leaves errorInfo as it was.
bool GetStackAndInterface(const SDcsRoute& route, CStdStr* stack, CStdStr* interfaceName, CErrorInfo* errorInfo)
{
    return route.dcsManager != nullptr && route.dcsManager->GetProtocolStackName(route.dcsHandle, stack, errorInfo) &&
           route.dcsManager->GetInterfaceName(route.dcsHandle, interfaceName, errorInfo);
}
}

// Lets callers pass a null target when they do not want the error.
void CGatewayKMXtoKoraFamily::AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target)
{
    if (target != nullptr)
    {
        target->Assign(source);
    }
}

// The factory and idBase decide which device family the commands belong to, while the body stays
// the same. stateTimeout is the limit in milliseconds for WaitForDeviceState.
CGatewayKMXtoKoraFamily::CGatewayKMXtoKoraFamily(CommandFactory makeCommand, uint32_t idBase, uint32_t stateTimeout)
    : m_makeCommand(makeCommand), m_idBase(idBase), m_stateTimeout(stateTimeout)
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    CreateObjectDictionaryCommands();
    DeleteCanFrameCommands();
    m_requestCanFrame = m_makeCommand(m_idBase + kRequestCanFrame);
    m_sendCanFrame = m_makeCommand(m_idBase + kSendCanFrame);
    m_readCanFrame = m_makeCommand(m_idBase + kReadCanFrame);
    m_sendNmtService = m_makeCommand(m_idBase + kSendNmtService);
    m_sendLssFrame = m_makeCommand(m_idBase + kSendLssFrame);
    m_readLssFrame = m_makeCommand(m_idBase + kReadLssFrame);
}

CGatewayKMXtoKoraFamily::~CGatewayKMXtoKoraFamily()
{
    m_writeObject.reset();
    m_readObject.reset();
    m_initiateSegmentedWrite.reset();
    m_initiateSegmentedRead.reset();
    m_segmentedWrite.reset();
    m_segmentedRead.reset();
    m_abortTransfer.reset();
    m_sendNmtService.reset();
    DeleteCanFrameCommands();
    m_sendLssFrame.reset();
    m_readLssFrame.reset();
}

void CGatewayKMXtoKoraFamily::CreateObjectDictionaryCommands()
{
    // The id is the family's base plus the layout's number: with a base of 0x20000 the write
    // command gets 0x20011.
    m_writeObject = m_makeCommand(m_idBase + kWriteObject);
    m_readObject = m_makeCommand(m_idBase + kReadObject);
    m_initiateSegmentedWrite = m_makeCommand(m_idBase + kInitiateSegmentedWrite);
    m_initiateSegmentedRead = m_makeCommand(m_idBase + kInitiateSegmentedRead);
    m_segmentedWrite = m_makeCommand(m_idBase + kSegmentedWrite);
    m_segmentedRead = m_makeCommand(m_idBase + kSegmentedRead);
    m_abortTransfer = m_makeCommand(m_idBase + kAbortTransfer);
}

void CGatewayKMXtoKoraFamily::DeleteCanFrameCommands()
{
    m_sendCanFrame.reset();
    m_requestCanFrame.reset();
    m_readCanFrame.reset();
}

int CGatewayKMXtoKoraFamily::SetLayerParameterStack(CCommandRoot* command)
{
    return HandDownStack(command, {});
}

// Passes the layer parameter stack of the running command on to the pre-built ones, which need it
// to reach the lower layer. A command without a stack gives 0. Derived gateways can add commands
// of their own through further.
int CGatewayKMXtoKoraFamily::HandDownStack(CCommandRoot* command, std::initializer_list<CCommandRoot*> further)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return 0;
    }
    // The stack is distributed only when Update reports a change. A command in further therefore
    // gets nothing from a call in which the stack stayed the same.
    if (m_handedDown.Update(*command->GetLayerParameterStack()))
    {
        // A pre-built command added to this class has to be listed here as well, or it would run
        // without the caller's stack.
        m_handedDown.GiveTo({m_writeObject.get(), m_initiateSegmentedWrite.get(), m_segmentedWrite.get(),
                             m_readObject.get(), m_initiateSegmentedRead.get(), m_segmentedRead.get(),
                             m_abortTransfer.get(), m_sendCanFrame.get(), m_requestCanFrame.get(),
                             m_readCanFrame.get(), m_sendNmtService.get(), m_sendLssFrame.get(),
                             m_readLssFrame.get()});
        m_handedDown.GiveTo(further);
    }
    return 1;
}

// --- Wrappers.

int CGatewayKMXtoKoraFamily::DcsReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                           void* buffer, uint32_t length, CErrorInfo* errorInfo)
{
    // The arguments after the callback are the command's parameters by position: index, sub-index,
    // node id, length. The callback fetches the object's bytes from return 1 into buffer, which
    // must have room for length bytes.
    return RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, index, subIndex, nodeId,
        length);
}

int CGatewayKMXtoKoraFamily::DcsWriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                            uint8_t subIndex, const void* data, uint32_t length,
                                            CErrorInfo* errorInfo)
{
    // The length goes along twice: with the bytes and as a parameter of its own after them.
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, index, subIndex, nodeId,
                       SBytes{data, length}, length);
}

int CGatewayKMXtoKoraFamily::DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                                      uint8_t subIndex, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initiateSegmentedRead.get(), route, errorInfo, NoReturns, index, subIndex, nodeId);
}

int CGatewayKMXtoKoraFamily::DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                                       uint8_t subIndex, uint32_t totalLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initiateSegmentedWrite.get(), route, errorInfo, NoReturns, index, subIndex, nodeId,
                       totalLength);
}

int CGatewayKMXtoKoraFamily::DcsSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint8_t toggle, bool* more,
                                              void* buffer, uint32_t room, uint32_t* segmentLength,
                                              uint32_t* carried, CErrorInfo* errorInfo)
{
    // A read request carries just the toggle in its control byte: 0x00 for toggle 0 and 0x40 for
    // toggle 1.
    const auto control = static_cast<uint8_t>((toggle & 1U) << kToggleShift);
    const uint8_t dummy = 0;
    // Hands back two lengths: segmentLength is the count stated in the answer's control byte,
    // carried the number of bytes that really came. They can differ, and ReadObjectSegmented
    // compares them. The copy is limited to room, so a segment that is too long cannot run past
    // the buffer.
    return RunPrebuilt(
        m_segmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command)
        {
            const auto answer = GetReturn<uint8_t>(command, 1);
            const uint32_t came = command.GetReturnParameterLength(2);
            if (buffer != nullptr && room != 0 && came != 0)
            {
                command.GetReturnParameterData(2, buffer, std::min(room, came));
            }
            *segmentLength = answer & kLengthMask;
            *more = (answer & kMoreBit) != 0;
            *carried = came;
        },
        static_cast<uint16_t>(nodeId), control, dummy);
}

int CGatewayKMXtoKoraFamily::DcsSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint8_t toggle, bool more,
                                               const void* data, uint32_t length, uint32_t* taken,
                                               CErrorInfo* errorInfo)
{
    // The count has six bits, so one segment holds at most 63 bytes. 5 bytes with toggle 1 and
    // more to come give 0x05 | 0x40 | 0x80 = 0xC5.
    const auto control = static_cast<uint8_t>((length & kLengthMask) | ((toggle & 1U) << kToggleShift) |
                                              (more ? kMoreBit : 0));
    // The device's answer tells how many bytes it accepted, which can be fewer than were sent; the
    // caller has to go on from taken.
    return RunPrebuilt(
        m_segmentedWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { *taken = GetReturn<uint8_t>(command, 1) & kLengthMask; },
        static_cast<uint16_t>(nodeId), control, SBytes{data, length});
}

int CGatewayKMXtoKoraFamily::DcsAbortTransfer(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                              uint8_t subIndex)
{
    // The node id comes first and is 16 bits wide here, unlike in the object commands, where it is
    // the third parameter with 8 bits. Errors are dropped, because an abort is sent when another
    // error is already being reported; the result still tells whether it went out.
    return RunPrebuilt(m_abortTransfer.get(), route, nullptr, NoReturns, static_cast<uint16_t>(nodeId), index,
                       subIndex, kAbortCode);
}

int CGatewayKMXtoKoraFamily::DcsSendCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length,
                                             const void* data, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendCanFrame.get(), route, errorInfo, NoReturns, cobId, length,
                       SBytes{data, length});
}

int CGatewayKMXtoKoraFamily::DcsRequestCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length,
                                                void* buffer, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_requestCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, cobId, length);
}

int CGatewayKMXtoKoraFamily::DcsReadCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, void* buffer,
                                             uint32_t timeout, CErrorInfo* errorInfo)
{
    // The time-out is a parameter of the device command itself and is separate from the protocol
    // stack's time-out.
    return RunPrebuilt(
        m_readCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, cobId, length, timeout);
}

int CGatewayKMXtoKoraFamily::DcsSendNMTService(const SDcsRoute& route, uint16_t nodeIdentifier,
                                               uint16_t commandSpecifier, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendNmtService.get(), route, errorInfo, NoReturns, nodeIdentifier, commandSpecifier);
}

int CGatewayKMXtoKoraFamily::DcsSendLSSFrame(const SDcsRoute& route, const void* frame, uint32_t length,
                                             CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendLssFrame.get(), route, errorInfo, NoReturns, SBytes{frame, length});
}

int CGatewayKMXtoKoraFamily::DcsReadLSSFrame(const SDcsRoute& route, uint16_t timeout, void* buffer,
                                             CErrorInfo* errorInfo)
{
    // Copies 8 bytes, the fixed length of an LSS frame, so buffer must hold that many whatever the
    // caller expects.
    return RunPrebuilt(
        m_readLssFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, 8); }, timeout);
}

// --- Object access.

int CGatewayKMXtoKoraFamily::ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                        void* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // Supplies the single steps and leaves the choice between expedited and segmented transfer,
    // and the handling of bytesRead, to ReadAnySize. Without a manager ready is false.
    CObjectAccessRoad::SAnySizeRead steps;
    steps.ready = route.dcsManager != nullptr;
    steps.expedited = [&](uint8_t* bytes, uint32_t length, CErrorInfo* error) {
        return DcsReadObject(route, nodeId, index, subIndex, bytes, length, error);
    };
    // Asks the command object itself for the length of the data last returned, so it is valid only
    // until m_readObject runs again.
    steps.expeditedCarried = [this] { return m_readObject->GetReturnParameterLength(1); };
    // This family names no size for which a segmented read should replace the expedited one.
    steps.segmentedInstead = [](uint32_t) { return false; };
    steps.segmented = [&](uint8_t* bytes, uint32_t length, uint32_t* count, CErrorInfo* error) {
        return ReadObjectSegmented(route, nodeId, index, subIndex, bytes, length, count, error);
    };
    return CObjectAccessRoad::ReadAnySize(*this, steps, buffer, size, bytesRead, errorInfo);
}

// Starts the transfer and collects segments until the device marks the last one or the buffer is
// full. With room for 100 bytes, segments of 63 and 37 are read with toggles 0 and 1. A failure
// inside the loop still reports the bytes collected up to then.
int CGatewayKMXtoKoraFamily::ReadObjectSegmented(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                                 uint8_t subIndex, void* buffer, uint32_t size, uint32_t* bytesRead,
                                                 CErrorInfo* errorInfo)
{
    if (!DcsInitiateSegmentedRead(route, nodeId, index, subIndex, errorInfo))
    {
        return 0;
    }
    auto* position = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    uint32_t room = size;
    uint8_t toggle = 0;
    bool more = true;
    int result = 1;
    while (more && room != 0)
    {
        // A mode other than 0 asks for the transfer to be ended. The loop is left only if the
        // abort went out; otherwise reading goes on and the abort is tried again before the next
        // segment.
        if (GetMode() != 0 && DcsAbortTransfer(route, nodeId, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            result = 0;
            break;
        }
        uint32_t length = 0;
        uint32_t carried = 0;
        if (!DcsSegmentedRead(route, nodeId, toggle, &more, position, room, &length, &carried, errorInfo))
        {
            result = 0;
            break;
        }
        // An empty segment with more to come would repeat for ever; a count beyond the room or
        // beyond the data carried would count bytes never kept or never received.
        if ((length == 0 && more) || length > room || length > carried)
        {
            // The device is told first, so that it does not stay in a transfer that the host has
            // given up.
            DcsAbortTransfer(route, nodeId, index, subIndex);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        // Room, position and total move by the checked length, not by the bytes carried, so they
        // stay consistent. The toggle changes only after an accepted segment, as the device
        // expects alternating values.
        total += length;
        room -= length;
        position += length;
        toggle ^= 1U;
    }
    if (bytesRead != nullptr)
    {
        *bytesRead = total;
    }
    return result;
}

int CGatewayKMXtoKoraFamily::WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                         const void* data, uint32_t length, uint32_t* bytesWritten,
                                         CErrorInfo* errorInfo)
{
    // The members are filled by position: ready, largest segment, expedited write, initiate,
    // segment, abort with its result, abort without. The order must match SAnySizeWrite.
    const CObjectAccessRoad::SAnySizeWrite steps{
        route.dcsManager != nullptr,
        kMaxSegment,
        [&](const uint8_t* bytes, uint32_t size, CErrorInfo* error) {
            return DcsWriteObject(route, nodeId, index, subIndex, bytes, size, error);
        },
        [&](uint32_t size, CErrorInfo* error) {
            return DcsInitiateSegmentedWrite(route, nodeId, index, subIndex, size, error);
        },
        // The device is told whether more segments follow.
        [&](uint8_t toggle, bool last, const uint8_t* bytes, uint32_t size, uint32_t* accepted, CErrorInfo* error) {
            return DcsSegmentedWrite(route, nodeId, toggle, !last, bytes, size, accepted, error);
        },
        [&] { return DcsAbortTransfer(route, nodeId, index, subIndex) != 0; },
        [&] { DcsAbortTransfer(route, nodeId, index, subIndex); },
    };
    return CObjectAccessRoad::WriteAnySize(*this, steps, data, length, bytesWritten, errorInfo);
}

int CGatewayKMXtoKoraFamily::WriteObjectUInt16(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                               uint8_t subIndex, uint16_t value, CErrorInfo* errorInfo)
{
    return WriteValue(route, nodeId, index, subIndex, sizeof(value), value, errorInfo);
}

int CGatewayKMXtoKoraFamily::WriteSignedObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                               uint8_t subIndex, const void* data, uint32_t length,
                                               uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    // Signed values take the same way as unsigned ones here; WriteValue comes through this method
    // when signedValue is set.
    return WriteObject(route, nodeId, index, subIndex, data, length, bytesWritten, errorInfo);
}

// Sends the low bytes of value in little-endian order, as CANopen does: 0x1234 with size 2 goes
// out as 34 12. Sizes above 8 are cut to 8, and bits above size are dropped.
int CGatewayKMXtoKoraFamily::WriteValue(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                        uint32_t size, uint64_t value, CErrorInfo* errorInfo, bool signedValue)
{
    std::array<uint8_t, sizeof(uint64_t)> bytes{};
    const uint32_t length = std::min<uint32_t>(size, sizeof(value));
    for (uint32_t position = 0; position < length; ++position)
    {
        bytes[position] = static_cast<uint8_t>(value >> (8 * position));
    }
    uint32_t written = 0;
    const int result =
        signedValue ? WriteSignedObject(route, nodeId, index, subIndex, bytes.data(), length, &written, errorInfo)
                    : WriteObject(route, nodeId, index, subIndex, bytes.data(), length, &written, errorInfo);
    // A transfer that succeeded but took fewer bytes counts as a failure, since the object would
    // hold only part of the number.
    if (result != 0 && written != length)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return result;
}

// Builds the number from little-endian bytes without sign extension: a 2-byte FF FF reads as
// 65535, and a caller that needs -1 has to widen it itself. On failure value is set to 0. A null
// value is allowed when just the access matters.
int CGatewayKMXtoKoraFamily::ReadValue(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                       uint32_t size, uint64_t* value, CErrorInfo* errorInfo)
{
    std::array<uint8_t, sizeof(uint64_t)> bytes{};
    const uint32_t length = std::min<uint32_t>(size, sizeof(uint64_t));
    uint32_t bytesRead = 0;
    int result = ReadObject(route, nodeId, index, subIndex, bytes.data(), length, &bytesRead, errorInfo);
    // An object shorter than expected is refused; its missing high bytes would otherwise be taken
    // as 0.
    if (result != 0 && bytesRead != length)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        result = 0;
    }
    uint64_t read = 0;
    for (uint32_t position = 0; result != 0 && position < length; ++position)
    {
        read |= static_cast<uint64_t>(bytes[position]) << (8 * position);
    }
    if (value != nullptr)
    {
        *value = read;
    }
    return result;
}

// Reads the word, changes the bits of mask and writes the word back; the other bits go back as
// they were read. With 0x0005, mask 0x0004 and set false, 0x0001 is written. Nothing is written if
// the read fails.
int CGatewayKMXtoKoraFamily::ModifyBitsUInt16(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                              uint8_t subIndex, uint16_t mask, bool set, CErrorInfo* errorInfo)
{
    uint64_t word = 0;
    if (!ReadValue(route, nodeId, index, subIndex, 2, &word, errorInfo))
    {
        return 0;
    }
    word = set ? (word | mask) : (word & ~static_cast<uint64_t>(mask));
    return WriteObjectUInt16(route, nodeId, index, subIndex, static_cast<uint16_t>(word), errorInfo);
}

// --- Device state.

int CGatewayKMXtoKoraFamily::ReadDeviceState(const SDcsRoute& route, uint8_t nodeId, uint8_t* state,
                                             CErrorInfo* errorInfo)
{
    uint64_t statusword = 0;
    // On a failed read state is left as it was, so callers must look at the result first.
    if (!ReadValue(route, nodeId, CiA402Object::kStatusword, 0, 2, &statusword, errorInfo))
    {
        return 0;
    }
    *state = CGatewayKMXtoTorvFamily::DecodeState(static_cast<uint16_t>(statusword));
    return 1;
}

// Polls the statusword until the wanted state shows up, without a pause of its own between the
// reads. A failed read ends the wait with that read's error.
int CGatewayKMXtoKoraFamily::WaitForDeviceState(const SDcsRoute& route, uint8_t nodeId, uint8_t wanted,
                                                CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    uint8_t state = CGatewayKMXtoTorvFamily::kStateNotReadyToSwitchOn;
    while (state != wanted)
    {
        if (route.dcsManager == nullptr)
        {
            SetGatewayError(ErrorCode::kInternal, errorInfo);
            return 0;
        }
        if (!ReadDeviceState(route, nodeId, &state, errorInfo))
        {
            return 0;
        }
        // Checked after the read, so a state reached in the last read still counts as success even
        // when the time has run out.
        if (state != wanted && CDvxClock::TicksSince(start) > m_stateTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
    }
    return 1;
}

// Brings the drive to Switch On Disabled from whichever of the handled states it is in, and waits
// until the statusword confirms it. The controlword is written only when there is something to
// leave.
int CGatewayKMXtoKoraFamily::SetDisableState(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    using G = CGatewayKMXtoTorvFamily;
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    uint8_t state = 0;
    if (!ReadDeviceState(route, nodeId, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    // In these four states a controlword of 0 is the CiA 402 command to disable the voltage, which
    // leads to Switch On Disabled.
    case G::kStateQuickStopActive:
    case G::kStateReadyToSwitchOn:
    case G::kStateSwitchedOn:
    case G::kStateOperationEnabled:
        return WriteObjectUInt16(route, nodeId, CiA402Object::kControlword, 0, 0, errorInfo) &&
               WaitForDeviceState(route, nodeId, G::kStateSwitchOnDisabled, errorInfo);
    // Both count as done: the power stage is off in each, and a controlword of 0 would not leave
    // the fault state.
    case G::kStateFault:
    case G::kStateSwitchOnDisabled:
        return 1;
    default:
        return 0;
    }
}

// --- Parameters and reset.

template <class TOperation>
int CGatewayKMXtoKoraFamily::WithStackTimeout(const SDcsRoute& route, uint32_t milliseconds, CErrorInfo* errorInfo,
                                              TOperation operation)
{
    // Runs operation with the stack's time-out changed and returns its result. The old settings
    // have to be known first and are put back after a failed operation too.
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    CErrorInfo query;
    if (!route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, &query))
    {
        // Settings that cannot be read cannot be put back: nothing is changed or sent.
        AssignErrorInfo(query, errorInfo);
        return 0;
    }
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, milliseconds, true, nullptr);
    const int result = operation();
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, true, nullptr);
    return result;
}

int CGatewayKMXtoKoraFamily::StoreParameters(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    // Saving can take longer than the usual time-out allows, so the write of the signature gets
    // 5000 ms.
    return WithStackTimeout(route, kStoreTimeout, errorInfo,
                            [&]
                            {
                                return WriteValue(route, nodeId, kStoreParameters, 1, sizeof(kSignatureSave),
                                                  kSignatureSave, errorInfo);
                            });
}

// The result tells whether the reset was sent, not whether the node came back: the outcome of
// WaitForReboot is not passed on. Callers that need certainty have to access the node afterwards.
int CGatewayKMXtoKoraFamily::ResetDevice(const SDcsRoute& route, uint8_t nodeId, bool waitForReboot,
                                         CErrorInfo* errorInfo)
{
    const int result = WithStackTimeout(route, kResetTimeout, errorInfo,
                                        [&]
                                        {
                                            const int sent =
                                                DcsSendNMTService(route, nodeId, kNmtResetNode, errorInfo);
                                            // The pause lies inside the operation, so the node has
                                            // time to go down before the old time-out returns and
                                            // WaitForReboot sends its first read. Without it, a
                                            // node still running could answer and be taken for
                                            // rebooted.
                                            CDvxClock::Sleep(kResetTimeout);
                                            return sent;
                                        });
    if (result != 0 && waitForReboot)
    {
        // The wait gets a route of its own with 0 as the last member instead of the caller's
        // value.
        WaitForReboot(SDcsRoute{route.dcsManager, route.dcsHandle, 0}, nodeId, nullptr);
    }
    return result;
}

// Reads the error register until the node answers, for about 8000 ms. The register's content does
// not matter; an answer is the sign that the node is back.
int CGatewayKMXtoKoraFamily::WaitForReboot(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    uint32_t elapsed = 0;
    do
    {
        // Failed reads are expected while the node boots. Clearing their error before each attempt
        // keeps it from being returned with a later success.
        if (errorInfo != nullptr)
        {
            *errorInfo = CErrorInfo();
        }
        uint64_t errorRegister = 0;
        if (ReadValue(route, nodeId, kErrorRegister, 0, 1, &errorRegister, errorInfo))
        {
            return 1;
        }
        // Results are ignored here, as the node may not be listening yet.
        for (int repeat = 0; repeat < kNmtRepeats; ++repeat)
        {
            DcsSendNMTService(route, nodeId, kNmtEnterPreOperational, nullptr);
        }
        // Taken before the pause, so the limit covers the time spent in reads and NMT services,
        // and the last round ends with one more pause.
        elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
    } while (elapsed < kRebootTimeout);
    return 0;
}

// --- Interface settings.

bool CGatewayKMXtoKoraFamily::FindDeviceTimeoutObject(const SDcsRoute& route, uint16_t* index,
                                                      CErrorInfo* errorInfo)
{
    // There are three outcomes: false when the connection cannot be determined, true with index 0
    // when it has no time-out object, and true with 0x2005 for RS232 or 0x2006 for USB on a serial
    // stack.
    CStdStr stack;
    CStdStr interfaceName;
    if (!GetStackAndInterface(route, &stack, &interfaceName, errorInfo))
    {
        return false;
    }
    *index = 0;
    if (IsSerialStack(stack))
    {
        *index = interfaceName == kInterfaceRs232 ? kRs232Timeout : interfaceName == kInterfaceUsb ? kUsbTimeout : 0;
    }
    return true;
}

// Returns 0 both for a failed access and for a connection without a time-out object, and reports
// no error. Callers take 0 to mean that the device's time-out is to be left alone.
int CGatewayKMXtoKoraFamily::ReadDeviceTimeout(const SDcsRoute& route, uint8_t nodeId, uint16_t* value)
{
    uint16_t object = 0;
    if (!FindDeviceTimeoutObject(route, &object, nullptr) || object == 0)
    {
        return 0;
    }
    return DcsReadObject(route, nodeId, object, 0, value, sizeof(*value), nullptr);
}

int CGatewayKMXtoKoraFamily::WriteDeviceTimeout(const SDcsRoute& route, uint8_t nodeId, uint16_t value)
{
    uint16_t object = 0;
    if (!FindDeviceTimeoutObject(route, &object, nullptr) || object == 0)
    {
        return 0;
    }
    return DcsWriteObject(route, nodeId, object, 0, &value, sizeof(value), nullptr);
}

// Derives the device's time-out from the host's current one and writes it to node 0, the gateway
// itself.
int CGatewayKMXtoKoraFamily::AdaptDeviceTimeout(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    uint16_t object = 0;
    if (route.dcsManager == nullptr ||
        !route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, errorInfo) ||
        !FindDeviceTimeoutObject(route, &object, errorInfo))
    {
        return 0;
    }
    // A connection without a time-out object needs no adapting. It counts as success, so that
    // callers such as SetGatewaySetting go on with their next step.
    if (object == 0)
    {
        return 1;
    }
    // 95 % of the host's time-out, so that the device gives up first; kept within the object.
    const auto scaled = static_cast<uint32_t>(static_cast<float>(timeout) * 0.95F);
    // A host time-out of 500 gives 475; 40 would give 38 and is raised to 50; 100000 would give
    // 95000 and is held at 65535.
    const auto value = static_cast<uint16_t>(std::clamp<uint32_t>(scaled, kMinDeviceTimeout, 0xFFFF));
    return WriteObjectUInt16(route, 0, object, 0, value, errorInfo);
}

// On CANopen the rate comes from the code in 0x2001, on RS232 from 0x2002. bitRate is set to 0
// first and keeps that value on failure and on other interfaces.
int CGatewayKMXtoKoraFamily::ReadTransferRate(const SDcsRoute& route, uint8_t nodeId, uint32_t* bitRate,
                                              CErrorInfo* errorInfo)
{
    *bitRate = 0;
    CStdStr stack;
    CStdStr interfaceName;
    if (!GetStackAndInterface(route, &stack, &interfaceName, errorInfo))
    {
        return 0;
    }
    uint64_t code = 0;
    if (stack == kStackCanOpen)
    {
        if (!ReadValue(route, nodeId, kCanBitRate, 0, 2, &code, errorInfo))
        {
            return 0;
        }
        bool current = true;
        // Codes 0 to 4 mean the same in both tables. Higher ones are ambiguous, and only then is
        // the probe worth its write to the device: on an older one, code 5 is 50000.
        if (code > 4 && !TestBitRateObjectWritable(route, nodeId, &current, errorInfo))
        {
            return 0;
        }
        *bitRate = current ? CanBitRateFromCode(static_cast<uint16_t>(code))
                           : CanBitRateFromCode(kOlderCanCodes, static_cast<uint16_t>(code));
        return 1;
    }
    if (interfaceName == kInterfaceRs232)
    {
        if (!ReadValue(route, nodeId, kRs232BitRate, 0, 2, &code, errorInfo))
        {
            return 0;
        }
        *bitRate = kRs232Rates[std::min<uint64_t>(code, kRs232Rates.size() - 1)];
        return 1;
    }
    return 0;
}

// Turns the rate into the code of the connected device and writes it. A rate without a code is
// refused before the object is touched.
int CGatewayKMXtoKoraFamily::WriteTransferRate(const SDcsRoute& route, uint8_t nodeId, uint32_t bitRate,
                                               CErrorInfo* errorInfo)
{
    CStdStr stack;
    CStdStr interfaceName;
    if (!GetStackAndInterface(route, &stack, &interfaceName, errorInfo))
    {
        return 0;
    }
    if (stack == kStackCanOpen)
    {
        uint16_t code = CanBitRateToCode(bitRate);
        // Codes 5 and up differ between the older and the current table.
        const bool known = bitRate >= kLowestCurrentTableRate ? (code != 0 || bitRate == kRateWithCodeZero)
                                                              : (bitRate == 50000 || bitRate == 20000);
        // From 125000 up, code 0 means unknown except for 1000000, whose code it is. Below that,
        // 50000 and 20000 alone are accepted, so 100000 ends here with a bad parameter.
        if (!known)
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        // The probe writes to the bit-rate object, so it is made only for the rates whose code
        // depends on the device.
        if (bitRate < kLowestCurrentTableRate)
        {
            bool current = true;
            if (!TestBitRateObjectWritable(route, nodeId, &current, errorInfo))
            {
                return 0;
            }
            if (!current)
            {
                // The codes of 50000 and 20000 in kOlderCanCodes; the two have to be kept in step.
                code = bitRate == 50000 ? 5 : 6;
            }
        }
        return WriteObjectUInt16(route, nodeId, kCanBitRate, 0, code, errorInfo);
    }
    if (interfaceName == kInterfaceRs232)
    {
        // The position in the table is the code, so the order of kRs232Rates must not change:
        // 38400 is found at position 3 and written as 3.
        const auto* found = std::find(kRs232Rates.begin(), kRs232Rates.end(), bitRate);
        if (found == kRs232Rates.end())
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        return WriteObjectUInt16(route, nodeId, kRs232BitRate, 0, static_cast<uint16_t>(found - kRs232Rates.begin()),
                                 errorInfo);
    }
    return 0;
}

// Finds out which code table the device uses by trying to write code 7, and puts the earlier code
// back afterwards. writable is the answer; the return value tells whether the test itself worked,
// so a refused probe gives 1 with writable false.
int CGatewayKMXtoKoraFamily::TestBitRateObjectWritable(const SDcsRoute& route, uint8_t nodeId, bool* writable,
                                                       CErrorInfo* errorInfo)
{
    *writable = false;
    uint64_t code = 0;
    if (!ReadValue(route, nodeId, kCanBitRate, 0, 2, &code, errorInfo))
    {
        return 0;
    }
    // A device that already holds code 7 must know it, so neither a probe nor an undo is needed.
    if (code == kCodeProbe)
    {
        *writable = true;
        return 1;
    }
    *writable = WriteValue(route, nodeId, kCanBitRate, 0, 2, kCodeProbe, nullptr) != 0;
    // A probe the device took must be undone, or the node runs at another rate after its next reset.
    if (*writable && !WriteValue(route, nodeId, kCanBitRate, 0, 2, code, errorInfo))
    {
        return 0;
    }
    // A refused probe is an answer and not an error, so the caller gets an empty error info.
    if (errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
    return 1;
}
