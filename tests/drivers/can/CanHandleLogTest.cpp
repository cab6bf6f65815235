// The log lines of the CAN handles that write them: the Kvaser handle's failed reads and writes with
// the library's error text, the VCI 4 handle's major version and the answer of every read, the VCI 3
// handle's major version and the controller status after a send. The process log is set up once per
// process: each case runs in a fresh one whose log sends the Info lines of these levels to standard
// error, and exits with 0 when the handle answered as expected.
#include "core/log/Log.h"
#include "core/settings/DvxUserSettings.h"
#include "drivers/handles/DvxKvaserHndl.h"
#include "drivers/handles/DvxVci3Hndl.h"
#include "drivers/handles/DvxVci4Hndl.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool ConfigureLog()
{
    CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
    return filter.WriteString("Level", "KvaserHandling, IxxatVci4Handling, IxxatVci3Handling") &&
           filter.WriteString("Type", "+Info");
}

struct SFrameOuts
{
    uint32_t identifier = 0;
    bool remote = false;
    uint8_t dlc = 0;
    std::vector<uint8_t> data;
};

bool KvaserFailures()
{
    CTemporarySettingsRoot root;
    CSimulatedCanBus bus;
    if (!ConfigureLog() || !bus.Start())
    {
        return false;
    }
    bus.WriteAdapters("kvaser | Leaf Light v2 | 23456 | 1 | HS\n");
    CDvxKvaserHndl handle;
    CKvaserDeviceInfoList list;
    if (!handle.GetDeviceInfos(list) || list.size() != 1)
    {
        return false;
    }
    list[0]->SetNumber(0);
    SFrameOuts outs;
    const uint8_t payload[] = {1};
    // A quiet bus: one failed read attempt; a send that goes through writes nothing.
    if (!handle.OpenDevice(*list[0]) || !handle.OpenPort("CAN0") || !handle.SetPortSettings(125000, 10) ||
        handle.ReceiveFrame(0, &outs.identifier, &outs.remote, &outs.dlc, &outs.data) ||
        !handle.TransmitFrame(0x181, false, 1, payload, 1))
    {
        return false;
    }
    bus.StopHub();
    // The first send after the hub went may still be taken by the socket.
    bool sent = true;
    for (int attempt = 0; attempt < 10 && sent; ++attempt)
    {
        sent = handle.TransmitFrame(0x181, false, 1, payload, 1);
    }
    return !sent && handle.ClosePort();
}

TEST(KvaserHandleLog, FailedReadsAndWritesWithTheLibrarysText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stand-in's text of a status is "Error <status>".
    EXPECT_EXIT(std::exit(KvaserFailures() ? 0 : 1), ::testing::ExitedWithCode(0),
                "\\|KvaserHandling\\|canReadWait: Error -2\n"
                "[^\n]*\\|KvaserHandling\\|canWriteWait: Error -1\n$");
}

// Lists, opens CAN0 of the first adapter, reads a frame of the hub, times out once, reads another
// frame and sends one.
bool VciReadsAndSend(CDvxVci4HndlBase& handle, const char* adapters)
{
    CTemporarySettingsRoot root;
    CSimulatedCanBus bus;
    CCanHubRawClient raw;
    if (!ConfigureLog() || !bus.Start() || !raw.Connect(bus.GetPort()))
    {
        return false;
    }
    bus.WriteAdapters(adapters);
    CIxxatDeviceInfoList list;
    if (!handle.GetDeviceInfos(list) || list.empty())
    {
        return false;
    }
    handle.SetPortSettings(125000, 100);
    SFrameOuts outs;
    CCanHubRawClient::SFrame ping;
    ping.identifier = 0x7FE;
    const uint8_t payload[] = {1};
    // Once the port has the raw client's frame, the hub serves it.
    return handle.OpenDevice(*dynamic_cast<CVciDeviceInfo*>(list[0].get())) && handle.OpenPort("CAN0") &&
           raw.Send(ping) &&
           handle.ReceiveFilteredFrame(0x7FE, false, 2000, &outs.identifier, &outs.remote, &outs.dlc, &outs.data) &&
           !handle.ReceiveFrame(10, &outs.identifier, &outs.remote, &outs.dlc, &outs.data) && raw.Send(ping) &&
           handle.ReceiveFrame(2000, &outs.identifier, &outs.remote, &outs.dlc, &outs.data) &&
           handle.TransmitFrame(0x181, false, 1, payload, 1) && handle.ClosePort() && handle.CloseDevice();
}

TEST(VciHandleLog, Vci4LogsItsMajorVersionAndEveryReadsAnswer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing after the send.
    EXPECT_EXIT(
        {
            CDvxVci4Hndl handle;
            std::exit(VciReadsAndSend(handle, "vci | USB-to-CAN V2 | HW000001 | 1 | HS\n") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "\\|IxxatVci4Handling\\|MajorVersion: 4\n"
        "(.|\n)*\\|IxxatVci4Handling\\|ChannelReadMessageResult: VCI_E_TIMEOUT\n"
        "(.|\n)*\\|IxxatVci4Handling\\|ChannelReadMessageResult: VCI_OK\n$");
}

TEST(VciHandleLog, Vci3LogsItsMajorVersionAndTheControllerStatusAfterASend)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No line of the reads.
    EXPECT_EXIT(
        {
            CDvxVci3Hndl handle;
            std::exit(VciReadsAndSend(handle, "vci-major 3\nvci | USB-to-CAN V2 | HW000001 | 1 | HS\n") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "\\|IxxatVci3Handling\\|MajorVersion: 3\n"
        "[^\n]*\\|IxxatVci3Handling\\|Control Status: 0x00000000\n$");
}
}
