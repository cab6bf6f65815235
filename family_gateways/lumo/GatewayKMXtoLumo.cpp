/*
 * Turns object reads and writes, CAN frames, NMT and LSS services into runs of pre-built device
 * commands. ReadObject and WriteObject choose by length between one expedited command and a
 * segmented transfer, and both go down through the Dcs wrappers, which pass the inputs by position
 * and copy the returns out in a callback. The state, parameter and reset steps build on the same
 * wrappers. The command objects are made once in the constructor and reused by later calls, so
 * returns have to be copied out before the same command runs again. A segmented transfer must
 * start with its initiate command, because the segment commands name the port but neither node nor
 * object.
 */
#include "family_gateways/lumo/GatewayKMXtoLumo.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Lumo.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/PrebuiltDcsCommand.h"
#include "family_gateways/lumo/LumoStackTimeout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Lengths up to this go out as a single read or write command; from 5 bytes on, ReadObject and
// WriteObject use segments.
constexpr uint32_t kExpeditedSize = 4;
constexpr uint32_t kAbortCode = 0xFFFFFFFF;
// The length shares the control byte with the last-segment bit, which leaves seven bits for it and
// so caps a segment at 127 bytes.
constexpr uint8_t kLengthBits = 0x7F;
constexpr uint8_t kLastSegmentBit = 0x80;
constexpr uint16_t kNmtResetNode = 0x81;
// CiA 301 makes this one-byte object mandatory, which suits it as a sign of life after a reset.
constexpr uint16_t kErrorRegister = 0x1001;
// The characters lie lowest byte first: 0x73 's', 0x61 'a', 0x76 'v', 0x65 'e'. The load signature
// below is laid out the same way.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;
constexpr uint32_t kParameterTimeout = 5000;
constexpr uint32_t kPollInterval = 10;

// The ids of the pre-built commands.
constexpr uint32_t kReadObject = 0x10010;
constexpr uint32_t kWriteObject = 0x10011;
constexpr uint32_t kInitiateSegmentedRead = 0x10012;
constexpr uint32_t kInitiateSegmentedWrite = 0x10013;
constexpr uint32_t kSegmentRead = 0x10014;
constexpr uint32_t kSegmentWrite = 0x10015;
constexpr uint32_t kAbortSegmentedTransfer = 0x10016;
constexpr uint32_t kSendNmtService = 0x1000E;
constexpr uint32_t kSendCanFrame = 0x10020;
constexpr uint32_t kRequestCanFrame = 0x10021;
constexpr uint32_t kReadCanFrame = 0x10022;
constexpr uint32_t kSendLssFrame = 0x10030;
constexpr uint32_t kReadLssFrame = 0x10031;

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

// Creates the Lumo command type but returns the base pointer, so the members and wrappers depend
// on CCommand_DCS alone.
std::unique_ptr<CCommand_DCS> MakeCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Lumo>(commandId);
}

// The most bytes of one download segment: on "CANopen" the device gateway carries each segment as
// one SDO segment of at most seven bytes; elsewhere the family's own limit.
uint32_t GetMaxWriteSegment(const SDcsRoute& route)
{
    // An SDO segment travels in an eight-byte CAN frame whose first byte is the protocol's own,
    // which leaves seven for data.
    constexpr uint32_t kSdoSegment = 7;
    CStdStr stack;
    // A failed name lookup also ends in the 127-byte limit. The manager is used unchecked here, so
    // callers must have ruled out null, as WriteObject does.
    return route.dcsManager->GetProtocolStackName(route.dcsHandle, &stack, nullptr) && stack == "CANopen"
               ? kSdoSegment
               : CGatewayKMXtoLumo::kMaxSegment;
}
}

