/*
 * Turns object reads and writes for other nodes, and raw CAN or LSS frame services, into frames on
 * the simulated bus. Connect must succeed first: m_connected gates the traffic, and a failed send
 * or receive clears it until the next Connect. Upload and Download build the SDO command bytes and
 * pass them through Exchange, which drops older frames, sends one request and waits for its answer
 * in AwaitFrame. The raw services share m_received with them: their sends empty it, and
 * ReadCanFrame takes from what came afterwards. The free functions parse a device's request and
 * pick the service for it.
 */
#include "simulator/SimCanSdoClient.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"
#include "simulator/SimCanopenLssSlave.h"

#include <algorithm>
#include <chrono>
#include <memory>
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
// Requests and answers reuse values: 0x20 opens a download when the client sends it but confirms a
// segment when the node does, so an answer can only be judged against the request it follows.
constexpr uint8_t kDownloadSegmentAnswer = 0x20;
constexpr uint8_t kInitiateDownloadAnswer = 0x60;
constexpr uint8_t kToggle = 0x10;
constexpr uint8_t kLast = 0x01;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kSizeIndicated = 0x01;
constexpr size_t kSegmentBytes = 7;
constexpr size_t kExpeditedBytes = 4;
// A gateway's CAN bit-rate code.
constexpr uint16_t kCanBitRateObject = 0x2001;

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
    // The index goes low byte first: 0x2001 sub 0 becomes 01 20 00 after the command. The last
    // four bytes stay 0 until a caller fills in data, a size or an abort code.
    return {command, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex, 0, 0, 0, 0};
}
}

bool CSimCanSdoClient::Connect(uint16_t port, CStdStr& error)
{
    m_connected = m_bus.Connect(port, error);
    return m_connected;
}

void CSimCanSdoClient::ForgetReceived()
{
    // Frames still waiting on the connection are read first; clearing the kept ones alone would
    // let an old answer turn up later as the answer to the new request.
    if (m_connected && !m_bus.Receive(m_received))
    {
        m_connected = false;
    }
    m_received.clear();
}

bool CSimCanSdoClient::SendFrame(const SSimCanFrame& frame)
{
    if (m_connected && !m_bus.Send(frame))
    {
        m_connected = false;
    }
    return m_connected;
}

bool CSimCanSdoClient::AwaitFrame(uint32_t identifier, bool fullLength, int milliseconds, SSimCanFrame& frame)
{
    // The deadline is fixed once, so unrelated traffic that keeps waking the loop cannot extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        // The connection is read before the clock is checked, so a wait of 0 still finds a frame
        // that has already come.
        if (!m_connected || !m_bus.Receive(m_received))
        {
            m_connected = false;
            return false;
        }
        const auto found = std::find_if(m_received.begin(), m_received.end(), [&](const SSimCanFrame& received) {
            // Flags of 0 leave out remote and extended frames; otherwise a remote request could
            // pass for the data frame with the same identifier.
            return received.identifier == identifier && received.flags == 0 && (!fullLength || received.dlc == 8);
        });
        if (found != m_received.end())
        {
            frame = *found;
            // What came before it is passed over.
            m_received.erase(m_received.begin(), found + 1);
            return true;
        }
        m_received.clear();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd waitFor = {m_bus.GetDescriptor(), POLLIN, 0};
        // The conversion to milliseconds rounds down, so 1 is added: with 3.7 ms left, poll waits
        // up to 4. A poll that is interrupted just leads to another round.
        if (left <= 0 || poll(&waitFor, 1, static_cast<int>(left) + 1) == 0)
        {
            return false;
        }
    }
}

uint32_t CSimCanSdoClient::Exchange(uint8_t nodeId, uint16_t index, uint8_t subIndex, const SData& request,
                                    SData& answer)
{
    // What came while the device served other requests (boot-up messages, other traffic) is old.
    ForgetReceived();
    SSimCanFrame frame;
    frame.identifier = kSdoRequestBase + nodeId;
    frame.dlc = 8;
    frame.data = request;
    if (!SendFrame(frame))
    {
        return kSimAbortTimeout;
    }
    if (!AwaitFrame(kSdoAnswerBase + nodeId, true, kAnswerMilliseconds, frame))
    {
        // The abort tells a node that may still be working on the transfer to give it up; with the
        // hub gone there is no way to send it.
        return m_connected ? Abort(nodeId, index, subIndex, kSimAbortTimeout) : kSimAbortTimeout;
    }
    answer = frame.data;
    // The node's abort code sits low byte first in bytes 4 to 7: 00 00 02 06 gives 0x06020000. The
    // node has then ended the transfer itself, so no abort goes back.
    return answer[0] == kAbort ? static_cast<uint32_t>(GetSimLittleEndian(answer.data() + 4, 4)) : 0;
}

