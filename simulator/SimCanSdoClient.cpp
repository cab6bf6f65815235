#include "simulator/SimCanSdoClient.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>
#include <chrono>
#include <poll.h>

namespace
{
constexpr uint32_t kSdoRequestBase = 0x600;
constexpr uint32_t kSdoAnswerBase = 0x580;
constexpr uint8_t kAbort = 0x80;
constexpr uint8_t kInitiateUpload = 0x40;
constexpr uint8_t kUploadSegment = 0x60;
constexpr uint8_t kInitiateDownload = 0x20;
constexpr uint8_t kDownloadSegment = 0x00;
// The answers' command specifiers.
constexpr uint8_t kUploadSegmentAnswer = 0x00;
constexpr uint8_t kDownloadSegmentAnswer = 0x20;
constexpr uint8_t kInitiateDownloadAnswer = 0x60;
constexpr uint8_t kToggle = 0x10;
constexpr uint8_t kLast = 0x01;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kSizeIndicated = 0x01;
constexpr size_t kSegmentBytes = 7;
constexpr size_t kExpeditedBytes = 4;

// The server command specifier in bits 5 to 7.
uint8_t Specifier(uint8_t command)
{
    return command & 0xE0;
}

bool NamesObject(const std::array<uint8_t, 8>& answer, uint16_t index, uint8_t subIndex)
{
    return GetSimLittleEndian(answer.data() + 1, 2) == index && answer[3] == subIndex;
}

std::array<uint8_t, 8> InitiateFrame(uint8_t command, uint16_t index, uint8_t subIndex)
{
    return {command, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex, 0, 0, 0, 0};
}
}

bool CSimCanSdoClient::Connect(uint16_t port, CStdStr& error)
{
    m_connected = m_bus.Connect(port, error);
    return m_connected;
}