CGatewayKMXtoLumo::CGatewayKMXtoLumo(bool portFromNode) : m_portFromNode(portFromNode)
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    // Each id must stay with its member: the wrappers pass inputs and read returns by position, so
    // a swapped id would put values in the wrong parameters.
    m_writeObject = MakeCommand(kWriteObject);
    m_readObject = MakeCommand(kReadObject);
    m_initiateSegmentedWrite = MakeCommand(kInitiateSegmentedWrite);
    m_initiateSegmentedRead = MakeCommand(kInitiateSegmentedRead);
    m_segmentedWrite = MakeCommand(kSegmentWrite);
    m_segmentedRead = MakeCommand(kSegmentRead);
    m_abortTransfer = MakeCommand(kAbortSegmentedTransfer);
    m_requestCanFrame = MakeCommand(kRequestCanFrame);
    m_sendCanFrame = MakeCommand(kSendCanFrame);
    m_readCanFrame = MakeCommand(kReadCanFrame);
    m_sendNmtService = MakeCommand(kSendNmtService);
    m_sendLssFrame = MakeCommand(kSendLssFrame);
    m_readLssFrame = MakeCommand(kReadLssFrame);
}

CGatewayKMXtoLumo::~CGatewayKMXtoLumo() = default;

int CGatewayKMXtoLumo::SetLayerParameterStack(CCommandRoot* command)
{
    // The list holds raw pointers that the unique_ptr members keep owning. A pre-built command
    // added to the constructor belongs in this list too, or it is not handed the stack with the
    // others.
    return m_handedDown.HandDownBuilt(command, [this] {
        return std::to_array<CCommandRoot*>({m_writeObject.get(), m_readObject.get(), m_initiateSegmentedWrite.get(),
                                              m_initiateSegmentedRead.get(), m_segmentedWrite.get(),
                                              m_segmentedRead.get(), m_abortTransfer.get(), m_requestCanFrame.get(),
                                              m_sendCanFrame.get(), m_readCanFrame.get(), m_sendNmtService.get(),
                                              m_sendLssFrame.get(), m_readLssFrame.get()});
    });
}

// --- Wrappers.

int CGatewayKMXtoLumo::DcsReadObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                     uint8_t subIndex, void* buffer, uint32_t length, uint32_t* count,
                                     CErrorInfo* errorInfo)
{
    uint32_t received = 0;
    const int result = RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            // With length 4 and a two-byte answer, received becomes 2 and the last two bytes of
            // the buffer are zeroed below, so no old content passes for data. An answer longer
            // than the buffer is counted only up to length.
            received = std::min(length, command.GetReturnParameterLength(1));
            CopyReturnBytes(command, 1, buffer, length);
            if (buffer != nullptr && received < length)
            {
                std::memset(static_cast<uint8_t*>(buffer) + received, 0, length - received);
            }
        },
        port, index, subIndex, node);
    // The count depends on the result as well, so a failed read never reports bytes.
    if (count != nullptr)
    {
        *count = result ? received : 0;
    }
    return result;
}

int CGatewayKMXtoLumo::DcsWriteObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                      uint8_t subIndex, const void* data, uint32_t length, CErrorInfo* errorInfo)
{
    // The command takes the node after index and sub-index, although it comes second among this
    // wrapper's own parameters. Keep that order, since the inputs are matched by position.
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, port, index, subIndex, node,
                       SBytes{data, length});
}

int CGatewayKMXtoLumo::DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                                uint8_t subIndex, uint32_t* objectLength, CErrorInfo* errorInfo)
{
    // The object length is written only in the callback, so a caller that needs a defined value
    // after a failure must preset it, as ReadObjectSegmented does with 0.
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            if (objectLength != nullptr)
            {
                *objectLength = GetReturn<uint32_t>(command, 1);
            }
        },
        port, index, subIndex, node);
}

int CGatewayKMXtoLumo::DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t port, uint8_t node,
                                                 uint16_t index, uint8_t subIndex, uint32_t objectLength,
                                                 CErrorInfo* errorInfo)
{
    // Announces the total length before any data; the segments that follow have to add up to it.
    return RunPrebuilt(m_initiateSegmentedWrite.get(), route, errorInfo, NoReturns, port, index, subIndex, node,
                       objectLength);
}

