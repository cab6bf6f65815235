/*
 * Carries object reads and writes, CAN frames, NMT services and LSS frames to a device by running
 * pre-built device commands. The constructor creates one command object per service, and a thin
 * wrapper for each one passes the arguments in and copies the returns out through RunPrebuilt. On
 * top of the wrappers, ReadObject and WriteObject choose between one expedited transfer and a
 * segmented one, which must be opened before its segments run and aborted if it is given up
 * halfway. Values, the device name, time-outs, transfer rates, parameter storage and resets build
 * on those two or on the wrappers directly. Results follow one convention: nonzero is success, 0
 * is failure, with details in an errorInfo that callers may leave null.
 */
#include "family_gateways/lumo/GatewayKMXtoLumo2.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/PrebuiltDcsCommand.h"
#include "family_gateways/lumo/LumoStackTimeout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t kExpeditedSize = 4;
// The device's answer to an expedited read of an object longer than asked for; its data are the
// object's length.
constexpr uint32_t kSegmentedTransferRequired = 0x0F00FFC2;
// The CiA 301 abort codes: general error, and the one a user's abort sends.
constexpr uint32_t kAbortByUser = 0xFFFFFFFF;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
constexpr uint8_t kNmtResetNode = 0x81;
constexpr uint8_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kErrorRegister = 0x1001;
// Stored in little-endian order, the two signatures are the ASCII bytes "save" and "load", which
// CiA 301 asks for before parameters are stored or restored.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;
// Used for the stack's time-out and also written to the device's own 2-byte time-out object, so it
// must stay within 65535.
constexpr uint32_t kParameterTimeout = 5000;
constexpr uint32_t kResetTimeout = 100;
constexpr uint32_t kPollInterval = 10;
// Buffer size for a second attempt at the device name, when reading it at its reported length has
// failed.
constexpr uint32_t kDeviceNameFallback = 99;

// The ids of the pre-built commands.
constexpr uint32_t kSendNmtService = 0x3000E;
constexpr uint32_t kReadObject = 0x30010;
constexpr uint32_t kWriteObject = 0x30011;
constexpr uint32_t kInitiateSegmentedRead = 0x30012;
constexpr uint32_t kInitiateSegmentedWrite = 0x30013;
constexpr uint32_t kSegmentRead = 0x30014;
constexpr uint32_t kSegmentWrite = 0x30015;
constexpr uint32_t kAbortSegmentedTransfer = 0x30016;
constexpr uint32_t kSendCanFrame = 0x30020;
constexpr uint32_t kRequestCanFrame = 0x30021;
constexpr uint32_t kReadCanFrame = 0x30022;
constexpr uint32_t kSendLssFrame = 0x30030;
constexpr uint32_t kReadLssFrame = 0x30031;

// The CAN bit-rate codes of 0x2001 and the RS232 baud-rate codes of 0x2002.
struct SRateCode
{
    uint32_t code;
    uint32_t rate;
};
// Read in both directions: code to rate and rate to code. A code with no entry, such as 0 or 8, is
// reported as kCanDefaultRate. Code 5 takes part only when reading, where it gives rate 0.
constexpr SRateCode kCanRates[] = {{1, 800000}, {2, 500000}, {3, 250000}, {4, 125000}, {5, 0},
                                   {6, 50000},  {7, 20000},  {9, 0xFFFFFFFF}};
constexpr uint32_t kCanDefaultRate = 1000000;
constexpr SRateCode kSerialRates[] = {{0, 9600}, {1, 14400}, {2, 19200}, {3, 38400}, {4, 57600}, {5, 115200}};
constexpr uint32_t kSerialDefaultRate = 115200;

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

std::unique_ptr<CCommand_DCS> MakeCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Lumo2>(commandId);
}

// Lets callers pass a null errorInfo without checking it first; otherwise an error left by an
// earlier failed attempt is replaced by an empty one.
void ClearError(CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        errorInfo->Assign(CErrorInfo());
    }
}
}

