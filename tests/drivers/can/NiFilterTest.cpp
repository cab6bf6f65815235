// The filtered receive of both NI handles on the simulated CAN bus: a frame counts only when its
// identifier kind (11 or 29 bits), its identifier and its remote flag are the wanted ones; the
// others before it are dropped.
#include "drivers/handles/DvxNiCanHndl.h"
#include "drivers/handles/DvxNiXnetHndl.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kPing = 0x7FE;
constexpr uint8_t kExtendedFlag = 0x01;
constexpr uint8_t kRemoteFlag = 0x02;

struct SNiLibrary
{
    const char* name;
    const char* adapters;
    const char* port;
    std::function<std::unique_ptr<CDvxNiHndlDef>()> make;
};

const SNiLibrary kLibraries[] = {
    {"NI-XNET", "xnet | NI PCI-8512 | 1 | 1 | HS\n", "CAN1", [] { return std::make_unique<CDvxNiXnetHndl>(); }},
    {"NI-CAN", "nican | PCI-CAN | 1 | 1 | HS\n", "CAN0", [] { return std::make_unique<CDvxNiCanHndl>(); }},
};

struct SFilterCase
{
    const char* what;
    bool extended;
    uint32_t identifier;
    bool remote;
    // The frames on the bus, in order; only the last one is wanted.
    std::vector<CCanHubRawClient::SFrame> frames;
};

CCanHubRawClient::SFrame Frame(uint32_t identifier, uint8_t flags, uint8_t first)
{
    CCanHubRawClient::SFrame frame;
    frame.identifier = identifier;
    frame.flags = flags;
    frame.dlc = 1;
    frame.data[0] = first;
    return frame;
}

const SFilterCase kFilterCases[] = {
    {"a standard filter drops an extended frame of the same low 11 bits and a remote frame",
     false,
     0x581,
     false,
     {Frame(0x18000581, kExtendedFlag, 1), Frame(0x581, kRemoteFlag, 2), Frame(0x581, 0, 3)}},
    {"an extended filter drops a standard frame of the same identifier and a data frame",
     true,
     0x581,
     true,
     {Frame(0x581, kRemoteFlag, 1), Frame(0x581, kExtendedFlag, 2), Frame(0x581, kExtendedFlag | kRemoteFlag, 3)}},
    {"an extended filter compares all 29 bits",
     true,
     0x18000581,
     false,
     {Frame(0x08000581, kExtendedFlag, 1), Frame(0x18000581, kExtendedFlag, 3)}},
};

TEST(NiFilteredReceive, OnlyFramesOfTheWantedKindIdentifierAndRemoteFlagCount)
{
    for (const SNiLibrary& library : kLibraries)
    {
        SCOPED_TRACE(library.name);
        CSimulatedCanBus bus;
        ASSERT_TRUE(bus.Start());
        bus.WriteAdapters(library.adapters);
        const std::unique_ptr<CDvxNiHndlDef> handle = library.make();
        ASSERT_TRUE(handle->OpenPort(library.port));
        CCanHubRawClient raw;
        ASSERT_TRUE(raw.Connect(bus.GetPort()));
        uint32_t identifier = 0;
        bool remote = false;
        uint8_t dlc = 0;
        std::vector<uint8_t> data;
        // Once the port has the raw client's frame, the hub serves it.
        ASSERT_TRUE(raw.Send(Frame(kPing, 0, 0)));
        ASSERT_TRUE(handle->ReceiveFilteredFrame(false, kPing, false, 2000, &identifier, &remote, &dlc, &data));
        for (const SFilterCase& filter : kFilterCases)
        {
            SCOPED_TRACE(filter.what);
            for (const CCanHubRawClient::SFrame& frame : filter.frames)
            {
                ASSERT_TRUE(raw.Send(frame));
            }
            data.clear();
            ASSERT_TRUE(handle->ReceiveFilteredFrame(filter.extended, filter.identifier, filter.remote, 1000,
                                                     &identifier, &remote, &dlc, &data));
            EXPECT_EQ(identifier, filter.identifier);
            EXPECT_EQ(remote, filter.remote);
            EXPECT_EQ(dlc, 1);
            // The data of the last frame, not of one that was dropped.
            EXPECT_EQ(data, filter.remote ? std::vector<uint8_t>{} : std::vector<uint8_t>{3});
            EXPECT_FALSE(handle->ReceiveFrame(filter.extended, 0, &identifier, &remote, &dlc, &data));
        }
        EXPECT_TRUE(handle->ClosePort());
    }
}
}