int CGatewayKMXtoLumo::DcsSegmentedRead(const SDcsRoute& route, uint8_t port, bool* last, void* buffer,
                                        uint32_t length, uint32_t* segmentLength, CErrorInfo* errorInfo)
{
    // Both start at 0, so a run whose callback is not reached yields no length and no last-segment
    // flag.
    uint8_t controlByte = 0;
    uint32_t carried = 0;
    int result = RunPrebuilt(
        m_segmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            controlByte = GetReturn<uint8_t>(command, 1);
            carried = command.GetReturnParameterLength(2);
            // This may store more bytes than the control byte claims, though never more than
            // length. The reading loop advances by the claimed length, so the next segment
            // overwrites the surplus.
            CopyReturnBytes(command, 2, buffer, length);
        },
        port);
    // A control byte of 0x87 claims seven bytes and marks the last segment. If only five came with
    // it, the check below fails the read; otherwise the caller would count two bytes that were
    // never received. Carrying more than claimed is accepted, and the claimed length counts.
    const uint32_t claimed = controlByte & kLengthBits;
    if (result && claimed > carried)
    {
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        result = 0;
    }
    if (last != nullptr)
    {
        *last = (controlByte & kLastSegmentBit) != 0;
    }
    if (segmentLength != nullptr)
    {
        *segmentLength = result ? claimed : 0;
    }
    return result;
}

int CGatewayKMXtoLumo::DcsSegmentedWrite(const SDcsRoute& route, uint8_t port, const void* data, uint32_t length,
                                         bool last, CErrorInfo* errorInfo)
{
    // The device takes the object only with the segment that carries the last-segment bit.
    const uint32_t size = std::min(length, kMaxSegment);
    // The size is already at most 127, so the mask drops nothing. Five bytes in the last segment
    // give 0x85, seven bytes in an earlier one give 0x07.
    const auto controlByte = static_cast<uint8_t>((size & kLengthBits) | (last ? kLastSegmentBit : 0));
    return RunPrebuilt(m_segmentedWrite.get(), route, errorInfo, NoReturns, port, controlByte, SBytes{data, size});
}

int CGatewayKMXtoLumo::DcsAbortTransfer(const SDcsRoute& route, uint16_t node, uint16_t index, uint8_t subIndex)
{
    // This command takes no port. The null error info keeps a failed abort from replacing the
    // error that the caller reports for the transfer.
    return RunPrebuilt(m_abortTransfer.get(), route, nullptr, NoReturns, node, index, subIndex, kAbortCode);
}

int CGatewayKMXtoLumo::DcsRequestCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length,
                                          void* buffer, CErrorInfo* errorInfo)
{
    // The length serves twice, as the input that tells the command how much to request and as the
    // copy limit for the caller's buffer.
    return RunPrebuilt(
        m_requestCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, port, cobId, length);
}

int CGatewayKMXtoLumo::DcsSendCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length,
                                       const void* data, CErrorInfo* errorInfo)
{
    // The length is passed as an input of its own and again as the size of the data block, so data
    // must hold at least that many bytes.
    return RunPrebuilt(m_sendCanFrame.get(), route, errorInfo, NoReturns, port, cobId, length,
                       SBytes{data, length});
}

int CGatewayKMXtoLumo::DcsReadCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length,
                                       void* buffer, uint32_t timeout, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, port, cobId, length,
        timeout);
}

int CGatewayKMXtoLumo::DcsSendNMTService(const SDcsRoute& route, uint8_t port, uint16_t nodeIdentifier,
                                         uint16_t commandSpecifier, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendNmtService.get(), route, errorInfo, NoReturns, port, nodeIdentifier, commandSpecifier);
}

int CGatewayKMXtoLumo::DcsSendLSSFrame(const SDcsRoute& route, uint8_t port, const void* data, uint32_t length,
                                       CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendLssFrame.get(), route, errorInfo, NoReturns, port, SBytes{data, length});
}

int CGatewayKMXtoLumo::DcsReadLSSFrame(const SDcsRoute& route, uint8_t port, uint16_t timeout, uint8_t* frame,
                                       CErrorInfo* errorInfo)
{
    // An LSS frame is eight bytes long, so the caller's frame buffer must have room for eight.
    return RunPrebuilt(
        m_readLssFrame.get(), route, errorInfo, [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, frame, 8); },
        port, timeout);
}

// --- Object access.

