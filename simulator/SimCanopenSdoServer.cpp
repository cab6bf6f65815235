/*
 * Answers SDO requests one frame at a time. Handle counts the request and applies the planted
 * faults, Answer picks a method by the top three bits of byte 0, and the initiate methods either
 * finish an expedited transfer at once or open m_transfer for the segment methods. Between frames
 * the server keeps the open transfer, the object to name in its aborts, the mark of an empty
 * upload and a route. A network indication sets the route and the next initiate uses it up,
 * whether or not it succeeds. Refusals go through Abort, which also ends the transfer.
 */
#include "simulator/SimCanopenSdoServer.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
// Command specifiers in bits 5 to 7 of byte 0.
constexpr uint8_t kClientDownloadSegment = 0;
constexpr uint8_t kClientInitiateDownload = 1;
constexpr uint8_t kClientInitiateUpload = 2;
constexpr uint8_t kClientUploadSegment = 3;
constexpr uint8_t kClientAbort = 4;
constexpr uint8_t kClientNetworkIndication = 7;
constexpr uint8_t kServerUploadSegment = 0x00;
constexpr uint8_t kServerDownloadSegment = 0x20;
constexpr uint8_t kServerInitiateUpload = 0x40;
constexpr uint8_t kServerInitiateDownload = 0x60;
constexpr uint8_t kServerAbort = 0x80;
constexpr uint8_t kServerNetworkIndication = 0xE0;
constexpr uint8_t kToggleBit = 0x10;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kSizeIndicated = 0x01;
constexpr uint8_t kLastSegment = 0x01;
constexpr uint32_t kSegmentBytes = 7;

uint16_t GetIndex(const CSimCanopenSdoServer::SFrameData& frame)
{
    // The low byte comes first: the bytes 18 10 are index 0x1018.
    return static_cast<uint16_t>(frame[1] | frame[2] << 8);
}

uint32_t GetLong(const uint8_t* bytes)
{
    return static_cast<uint32_t>(GetSimLittleEndian(bytes, 4));
}

void PutLong(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The answer of an initiate: command byte, the request's multiplexer, 4 bytes.
CSimCanopenSdoServer::SFrameData MakeInitiateAnswer(uint8_t command, const CSimCanopenSdoServer::SFrameData& request)
{
    return {command, request[1], request[2], request[3], 0, 0, 0, 0};
}
}

CSimCanopenSdoServer::CSimCanopenSdoServer(CSimDevice& device, CSimCanopenRemoteNetworks* remote,
                                           SSimSdoServerOptions options)
    : m_device(device), m_remote(remote), m_options(std::move(options))
{
}

void CSimCanopenSdoServer::Reset()
{
    m_transfer.End();
    m_emptyUpload = false;
    m_route.reset();
}

std::optional<CSimCanopenSdoServer::SFrameData> CSimCanopenSdoServer::Handle(const SFrameData& request)
{
    bool dropped = false;
    if (request[0] >> 5 != kClientAbort)
    {
        ++m_requestCount;
        for (const CSimFault& planted : m_options.faults.GetFaults(m_requestCount))
        {
            if (planted.m_kind == ESimFaultKind::SdoAbort)
            {
                // A segment carries data or nothing where an initiate has its index and subindex,
                // so its abort has to name the object remembered from the initiate.
                const bool segment = (request[0] >> 5) == kClientDownloadSegment ||
                                     (request[0] >> 5) == kClientUploadSegment;
                Reset();
                return segment ? Abort(m_index, m_subIndex, *planted.m_argument) : Abort(request, *planted.m_argument);
            }
            // A drop only sets a flag and the loop goes on, so an abort planted for the same
            // request still wins.
            dropped = dropped || planted.m_kind == ESimFaultKind::DropAnswer;
        }
    }
    // A dropped answer is lost on its way: the request has acted.
    const std::optional<SFrameData> answer = Answer(request);
    return dropped ? std::nullopt : answer;
}

