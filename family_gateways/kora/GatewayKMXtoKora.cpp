/*
 * Moves object data between the KMX side and a Kora device in two ways: the serial object transfer
 * built here and the segment way of the base class. ReadObject, WriteObject and WriteSignedObject
 * go through WithAccessMode, which runs the way held in m_accessMode, falls back to the other and
 * remembers it if that worked. The serial object way sends a first command, then next-segment
 * commands in a loop until the device reports no more or the buffer is used up. Its four device
 * commands are built once in the constructor and reused by the Dcs wrappers.
 */
#include "family_gateways/kora/GatewayKMXtoKora.h"

#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora.h"
#include "family_gateways/PrebuiltDcsCommand.h"

#include <algorithm>

namespace
{
// The Kora device commands are the layout's numbers in family 0.
constexpr uint32_t kKoraIdBase = 0x00000;
constexpr uint32_t kReadODObject = 0x0A;
constexpr uint32_t kReadODObjectNextSegment = 0x0B;
constexpr uint32_t kWriteODObject = 0x0C;
constexpr uint32_t kWriteODObjectNextSegment = 0x0D;

std::unique_ptr<CCommand_DCS> MakeKoraCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Kora>(commandId);
}

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

// Counts and continue flag of a serial object answer (returns 1, 2 and, for reads, the data 3).
auto TakeCounts(uint16_t* count, uint16_t* more)
{
    // The pointers are captured by value because the lambda is returned and outlives the
    // parameters; a capture by reference would dangle. The continue flag is return 1 and the count
    // return 2, the reverse of the parameter order.
    return [count, more](const CCommand_DCS& command)
    {
        *more = GetReturn<uint16_t>(command, 1);
        *count = GetReturn<uint16_t>(command, 2);
    };
}
}

CGatewayKMXtoKora::CGatewayKMXtoKora() : CGatewayKMXtoKoraFamily(MakeKoraCommand, kKoraIdBase, kStateTimeout)
{
    m_writeODObject = MakeKoraCommand(kKoraIdBase + kWriteODObject);
    m_readODObject = MakeKoraCommand(kKoraIdBase + kReadODObject);
    m_writeODObjectNextSegment = MakeKoraCommand(kKoraIdBase + kWriteODObjectNextSegment);
    m_readODObjectNextSegment = MakeKoraCommand(kKoraIdBase + kReadODObjectNextSegment);
}

CGatewayKMXtoKora::~CGatewayKMXtoKora() = default;

int CGatewayKMXtoKora::SetLayerParameterStack(CCommandRoot* command)
{
    // Only raw pointers are lent out here; the unique_ptr members keep ownership. A further
    // prebuilt command would have to join this list to be handed down too.
    return HandDownStack(command, {m_writeODObject.get(), m_writeODObjectNextSegment.get(), m_readODObject.get(),
                                   m_readODObjectNextSegment.get()});
}

// --- Wrappers.

int CGatewayKMXtoKora::DcsReadODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                       void* buffer, uint16_t size, uint16_t* bytesRead, uint16_t* more,
                                       CErrorInfo* errorInfo)
{
    // The casts widen nodeId and subIndex to 16-bit arguments. The returned count is not compared
    // with size here; ReadObjectByODObject does that before it uses the count.
    return RunPrebuilt(
        m_readODObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command)
        {
            TakeCounts(bytesRead, more)(command);
            CopyReturnBytes(command, 3, buffer, size);
        },
        static_cast<uint16_t>(nodeId), index, static_cast<uint16_t>(subIndex), size);
}

int CGatewayKMXtoKora::DcsReadODObjectNextSegment(const SDcsRoute& route, uint8_t nodeId, void* buffer,
                                                  uint16_t size, uint16_t* bytesRead, uint16_t* more,
                                                  CErrorInfo* errorInfo)
{
    // Neither index nor subIndex is passed, so this call only makes sense as the continuation of a
    // DcsReadODObject on the same node. The buffer and size describe the room still left, not the
    // whole buffer.
    return RunPrebuilt(
        m_readODObjectNextSegment.get(), route, errorInfo,
        [&](const CCommand_DCS& command)
        {
            TakeCounts(bytesRead, more)(command);
            CopyReturnBytes(command, 3, buffer, size);
        },
        static_cast<uint16_t>(nodeId), size);
}