// Each command is built once and reused by its wrapper on every call, so overlapping calls on one
// gateway would work on the same command objects.
CGatewayKMXtoLumo2::CGatewayKMXtoLumo2()
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    m_writeObject = MakeCommand(kWriteObject);
    m_readObject = MakeCommand(kReadObject);
    m_initiateSegmentedWrite = MakeCommand(kInitiateSegmentedWrite);
    m_initiateSegmentedRead = MakeCommand(kInitiateSegmentedRead);
    m_segmentWrite = MakeCommand(kSegmentWrite);
    m_segmentRead = MakeCommand(kSegmentRead);
    m_abortTransfer = MakeCommand(kAbortSegmentedTransfer);
    m_sendCanFrame = MakeCommand(kSendCanFrame);
    m_requestCanFrame = MakeCommand(kRequestCanFrame);
    m_readCanFrame = MakeCommand(kReadCanFrame);
    m_sendNmtService = MakeCommand(kSendNmtService);
    m_sendLssFrame = MakeCommand(kSendLssFrame);
    m_readLssFrame = MakeCommand(kReadLssFrame);
}

CGatewayKMXtoLumo2::~CGatewayKMXtoLumo2() = default;

// The list names all thirteen commands the constructor builds. A command added there needs an
// entry here as well, or it is left out of what is handed down.
int CGatewayKMXtoLumo2::SetLayerParameterStack(CCommandRoot* command)
{
    return m_handedDown.HandDownBuilt(command, [this] {
        return std::to_array<CCommandRoot*>({m_writeObject.get(), m_readObject.get(), m_initiateSegmentedWrite.get(),
                                              m_initiateSegmentedRead.get(), m_segmentWrite.get(), m_segmentRead.get(),
                                              m_abortTransfer.get(), m_sendCanFrame.get(), m_requestCanFrame.get(),
                                              m_readCanFrame.get(), m_sendNmtService.get(), m_sendLssFrame.get(),
                                              m_readLssFrame.get()});
    });
}

// Looks in the command first and in the device command set second. In either place RemoteNodeId
// counts only together with RemoteNetworkId, while a plain NodeId means network 0. A command that
// has RemoteNodeId but no network id does not fall back to its own NodeId; the search moves on to
// the command set. When nothing is found, node keeps its old content and kBadParameter is set.
bool CGatewayKMXtoLumo2::GetNodeAddress(CCommandRoot& command, const SDcsRoute& route, SLumo2Node* node,
                                        CErrorInfo* errorInfo)
{
    uint8_t nodeId = 0;
    uint16_t networkId = 0;
    if (command.GetLayerParameter(Layer::Device, "RemoteNodeId", &nodeId, 1, nullptr))
    {
        if (command.GetLayerParameter(Layer::Device, "RemoteNetworkId", &networkId, 2, nullptr))
        {
            *node = {networkId, nodeId};
            return true;
        }
    }
    else if (command.GetLayerParameter(Layer::Device, "NodeId", &nodeId, 1, nullptr))
    {
        *node = {0, nodeId};
        return true;
    }
    CDeviceCommandSetManager* manager = route.dcsManager;
    if (manager != nullptr)
    {
        if (manager->GetLayerParameter(Layer::Device, route.dcsHandle, "RemoteNodeId", &nodeId, 1, nullptr))
        {
            if (manager->GetLayerParameter(Layer::Device, route.dcsHandle, "RemoteNetworkId", &networkId, 2,
                                           nullptr))
            {
                *node = {networkId, nodeId};
                return true;
            }
        }
        else if (manager->GetLayerParameter(Layer::Device, route.dcsHandle, "NodeId", &nodeId, 1, nullptr))
        {
            *node = {0, nodeId};
            return true;
        }
    }
    SetGatewayError(ErrorCode::kBadParameter, errorInfo);
    return false;
}

