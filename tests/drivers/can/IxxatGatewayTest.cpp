// The IXXAT gateways, port and VCI handles on their own over the stand-in VCI library: the CAN
// port-name rule, gateways by driver name, the command information, errors of the interface
// operations, the receive queue drained in two steps, clones that share and close once, VCI 3 in
// place of VCI 4, the library's channel calls as a channel is activated and closed, and a library
// that is missing or lists nothing.
#include "core/error/ErrorCodes.h"
#include "drivers/gateways/GatewayIXXATtoVCIV3.h"
#include "drivers/gateways/GatewayIXXATtoVCIV4.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/DvxVci4Hndl.h"
#include "drivers/handles/VciApi.h"
#include "drivers/ports/Port_IXXAT.h"
#include "interface/InterfaceKinds.h"
#include "interface/InterfaceManager.h"
#include "interface/IxxatDeviceInfoHandling.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace
{
constexpr const char* kAdapter = "IXXAT_USB-to-CAN V2 0";

class IxxatGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        // A record's name is "IXXAT_", the adapter's description and its position in this list, so
        // the second line becomes "IXXAT_CAN-IB200 1". The tests depend on the text and the order
        // of these lines.
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\nvci | CAN-IB200 | HW000002 | 1 | HS\n");
        std::vector<CStdStr> names;
        ASSERT_TRUE(m_lister.SetDeviceInfoHandling(&m_handling));
        ASSERT_TRUE(m_lister.UpdateDeviceInfos(&names));
        ASSERT_EQ(names, (std::vector<CStdStr>{kAdapter, "IXXAT_CAN-IB200 1"}));
    }

    // Counts the logged calls that begin with the prefix: with a start position of 0, rfind can
    // match at index 0 and nowhere else. "canChannelClose" thus counts the closes of any channel,
    // and a prefix that goes on with adapter and channel narrows it. Reading leaves the log in
    // place, so several counts in a row see the same calls.
    size_t CountCalls(const std::string& prefix) const
    {
        const std::vector<std::string> calls = m_bus.ReadCalls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    CSimulatedCanBus m_bus;
    CIxxatDeviceInfoHandling m_handling;
    // Members are destroyed in reverse order, so the gateway goes before the handling object whose
    // address it was given, and the bus goes last.
    CGatewayIXXATtoVCIV4 m_lister;
};

// The adapter has the channels CAN0 and CAN1. A name passes as the full channel name or as its
// bare number, so "1" means CAN1. Upper and lower case count, and "2" fails because there is no
// third channel.
TEST_F(IxxatGateway, PortNamesFollowTheCanRule)
{
    CPort_IXXAT port;
    // Handling object and interface name go in before InitGateway, which needs the adapter's
    // record to list its port names.
    port.SetDeviceInfoHandling(&m_handling);
    port.SetInterfaceName(kAdapter);
    ASSERT_TRUE(port.InitGateway("VCI4", nullptr));
    struct SCase
    {
        const char* name;
        bool accepted;
    };
    for (const SCase& name : {SCase{"CAN1", true}, SCase{"1", true}, SCase{"0", true}, SCase{"can1", false},
                              SCase{"CANcan1", false}, SCase{"2", false}, SCase{"", false}})
    {
        EXPECT_EQ(port.GetGateway()->IsPortName(name.name), name.accepted) << name.name;
    }
}

