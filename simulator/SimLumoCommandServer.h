// The device side of the Lumo command set over InfoteamSerial, one package to one answer. A
// package of type 0xF1 is a device command: its opcode, then the request; the answer is 0xF1 and
// the answer data, which begin with the 32-bit device error code (an error answer is the code
// alone). The requests carry the port (the CAN network behind the controller) first, and the
// objects are those of the nodes on it. Packages of type 0x01 are the device-control services
// Login, Logout and SetState; they are answered 0x01 and a one-byte code (the device keeps no
// session or run state: each is accepted). As a gateway device it asks the nodes that its model
// lacks on its CAN side and answers with what the node answered, and puts its CAN and LSS frames
// on the bus. Each node's time moves on to the arrival of the request that addresses it.
#pragma once

#include "simulator/SimCanSdoClient.h"
#include "simulator/SimNetworkNodes.h"
#include "simulator/SimSegmentedTransfer.h"

#include <cstdint>
#include <vector>

class CSimLumoCommandServer
{
public:
    static constexpr uint8_t kCommandPackage = 0xF1;
    static constexpr uint8_t kControlPackage = 0x01;
    // The most data bytes of one segment.
    static constexpr uint32_t kMaxSegmentSize = 127;

    // Without a CAN side no node that the model lacks answers (0x05040000).
    explicit CSimLumoCommandServer(const CSimNetworkNodes& nodes, CSimCanSdoClient* canSide = nullptr);

    // The answer package to one request package.
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& package);

private:
    std::vector<uint8_t> Command(uint8_t opCode, const std::vector<uint8_t>& data);
    std::vector<uint8_t> Control(const std::vector<uint8_t>& package);
    std::vector<uint8_t> ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data);
    std::vector<uint8_t> SegmentRead();
    std::vector<uint8_t> SegmentWrite(const std::vector<uint8_t>& data);
    std::vector<uint8_t> SendNmtService(const std::vector<uint8_t>& data);
    // The CAN and LSS frame services, carried to the CAN side.
    std::vector<uint8_t> FrameService(uint8_t opCode, const std::vector<uint8_t>& data);
    // The code alone, ending an open transfer.
    std::vector<uint8_t> Refuse(uint32_t code);

    const CSimNetworkNodes& m_nodes;
    CSimCanSdoClient* m_canSide;
    CSimSegmentedTransfer m_transfer;
};