// Returns true in every case, because a missing network id means network 0. The value is zeroed
// again after both lookups fail, so nothing a failed lookup may have left there is passed on.
bool CGatewayKMXtoLumo2::GetRemoteNetworkId(CCommandRoot& command, const SDcsRoute& route, uint16_t* networkId)
{
    *networkId = 0;
    if (command.GetLayerParameter(Layer::Device, "RemoteNetworkId", networkId, 2, nullptr))
    {
        return true;
    }
    if (route.dcsManager != nullptr &&
        route.dcsManager->GetLayerParameter(Layer::Device, route.dcsHandle, "RemoteNetworkId", networkId, 2,
                                            nullptr))
    {
        return true;
    }
    *networkId = 0;
    return true;
}

// --- Wrappers.

int CGatewayKMXtoLumo2::DcsReadObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                      void* buffer, uint32_t wanted, uint32_t* read, CErrorInfo* errorInfo)
{
    // Stays 0 unless the callback runs. It is handed out on failure too: ReadObject checks it
    // after a kSegmentedTransferRequired error to see whether the object's length came with the
    // answer.
    uint32_t count = 0;
    const int result = RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            // The smaller of the two counts: with 4 bytes wanted and 2 returned, the caller is
            // told 2.
            count = std::min(wanted, command.GetReturnParameterLength(1));
            CopyReturnBytes(command, 1, buffer, wanted);
        },
        node.networkId, node.nodeId, index, subIndex);
    if (read != nullptr)
    {
        *read = count;
    }
    return result;
}

int CGatewayKMXtoLumo2::DcsWriteObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                       const void* data, uint32_t length, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, node.networkId, node.nodeId, index,
                       subIndex, SBytes{data, length});
}

// objectLength is written only in the callback, so the caller must initialise it. ReadObject
// starts it at 0 and treats a remaining 0 as an unknown length.
int CGatewayKMXtoLumo2::DcsInitiateSegmentedRead(const SDcsRoute& route, SLumo2Node node, uint16_t index,
                                                 uint8_t subIndex, uint32_t* objectLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { *objectLength = GetReturn<uint32_t>(command, 1); }, node.networkId,
        node.nodeId, index, subIndex);
}

int CGatewayKMXtoLumo2::DcsInitiateSegmentedWrite(const SDcsRoute& route, SLumo2Node node, uint16_t index,
                                                  uint8_t subIndex, uint32_t objectLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initiateSegmentedWrite.get(), route, errorInfo, NoReturns, node.networkId, node.nodeId,
                       index, subIndex, objectLength);
}

// Takes no node or index, since a segment belongs to the transfer that is already open. The
// returns are, in order, the segment's length, its control byte and its data. Without returns,
// both bytes stay 0, which gives a read count of 0 and last as false.
int CGatewayKMXtoLumo2::DcsSegmentRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer,
                                       uint32_t wanted, uint32_t* read, CErrorInfo* errorInfo)
{
    uint8_t length = 0;
    uint8_t controlByte = 0;
    const int result = RunPrebuilt(
        m_segmentRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            length = GetReturn<uint8_t>(command, 1);
            controlByte = GetReturn<uint8_t>(command, 2);
            CopyReturnBytes(command, 3, buffer, wanted);
        },
        static_cast<uint8_t>(toggle & kToggleBit), uint8_t{0});
    *read = std::min<uint32_t>(length, wanted);
    *last = (controlByte & kLastSegmentBit) != 0;
    return result;
}

// The length travels as a single byte, so it must not exceed 255; WriteObject keeps it within
// kMaxSegment. The count the device took is set only from the returns, and the caller should start
// it at 0.
int CGatewayKMXtoLumo2::DcsSegmentWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data,
                                        uint32_t length, uint32_t* written, CErrorInfo* errorInfo)
{
    // The toggle sits in bit 0 and the end mark in bit 1: a last segment with toggle 1 sends 0x03,
    // one in the middle with toggle 0 sends 0x00.
    const auto controlByte = static_cast<uint8_t>((last ? kLastSegmentBit : 0) | (toggle & kToggleBit));
    return RunPrebuilt(
        m_segmentWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { *written = GetReturn<uint8_t>(command, 1); },
        static_cast<uint8_t>(length), controlByte, SBytes{data, length});
}