int CGatewayKMXtoKora::DcsWriteODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                        const void* data, uint16_t size, int32_t signedDataType,
                                        uint16_t* bytesWritten, uint16_t* more, CErrorInfo* errorInfo)
{
    // The size is passed twice, so both length arguments carry the same number, which is also the
    // length in SBytes.
    return RunPrebuilt(m_writeODObject.get(), route, errorInfo, TakeCounts(bytesWritten, more),
                       static_cast<uint16_t>(nodeId), index, static_cast<uint16_t>(subIndex), size, size,
                       SBytes{data, size}, signedDataType);
}

int CGatewayKMXtoKora::DcsWriteODObjectNextSegment(const SDcsRoute& route, uint8_t nodeId, const void* data,
                                                   uint16_t size, int32_t signedDataType, uint16_t* bytesWritten,
                                                   uint16_t* more, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_writeODObjectNextSegment.get(), route, errorInfo, TakeCounts(bytesWritten, more),
                       static_cast<uint16_t>(nodeId), size, SBytes{data, size}, signedDataType);
}

// --- The two ways.

template <class TAccess>
int CGatewayKMXtoKora::WithAccessMode(const SDcsRoute& route, uint32_t size, CErrorInfo* errorInfo, TAccess access)
{
    // A length of 65535 may still use both ways; 65536 no longer fits the 16-bit counts, so it
    // takes the segment way with no fallback and leaves m_accessMode alone.
    if (size > kMaxObjectTransfer)
    {
        return access(kAccessBySegments, route, errorInfo);
    }
    // Each attempt fills its own error object, so a failed first try leaves no error with the
    // caller when the second one succeeds.
    CErrorInfo first;
    if (access(m_accessMode, route, &first))
    {
        AssignErrorInfo(first, errorInfo);
        return 1;
    }
    // A standing abort request ends the call here; otherwise the second way would start the
    // transfer over again.
    if (GetMode() != 0)
    {
        AssignErrorInfo(first, errorInfo);
        return 0;
    }
    const EAccessMode other = m_accessMode == kAccessBySegments ? kAccessByODObject : kAccessBySegments;
    CErrorInfo second;
    // The mode changes only after a success. If a read fails by segments and then works by
    // ODObject, the next transfer begins with ODObject; if both fail, the next call tries them in
    // the same order again.
    if (access(other, SDcsRoute{route.dcsManager, route.dcsHandle, 0}, &second))
    {
        m_accessMode = other;
        AssignErrorInfo(second, errorInfo);
        return 1;
    }
    AssignErrorInfo(first, errorInfo);
    return 0;
}

int CGatewayKMXtoKora::ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                  void* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // The base method is called by its qualified name, which bypasses virtual dispatch; a plain
    // ReadObject would come back to this override and recurse without end.
    return WithAccessMode(route, size, errorInfo,
                          [&](EAccessMode mode, const SDcsRoute& way, CErrorInfo* wayError)
                          {
                              return mode == kAccessByODObject
                                         ? ReadObjectByODObject(way, nodeId, index, subIndex, buffer, size,
                                                                bytesRead, wayError)
                                         : CGatewayKMXtoKoraFamily::ReadObject(way, nodeId, index, subIndex, buffer,
                                                                               size, bytesRead, wayError);
                          });
}

int CGatewayKMXtoKora::WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                   const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    return WriteWithMode(route, nodeId, index, subIndex, data, length, 0, bytesWritten, errorInfo);
}

int CGatewayKMXtoKora::WriteSignedObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                         const void* data, uint32_t length, uint32_t* bytesWritten,
                                         CErrorInfo* errorInfo)
{
    return WriteWithMode(route, nodeId, index, subIndex, data, length, 1, bytesWritten, errorInfo);
}

int CGatewayKMXtoKora::WriteWithMode(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                     const void* data, uint32_t length, int32_t signedDataType,
                                     uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    return WithAccessMode(route, length, errorInfo,
                          [&](EAccessMode mode, const SDcsRoute& way, CErrorInfo* wayError)
                          {
                              // The signedDataType value is passed on only by the serial object
                              // way; the base WriteObject call has no argument for it.
                              return mode == kAccessByODObject
                                         ? WriteObjectByODObject(way, nodeId, index, subIndex, data, length,
                                                                 signedDataType, bytesWritten, wayError)
                                         : CGatewayKMXtoKoraFamily::WriteObject(way, nodeId, index, subIndex, data,
                                                                                length, bytesWritten, wayError);
                          });
}