int CGatewayKMXtoLumo::ReadObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                  uint8_t subIndex, void* buffer, uint32_t length, uint32_t* count,
                                  CErrorInfo* errorInfo)
{
    // Cleared first, so that every early return below leaves a count of 0.
    if (count != nullptr)
    {
        *count = 0;
    }
    // The wrappers also return 0 without a manager but leave the error info untouched; checking
    // here gives the caller an error code.
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // The buffer length decides, not the size of the object: a two-byte object read into an
    // eight-byte buffer takes the segmented way. The mode is not consulted for the short transfer.
    if (length <= kExpeditedSize)
    {
        return DcsReadObject(route, port, node, index, subIndex, buffer, length, count, errorInfo);
    }
    if (GetMode() != 0)
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
        return 0;
    }
    return ReadObjectSegmented(route, port, node, index, subIndex, buffer, length, count, errorInfo);
}

int CGatewayKMXtoLumo::ReadObjectSegmented(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                           uint8_t subIndex, void* buffer, uint32_t length, uint32_t* count,
                                           CErrorInfo* errorInfo)
{
    uint32_t objectLength = 0;
    if (!DcsInitiateSegmentedRead(route, port, node, index, subIndex, &objectLength, errorInfo))
    {
        return 0;
    }
    // The smaller of the two bounds the loop. If the device announces 300 bytes and the buffer
    // holds 200, a first segment of 127 leaves 73, and the loop ends once those are filled,
    // whether or not the last flag came. An announced length of 0 skips the loop and succeeds with
    // a count of 0.
    uint32_t remaining = std::min(objectLength, length);
    uint32_t total = 0;
    bool last = false;
    auto* position = static_cast<uint8_t*>(buffer);
    while (!last && remaining != 0)
    {
        // The mode is looked at before each segment, so a long upload can be stopped midway. The
        // loop is left only when the abort command succeeded; otherwise the next segment is read
        // and the abort is tried again after it.
        if (GetMode() != 0 && DcsAbortTransfer(route, node, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            return 0;
        }
        uint32_t segment = 0;
        if (!DcsSegmentedRead(route, port, &last, position, remaining, &segment, errorInfo))
        {
            return 0;
        }
        if (segment == 0 && !last)
        {
            // A segment that carries nothing and does not end the upload would repeat for ever.
            DcsAbortTransfer(route, node, index, subIndex);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            return 0;
        }
        // A segment may claim more than the space left, while the wrapper copied only what fits.
        // Advancing by the smaller value keeps position inside the buffer and remaining from
        // wrapping below zero.
        const uint32_t stored = std::min(segment, remaining);
        total += stored;
        position += stored;
        remaining -= stored;
    }
    // Reached on success only; after a failure midway the count stays at the 0 set by ReadObject,
    // even if the buffer already holds some data.
    if (count != nullptr)
    {
        *count = total;
    }
    return 1;
}

int CGatewayKMXtoLumo::WriteObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                   uint8_t subIndex, const void* data, uint32_t length, uint32_t* count,
                                   CErrorInfo* errorInfo)
{
    if (count != nullptr)
    {
        *count = 0;
    }
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // An expedited write is one command, so it reports either the full length or 0.
    if (length <= kExpeditedSize)
    {
        const int result = DcsWriteObject(route, port, node, index, subIndex, data, length, errorInfo);
        if (result && count != nullptr)
        {
            *count = length;
        }
        return result;
    }
    if (GetMode() != 0)
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
        return 0;
    }
    if (!DcsInitiateSegmentedWrite(route, port, node, index, subIndex, length, errorInfo))
    {
        return 0;
    }
    // Asked once per transfer, after the manager was checked, and then used for all its segments.
    const uint32_t maxSegment = GetMaxWriteSegment(route);
    const auto* position = static_cast<const uint8_t*>(data);
    uint32_t total = 0;
    while (total < length)
    {
        if (GetMode() != 0 && DcsAbortTransfer(route, node, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            return 0;
        }
        // A 300-byte object goes out as 127, 127 and 46 bytes, and 254 + 46 == 300 marks the third
        // as last. On "CANopen" 20 bytes become 7, 7 and 6. The last flag must come with the final
        // data, as no empty closing segment follows.
        const uint32_t segment = std::min(length - total, maxSegment);
        if (!DcsSegmentedWrite(route, port, position, segment, total + segment == length, errorInfo))
        {
            // Tells how far the transfer got: the bytes of the segments that went through before
            // this one. An abort by mode, in contrast, leaves the count at 0.
            if (count != nullptr)
            {
                *count = total;
            }
            return 0;
        }
        total += segment;
        position += segment;
    }
    if (count != nullptr)
    {
        *count = total;
    }
    return 1;
}