int CGatewayKMXtoLumo2::DcsAbortSegmentedTransfer(const SDcsRoute& route, SLumo2Node node, uint16_t index,
                                                  uint8_t subIndex, uint32_t abortCode, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_abortTransfer.get(), route, errorInfo, NoReturns, node.networkId, node.nodeId, index,
                       subIndex, abortCode);
}

int CGatewayKMXtoLumo2::DcsSendCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId,
                                        uint16_t length, const void* data, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendCanFrame.get(), route, errorInfo, NoReturns, networkId, cobId, length,
                       SBytes{data, length});
}

// data must have room for length bytes; the same holds for DcsReadCANFrame, which additionally
// passes a time-out.
int CGatewayKMXtoLumo2::DcsRequestCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId,
                                           uint16_t length, void* data, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_requestCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, data, length); }, networkId, cobId, length);
}

int CGatewayKMXtoLumo2::DcsReadCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId,
                                        uint16_t length, void* data, uint32_t timeout, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, data, length); }, networkId, cobId, length,
        timeout);
}

int CGatewayKMXtoLumo2::DcsSendNMTService(const SDcsRoute& route, uint16_t networkId, uint8_t nodeIdentifier,
                                          uint8_t commandSpecifier, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendNmtService.get(), route, errorInfo, NoReturns, networkId, nodeIdentifier,
                       commandSpecifier);
}

int CGatewayKMXtoLumo2::DcsSendLSSFrame(const SDcsRoute& route, uint16_t networkId, const void* data,
                                        uint32_t length, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendLssFrame.get(), route, errorInfo, NoReturns, networkId, SBytes{data, length});
}

// frame must have room for 8 bytes, whatever the device returns.
int CGatewayKMXtoLumo2::DcsReadLSSFrame(const SDcsRoute& route, uint16_t networkId, uint16_t timeout,
                                        uint8_t* frame, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readLssFrame.get(), route, errorInfo, [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, frame, 8); },
        networkId, timeout);
}

// --- Object access.

bool CGatewayKMXtoLumo2::SizeBuffer(std::vector<uint8_t>& buffer, uint32_t objectLength, CErrorInfo* errorInfo)
{
    // A buffer that already has a size is the caller's limit and is kept, even if the object is
    // longer. Only an empty one is sized to the object.
    if (!buffer.empty())
    {
        return true;
    }
    // The length was reported by the device, so it is checked against the limit before memory is
    // reserved for it.
    if (objectLength > kMaxAllocatedObject)
    {
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        return false;
    }
    try
    {
        buffer.assign(objectLength, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return false;
    }
}

// The buffer's size selects the method. With 1 to 4 bytes, one expedited read is made and a longer
// object is an error. With more than 4 bytes, or an empty buffer that is to be sized here, an
// expedited read is tried first and segments follow if it fails. bytesRead can be smaller than the
// buffer, so callers must use it and not the buffer's size.
int CGatewayKMXtoLumo2::ReadObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                   std::vector<uint8_t>& buffer, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    *bytesRead = 0;
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    const auto length = static_cast<uint32_t>(buffer.size());
    // Kept apart from errorInfo because the error code steers the next step even when the caller
    // passed null, and because a failed first attempt is no error for the caller if segments then
    // succeed.
    CErrorInfo own;
    if (length >= 1 && length <= kExpeditedSize)
    {
        uint32_t read = 0;
        if (DcsReadObject(route, node, index, subIndex, buffer.data(), length, &read, &own))
        {
            *bytesRead = read;
            ClearError(errorInfo);
            return 1;
        }
        if (own.GetErrorCode() == kSegmentedTransferRequired)
        {
            // The object is longer than asked for: end the transfer the device opened.
            DcsAbortSegmentedTransfer(route, node, index, subIndex, ErrorCode::kSdoGeneralError, nullptr);
            // The caller gets a size error here in place of the device's request for a segmented
            // transfer.
            SetGatewayError(ErrorCode::kBadDataSizeReceived, &own);
        }
        if (errorInfo != nullptr)
        {
            errorInfo->Assign(own);
        }
        return 0;
    }
    if (IsAbortRequested())
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
        return 0;
    }
    // A 4-byte attempt comes first even for large buffers, so an object of up to 4 bytes needs no
    // segmented transfer.
    uint8_t first[kExpeditedSize] = {};
    uint32_t read = 0;
    if (DcsReadObject(route, node, index, subIndex, first, kExpeditedSize, &read, &own))
    {
        if (!SizeBuffer(buffer, read, errorInfo))
        {
            return 0;
        }
        *bytesRead = std::min<uint32_t>(read, static_cast<uint32_t>(buffer.size()));
        std::memcpy(buffer.data(), first, *bytesRead);
        ClearError(errorInfo);
        return 1;
    }
    uint32_t objectLength = 0;
    // The answer carries the object's length in its 4 data bytes; without them the transfer
    // starts as any other segmented one.
    if (own.GetErrorCode() == kSegmentedTransferRequired && read == kExpeditedSize)
    {
        std::memcpy(&objectLength, first, sizeof(objectLength));
    }
    else
    {
        if (!DcsInitiateSegmentedRead(route, node, index, subIndex, &objectLength, errorInfo))
        {
            return 0;
        }
        // No length was reported, so the size of the caller's buffer is used as the amount to
        // read.
        if (objectLength == 0)
        {
            objectLength = length;
        }
        // With an empty buffer there is no length to fall back on, so the read fails with a
        // cleared error. ReadDeviceNameObject meets this case by trying again with a buffer of
        // fixed size.
        if (objectLength == 0)
        {
            ClearError(errorInfo);
            return 0;
        }
    }
    if (!SizeBuffer(buffer, objectLength, errorInfo))
    {
        return 0;
    }
    return ReadSegments(route, node, index, subIndex, buffer, objectLength, bytesRead, errorInfo);
}