uint32_t CSimCanSdoClient::SendCanFrame(uint16_t cobId, const std::vector<uint8_t>& data)
{
    ForgetReceived();
    SSimCanFrame frame;
    frame.identifier = cobId;
    frame.dlc = static_cast<uint8_t>(std::min<size_t>(data.size(), frame.data.size()));
    std::copy_n(data.begin(), frame.dlc, frame.data.begin());
    return SendFrame(frame) ? 0 : kSimAbortTimeout;
}

uint32_t CSimCanSdoClient::RequestCanFrame(uint16_t cobId, uint8_t length, std::vector<uint8_t>& data)
{
    ForgetReceived();
    SSimCanFrame frame;
    frame.identifier = cobId;
    frame.flags = SSimCanFrame::kRemoteFlag;
    frame.dlc = std::min<uint8_t>(length, static_cast<uint8_t>(frame.data.size()));
    if (!SendFrame(frame) || !AwaitFrame(cobId, false, kAnswerMilliseconds, frame))
    {
        return kSimAbortTimeout;
    }
    data.assign(frame.data.begin(), frame.data.begin() + frame.dlc);
    return 0;
}

uint32_t CSimCanSdoClient::ReadCanFrame(uint16_t cobId, uint32_t timeoutMilliseconds, std::vector<uint8_t>& data)
{
    SSimCanFrame frame;
    // The limit is applied while the value is unsigned, so a time-out of 0xFFFFFFFF becomes 500
    // and not a negative int.
    const auto wait = static_cast<int>(std::min<uint32_t>(timeoutMilliseconds, kLongestReadMilliseconds));
    if (!AwaitFrame(cobId, false, wait, frame))
    {
        return kSimAbortTimeout;
    }
    data.assign(frame.data.begin(), frame.data.begin() + frame.dlc);
    return 0;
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
    SendFrame(frame);
    return code;
}

void CSimCanSdoClient::SendNmt(uint8_t commandSpecifier, uint8_t nodeId)
{
    SSimCanFrame frame;
    frame.dlc = 2;
    frame.data[0] = commandSpecifier;
    frame.data[1] = nodeId;
    SendFrame(frame);
}

uint32_t CSimCanSdoClient::Upload(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value)
{
    value.clear();
    SData answer{};
    uint32_t code = Exchange(nodeId, index, subIndex, InitiateFrame(kInitiateUpload, index, subIndex), answer);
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
        // Bits 2 and 3 count the unused bytes: 0x4B gives 2 unused and so 2 bytes of value.
        // Without a size all 4 bytes are returned.
        const size_t unused = (answer[0] & kSizeIndicated) != 0 ? (answer[0] >> 2) & 0x03 : 0;
        value.assign(answer.begin() + 4, answer.begin() + 4 + static_cast<std::ptrdiff_t>(kExpeditedBytes - unused));
        return 0;
    }
    const uint64_t size = (answer[0] & kSizeIndicated) != 0 ? GetSimLittleEndian(answer.data() + 4, 4) : 0;
    uint8_t toggle = 0;
    for (;;)
    {
        SData request{};
        // Segment frames name no object; Exchange gets the index and sub-index only for the abort
        // it may have to send. The toggle is what ties an answer to its segment.
        request[0] = static_cast<uint8_t>(kUploadSegment | toggle);
        code = Exchange(nodeId, index, subIndex, request, answer);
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
        // Bits 1 to 3 count the unused bytes: 0x0B has 5 unused, so 2 bytes are taken, and its bit
        // 0 makes it the last segment.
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
        // The last segment has already ended the transfer on the bus, so no abort is sent; a value
        // of the wrong length is not handed out.
        value.clear();
        return kSimAbortLengthMismatch;
    }
    return 0;
}

uint32_t CSimCanSdoClient::Download(uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                    const std::vector<uint8_t>& value, bool sized)
{
    // More than 4 bytes cannot fit an initiate frame, so they go segmented even when sized is
    // false. The whole value is passed as one last piece, which the forwarder splits.
    if (value.size() > kExpeditedBytes)
    {
        SForwarder forwarder;
        const uint32_t code =
            InitiateSegmented(nodeId, index, subIndex, static_cast<uint32_t>(value.size()), forwarder);
        return code != 0 ? code : forwarder(value.data(), value.size(), true);
    }
    SData request = InitiateFrame(static_cast<uint8_t>(kInitiateDownload | kExpedited), index, subIndex);
    if (sized)
    {
        request[0] |= static_cast<uint8_t>(kSizeIndicated | (kExpeditedBytes - value.size()) << 2);
    }
    std::copy(value.begin(), value.end(), request.begin() + 4);
    return Initiate(nodeId, index, subIndex, request);
}