int CGatewayKMXtoLumo::ReadValue(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                 uint8_t subIndex, uint32_t size, uint32_t* value, CErrorInfo* errorInfo)
{
    // Four bytes is all there is room for, so size must not exceed 4. Starting from 0 keeps the
    // upper bytes clear for one- and two-byte objects, whose bytes land in the low end on a
    // little-endian host.
    uint32_t read = 0;
    uint32_t bytes = 0;
    int result = ReadObject(route, port, node, index, subIndex, &read, size, &bytes, errorInfo);
    // The count is capped at size, so this catches short answers: one byte for a two-byte object
    // is an error rather than a value with half its bits missing.
    if (result && bytes != size)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        result = 0;
    }
    if (value != nullptr)
    {
        *value = result ? read : 0;
    }
    return result;
}

int CGatewayKMXtoLumo::WriteValue(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                  uint8_t subIndex, uint32_t size, uint32_t value, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Sends the first bytes of value in memory, which are the low ones on a little-endian host:
    // 0x000F with size 2 goes out as 0F 00. Size must be at most 4. Going straight to the wrapper
    // means the gateway's mode does not hold a controlword back.
    return DcsWriteObject(route, port, node, index, subIndex, &value, size, errorInfo);
}

// --- Device state.

int CGatewayKMXtoLumo::ReadDeviceState(const SDcsRoute& route, uint8_t port, uint8_t node, uint8_t* state,
                                       CErrorInfo* errorInfo)
{
    // After a failed read this is still 0 and is decoded all the same, so callers must check the
    // result before they trust the state. The state pointer is written without a null check.
    uint32_t statusword = 0;
    const int result = ReadValue(route, port, node, CiA402Object::kStatusword, 0, 2, &statusword, errorInfo);
    *state = CGatewayKMXtoTorvFamily::DecodeState(static_cast<uint16_t>(statusword));
    return result;
}

int CGatewayKMXtoLumo::WaitForDeviceState(const SDcsRoute& route, uint8_t port, uint8_t node, uint8_t wanted,
                                          CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t state = 0;
        // A failed read ends the wait at once with the read's own error; only an unwanted state is
        // polled again.
        if (!ReadDeviceState(route, port, node, &state, errorInfo))
        {
            return 0;
        }
        if (state == wanted)
        {
            return 1;
        }
        // Tested after the read, so the state is read at least once, and a wanted state seen in a
        // late read still counts as success.
        if (CDvxClock::TicksSince(start) > kStateTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
    }
}

