#include "family_gateways/ObjectAccessRoad.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace
{
constexpr uint32_t kExpeditedSize = 4;
constexpr uint8_t kToggleBit = 0x01;

void Assign(const CErrorInfo& source, CErrorInfo* target)
{
    if (target != nullptr)
    {
        target->Assign(source);
    }
}

// The input's value in its own width (at most 4 bytes); 0 when absent.
uint32_t Input(const CCommandRoot& command, int index)
{
    // One look-up of the input: its stored bytes, in the host's byte order.
    const std::span<const uint8_t> bytes = command.GetParameterBytes(index);
    // Byte by byte into a fixed-size copy: no call of memcpy for a count it cannot know.
    uint8_t stored[sizeof(uint32_t)] = {};
    switch (std::min(bytes.size(), sizeof(stored)))
    {
    case 4:
        stored[3] = bytes[3];
        [[fallthrough]];
    case 3:
        stored[2] = bytes[2];
        [[fallthrough]];
    case 2:
        stored[1] = bytes[1];
        [[fallthrough]];
    case 1:
        stored[0] = bytes[0];
        break;
    default:
        break;
    }
    uint32_t value = 0;
    std::memcpy(&value, stored, sizeof(value));
    return value;
}

// Clears the count out; false, with 0x10000001 in the error info, without a DCS manager or without
// the buffer of a length above 0.
bool Begin(const CGateway& gateway, bool ready, const void* buffer, uint32_t length, uint32_t* count,
           CErrorInfo* errorInfo)
{
    if (count != nullptr)
    {
        *count = 0;
    }
    if (ready && (buffer != nullptr || length == 0))
    {
        return true;
    }
    CErrorInfo local;
    gateway.SetGatewayError(ErrorCode::kInternal, &local);
    Assign(local, errorInfo);
    return false;
}

// The object a GetObject or SetObject names (inputs 0 and 1), and the host's count at its input.
struct SObjectRequest
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint32_t count = 0;
};

SObjectRequest RequestOf(const CCommandRoot& command, int countInput)
{
    return {static_cast<uint16_t>(Input(command, 0)), static_cast<uint8_t>(Input(command, 1)),
            Input(command, countInput)};
}