uint32_t CSimCanSdoClient::Exchange(uint8_t nodeId, const SData& request, SData& answer)
{
    std::vector<SSimCanFrame> frames;
    // What came while the device served other requests (boot-up messages, other traffic) is old.
    if (!m_connected || !m_bus.Receive(frames))
    {
        m_connected = false;
        return kSimAbortTimeout;
    }
    SSimCanFrame frame;
    frame.identifier = kSdoRequestBase + nodeId;
    frame.dlc = 8;
    frame.data = request;
    if (!m_bus.Send(frame))
    {
        m_connected = false;
        return kSimAbortTimeout;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
    for (;;)
    {
        frames.clear();
        if (!m_bus.Receive(frames))
        {
            m_connected = false;
            return kSimAbortTimeout;
        }
        const auto found = std::find_if(frames.begin(), frames.end(), [nodeId](const SSimCanFrame& received) {
            return received.identifier == kSdoAnswerBase + nodeId && received.flags == 0 && received.dlc == 8;
        });
        if (found != frames.end())
        {
            answer = found->data;
            return answer[0] == kAbort ? static_cast<uint32_t>(GetSimLittleEndian(answer.data() + 4, 4)) : 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd waitFor = {m_bus.GetDescriptor(), POLLIN, 0};
        if (left <= 0 || poll(&waitFor, 1, static_cast<int>(left) + 1) == 0)
        {
            return Abort(nodeId, static_cast<uint16_t>(request[1] | request[2] << 8), request[3], kSimAbortTimeout);
        }
    }
}

uint32_t CSimCanSdoClient::Abort(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t code)
{
    SSimCanFrame frame;
    frame.identifier = kSdoRequestBase + nodeId;
    frame.dlc = 8;
    frame.data = InitiateFrame(kAbort, index, subIndex);
    for (size_t i = 0; i < 4; ++i)
    {
        frame.data[4 + i] = static_cast<uint8_t>(code >> (8 * i));
    }
    if (m_connected && !m_bus.Send(frame))
    {
        m_connected = false;
    }
    return code;
}

std::function<uint32_t(const std::vector<uint8_t>&)> CSimCanSdoClient::MakeDownload(uint8_t nodeId,
                                                                                   uint16_t index, uint8_t subIndex)
{
    return [this, nodeId, index, subIndex](const std::vector<uint8_t>& value) {
        return Download(nodeId, index, subIndex, value, true);
    };
}

void CSimCanSdoClient::SendNmt(uint8_t commandSpecifier, uint8_t nodeId)
{
    SSimCanFrame frame;
    frame.dlc = 2;
    frame.data[0] = commandSpecifier;
    frame.data[1] = nodeId;
    if (m_connected && !m_bus.Send(frame))
    {
        m_connected = false;
    }
}

uint32_t CSimCanSdoClient::Upload(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value)
{
    value.clear();
    SData answer{};
    uint32_t code = Exchange(nodeId, InitiateFrame(kInitiateUpload, index, subIndex), answer);
    if (code != 0)
    {
        return code;
    }
    if (Specifier(answer[0]) != kInitiateUpload || !NamesObject(answer, index, subIndex))
    {
        return Abort(nodeId, index, subIndex, kSimAbortCommandSpecifier);
    }
    if ((answer[0] & kExpedited) != 0)
    {
        const size_t unused = (answer[0] & kSizeIndicated) != 0 ? (answer[0] >> 2) & 0x03 : 0;
        value.assign(answer.begin() + 4, answer.begin() + 4 + static_cast<std::ptrdiff_t>(kExpeditedBytes - unused));
        return 0;
    }
    const uint64_t size = (answer[0] & kSizeIndicated) != 0 ? GetSimLittleEndian(answer.data() + 4, 4) : 0;
    uint8_t toggle = 0;
    for (;;)
    {
        SData request{};
        request[0] = static_cast<uint8_t>(kUploadSegment | toggle);
        code = Exchange(nodeId, request, answer);
        if (code != 0)
        {
            return code;
        }
        if (Specifier(answer[0]) != kUploadSegmentAnswer)
        {
            return Abort(nodeId, index, subIndex, kSimAbortCommandSpecifier);
        }
        if ((answer[0] & kToggle) != toggle)
        {
            return Abort(nodeId, index, subIndex, kSimAbortToggleBit);
        }
        const size_t count = kSegmentBytes - ((answer[0] >> 1) & 0x07);
        value.insert(value.end(), answer.begin() + 1, answer.begin() + 1 + static_cast<std::ptrdiff_t>(count));
        if ((answer[0] & kLast) != 0)
        {
            break;
        }
        toggle ^= kToggle;
    }
    if (size != 0 && value.size() != size)
    {
        value.clear();
        return kSimAbortLengthMismatch;
    }
    return 0;
}

uint32_t CSimCanSdoClient::Download(uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                    const std::vector<uint8_t>& value, bool sized)
{
    SData request = InitiateFrame(kInitiateDownload, index, subIndex);
    const bool expedited = value.size() <= kExpeditedBytes;
    if (expedited)
    {
        request[0] |= kExpedited;
        if (sized)
        {
            request[0] |= static_cast<uint8_t>(kSizeIndicated | (kExpeditedBytes - value.size()) << 2);
        }
        std::copy(value.begin(), value.end(), request.begin() + 4);
    }
    else
    {
        request[0] |= kSizeIndicated;
        for (size_t i = 0; i < 4; ++i)
        {
            request[4 + i] = static_cast<uint8_t>(value.size() >> (8 * i));
        }
    }
    SData answer{};
    uint32_t code = Exchange(nodeId, request, answer);
    if (code != 0)
    {
        return code;
    }
    if (Specifier(answer[0]) != kInitiateDownloadAnswer || !NamesObject(answer, index, subIndex))
    {
        return Abort(nodeId, index, subIndex, kSimAbortCommandSpecifier);
    }
    uint8_t toggle = 0;
    for (size_t position = 0; !expedited && position < value.size(); position += kSegmentBytes)
    {
        const size_t count = std::min(kSegmentBytes, value.size() - position);
        const bool last = position + count == value.size();
        request = {};
        request[0] =
            static_cast<uint8_t>(kDownloadSegment | toggle | (kSegmentBytes - count) << 1 | (last ? kLast : 0));
        std::copy_n(value.begin() + static_cast<std::ptrdiff_t>(position), count, request.begin() + 1);
        code = Exchange(nodeId, request, answer);
        if (code != 0)
        {
            return code;
        }
        if (Specifier(answer[0]) != kDownloadSegmentAnswer)
        {
            return Abort(nodeId, index, subIndex, kSimAbortCommandSpecifier);
        }
        if ((answer[0] & kToggle) != toggle)
        {
            return Abort(nodeId, index, subIndex, kSimAbortToggleBit);
        }
        toggle ^= kToggle;
    }
    return 0;
}

bool IsSimOtherCanNode(const CSimDevice& device, const CSimCanSdoClient* canSide, uint8_t nodeId)
{
    uint8_t ownNodeId = device.GetNodeId();
    if (ownNodeId == 0 && canSide != nullptr)
    {
        std::vector<uint8_t> value;
        ownNodeId = device.ReadObject(0x2000, 0, value) == 0 && !value.empty() ? value[0] : 1;
    }
    return nodeId != 0 && ownNodeId != 0 && nodeId != ownNodeId;
}