int CGatewayKMXtoLumo::SetDisableState(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo)
{
    using T = CGatewayKMXtoTorvFamily;
    uint8_t state = 0;
    if (!ReadDeviceState(route, port, node, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case T::kStateQuickStopActive:
    case T::kStateReadyToSwitchOn:
    case T::kStateSwitchedOn:
    case T::kStateOperationEnabled:
        // Controlword 0 is the CiA 402 "disable voltage" command, which leads from each of these
        // four states to switch-on disabled. The wait runs only if the write succeeded.
        return WriteValue(route, port, node, CiA402Object::kControlword, 0, 2, 0, errorInfo) &&
               WaitForDeviceState(route, port, node, T::kStateSwitchOnDisabled, errorInfo);
    // In both states the drive is already without power to the motor, so there is nothing to
    // write. A fault is left standing.
    case T::kStateFault:
    case T::kStateSwitchOnDisabled:
        return 1;
    default:
        return 0;
    }
}

int CGatewayKMXtoLumo::SetEnableState(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo)
{
    using T = CGatewayKMXtoTorvFamily;
    uint8_t state = 0;
    if (!ReadDeviceState(route, port, node, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case T::kStateOperationEnabled:
        return 1;
    case T::kStateSwitchOnDisabled:
        // CiA 402 has no direct way from switch-on disabled to operation enabled, so "shutdown"
        // (6) comes first and its target state must be seen before 0x000F is written.
        if (!WriteValue(route, port, node, CiA402Object::kControlword, 0, 2, 0x0006, errorInfo) ||
            !WaitForDeviceState(route, port, node, T::kStateReadyToSwitchOn, errorInfo))
        {
            return 0;
        }
        // The device is now ready to switch on, which is the starting point the next cases expect.
        [[fallthrough]];
    case T::kStateQuickStopActive:
    case T::kStateReadyToSwitchOn:
    case T::kStateSwitchedOn:
        return WriteValue(route, port, node, CiA402Object::kControlword, 0, 2, 0x000F, errorInfo) &&
               WaitForDeviceState(route, port, node, T::kStateOperationEnabled, errorInfo);
    // A device in fault ends here: enabling does not reset the fault, so that has to happen
    // beforehand.
    default:
        return 0;
    }
}

// --- Parameters and reset.

int CGatewayKMXtoLumo::WriteSignature(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                      uint32_t signature, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    // Must stay a named object: it has to live until the write in the return statement is
    // finished, whereas an unnamed temporary would be gone at the semicolon, before the write
    // started.
    const CLumoStackTimeout timeout(route, kParameterTimeout);
    // Sub-index 1 stands for all parameters in both CiA 301 objects, 0x1010 and 0x1011.
    return DcsWriteObject(route, port, node, index, 1, &signature, sizeof(signature), errorInfo);
}

int CGatewayKMXtoLumo::StoreParameters(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo)
{
    return WriteSignature(route, port, node, 0x1010, kSignatureSave, errorInfo);
}

int CGatewayKMXtoLumo::RestoreDefaultParameters(const SDcsRoute& route, uint8_t port, uint8_t node,
                                                CErrorInfo* errorInfo)
{
    // Under CiA 301 the restored defaults take effect only after the device has been reset or
    // power-cycled.
    return WriteSignature(route, port, node, 0x1011, kSignatureLoad, errorInfo);
}

int CGatewayKMXtoLumo::ResetDevice(const SDcsRoute& route, uint8_t port, uint8_t node, bool wait,
                                   CErrorInfo* errorInfo)
{
    // NMT commands are not confirmed by the node, so success here says that the command was sent,
    // not that the node has reset.
    if (!DcsSendNMTService(route, port, node, kNmtResetNode, errorInfo))
    {
        return 0;
    }
    if (!wait)
    {
        return 1;
    }
    // Same manager and handle as the caller's route, but with 0 as its third member. The polls
    // also pass no error info, since a booting device is expected to leave some of them
    // unanswered.
    const SDcsRoute poll{route.dcsManager, route.dcsHandle, 0};
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t value = 0;
        uint32_t count = 0;
        if (DcsReadObject(poll, port, node, kErrorRegister, 0, &value, 1, &count, nullptr) && count == 1)
        {
            return 1;
        }
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kPollInterval);
        // Running out of time is still success, because the wait is only a courtesy here;
        // WaitForReboot is the call that reports a device which did not come back. The limit is
        // tested between polls, so a slow read can stretch the wait beyond it.
        if (elapsed >= kRebootTimeout)
        {
            return 1;
        }
    }
}

int CGatewayKMXtoLumo::WaitForReboot(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // A fresh error info for each round keeps the failures expected during the boot away from
        // the caller and leaves just the latest one to report.
        CErrorInfo poll;
        uint32_t value = 0;
        if (ReadValue(route, port, node, kErrorRegister, 0, 1, &value, &poll))
        {
            // Clears whatever the caller's error info held before, so that success does not come
            // with an old error.
            if (errorInfo != nullptr)
            {
                errorInfo->Assign(CErrorInfo());
            }
            return 1;
        }
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        // Tested before the sleep, so the last failed poll is reported without a further pause.
        if (elapsed >= kRebootTimeout)
        {
            if (errorInfo != nullptr)
            {
                errorInfo->Assign(poll);
            }
            return 0;
        }
        CDvxClock::Sleep(kPollInterval);
    }
}