// InitGateway fails when the gateway can list no port names, and the port is then left without a
// gateway. The fixture's records come from VCI 4, so of the five names just the exact "VCI4"
// passes.
TEST_F(IxxatGateway, ThePortMakesTheGatewayOfItsDriverNameOnly)
{
    struct SCase
    {
        const char* driverName;
        // Tells whether the text names a driver, which is not yet the expected result: "VCI3" has
        // true here and still fails below for want of a record.
        bool made;
    };
    for (const SCase& driver : {SCase{"VCI4", true}, SCase{"VCI3", true}, SCase{"vci4", false}, SCase{"VCI2", true},
                                SCase{"VCI4 ", false}})
    {
        CPort_IXXAT port;
        port.SetDeviceInfoHandling(&m_handling);
        port.SetInterfaceName(kAdapter);
        // A VCI 3 or VCI 2 gateway finds no record of its own class and so lists no port names.
        const bool expected = driver.made && CStdStr(driver.driverName) == "VCI4";
        EXPECT_EQ(port.InitGateway(driver.driverName, nullptr), expected) << driver.driverName;
        EXPECT_EQ(port.GetGateway() != nullptr, expected) << driver.driverName;
    }
    CPort_IXXAT port;
    port.SetPortName("CAN0");
    port.SetDeviceInfoHandling(&m_handling);
    port.SetInterfaceName(kAdapter);
    ASSERT_TRUE(port.InitGateway("VCI4", nullptr));
    CStdStr info;
    ASSERT_TRUE(port.GetCommandInfo(&info));
    EXPECT_NE(info.find("CommandGroup Name=\"CAN0\""), CStdStr::npos) << info;
    // A single find would prove one receive command. Counting the matches proves two, which with
    // the transmit command makes three.
    size_t receives = 0;
    for (size_t at = info.find("Receive CAN-Frame"); at != CStdStr::npos; at = info.find("Receive CAN-Frame", at + 1))
    {
        ++receives;
    }
    EXPECT_EQ(receives, 2u) << info;
    EXPECT_NE(info.find("Transmit CAN-Frame"), CStdStr::npos) << info;
    // The clone keeps the port name, the cloned port loses it.
    const std::unique_ptr<CPortBase> clone = port.Clone();
    CStdStr name;
    ASSERT_TRUE(clone->GetPortName(&name));
    EXPECT_EQ(name, "CAN0");
    ASSERT_TRUE(port.GetPortName(&name));
    EXPECT_EQ(name, "");
    // The clone describes the same three commands, made for it when first asked for.
    CStdStr cloneInfo;
    ASSERT_TRUE(clone->GetCommandInfo(&cloneInfo));
    EXPECT_EQ(cloneInfo, info);
}

