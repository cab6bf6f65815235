// The CAN side of a gateway device: an SDO client (CiA 301) on the simulated CAN bus that moves
// the objects of the other nodes for the requests the device forwards, expedited or segmented
// (an upload whole, a download segment by segment as the device receives it).
// Each answer of a node is waited for at most kAnswerMilliseconds; a node that does not answer in
// time (missing or stopped) ends the transfer with 0x05040000, and the client aborts it on the bus.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanBusClient.h"
#include "simulator/SimDevice.h"
#include "simulator/SimSegmentedTransfer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CSimCanSdoClient
{
public:
    // Below the host's usual answer time-out (500 ms on RS232), so that the host gets the node's
    // silence as a code; long enough for a node process on a loaded machine.
    static constexpr int kAnswerMilliseconds = 350;
    // The longest wait for a frame the device is asked to read, below the host's answer time-out.
    static constexpr uint32_t kLongestReadMilliseconds = 500;

    bool Connect(uint16_t port, CStdStr& error);

    // The bus's bit rate as a code of the gateway's CAN bit-rate object 0x2001 (-1, as at the
    // start: the bus takes any).
    void SetBusBitRateCode(int code) { m_busBitRateCode = code; }
    // Whether the gateway device's object 0x2001 holds the bus's bit rate, so that its frames
    // reach the nodes (the Kora4 command set's gateways ask it).
    bool IsAtBusBitRate(const CSimDevice& gateway) const;

    // 0 and the object's value, or the abort code that ended the upload.
    uint32_t Upload(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value);
    // 0 or the abort code that ended the download. Sized: with the size announced (expedited up
    // to 4 bytes, else segmented); not sized: expedited without the size, the node takes as many
    // of the (at most 4) bytes as its object holds.
    uint32_t Download(uint8_t nodeId, uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value,
                      bool sized);

    // Opens a segmented download of size bytes to the node's object at once and, when the node
    // takes it, starts the device's transfer with it: its pieces go to the node in segments of 7
    // as soon as they fill one (the rest with the last piece), each answered by the node. 0 or
    // the node's refusal of the initiate.
    uint32_t OpenDownload(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                          CSimSegmentedTransfer& transfer);
    // The NMT command (COB-ID 0) for the node, 0 for every node; it has no answer.
    void SendNmt(uint8_t commandSpecifier, uint8_t nodeId);

    // The raw frames of the device's CAN and LSS services (LSS: COB-ID 0x7E5 out, 0x7E4 in).
    // A data frame of the bytes (at most 8); 0, or 0x05040000 when the hub is gone.
    uint32_t SendCanFrame(uint16_t cobId, const std::vector<uint8_t>& data);
    // A remote frame of the COB-ID and length, and the data frame that answers it within
    // kAnswerMilliseconds: 0 and its bytes, or 0x05040000.
    uint32_t RequestCanFrame(uint16_t cobId, uint8_t length, std::vector<uint8_t>& data);
    // The first data frame of the COB-ID that came since the device last sent a frame, waited for
    // up to the time-out (at most kLongestReadMilliseconds): 0 and its bytes, or 0x05040000.
    uint32_t ReadCanFrame(uint16_t cobId, uint32_t timeoutMilliseconds, std::vector<uint8_t>& data);

private:
    using SData = std::array<uint8_t, 8>;

    int m_busBitRateCode = -1;

    // An open segmented download: the node, its object, the bytes not yet sent, the toggle due.
    struct SDownload
    {
        uint8_t nodeId = 0;
        uint16_t index = 0;
        uint8_t subIndex = 0;
        std::vector<uint8_t> pending;
        uint8_t toggle = 0;
        bool ended = false;
    };

    // An initiate download and the node's answer to it: 0, its abort code, or 0x05040001 for an
    // answer of another kind.
    uint32_t Initiate(uint8_t nodeId, uint16_t index, uint8_t subIndex, const SData& request);
    // Passes the bytes of a download on, as they come (last: the final ones); 0 or the code that
    // has ended the download.
    using SForwarder = std::function<uint32_t(const uint8_t* bytes, size_t count, bool last)>;
    // The initiate of a segmented download with the size; 0 and the forwarder of its bytes.
    uint32_t InitiateSegmented(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                               SForwarder& forwarder);
    uint32_t DownloadPiece(SDownload& download, const uint8_t* bytes, size_t count, bool last);

    // Sends the request of the transfer of the object to the node and waits for its answer: 0,
    // the node's abort code, or 0x05040000 when none came in time (the node is then sent the
    // abort for the object) or the hub is gone.
    uint32_t Exchange(uint8_t nodeId, uint16_t index, uint8_t subIndex, const SData& request, SData& answer);
    // Drops what has come so far: it is older than the request that follows.
    void ForgetReceived();
    // False when the hub is gone.
    bool SendFrame(const SSimCanFrame& frame);
    // The first standard data frame of the identifier (of 8 bytes when fullLength) among those
    // kept and those that come within the time; what came before it is dropped.
    bool AwaitFrame(uint32_t identifier, bool fullLength, int milliseconds, SSimCanFrame& frame);
    // Ends the transfer on the bus with the code, as a client does that gives up.
    uint32_t Abort(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t code);

    CSimCanBusClient m_bus;
    bool m_connected = false;
    // The frames received since the device last sent one and not yet passed over.
    std::vector<SSimCanFrame> m_received;
};

// A device's CAN or LSS frame service with its fields taken from the request.
struct SSimFrameRequest
{
    enum class EKind
    {
        // A data frame of cobId with the data (at most 8 bytes) goes out.
        SendCan,
        // The 8 data bytes go out on COB-ID 0x7E5.
        SendLss,
        // A remote frame of cobId and length, answered by a data frame of cobId.
        RequestCan,
        // A data frame of cobId that comes within the time-out.
        ReadCan,
        // An LSS answer (COB-ID 0x7E4) that comes within the time-out.
        ReadLss,
    };
    EKind kind = EKind::SendCan;
    uint16_t cobId = 0;
    uint8_t length = 0;
    std::vector<uint8_t> data;
    uint32_t timeout = 0;
};

// The fields of the request's service (kind set) from the request, after the prefix bytes that name
// the port or network: send CAN frame {cobId (2), length (2), 8 bytes}, send LSS frame {8 bytes},
// request CAN frame {cobId (2), length (2)}, read CAN frame {cobId (2), length (2), time-out (4)},
// read LSS frame {time-out (2)}; lengths above 8 count as 8. False for a request too short.
bool ReadSimFrameRequest(const std::vector<uint8_t>& data, size_t prefix, SSimFrameRequest& request);

// The answer of the service: the code (0, or 0x05040000 when no frame came or the device has no
// CAN side), and for the reads the frame's 8 bytes (zeros past its data). Without a CAN side a
// frame sent goes nowhere.
std::vector<uint8_t> AnswerSimFrameRequest(CSimCanSdoClient* canSide, const SSimFrameRequest& request);

// Whether a request for the node id is one for another node that a gateway device forwards to its
// CAN side: not 0 and not the device's own. A device of a family without a node id of its own is,
// as a gateway, the node of its object 0x2000 sub 0 when the model has one, else node 1.
bool IsSimOtherCanNode(const CSimDevice& device, const CSimCanSdoClient* canSide, uint8_t nodeId);