// Expects a transfer that is already open. The loop ends at the device's last segment or when the
// buffer is full, so a buffer shorter than the object still gives success, with the shorter count.
// On failure bytesRead keeps the 0 that ReadObject put there.
int CGatewayKMXtoLumo2::ReadSegments(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                     std::vector<uint8_t>& buffer, uint32_t objectLength, uint32_t* bytesRead,
                                     CErrorInfo* errorInfo)
{
    uint32_t remaining = std::min(objectLength, static_cast<uint32_t>(buffer.size()));
    uint32_t total = 0;
    uint8_t toggle = 0;
    bool last = false;
    while (!last && remaining > 0)
    {
        // The user's abort takes effect only once the abort command has gone through; if that
        // fails, reading goes on and the request is tested again before the next segment.
        if (IsAbortRequested() && DcsAbortSegmentedTransfer(route, node, index, subIndex, kAbortByUser, nullptr))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            return 0;
        }
        uint32_t read = 0;
        if (!DcsSegmentRead(route, toggle, &last, buffer.data() + total, remaining, &read, errorInfo))
        {
            return 0;
        }
        if (read == 0 && !last)
        {
            // A segment that carries nothing and does not end the upload would repeat for ever.
            DcsAbortSegmentedTransfer(route, node, index, subIndex, ErrorCode::kSdoGeneralError, nullptr);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            return 0;
        }
        // DcsSegmentRead never reports more than it was asked for, so remaining cannot drop below
        // 0 and wrap around.
        total += read;
        remaining -= read;
        // The toggle changes only after a segment has succeeded, giving 0, 1, 0 and so on, the
        // order a segmented transfer requires.
        toggle ^= kToggleBit;
    }
    *bytesRead = total;
    return 1;
}

