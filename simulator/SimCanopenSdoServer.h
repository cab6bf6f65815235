// The SDO server of a simulated CANopen node (CiA 301): expedited and segmented downloads and
// uploads over the device's object dictionary, with the toggle bit checked and every refusal
// answered by an SDO abort with the code of the object rules; the client's abort ends a transfer.
// A controller with networks behind it (Lumo2) also takes the SDO network indication (CiA 302-7),
// which routes the next transfer to a node of one of those networks; a routed write of 0x1F82 is
// an NMT request for that network (CiA 302-2). Block transfers are not served.
#pragma once

#include "simulator/SimCanopenRemoteNetworks.h"
#include "simulator/SimDevice.h"
#include "simulator/SimFaultPlan.h"
#include "simulator/SimSegmentedTransfer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// How a server answers where CiA 301 leaves it the choice, and the faults a test plants.
struct SSimSdoServerOptions
{
    // Expedited uploads state their size (0x43 to 0x4F), or not (0x42, the value zero-filled).
    bool sizeIndicated = true;
    // By request (1 is the first request the server takes, the client's aborts not counted): an
    // abort of the fault's code (0 included) in place of the answer, where the request does not
    // act and a transfer under way ends; a dropped answer, where the request acts as usual. The
    // plan's other kinds do not concern the server.
    CSimFaultPlan faults;
};

class CSimCanopenSdoServer
{
public:
    using SFrameData = std::array<uint8_t, 8>;

    // Without remote networks the network indication is refused as an unknown command.
    CSimCanopenSdoServer(CSimDevice& device, CSimCanopenRemoteNetworks* remote,
                         SSimSdoServerOptions options = SSimSdoServerOptions());

    // The answer to a request (the 8 data bytes of a frame to 0x600 + node id); none for the
    // client's abort.
    std::optional<SFrameData> Handle(const SFrameData& request);
    // Ends a transfer under way and a routing not yet used (a reset of the node).
    void Reset();

private:
    struct SRoute
    {
        uint16_t network = 0;
        uint8_t nodeId = 0;
    };

    // The answer to a request that no planted fault took.
    std::optional<SFrameData> Answer(const SFrameData& request);
    SFrameData Abort(uint16_t index, uint8_t subIndex, uint32_t code);
    SFrameData Abort(const SFrameData& request, uint32_t code);
    // The device that the transfer starting now acts on: the node's own, or a routed one (null
    // and the abort code when that one does not answer).
    CSimDevice* TakeTarget(uint32_t& code);
    SFrameData InitiateDownload(const SFrameData& request);
    SFrameData DownloadSegment(const SFrameData& request);
    SFrameData InitiateUpload(const SFrameData& request);
    SFrameData UploadSegment(const SFrameData& request);
    SFrameData NetworkIndication(const SFrameData& request);

    CSimDevice& m_device;
    CSimCanopenRemoteNetworks* m_remote;
    CSimSegmentedTransfer m_transfer;
    // The object of the transfer under way, for its aborts.
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    // An upload of an empty value: one segment without data is due.
    bool m_emptyUpload = false;
    std::optional<SRoute> m_route;
    SSimSdoServerOptions m_options;
    uint32_t m_requestCount = 0;
};