// A zero-filled buffer of the size; false when the memory cannot be had.
bool Allocate(std::vector<uint8_t>& buffer, uint32_t size)
{
    try
    {
        buffer.assign(size, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// The buffer of one SetObject (a GetObject reads into its command's own return). Each thread keeps
// one between calls, so that a call allocates only when it needs more room than the calls of its
// thread before it; room above the first read capacity goes back when the call ends. A call made
// while its thread's buffer is in use (a family whose write runs another object access) gets a
// buffer of its own.
class CCallBuffer
{
public:
    CCallBuffer() : m_kept(!t_kept.inUse) { t_kept.inUse = t_kept.inUse || m_kept; }
    CCallBuffer(const CCallBuffer&) = delete;
    CCallBuffer& operator=(const CCallBuffer&) = delete;
    ~CCallBuffer()
    {
        if (!m_kept)
        {
            return;
        }
        if (t_kept.bytes.capacity() > CObjectAccessRoad::kFirstReadCapacity)
        {
            std::vector<uint8_t>().swap(t_kept.bytes);
        }
        t_kept.inUse = false;
    }

    std::vector<uint8_t>& Bytes() { return m_kept ? t_kept.bytes : m_own; }

private:
    struct SKept
    {
        std::vector<uint8_t> bytes;
        bool inUse = false;
    };
    static thread_local SKept t_kept;

    const bool m_kept;
    std::vector<uint8_t> m_own;
};

thread_local CCallBuffer::SKept CCallBuffer::t_kept;
}

int CObjectAccessRoad::GetObject(const CGateway& gateway, CCommandRoot& command, ReadRef read)
{
    const SObjectRequest request = RequestOf(command, 2);
    CErrorInfo errorInfo;
    // The read goes into the data return's own storage, taken out here and put back below: a read
    // no larger than the command's last one allocates nothing.
    std::vector<uint8_t> buffer;
    const bool intoReturn = command.SwapReturnParameterValue(0, buffer);
    uint32_t bytesRead = 0;
    int ok = 0;
    // A count of 4 GiB for a 4-byte object allocates no more than the first step.
    uint32_t capacity = std::min(request.count, kFirstReadCapacity);
    for (;;)
    {
        if (!Allocate(buffer, capacity))
        {
            // Nothing of an earlier read is handed back.
            buffer.clear();
            gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
            bytesRead = 0;
            ok = 0;
            break;
        }
        errorInfo = CErrorInfo();
        bytesRead = 0;
        ok = read(request.index, request.subIndex, buffer, &bytesRead, &errorInfo);
        if (!ok || bytesRead < capacity || capacity == request.count)
        {
            break;
        }
        // Full: the object may hold more; it is read again into a larger buffer.
        capacity = capacity > request.count / kReadGrowth ? request.count : capacity * kReadGrowth;
    }
    // Never more bytes counted than the buffer holds.
    bytesRead = std::min(bytesRead, static_cast<uint32_t>(buffer.size()));
    // A count above the first step only bounds the read: the data are the bytes read, so that the
    // host's command keeps no more than a count of the object's size would leave in it.
    if (request.count > kFirstReadCapacity)
    {
        buffer.resize(bytesRead);
    }
    command.SetResult(ok, &errorInfo);
    // The buffer read into (up to the first step, the count): zeros beyond what arrived.
    if (!intoReturn || !command.SwapReturnParameterValue(0, buffer))
    {
        command.SetReturnParameterData(0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    }
    command.SetReturnParameterData(1, &bytesRead, sizeof(bytesRead));
    return ok;
}

int CObjectAccessRoad::SetObject(const CGateway& gateway, CCommandRoot& command, const Write& write)
{
    const SObjectRequest request = RequestOf(command, 3);
    const uint32_t length = request.count;
    CErrorInfo errorInfo;
    uint32_t bytesWritten = 0;
    int ok = 0;
    CCallBuffer callBuffer;
    std::vector<uint8_t>& data = callBuffer.Bytes();
    if (length == 0 || length > kMaxWriteLength)
    {
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else if (!Allocate(data, length))
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else
    {
        command.GetParameterData(2, data.data(), std::min(length, command.GetParameterLength(2)));
        ok = write(request.index, request.subIndex, data.data(), length, &bytesWritten, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    command.SetReturnParameterData(0, &bytesWritten, sizeof(bytesWritten));
    return ok;
}

int CObjectAccessRoad::WriteAnySize(const CGateway& gateway, const SAnySizeWrite& steps, const void* data,
                                    uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    if (!Begin(gateway, steps.ready, data, length, bytesWritten, errorInfo))
    {
        return 0;
    }
    const auto* position = static_cast<const uint8_t*>(data);
    if (length <= kExpeditedSize)
    {
        const int result = steps.expedited(position, length, errorInfo);
        if (result != 0 && bytesWritten != nullptr)
        {
            *bytesWritten = length;
        }
        return result;
    }
    if (gateway.GetMode() != 0)
    {
        gateway.SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
        return 0;
    }
    if (!steps.initiate(length, errorInfo))
    {
        return 0;
    }
    uint32_t segment = std::min(length, steps.maxSegment);
    bool last = length <= segment;
    uint8_t toggle = 0;
    uint32_t written = 0;
    uint32_t remaining = length;
    int result = 1;
    while (written < length)
    {
        if (gateway.GetMode() != 0 && steps.abortForUser())
        {
            gateway.SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            result = 0;
            break;
        }
        uint32_t accepted = 0;
        if (!steps.segment(toggle, last, position, segment, &accepted, errorInfo))
        {
            result = 0;
            break;
        }
        // Nothing accepted would repeat the segment for ever; more than offered would skip bytes
        // never sent.
        if (accepted == 0 || accepted > segment)
        {
            steps.abortBadCount();
            gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        written += accepted;
        position += accepted;
        remaining -= accepted;
        toggle ^= kToggleBit;
        segment = std::min({remaining, accepted, steps.maxSegment});
        last = remaining <= segment;
    }
    if (bytesWritten != nullptr)
    {
        *bytesWritten = written;
    }
    return result;
}

int CObjectAccessRoad::ReadAnySize(const CGateway& gateway, const SAnySizeRead& steps, void* buffer, uint32_t length,
                                   uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    if (!Begin(gateway, steps.ready, buffer, length, bytesRead, errorInfo))
    {
        return 0;
    }
    CErrorInfo local;
    if (length <= kExpeditedSize)
    {
        if (steps.expedited(static_cast<uint8_t*>(buffer), length, &local))
        {
            // The bytes the device sent, the rest of the buffer zero.
            if (bytesRead != nullptr)
            {
                *bytesRead = std::min(length, steps.expeditedCarried());
            }
            Assign(local, errorInfo);
            return 1;
        }
        if (!steps.segmentedInstead(local.GetErrorCode()))
        {
            Assign(local, errorInfo);
            return 0;
        }
    }
    if (gateway.GetMode() != 0)
    {
        gateway.SetGatewayError(ErrorCode::kCommandAbortedByUser, &local);
        Assign(local, errorInfo);
        return 0;
    }
    return steps.segmented ? steps.segmented(static_cast<uint8_t*>(buffer), length, bytesRead, errorInfo)
                           : ReadSegmented(gateway, steps, buffer, length, bytesRead, errorInfo);
}

int CObjectAccessRoad::ReadSegmented(const CGateway& gateway, const SAnySizeRead& steps, void* buffer,
                                     uint32_t length, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    if (!Begin(gateway, steps.ready, buffer, length, bytesRead, errorInfo))
    {
        return 0;
    }
    CErrorInfo local;
    auto* position = static_cast<uint8_t*>(buffer);
    uint32_t first = 0;
    uint32_t completeSize = 0;
    if (!steps.initiate(position, length, &first, &completeSize, &local))
    {
        Assign(local, errorInfo);
        return 0;
    }
    // A count that the data do not carry would count bytes never received.
    if (first > steps.initiateCarried())
    {
        steps.abort();
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &local);
        Assign(local, errorInfo);
        return 0;
    }
    if (first > length)
    {
        steps.abort();
        if (bytesRead != nullptr)
        {
            *bytesRead = length;
        }
        Assign(local, errorInfo);
        return 1;
    }
    position += first;
    uint32_t total = first;
    uint32_t room = length - first;
    uint8_t toggle = 0;
    bool last = false;
    bool aborted = false;
    int result = 1;
    while (!last && room != 0 && (completeSize == 0 || total < completeSize))
    {
        if (gateway.GetMode() != 0 && steps.abort())
        {
            gateway.SetGatewayError(ErrorCode::kCommandAbortedByUser, &local);
            aborted = true;
            result = 0;
            break;
        }
        uint32_t count = 0;
        if (!steps.segment(toggle, &last, position, room, &count, &local))
        {
            aborted = steps.segmentFailureEnded(local.GetErrorCode());
            result = 0;
            break;
        }
        // An empty segment that is not the last would repeat for ever; a count beyond the data
        // carried would count bytes never received.
        if ((count == 0 && !last) || count > steps.segmentCarried())
        {
            gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &local);
            result = 0;
            break;
        }
        const uint32_t taken = std::min(count, room);
        total += taken;
        room -= taken;
        position += taken;
        toggle ^= kToggleBit;
    }
    // A transfer left open (a full buffer, a failure, a bad count) would keep the device and the
    // layers below busy for this caller; it is ended here.
    const bool ended = last || (completeSize != 0 && total >= completeSize);
    if (!ended && !aborted)
    {
        steps.abort();
    }
    if (bytesRead != nullptr)
    {
        *bytesRead = total;
    }
    Assign(local, errorInfo);
    return result;
}