// Up to 4 bytes, an empty write included, go out in one expedited command, and anything longer
// goes in segments. If a segment fails, bytesWritten tells how much the device had taken by then;
// after a user's abort it is 0.
int CGatewayKMXtoLumo2::WriteObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                    const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    *bytesWritten = 0;
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    if (length <= kExpeditedSize)
    {
        const int result = DcsWriteObject(route, node, index, subIndex, data, length, errorInfo);
        *bytesWritten = result ? length : 0;
        return result;
    }
    if (IsAbortRequested())
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
        return 0;
    }
    if (!DcsInitiateSegmentedWrite(route, node, index, subIndex, length, errorInfo))
    {
        return 0;
    }
    const auto* position = static_cast<const uint8_t*>(data);
    uint32_t size = std::min(length, kMaxSegment);
    // An object that fits into a single segment carries the end mark from the start.
    bool last = size == length;
    uint8_t toggle = 0;
    uint32_t sent = 0;
    int result = 1;
    while (sent < length)
    {
        if (IsAbortRequested() && DcsAbortSegmentedTransfer(route, node, index, subIndex, kAbortByUser, nullptr))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            *bytesWritten = 0;
            return 0;
        }
        // Starts at 0 so that a success without a reported count is caught below as no progress.
        uint32_t written = 0;
        result = DcsSegmentWrite(route, toggle, last, position, size, &written, errorInfo);
        if (!result)
        {
            break;
        }
        if (written == 0 || written > size)
        {
            // Nothing taken repeats for ever; more than offered would skip bytes never sent.
            DcsAbortSegmentedTransfer(route, node, index, subIndex, ErrorCode::kSdoGeneralError, nullptr);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        position += written;
        sent += written;
        // The next segment is no larger than what the device just took. If it takes 8 of 20 bytes,
        // 12 remain, so 8 more are offered without the end mark; when those are taken, 4 remain
        // and go out marked as last. The data pointer moves by the accepted count, so bytes that
        // were not taken are offered again.
        const uint32_t remaining = length - sent;
        last = remaining <= written;
        size = std::min(last ? remaining : written, kMaxSegment);
        toggle ^= kToggleBit;
    }
    *bytesWritten = sent;
    return result;
}

// The object must have exactly the given size: a 1-byte answer to a 2-byte read is a failure. The
// result is zeroed before the copy, so on a little-endian machine the bytes 05 00 become 5 with
// the upper bytes clear. On failure the value is 0.
int CGatewayKMXtoLumo2::ReadValue(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                  uint32_t size, uint64_t* value, CErrorInfo* errorInfo)
{
    std::vector<uint8_t> buffer(size, 0);
    uint32_t read = 0;
    int result = ReadObject(route, node, index, subIndex, buffer, &read, errorInfo);
    if (result && read != size)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        result = 0;
    }
    *value = 0;
    if (result)
    {
        std::memcpy(value, buffer.data(), std::min<size_t>(size, sizeof(*value)));
    }
    return result;
}

// Sends the first size bytes of value as they lie in memory, at most 4, which are the low bytes on
// a little-endian machine: 5000 with size 2 goes out as 88 13. It goes directly to the expedited
// command, without ReadObject's counterpart for longer data.
int CGatewayKMXtoLumo2::WriteValue(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                   uint32_t size, uint32_t value, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return DcsWriteObject(route, node, index, subIndex, &value, std::min<uint32_t>(size, sizeof(value)), errorInfo);
}

int CGatewayKMXtoLumo2::ReadDeviceNameObject(const SDcsRoute& route, SLumo2Node node, CStdStr* text,
                                             CErrorInfo* errorInfo)
{
    // Left empty so that ReadObject sizes it to the object.
    std::vector<uint8_t> whole;
    uint32_t read = 0;
    if (ReadObject(route, node, 0x1008, 0, whole, &read, errorInfo))
    {
        text->assign(whole.begin(), whole.begin() + read);
        return 1;
    }
    std::vector<uint8_t> fallback(kDeviceNameFallback, 0);
    if (!ReadObject(route, node, 0x1008, 0, fallback, &read, errorInfo))
    {
        return 0;
    }
    // Here the buffer was given a guessed size, so the text ends at the first zero byte. The
    // search is bounded by the bytes read, and without a zero all of them are used.
    const auto end = std::find(fallback.begin(), fallback.begin() + read, 0);
    text->assign(fallback.begin(), end);
    return 1;
}

// --- Settings of the connection.