TEST_F(IxxatGateway, InterfaceOperationsReportTheirCodes)
{
    CGatewayIXXATtoVCIV4 withoutHandling;
    CErrorInfo errorInfo;
    EXPECT_FALSE(withoutHandling.OpenInterface(kAdapter, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kNullPointer);
    CGatewayIXXATtoVCIV4 gateway;
    gateway.SetDeviceInfoHandling(&m_handling);
    // No record has position 7, so the name is at fault here, where the gateway without a handling
    // object reported a null pointer.
    EXPECT_FALSE(gateway.OpenInterface("IXXAT_USB-to-CAN V2 7", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadInterfaceName);
    EXPECT_FALSE(gateway.ClosePort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kClosingPort);
    // Settings before a port is open: refused, yet kept for the open.
    EXPECT_FALSE(gateway.SetPortSettings(125000, 100, false, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
    ASSERT_TRUE(gateway.OpenInterface(kAdapter, &errorInfo));
    ASSERT_TRUE(gateway.OpenPort("CAN1", &errorInfo));
    // The rate refused above shows up here. Read as the usual BTR0 and BTR1 registers at a clock
    // of 8 MHz, 0x03 divides by 4 and 0x1C makes a bit of 1 + 13 + 2 = 16 steps: 8000000 / (4 *
    // 16) = 125000.
    EXPECT_EQ(CountCalls("canControlInitialize USB-to-CAN V2 CAN1 1 0x03 0x1C"), 1u);
    // After the channel name come the size and threshold of the receive queue, 1024 and 1, then
    // those of the transmit queue, 128 and 1.
    EXPECT_EQ(CountCalls("canChannelInitialize USB-to-CAN V2 CAN1 1024 1 128 1"), 1u);
    std::vector<CStdStr> modes;
    EXPECT_FALSE(gateway.GetPortModes(&modes, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);
    EXPECT_TRUE(gateway.ClosePort(&errorInfo));
    EXPECT_TRUE(gateway.CloseInterface(&errorInfo));
    EXPECT_FALSE(gateway.CloseInterface(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kClosingInterface);
}

// A device opens when the adapter at the record's index also has the record's description. The
// second record is the CAN-IB200 at index 1: moved to 0 it meets the USB-to-CAN V2 and is refused,
// and back at 1 it opens.
TEST_F(IxxatGateway, OpenDeviceNeedsDescriptionAndPosition)
{
    const auto& records = m_handling.GetDeviceInfos();
    ASSERT_EQ(records.size(), 2u);
    // The index is changed on a clone, because the record itself belongs to the handling object
    // and would be altered for later lookups.
    auto moved = records[1]->Clone();
    auto* second = dynamic_cast<CVciDeviceInfo*>(moved.get());
    ASSERT_NE(second, nullptr);
    second->SetDeviceIndex(0);
    CDvxVci4Hndl handle;
    EXPECT_FALSE(handle.OpenDevice(*second));
    second->SetDeviceIndex(1);
    EXPECT_TRUE(handle.OpenDevice(*second));
    EXPECT_TRUE(handle.CloseDevice());
}

// Frames 0x200 to 0x218 wait in the queue. The reset takes the first twenty, up to 0x213, so the
// next receive yields 0x214. The four left over go with the queue clear, and the last receive then
// times out.
TEST_F(IxxatGateway, AResetDropsTwentyFramesAndTheQueueClearTheRest)
{
    CDvxVci4Hndl handle;
    // No controller yet: refused, but the rate is kept for the open.
    EXPECT_FALSE(handle.SetPortSettings(1000000, 100));
    ASSERT_TRUE(handle.OpenDevice(*dynamic_cast<CVciDeviceInfo*>(m_handling.GetDeviceInfos()[0].get())));
    ASSERT_TRUE(handle.OpenPort("CAN0"));
    CCanHubRawClient raw;
    ASSERT_TRUE(raw.Connect(m_bus.GetPort()));
    // The raw client's frames reach the channel only once the hub serves the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (uint32_t i = 0; i < 25; ++i)
    {
        CCanHubRawClient::SFrame frame;
        frame.identifier = 0x200 + i;
        ASSERT_TRUE(raw.Send(frame));
    }
    // All 25 frames must be queued before the reset. Had ten arrived, the reset would drop those
    // ten and the next receive would yield 0x20A.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(handle.ResetPort());
    uint32_t identifier = 0;
    bool remote = false;
    uint8_t dlc = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(handle.ReceiveFrame(100, &identifier, &remote, &dlc, &data));
    EXPECT_EQ(identifier, 0x200u + 20);
    // Null outputs and a time-out of 0 read nothing.
    EXPECT_FALSE(handle.ReceiveFrame(100, nullptr, &remote, &dlc, &data));
    EXPECT_FALSE(handle.ReceiveFrame(0, &identifier, &remote, &dlc, &data));
    ASSERT_TRUE(handle.ClearReceiveQueue());
    EXPECT_FALSE(handle.ReceiveFrame(50, &identifier, &remote, &dlc, &data));
    EXPECT_TRUE(handle.ClosePort());
    EXPECT_TRUE(handle.CloseDevice());
}

// A clone of an opened gateway works on the same device and port as its source, so a close through
// either one counts for both. The second close of the port and of the interface fails, and the
// library sees one call for each.
TEST_F(IxxatGateway, ClonesShareTheOpenPortAndCloseItOnce)
{
    CGatewayIXXATtoVCIV4 interfaceGateway;
    interfaceGateway.SetDeviceInfoHandling(&m_handling);
    CErrorInfo errorInfo;
    ASSERT_TRUE(interfaceGateway.OpenInterface(kAdapter, &errorInfo));
    std::unique_ptr<CGateway> clone = interfaceGateway.Clone();
    auto* portGateway = dynamic_cast<CGatewayIXXATtoVCIV4*>(clone.get());
    ASSERT_NE(portGateway, nullptr);
    ASSERT_TRUE(portGateway->OpenPort("CAN0", &errorInfo));
    // The same adapters are written again just to empty the call log, so the counts at the end
    // leave out what listing and opening called.
    m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\nvci | CAN-IB200 | HW000002 | 1 | HS\n");
    EXPECT_TRUE(portGateway->ClosePort(&errorInfo));
    EXPECT_FALSE(interfaceGateway.ClosePort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kClosingPort);
    EXPECT_TRUE(interfaceGateway.CloseInterface(&errorInfo));
    EXPECT_FALSE(portGateway->CloseInterface(&errorInfo));
    EXPECT_EQ(CountCalls("canChannelClose"), 1u);
    EXPECT_EQ(CountCalls("vciDeviceClose"), 1u);
}

TEST_F(IxxatGateway, AVersion3LibraryServesTheVci3Route)
{
    m_bus.WriteAdapters("vci-major 3\nvci | USB-to-CAN compact | HW000003 | 1 | HS\n");
    // A marker for a list that stays untouched. UpdateDeviceInfos answers true although no library
    // was loaded, so this name and the handle's last error are what tell the case from a real
    // listing.
    std::vector<CStdStr> names = {"unchanged"};
    CGatewayIXXATtoVCIV4 vci4;
    CIxxatDeviceInfoHandling handling;
    vci4.SetDeviceInfoHandling(&handling);
    EXPECT_TRUE(vci4.UpdateDeviceInfos(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"unchanged"}));
    EXPECT_EQ(vci4.GetHandle().GetLastError(), CDvxErrorHndl::kLibraryNotLoaded);

    CInterfaceManager manager(0x4E61);
    ASSERT_TRUE(manager.AddInterface("IXXAT", nullptr));
    ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{"IXXAT_USB-to-CAN compact 0"}));
    const uint32_t first = manager.OpenInterfacePort("IXXAT_USB-to-CAN compact 0", "CAN0", nullptr);
    ASSERT_NE(first, 0u);
    CCanHubRawClient raw;
    ASSERT_TRUE(raw.Connect(m_bus.GetPort()));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(TransmitCan(manager, first, 0x605, false, 2, {0x40, 0x41}), 0u);
    CCanHubRawClient::SFrame frame;
    ASSERT_TRUE(raw.Receive(2000, frame));
    EXPECT_EQ(frame.identifier, 0x605u);
    // The frame goes back with its length and data unchanged, which is why the answer must hold
    // 0x40 and 0x41 again.
    frame.identifier = 0x585;
    ASSERT_TRUE(raw.Send(frame));
    const uint32_t filter = 0x585;
    const SCanAnswer answer = ReceiveCan(manager, first, false, &filter, false, 1000);
    EXPECT_EQ(answer.code, 0u);
    EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x40, 0x41}));
    EXPECT_TRUE(manager.CloseAllPorts(nullptr));
}