std::optional<CSimCanopenSdoServer::SFrameData> CSimCanopenSdoServer::Answer(const SFrameData& request)
{
    // For example 0x2F gives 1, an initiate download, and 0x40 gives 2, an initiate upload.
    switch (request[0] >> 5)
    {
    case kClientDownloadSegment:
        return DownloadSegment(request);
    case kClientInitiateDownload:
        return InitiateDownload(request);
    case kClientInitiateUpload:
        return InitiateUpload(request);
    case kClientUploadSegment:
        return UploadSegment(request);
    case kClientAbort:
        Reset();
        return std::nullopt;
    case kClientNetworkIndication:
        if (m_remote != nullptr)
        {
            return NetworkIndication(request);
        }
        break;
    default:
        break;
    }
    // Block transfers, and the indication of a node without networks.
    return Abort(request, kSimAbortCommandSpecifier);
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::Abort(uint16_t index, uint8_t subIndex, uint32_t code)
{
    // Ending the transfer here means that a segment sent after an abort finds nothing to continue.
    // Unlike Reset, this leaves an unused route in place.
    m_transfer.End();
    m_emptyUpload = false;
    SFrameData answer = {kServerAbort, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8), subIndex};
    PutLong(code, answer.data() + 4);
    return answer;
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::Abort(const SFrameData& request, uint32_t code)
{
    return Abort(GetIndex(request), request[3], code);
}

CSimDevice* CSimCanopenSdoServer::TakeTarget(uint32_t& code)
{
    code = 0;
    if (!m_route)
    {
        return &m_device;
    }
    // The route is copied and cleared before the lookup, so one indication serves one transfer at
    // most, even when the node does not answer. m_remote cannot be null here, since Answer lets an
    // indication set a route only when there are remote networks.
    const SRoute route = *m_route;
    m_route.reset();
    return m_remote->FindServing(route.network, route.nodeId, code);
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::InitiateDownload(const SFrameData& request)
{
    // A new initiate replaces a transfer under way without an abort for the old one.
    m_transfer.End();
    m_emptyUpload = false;
    const uint16_t index = GetIndex(request);
    const uint8_t subIndex = request[3];
    const bool expedited = (request[0] & kExpedited) != 0;
    const bool sized = (request[0] & kSizeIndicated) != 0;
    // This comes before TakeTarget, which would refuse a stopped node or node id 0. The route's
    // node id plays no part: the subindex names the target, so a stopped node can be started again
    // this way.
    if (m_route && index == CSimCanopenRemoteNetworks::kRequestNmtIndex)
    {
        // The NMT master of the routed network takes the request itself.
        const uint16_t network = m_route->network;
        m_route.reset();
        // Bits 2 and 3 count the unused bytes: 0x2F gives 3, so one byte is taken. The rest is
        // filled with zeros, so stray bytes in the frame cannot change the request value.
        const uint32_t size = sized ? 4 - (request[0] >> 2 & 0x03) : 4;
        std::vector<uint8_t> value(request.begin() + 4, request.begin() + 4 + size);
        value.resize(4, 0);
        const uint32_t code =
            expedited ? m_remote->RequestNmt(network, subIndex, GetLong(value.data())) : kSimAbortLengthMismatch;
        return code != 0 ? Abort(request, code) : MakeInitiateAnswer(kServerInitiateDownload, request);
    }
    uint32_t code = 0;
    CSimDevice* device = TakeTarget(code);
    if (device == nullptr)
    {
        return Abort(request, code);
    }
    if (expedited)
    {
        uint32_t size = 4;
        if (sized)
        {
            size = 4 - (request[0] >> 2 & 0x03);
        }
        else if (const CSimObject* object = device->FindObject(index, subIndex, code))
        {
            // Without a size the object takes as many bytes as it holds.
            if (object->HasFixedSize())
            {
                // An object of variable size keeps all 4 bytes; a fixed one of 2 bytes takes the
                // first 2.
                size = std::min<uint32_t>(object->m_maxSize, 4);
            }
        }
        else
        {
            return Abort(request, code);
        }
        code = device->WriteObject(index, subIndex, std::vector<uint8_t>(request.begin() + 4, request.begin() + 4 + size));
    }
    else if (!sized)
    {
        // A segmented download that does not tell its size is not served.
        code = kSimAbortCommandSpecifier;
    }
    else
    {
        const uint32_t size = GetLong(request.data() + 4);
        // Object and size are checked before any data arrives, so the client is refused at the
        // initiate and a transfer opens only for a write that passed.
        code = device->CheckWrite(index, subIndex, size);
        if (code == 0)
        {
            m_transfer.StartDownload(*device, index, subIndex, size);
            m_index = index;
            m_subIndex = subIndex;
        }
    }
    return code != 0 ? Abort(request, code) : MakeInitiateAnswer(kServerInitiateDownload, request);
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::DownloadSegment(const SFrameData& request)
{
    const bool toggle = (request[0] & kToggleBit) != 0;
    uint32_t code = m_transfer.CheckSegment(false, true, toggle);
    if (code == kSimAbortCommandSpecifier)
    {
        // No transfer, so no object to name.
        return Abort(0, 0, code);
    }
    if (code == 0)
    {
        // Bits 1 to 3 count the unused bytes: 0x0B gives 5, so 2 data bytes follow, and its bit 0
        // marks the last segment.
        const uint32_t count = kSegmentBytes - (request[0] >> 1 & 0x07);
        code = m_transfer.AddPiece(request.data() + 1, count, (request[0] & kLastSegment) != 0);
        // The size was checked against the object at the initiate: a length refused now is the
        // segments' disagreeing with the size announced.
        if (code == kSimAbortLengthTooHigh || code == kSimAbortLengthTooLow)
        {
            code = kSimAbortLengthMismatch;
        }
    }
    if (code != 0)
    {
        return Abort(m_index, m_subIndex, code);
    }
    // The answer repeats the toggle bit of the request, so it is 0x20 or 0x30.
    return {static_cast<uint8_t>(kServerDownloadSegment | (toggle ? kToggleBit : 0)), 0, 0, 0, 0, 0, 0, 0};
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::InitiateUpload(const SFrameData& request)
{
    m_transfer.End();
    m_emptyUpload = false;
    uint32_t code = 0;
    CSimDevice* device = TakeTarget(code);
    std::vector<uint8_t> value;
    // With no device the read is skipped and code keeps what TakeTarget stored; otherwise it takes
    // the result of the read.
    if (device == nullptr || (code = device->ReadObject(GetIndex(request), request[3], value)) != 0)
    {
        return Abort(request, code);
    }
    // The two size bits can only express 1 to 4 bytes, so an empty value has to go the segmented
    // way.
    if (!value.empty() && value.size() <= 4)
    {
        // A value of 2 bytes leaves 2 unused, which makes the command byte 0x4B, or 0x42 when
        // sizes are not indicated.
        const auto unused = static_cast<uint8_t>(4 - value.size());
        const uint8_t size = m_options.sizeIndicated ? static_cast<uint8_t>(unused << 2 | kSizeIndicated) : 0;
        SFrameData answer =
            MakeInitiateAnswer(static_cast<uint8_t>(kServerInitiateUpload | kExpedited | size), request);
        std::copy(value.begin(), value.end(), answer.begin() + 4);
        return answer;
    }
    SFrameData answer = MakeInitiateAnswer(kServerInitiateUpload | kSizeIndicated, request);
    PutLong(static_cast<uint32_t>(value.size()), answer.data() + 4);
    m_index = GetIndex(request);
    m_subIndex = request[3];
    // Size and emptiness must be read before the value is moved into the transfer.
    m_emptyUpload = value.empty();
    m_transfer.StartUpload(std::move(value), 0);
    return answer;
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::UploadSegment(const SFrameData& request)
{
    const bool toggle = (request[0] & kToggleBit) != 0;
    std::vector<uint8_t> piece;
    bool last = true;
    // The one segment of an empty upload is the first, so its toggle bit must be 0. With no piece
    // and last still true the answer starts with 0x0F: 7 unused bytes and the last mark. Clearing
    // the flag sends a further segment request to CheckSegment.
    if (m_emptyUpload)
    {
        if (toggle)
        {
            return Abort(m_index, m_subIndex, kSimAbortToggleBit);
        }
        m_emptyUpload = false;
    }
    else
    {
        const uint32_t code = m_transfer.CheckSegment(true, true, toggle);
        if (code != 0)
        {
            return code == kSimAbortCommandSpecifier ? Abort(0, 0, code) : Abort(m_index, m_subIndex, code);
        }
        piece = m_transfer.NextPiece(kSegmentBytes, last);
    }
    // A last piece of 3 bytes with the toggle bit set gives 0x10, 4 unused bytes shifted to 0x08,
    // and 0x01: together 0x19.
    SFrameData answer = {static_cast<uint8_t>(kServerUploadSegment | (toggle ? kToggleBit : 0) |
                                              (kSegmentBytes - piece.size()) << 1 | (last ? kLastSegment : 0))};
    std::copy(piece.begin(), piece.end(), answer.begin() + 1);
    return answer;
}

CSimCanopenSdoServer::SFrameData CSimCanopenSdoServer::NetworkIndication(const SFrameData& request)
{
    // The old route goes first, so after a refused indication the next initiate acts on the node's
    // own device.
    Reset();
    const uint16_t network = GetIndex(request);
    const uint32_t code = m_remote->CheckNetwork(network);
    if (code != 0)
    {
        return Abort(request, code);
    }
    // The index field holds the network and the subindex the node id. Only the network has been
    // checked; whether the node answers shows when the next initiate calls TakeTarget.
    m_route = SRoute{network, request[3]};
    return MakeInitiateAnswer(kServerNetworkIndication, request);
}