uint16_t CGatewayKMXtoLumo2::DeviceTimeoutObject(const SDcsRoute& route)
{
    // The device has a separate time-out object for each kind of connection, and 0 means that none
    // applies. The transfer-rate methods also use the index to tell the connections apart: 0x2007
    // is CANopen, 0x2005 RS232 and 0x2006 USB.
    CStdStr stack;
    CStdStr interface;
    if (route.dcsManager == nullptr || !route.dcsManager->GetProtocolStackName(route.dcsHandle, &stack, nullptr))
    {
        return 0;
    }
    if (stack == "CANopen")
    {
        return 0x2007;
    }
    if (stack != "ZELTO SERIAL V2" || !route.dcsManager->GetInterfaceName(route.dcsHandle, &interface, nullptr))
    {
        return 0;
    }
    return interface == "RS232" ? 0x2005 : (interface == "USB" ? 0x2006 : 0);
}

int CGatewayKMXtoLumo2::ReadDeviceTimeout(const SDcsRoute& route, SLumo2Node node, uint16_t* value)
{
    const uint16_t index = DeviceTimeoutObject(route);
    uint64_t read = 0;
    // An unknown connection skips the read. The value is then 0, as after a failed read, so
    // callers must go by the result and not by the value.
    const int result = index != 0 && ReadValue(route, node, index, 0, 2, &read, nullptr);
    *value = static_cast<uint16_t>(read);
    return result;
}

int CGatewayKMXtoLumo2::WriteDeviceTimeout(const SDcsRoute& route, SLumo2Node node, uint16_t value)
{
    const uint16_t index = DeviceTimeoutObject(route);
    return index != 0 && WriteValue(route, node, index, 0, 2, value, nullptr);
}

// Only CANopen and RS232 have a rate to read; over USB or an unknown stack the call returns 0 and
// leaves the rate at 0.
int CGatewayKMXtoLumo2::ReadTransferRate(const SDcsRoute& route, SLumo2Node node, uint32_t* rate,
                                         CErrorInfo* errorInfo)
{
    *rate = 0;
    const uint16_t object = DeviceTimeoutObject(route);
    const bool can = object == 0x2007;
    if (!can && object != 0x2005)
    {
        return 0;
    }
    uint64_t code = 0;
    if (!ReadValue(route, node, can ? 0x2001 : 0x2002, 0, 2, &code, errorInfo))
    {
        return 0;
    }
    // The explicit span is needed because the two tables are arrays of different lengths and would
    // have no common type in the conditional. On CAN, code 2 gives 500000 and the unlisted code 8
    // gives 1000000; on RS232 an unlisted code gives 115200.
    const std::span<const SRateCode> table = can ? std::span<const SRateCode>(kCanRates) : kSerialRates;
    const auto found = std::find_if(table.begin(), table.end(), [&](const SRateCode& entry) { return entry.code == code; });
    *rate = found != table.end() ? found->rate : (can ? kCanDefaultRate : kSerialDefaultRate);
    return 1;
}

int CGatewayKMXtoLumo2::WriteTransferRate(const SDcsRoute& route, SLumo2Node node, uint32_t rate,
                                          CErrorInfo* errorInfo)
{
    const uint16_t object = DeviceTimeoutObject(route);
    const bool can = object == 0x2007;
    if (!can && object != 0x2005)
    {
        return 0;
    }
    const std::span<const SRateCode> table = can ? std::span<const SRateCode>(kCanRates) : kSerialRates;
    // A rate without a code of its own (and 0 on CAN, whose code 5 the device only reports) is 0.
    const auto found = std::find_if(table.begin(), table.end(), [&](const SRateCode& entry) {
        return entry.rate == rate && !(can && entry.code == 5);
    });
    // On CAN, 250000 becomes code 3 and 1000000, which is not listed, becomes 0, which
    // ReadTransferRate turns back into 1000000. On RS232 code 0 is the entry for 9600.
    const uint32_t code = found != table.end() ? found->code : 0;
    return WriteValue(route, node, can ? 0x2001 : 0x2002, 0, 2, code, errorInfo);
}