// The library's calls on a channel's messages after the calling thread used the channel and its
// hub then changed: a deactivated or closed channel answers none of them, one activated again
// takes the bus's frames.
TEST_F(IxxatGateway, TheMessagesOfAChannelFollowItsActivationAndItsClose)
{
    Vci::DeviceOpenFn deviceOpen = nullptr;
    Vci::DeviceCloseFn deviceClose = nullptr;
    Vci::ChannelOpenFn channelOpen = nullptr;
    Vci::ChannelInitializeFn channelInitialize = nullptr;
    Vci::ChannelActivateFn channelActivate = nullptr;
    Vci::ChannelCloseFn channelClose = nullptr;
    Vci::ChannelPeekMessageFn channelPeekMessage = nullptr;
    Vci::ChannelReadMessageFn channelReadMessage = nullptr;
    Vci::ChannelSendMessageFn channelSendMessage = nullptr;
    // The function pointers differ in type, so each comes in by reference to auto and is handed on
    // as a void** through which Load fills it in.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("vciDeviceOpen", deviceOpen),
        entry("vciDeviceClose", deviceClose),
        entry("canChannelOpen", channelOpen),
        entry("canChannelInitialize", channelInitialize),
        entry("canChannelActivate", channelActivate),
        entry("canChannelClose", channelClose),
        entry("canChannelPeekMessage", channelPeekMessage),
        entry("canChannelReadMessage", channelReadMessage),
        entry("canChannelSendMessage", channelSendMessage),
    };
    CDvxLibrary library;
    ASSERT_TRUE(library.Load(CDvxVci4HndlBase::kLibraryName, table, std::size(table)));
    const uint64_t firstAdapter = 1;
    Vci::Handle device = nullptr;
    ASSERT_EQ(deviceOpen(&firstAdapter, &device), Vci::kOk);
    Vci::Handle channel = nullptr;
    ASSERT_EQ(channelOpen(device, 0, 0, &channel), Vci::kOk);
    ASSERT_EQ(channelInitialize(channel, 1024, 1, 128, 1), Vci::kOk);
    uint8_t message[Vci::kMessageSize] = {};
    // A channel that is initialized but not activated answers like one that does not exist. Once
    // it is active on a silent bus, the answer changes to kReceiveQueueEmpty.
    EXPECT_EQ(channelPeekMessage(channel, message), Vci::kInvalidHandle);
    ASSERT_EQ(channelActivate(channel, 1), Vci::kOk);
    EXPECT_EQ(channelPeekMessage(channel, message), Vci::kReceiveQueueEmpty);
    ASSERT_EQ(channelActivate(channel, 0), Vci::kOk);
    EXPECT_EQ(channelPeekMessage(channel, message), Vci::kInvalidHandle);
    EXPECT_EQ(channelSendMessage(channel, 100, message), Vci::kInvalidHandle);

    // No second canChannelInitialize is needed: the channel keeps its set-up while it is
    // deactivated.
    ASSERT_EQ(channelActivate(channel, 1), Vci::kOk);
    CCanHubRawClient raw;
    ASSERT_TRUE(raw.Connect(m_bus.GetPort()));
    // Both clients take part once the hub serves them.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    CCanHubRawClient::SFrame frame;
    frame.identifier = 0x123;
    ASSERT_TRUE(raw.Send(frame));
    ASSERT_EQ(channelReadMessage(channel, 2000, message), Vci::kOk);
    uint32_t identifier = 0;
    // The message is a plain byte array. Copying the identifier out avoids a read through a cast
    // pointer, which could be misaligned and would break the aliasing rules.
    std::memcpy(&identifier, message + Vci::kMessageIdentifierOffset, sizeof(identifier));
    EXPECT_EQ(identifier, 0x123u);

    // The channel is closed while still active. The read with a time-out must then report the
    // invalid handle too, and not an empty queue.
    ASSERT_EQ(channelClose(channel), Vci::kOk);
    EXPECT_EQ(channelPeekMessage(channel, message), Vci::kInvalidHandle);
    EXPECT_EQ(channelReadMessage(channel, 10, message), Vci::kInvalidHandle);
    EXPECT_EQ(deviceClose(device), Vci::kOk);
}

// The two cases are answered differently by layer. The handle reports a library that cannot be
// loaded as a failure with kLibraryNotLoaded, while the interface answers true with an empty list
// when the library has no adapters.
TEST_F(IxxatGateway, AMissingOrEmptyLibraryListsNothingAndAnswersTrue)
{
    CDvxVci4Hndl missing("libzelto-not-there.so");
    EXPECT_FALSE(missing.IsLibraryLoaded());
    CIxxatDeviceInfoList list;
    EXPECT_FALSE(missing.GetDeviceInfos(list));
    EXPECT_EQ(missing.GetLastError(), CDvxErrorHndl::kLibraryNotLoaded);

    m_bus.WriteAdapters("");
    std::unique_ptr<CInterfaceBase> ixxat;
    ASSERT_TRUE(CreateInterface("IXXAT", ixxat));
    CIxxatDeviceInfoHandling handling;
    ixxat->SetDeviceInfoHandling(&handling);
    std::vector<CStdStr> names;
    EXPECT_TRUE(ixxat->GetInterfaceNames(&names));
    EXPECT_TRUE(names.empty());
}
}