uint32_t CSimCanSdoClient::Initiate(uint8_t nodeId, uint16_t index, uint8_t subIndex, const SData& request)
{
    SData answer{};
    const uint32_t code = Exchange(nodeId, index, subIndex, request, answer);
    if (code != 0)
    {
        return code;
    }
    if (Specifier(answer[0]) != kInitiateDownloadAnswer || !NamesObject(answer, index, subIndex))
    {
        return Abort(nodeId, index, subIndex, kSimAbortCommandSpecifier);
    }
    return 0;
}

uint32_t CSimCanSdoClient::OpenDownload(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                                        CSimSegmentedTransfer& transfer)
{
    SForwarder forwarder;
    const uint32_t code = InitiateSegmented(nodeId, index, subIndex, size, forwarder);
    if (code == 0)
    {
        transfer.StartDownload(std::move(forwarder));
    }
    return code;
}

uint32_t CSimCanSdoClient::InitiateSegmented(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                                             SForwarder& forwarder)
{
    SData request = InitiateFrame(static_cast<uint8_t>(kInitiateDownload | kSizeIndicated), index, subIndex);
    for (size_t i = 0; i < 4; ++i)
    {
        request[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    const uint32_t code = Initiate(nodeId, index, subIndex, request);
    if (code != 0)
    {
        return code;
    }
    // std::function copies its target, so the progress lives behind a shared pointer: copies of
    // the forwarder continue the same toggle and pending bytes. The lambda also holds this
    // client's address, so the client must outlive the transfer.
    auto download = std::make_shared<SDownload>();
    download->nodeId = nodeId;
    download->index = index;
    download->subIndex = subIndex;
    forwarder = [this, download](const uint8_t* bytes, size_t count, bool last) {
        return DownloadPiece(*download, bytes, count, last);
    };
    return 0;
}

uint32_t CSimCanSdoClient::DownloadPiece(SDownload& download, const uint8_t* bytes, size_t count, bool last)
{
    if (download.ended)
    {
        return kSimAbortCommandSpecifier;
    }
    download.pending.insert(download.pending.end(), bytes, bytes + count);
    // Whole segments while more may follow (7 bytes could be the last ones); with the last piece
    // the rest, at least one segment.
    while (download.pending.size() > kSegmentBytes || (last && !download.ended))
    {
        // Pieces of 10 and then 4 last bytes give a segment of 7 with 3 kept, then one of 7 marked
        // last. An empty last piece with nothing kept still sends a segment of 0 bytes, as the
        // node needs the last flag.
        const size_t segment = std::min(kSegmentBytes, download.pending.size());
        const bool final = last && segment == download.pending.size();
        SData request{};
        // Ten bytes in one last piece go out with 0x00 for the first 7, then 0x19 for the other 3:
        // toggle 0x10, 4 unused bytes as 0x08, last 0x01.
        request[0] = static_cast<uint8_t>(kDownloadSegment | download.toggle | (kSegmentBytes - segment) << 1 |
                                          (final ? kLast : 0));
        std::copy_n(download.pending.begin(), segment, request.begin() + 1);
        download.pending.erase(download.pending.begin(), download.pending.begin() + static_cast<std::ptrdiff_t>(segment));
        // Without this the loop would go on sending empty last segments; it also makes a later
        // call fail without bus traffic.
        download.ended = final;
        SData answer{};
        uint32_t code = Exchange(download.nodeId, download.index, download.subIndex, request, answer);
        if (code == 0 && Specifier(answer[0]) != kDownloadSegmentAnswer)
        {
            code = Abort(download.nodeId, download.index, download.subIndex, kSimAbortCommandSpecifier);
        }
        else if (code == 0 && (answer[0] & kToggle) != download.toggle)
        {
            code = Abort(download.nodeId, download.index, download.subIndex, kSimAbortToggleBit);
        }
        if (code != 0)
        {
            download.ended = true;
            return code;
        }
        download.toggle ^= kToggle;
    }
    return 0;
}

bool ReadSimFrameRequest(const std::vector<uint8_t>& data, size_t prefix, SSimFrameRequest& request)
{
    using EKind = SSimFrameRequest::EKind;
    constexpr size_t kFrameBytes = 8;
    const size_t size = data.size() < prefix ? 0 : data.size() - prefix;
    // A request shorter than the prefix has size 0, and the clamp keeps the pointer within the
    // vector's bounds.
    const uint8_t* const fields = data.data() + std::min(prefix, data.size());
    const bool addressed = request.kind == EKind::SendCan || request.kind == EKind::RequestCan ||
                           request.kind == EKind::ReadCan;
    size_t needed = addressed ? 4 : 0;
    switch (request.kind)
    {
    case EKind::SendCan:
    case EKind::SendLss:
        needed += kFrameBytes;
        break;
    case EKind::ReadCan:
        needed += 4;
        break;
    case EKind::ReadLss:
        needed += 2;
        break;
    case EKind::RequestCan:
        break;
    }
    // Send CAN needs 4 + 8 = 12 bytes after the prefix even if its length field is smaller. A
    // request that is too short leaves the fields unchanged.
    if (size < needed)
    {
        return false;
    }
    if (addressed)
    {
        request.cobId = static_cast<uint16_t>(GetSimLittleEndian(fields, 2));
        // Limited before the narrowing: a length of 256 counts as 8, while a cast first would make
        // it 0.
        request.length = static_cast<uint8_t>(std::min<uint64_t>(GetSimLittleEndian(fields + 2, 2), kFrameBytes));
    }
    switch (request.kind)
    {
    case EKind::SendCan:
        request.data.assign(fields + 4, fields + 4 + request.length);
        break;
    case EKind::SendLss:
        request.data.assign(fields, fields + kFrameBytes);
        break;
    case EKind::ReadCan:
        request.timeout = static_cast<uint32_t>(GetSimLittleEndian(fields + 4, 4));
        break;
    case EKind::ReadLss:
        request.timeout = static_cast<uint32_t>(GetSimLittleEndian(fields, 2));
        break;
    case EKind::RequestCan:
        break;
    }
    return true;
}

std::vector<uint8_t> AnswerSimFrameRequest(CSimCanSdoClient* canSide, const SSimFrameRequest& request)
{
    using EKind = SSimFrameRequest::EKind;
    const bool sends = request.kind == EKind::SendCan || request.kind == EKind::SendLss;
    if (canSide == nullptr)
    {
        // A send still reports success here, while a read gets the time-out code at once instead
        // of waiting.
        return sends ? MakeSimCodeAnswer(0) : MakeSimFrameAnswer(kSimAbortTimeout, {});
    }
    std::vector<uint8_t> frame;
    switch (request.kind)
    {
    case EKind::SendCan:
        return MakeSimCodeAnswer(canSide->SendCanFrame(request.cobId, request.data));
    case EKind::SendLss:
        return MakeSimCodeAnswer(canSide->SendCanFrame(CSimCanopenLssSlave::kRequestCobId, request.data));
    case EKind::RequestCan:
        return MakeSimFrameAnswer(canSide->RequestCanFrame(request.cobId, request.length, frame), frame);
    case EKind::ReadCan:
        return MakeSimFrameAnswer(canSide->ReadCanFrame(request.cobId, request.timeout, frame), frame);
    case EKind::ReadLss:
        break;
    }
    return MakeSimFrameAnswer(canSide->ReadCanFrame(CSimCanopenLssSlave::kAnswerCobId, request.timeout, frame), frame);
}

bool CSimCanSdoClient::IsAtBusBitRate(const CSimDevice& gateway) const
{
    if (m_busBitRateCode < 0)
    {
        return true;
    }
    std::vector<uint8_t> value;
    // A gateway whose object cannot be read or is empty counts as being at another rate.
    return gateway.ReadObject(kCanBitRateObject, 0, value) == 0 && !value.empty() &&
           GetSimLittleEndian(value) == static_cast<uint64_t>(m_busBitRateCode);
}

bool IsSimOtherCanNode(const CSimDevice& device, const CSimCanSdoClient* canSide, uint8_t nodeId)
{
    uint8_t ownNodeId = device.GetNodeId();
    if (ownNodeId == 0 && canSide != nullptr)
    {
        std::vector<uint8_t> value;
        // This fallback needs a CAN side: without one the own id stays 0 and the result is false,
        // as it is when the object holds 0. If the object cannot be read the device is node 1, so
        // node 2 is another node and node 1 is not.
        ownNodeId = device.ReadObject(0x2000, 0, value) == 0 && !value.empty() ? value[0] : 1;
    }
    return nodeId != 0 && ownNodeId != 0 && nodeId != ownNodeId;
}
