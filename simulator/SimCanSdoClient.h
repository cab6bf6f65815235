// The CAN side of a gateway device: an SDO client (CiA 301) on the simulated CAN bus that moves
// whole objects of the other nodes for the requests the device forwards, expedited or segmented.
// Each answer of a node is waited for at most kAnswerMilliseconds; a node that does not answer in
// time (missing or stopped) ends the transfer with 0x05040000, and the client aborts it on the bus.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanBusClient.h"
#include "simulator/SimDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CSimCanSdoClient
{
public:
    // Below the host's usual answer time-out, so that the host gets the node's silence as a code.
    static constexpr int kAnswerMilliseconds = 200;

    bool Connect(uint16_t port, CStdStr& error);

    // 0 and the object's value, or the abort code that ended the upload.
    uint32_t Upload(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value);
    // 0 or the abort code that ended the download. Sized: with the size announced (expedited up
    // to 4 bytes, else segmented); not sized: expedited without the size, the node takes as many
    // of the (at most 4) bytes as its object holds.
    uint32_t Download(uint8_t nodeId, uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value,
                      bool sized);

    // The write of a segmented transfer whose value goes whole to the node's object (with the size
    // announced): it answers the download's code.
    std::function<uint32_t(const std::vector<uint8_t>&)> MakeDownload(uint8_t nodeId, uint16_t index,
                                                                       uint8_t subIndex);
    // The NMT command (COB-ID 0) for the node, 0 for every node; it has no answer.
    void SendNmt(uint8_t commandSpecifier, uint8_t nodeId);

private:
    using SData = std::array<uint8_t, 8>;

    // Sends the request to the node and waits for its answer: 0, the node's abort code, or
    // 0x05040000 when none came in time (or the hub is gone).
    uint32_t Exchange(uint8_t nodeId, const SData& request, SData& answer);
    // Ends the transfer on the bus with the code, as a client does that gives up.
    uint32_t Abort(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t code);

    CSimCanBusClient m_bus;
    bool m_connected = false;
};

// Whether a request for the node id is one for another node that a gateway device forwards to its
// CAN side: not 0 and not the device's own. A device of a family without a node id of its own is,
// as a gateway, the node of its object 0x2000 sub 0 when the model has one, else node 1.
bool IsSimOtherCanNode(const CSimDevice& device, const CSimCanSdoClient* canSide, uint8_t nodeId);