int CGatewayKMXtoKora::ReadObjectByODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                            uint8_t subIndex, void* buffer, uint32_t size, uint32_t* bytesRead,
                                            CErrorInfo* errorInfo)
{
    if (bytesRead != nullptr)
    {
        *bytesRead = 0;
    }
    if (route.dcsManager == nullptr || (buffer == nullptr && size != 0))
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // WithAccessMode already diverts longer transfers, but this method is public and must itself
    // guard the narrowing to 16 bits below.
    if (size > kMaxObjectTransfer)
    {
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return 0;
    }
    auto* position = static_cast<uint8_t*>(buffer);
    auto room = static_cast<uint16_t>(size);
    uint16_t count = 0;
    uint16_t more = 0;
    uint32_t total = 0;
    int result = DcsReadODObject(route, nodeId, index, subIndex, position, room, &count, &more, errorInfo);
    // With size 8, an answer of 5 bytes with more set leaves total 5 and room 3. The next segment
    // is then asked for 3, and 3 bytes with more 0 end the read at 8. A failed segment command
    // ends the loop too.
    while (result != 0)
    {
        // A count beyond the room would claim bytes never kept; nothing moved while more follow
        // would repeat for ever.
        if (count > room || (count == 0 && more != 0))
        {
            DcsAbortTransfer(route, nodeId, index, subIndex);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        total += count;
        position += count;
        room = static_cast<uint16_t>(room - count);
        if (more == 0)
        {
            break;
        }
        // This still counts as success: the caller gets the bytes that fit, and the result of the
        // abort is ignored.
        if (room == 0)
        {
            // The buffer is full: what the device has beyond it is not wanted.
            DcsAbortTransfer(route, nodeId, index, subIndex);
            break;
        }
        // An abort request stops the read only if the abort transfer itself reports success;
        // otherwise the next segment is read and the request is looked at again after it.
        if (GetMode() != 0 && DcsAbortTransfer(route, nodeId, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            result = 0;
            break;
        }
        result = DcsReadODObjectNextSegment(route, nodeId, position, room, &count, &more, errorInfo);
    }
    // The total is reported on failure too, so a broken read shows how many bytes were accepted.
    if (bytesRead != nullptr)
    {
        *bytesRead = total;
    }
    return result;
}

int CGatewayKMXtoKora::WriteObjectByODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                             uint8_t subIndex, const void* data, uint32_t length,
                                             int32_t signedDataType, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    if (bytesWritten != nullptr)
    {
        *bytesWritten = 0;
    }
    if (route.dcsManager == nullptr || (data == nullptr && length != 0))
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    if (length > kMaxObjectTransfer)
    {
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return 0;
    }
    const auto* position = static_cast<const uint8_t*>(data);
    auto segment = static_cast<uint16_t>(length);
    uint32_t remaining = length;
    uint16_t taken = 0;
    uint16_t more = 0;
    int result =
        DcsWriteODObject(route, nodeId, index, subIndex, position, segment, signedDataType, &taken, &more, errorInfo);
    while (result != 0)
    {
        // More taken than offered would skip bytes never sent; nothing taken while the device
        // asks for more would repeat for ever; a device that ends early has not got every byte.
        if (taken > segment || (taken == 0 && more != 0) || (more == 0 && taken != remaining))
        {
            DcsAbortTransfer(route, nodeId, index, subIndex);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        remaining -= taken;
        position += taken;
        // Once nothing remains the write is complete, even if the device still sets more.
        if (more == 0 || remaining == 0)
        {
            break;
        }
        if (GetMode() != 0 && DcsAbortTransfer(route, nodeId, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            result = 0;
            break;
        }
        // The last count sets the next offer: if the device takes 4 of 10 bytes, 6 remain and 4
        // are offered; after those, min(2, 4) offers the last 2. At this point taken is at least
        // 1, since 0 has either failed the check or ended the loop, so no empty segment follows.
        segment = static_cast<uint16_t>(std::min<uint32_t>(remaining, taken));
        result = DcsWriteODObjectNextSegment(route, nodeId, position, segment, signedDataType, &taken, &more,
                                             errorInfo);
    }
    // Only counts that passed the check are included, so a rejected or failed segment adds nothing
    // to the bytes reported.
    if (bytesWritten != nullptr)
    {
        *bytesWritten = length - remaining;
    }
    return result;
}