// --- Device services.

int CGatewayKMXtoLumo2::StoreParameters(const SDcsRoute& route, SLumo2Node node, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // A named local, so that it lives until the write has returned; an unnamed temporary would be
    // destroyed before the write began.
    const CLumoStackTimeout timeout(route, kParameterTimeout);
    const uint32_t signature = kSignatureSave;
    return DcsWriteObject(route, node, 0x1010, 1, &signature, sizeof(signature), errorInfo);
}

// Subindex 4 is used for a factory restore and 1 otherwise. Around the command the device's own
// time-out is raised as well, if the connection has one that could be read.
int CGatewayKMXtoLumo2::RestoreParameters(const SDcsRoute& route, SLumo2Node node, bool factory,
                                          CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    uint16_t deviceTimeout = 0;
    // A time-out that could not be read is neither raised nor written back.
    const bool deviceTimeoutKnown = ReadDeviceTimeout(route, node, &deviceTimeout);
    int result = 0;
    {
        const CLumoStackTimeout timeout(route, kParameterTimeout);
        if (deviceTimeoutKnown)
        {
            WriteDeviceTimeout(route, node, static_cast<uint16_t>(kParameterTimeout));
        }
        const uint32_t signature = kSignatureLoad;
        result = DcsWriteObject(route, node, 0x1011, factory ? 4 : 1, &signature, sizeof(signature), errorInfo);
    }
    // Done even if the restore failed, since the time-out was raised before it. After a factory
    // restore the old value is not written back, and the device keeps what the restore left.
    if (deviceTimeoutKnown && !factory)
    {
        WriteDeviceTimeout(route, node, deviceTimeout);
    }
    return result;
}

// The result is that of the reset command alone. With wait set, the device is then polled, but
// running out of time there does not turn success into failure; WaitForReboot is the method that
// reports it.
int CGatewayKMXtoLumo2::ResetDevice(const SDcsRoute& route, SLumo2Node node, bool wait, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    int result = 0;
    {
        const CLumoStackTimeout timeout(route, kResetTimeout);
        result = DcsSendNMTService(route, node.networkId, node.nodeId, kNmtResetNode, errorInfo);
        // The pause lies inside the scope, so the time-out object outlives it, and the first poll
        // comes only after the device has had time to go down.
        CDvxClock::Sleep(kResetTimeout);
    }
    if (!result || !wait)
    {
        return result;
    }
    const SDcsRoute poll{route.dcsManager, route.dcsHandle, 0};
    const uint32_t start = CDvxClock::GetTickCount();
    do
    {
        uint8_t value = 0;
        uint32_t read = 0;
        // A readable error register is the sign that the device is back. Errors are dropped,
        // because failed reads are expected while it restarts and must not overwrite the outcome
        // of the reset.
        if (DcsReadObject(poll, node, kErrorRegister, 0, &value, 1, &read, nullptr) && read == 1)
        {
            break;
        }
        DcsSendNMTService(poll, node.networkId, node.nodeId, kNmtEnterPreOperational, nullptr);
        CDvxClock::Sleep(kPollInterval);
    } while (CDvxClock::TicksSince(start) < kRebootTimeout);
    return result;
}

// Polls like ResetDevice but reports whether the device answered. The time is tested at the end of
// each round, so at least one read is made.
int CGatewayKMXtoLumo2::WaitForReboot(const SDcsRoute& route, SLumo2Node node, CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // Cleared in each round so that success leaves no error from earlier rounds, while on
        // running out of time the error of the last read remains for the caller.
        ClearError(errorInfo);
        uint64_t value = 0;
        if (ReadValue(route, node, kErrorRegister, 0, 1, &value, errorInfo))
        {
            return 1;
        }
        DcsSendNMTService(route, node.networkId, node.nodeId, kNmtEnterPreOperational, nullptr);
        CDvxClock::Sleep(kPollInterval);
        if (CDvxClock::TicksSince(start) >= kRebootTimeout)
        {
            return 0;
        }
    }
}
