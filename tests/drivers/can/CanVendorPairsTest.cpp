// The CAN interfaces of every vendor on one simulated CAN bus through one interface manager: a
// frame from each vendor's port reaches every other vendor's filtered receive, the rates each
// vendor takes and refuses, the Ex commands, the names and port names of the adapters, a close
// that reaches the library once, also when a manager goes with its ports open, and a hub that goes
// away.
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/DvxVectorHndl.h"
#include "interface/InterfaceManager.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <utility>

namespace
{
struct SEndpoint
{
    const char* vendor;
    const char* interfaceName;
    const char* portName;
    // Whether the vendor's driver has 29-bit identifiers (the Ex commands).
    bool extended;
};

const SEndpoint kEndpoints[] = {
    {"IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0", false},
    {"Vector", "Vector_VN1610 Channel 1", "CAN0", false},
    {"Vector", "Vector_VN1610 Channel 2", "CAN0", false},
    {"Kvaser", "Kvaser_USBcan Pro 2xHS v2 0", "CAN1", false},
    {"Kvaser", "Kvaser_Leaf Light v2 1", "CAN0", false},
    {"NI", "NI_PCI-8512 0", "CAN1", true},
    {"NI", "NI_PCI-8512 0", "CAN2", true},
    // A second port of an open adapter has a channel of its own.
    {"IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN1", false},
    // A VCI 2 board of the settings store.
    {"IXXAT", "IXXAT_USB-to-CAN compact 1", "CAN0", false},
    // Two interfaces of a low-speed NI-CAN card.
    {"NI", "NI_PCI-CAN 1", "CAN0", true},
    {"NI", "NI_PCI-CAN 1", "CAN1", true},
};

constexpr const char* kAdapters = "vci | USB-to-CAN V2 | HW000001 | 2 | HS\n"
                                  "vci2 | USB-to-CAN compact | HW000011 | 1 | HS\n"
                                  "vector | VN1610 | 1001 | 2 | HS\n"
                                  "vector | VN1630 virtual | 1002 | 1 | -\n"
                                  "kvaser | Virtual CAN Driver | 0 | 2 | virtual\n"
                                  "kvaser | USBcan Pro 2xHS v2 | 12345 | 2 | HS\n"
                                  "kvaser | Leaf Light v2 | 23456 | 1 | HS\n"
                                  "xnet | NI PCI-8512 | 01A2B3C4 | 2 | HS\n"
                                  "nican | PCI-CAN | 0 | 2 | LS\n";

class CanVendorPairs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters(kAdapters);
        const auto board = CSettingsKey::Open(ESettingsHive::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0", true);
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(board->WriteValue("", CSettingsKey::kTypeString, std::string("USB-to-CAN compact") + '\0'));
        ASSERT_TRUE(board->WriteValue("ENABLED", CSettingsKey::kTypeString, std::string("1") + '\0'));
        for (const char* kind : {"IXXAT", "Vector", "Kvaser", "NI"})
        {
            ASSERT_TRUE(m_manager.AddInterface(kind, nullptr)) << kind;
        }
        for (const SEndpoint& endpoint : kEndpoints)
        {
            m_handles.push_back(m_manager.OpenInterfacePort(endpoint.interfaceName, endpoint.portName, nullptr));
            ASSERT_NE(m_handles.back(), 0u) << endpoint.interfaceName;
        }
    }
    void TearDown() override { m_manager.CloseAllPorts(nullptr); }

    CTemporarySettingsRoot m_settings;
    CSimulatedCanBus m_bus;
    CInterfaceManager m_manager{0x4E62};
    std::vector<uint32_t> m_handles;
};

TEST_F(CanVendorPairs, NamesAndPortsOfTheAdapters)
{
    std::vector<CStdStr> names;
    ASSERT_TRUE(m_manager.GetInterfaceNames(&names, nullptr));
    // The channel without a transceiver and the virtual card are not listed; a card with two
    // channels is one record.
    EXPECT_EQ(names, (std::vector<CStdStr>{"IXXAT_USB-to-CAN V2 0", "IXXAT_USB-to-CAN compact 1", "Vector_VN1610 Channel 1",
                                           "Vector_VN1610 Channel 2", "Kvaser_USBcan Pro 2xHS v2 0",
                                           "Kvaser_Leaf Light v2 1", "NI_PCI-8512 0", "NI_PCI-CAN 1"}));
    std::vector<CStdStr> kvaserPorts;
    ASSERT_TRUE(m_manager.GetPortNames("Kvaser_USBcan Pro 2xHS v2 0", &kvaserPorts, nullptr));
    EXPECT_EQ(kvaserPorts, (std::vector<CStdStr>{"CAN0", "CAN1"}));
    for (const SEndpoint& endpoint : kEndpoints)
    {
        std::vector<CStdStr> ports;
        ASSERT_TRUE(m_manager.GetPortNames(endpoint.interfaceName, &ports, nullptr));
        EXPECT_NE(std::find(ports.begin(), ports.end(), endpoint.portName), ports.end()) << endpoint.interfaceName;
    }
}

TEST_F(CanVendorPairs, AFrameFromEveryPortReachesEveryOtherVendor)
{
    uint32_t cobId = 0x100;
    for (size_t from = 0; from < m_handles.size(); ++from)
    {
        for (size_t to = 0; to < m_handles.size(); ++to)
        {
            if (from == to)
            {
                continue;
            }
            ++cobId;
            const std::vector<uint8_t> data = {static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0x5A};
            ASSERT_EQ(TransmitCan(m_manager, m_handles[from], cobId, false, 3, data), 0u)
                << kEndpoints[from].interfaceName;
            const SCanAnswer answer = ReceiveCan(m_manager, m_handles[to], false, &cobId, false, 1000);
            EXPECT_EQ(answer.code, 0u) << kEndpoints[from].interfaceName << " to " << kEndpoints[to].interfaceName;
            EXPECT_EQ(answer.cobId, cobId);
            EXPECT_EQ(answer.dlc, 3);
            EXPECT_EQ(answer.data, data);
        }
    }
}

TEST_F(CanVendorPairs, RemoteFramesAndExCommandsPerVendor)
{
    for (size_t i = 0; i < m_handles.size(); ++i)
    {
        const uint32_t cobId = 0x700 + static_cast<uint32_t>(i);
        const size_t to = (i + 1) % m_handles.size();
        ASSERT_EQ(TransmitCan(m_manager, m_handles[i], cobId, true, 6, {}), 0u) << kEndpoints[i].interfaceName;
        const SCanAnswer answer = ReceiveCan(m_manager, m_handles[to], false, &cobId, true, 1000);
        EXPECT_EQ(answer.code, 0u) << kEndpoints[i].interfaceName;
        EXPECT_EQ(answer.dlc, 6);
        EXPECT_TRUE(answer.data.empty());
        if (!kEndpoints[i].extended)
        {
            EXPECT_EQ(TransmitCan(m_manager, m_handles[i], cobId, false, 0, {}, true),
                      ErrorCode::kFunctionNotSupported);
            EXPECT_EQ(ReceiveCan(m_manager, m_handles[i], true).code, ErrorCode::kFunctionNotSupported);
        }
    }
}

TEST_F(CanVendorPairs, TwentyNineBitIdentifiersOnNi)
{
    // NI-XNET and NI-CAN ports among themselves and with each other.
    const std::pair<size_t, size_t> pairs[] = {{5, 6}, {9, 10}, {5, 9}, {10, 6}};
    uint32_t cobId = 0x18FF1234;
    for (const auto& [from, to] : pairs)
    {
        ++cobId;
        ASSERT_EQ(TransmitCan(m_manager, m_handles[from], cobId, false, 2, {0xEE, 0xFF}, true), 0u);
        SCanAnswer answer = ReceiveCan(m_manager, m_handles[to], true, &cobId, false, 1000);
        EXPECT_EQ(answer.code, 0u) << from << " to " << to;
        EXPECT_EQ(answer.cobId, cobId);
        EXPECT_EQ(answer.data, (std::vector<uint8_t>{0xEE, 0xFF}));
        // A Vector port, whose identifiers have 11 bits, takes the extended frame for no frame of its
        // low 11 bits.
        const uint32_t lowBits = cobId & 0x7FF;
        EXPECT_EQ(ReceiveCan(m_manager, m_handles[1], false, &lowBits, false, 50).code, ErrorCode::kCanReceiveFrame);
        // An unfiltered Ex receive answers the 29-bit identifier too (once the frames of the pairs
        // before are read); a standard adapter does not see the extended frame at all.
        for (int earlier = 0; earlier < 10 && ReceiveCan(m_manager, m_handles[from], true, nullptr, false, 20).code == 0;
             ++earlier)
        {
        }
        ASSERT_EQ(TransmitCan(m_manager, m_handles[to], 0x123, true, 4, {}, true), 0u);
        answer = ReceiveCan(m_manager, m_handles[from], true, nullptr, false, 1000);
        EXPECT_EQ(answer.code, 0u) << to << " to " << from;
        EXPECT_EQ(answer.cobId, 0x123u);
        EXPECT_EQ(answer.rtr, 1u);
        EXPECT_EQ(answer.dlc, 4);
        const uint32_t filter = 0x123;
        EXPECT_EQ(ReceiveCan(m_manager, m_handles[0], false, &filter, true, 100).code, ErrorCode::kCanReceiveFrame);
    }
}

TEST_F(CanVendorPairs, RatesPerVendor)
{
    struct SCase
    {
        size_t endpoint;
        uint32_t rate;
        bool taken;
        const char* call;
    };
    const SCase cases[] = {
        {0, 100000, true, "canControlInitialize USB-to-CAN V2 CAN0 1 0x04 0x1C"},
        {0, 33000, false, nullptr},
        {1, 100000, false, nullptr},
        {1, 125000, true, "xlCanSetChannelBitrate VN1610 Channel 1 125000"},
        {2, 10000, false, nullptr},
        {3, 100000, true, "canSetBusParams Kvaser USBcan Pro 2xHS v2 CAN1 -5"},
        {3, 20000, true, "canSetBusParamsC200 Kvaser USBcan Pro 2xHS v2 CAN1 0x58 0x67"},
        {4, 15000, false, nullptr},
        {5, 250000, true, "nxSetProperty CAN1 mode 6 baud rate 250000"},
        {5, 20000, false, nullptr},
        {8, 100000, false, nullptr},
        {8, 250000, true, "VCI_InitCan USB-to-CAN compact CAN0 0 0x01 0x1C"},
        // A low-speed NI-CAN card.
        {9, 125000, true, "ncSetAttribute CAN0 bit rate 125000"},
        {9, 250000, false, nullptr},
        {10, 20000, true, "ncSetAttribute CAN1 bit rate 20000"},
        {10, 1000000, false, nullptr},
    };
    for (const SCase& rate : cases)
    {
        m_bus.WriteAdapters(kAdapters);
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager.SetPortSettings(m_handles[rate.endpoint], rate.rate, 100, false, &errorInfo), rate.taken)
            << kEndpoints[rate.endpoint].interfaceName << " " << rate.rate;
        const std::vector<std::string> calls = m_bus.ReadCalls();
        if (rate.taken)
        {
            EXPECT_NE(std::find(calls.begin(), calls.end(), rate.call), calls.end()) << rate.call;
        }
        else
        {
            EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
        }
    }
}

TEST_F(CanVendorPairs, AHubThatGoesAwayFailsTransmitsAndLetsReceivesTimeOut)
{
    m_bus.StopHub();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (size_t i = 0; i < m_handles.size(); ++i)
    {
        // The first send may still be taken by the socket; the loss shows on the next.
        TransmitCan(m_manager, m_handles[i], 0x181, false, 1, {1});
        EXPECT_EQ(TransmitCan(m_manager, m_handles[i], 0x181, false, 1, {1}), ErrorCode::kCanTransmitFrame)
            << kEndpoints[i].interfaceName << " " << kEndpoints[i].portName;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ReceiveCan(m_manager, m_handles[i], false, nullptr, false, 150).code, ErrorCode::kCanReceiveFrame);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150 + 200));
    }
}

TEST_F(CanVendorPairs, EveryNiCloseReachesTheLibraryOnce)
{
    struct SCase
    {
        size_t endpoint;
        std::vector<std::string> calls;
    };
    const SCase cases[] = {
        {5, {"nxClear CAN1 mode 6", "nxClear CAN1 mode 9"}},
        {9, {"ncCloseObject CAN0"}},
    };
    for (const SCase& close : cases)
    {
        m_bus.WriteAdapters(kAdapters);
        ASSERT_TRUE(m_manager.ClosePort(m_handles[close.endpoint], nullptr)) << close.endpoint;
        EXPECT_EQ(m_bus.ReadCalls(), close.calls);
    }
}

// The layers above take their receive waits from the port's time-out: every freshly opened port
// reports the default one, also where the adapter's handle had no port open when it was given.
TEST_F(CanVendorPairs, EveryOpenedPortReportsTheDefaultTimeout)
{
    for (size_t i = 0; i < m_handles.size(); ++i)
    {
        SCOPED_TRACE(std::string(kEndpoints[i].interfaceName) + " " + kEndpoints[i].portName);
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(m_manager.GetPortSettings(m_handles[i], &baudrate, &timeout, nullptr));
        EXPECT_EQ(timeout, 100u);
        EXPECT_NE(baudrate, 0u);
    }
}

TEST_F(CanVendorPairs, AVectorPortTakesTheChannelsRateAndClosesOnce)
{
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_manager.GetPortSettings(m_handles[1], &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 500000u);
    m_bus.WriteAdapters(kAdapters);
    ASSERT_TRUE(m_manager.ClosePort(m_handles[1], nullptr));
    const std::vector<std::string> calls = m_bus.ReadCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "xlClosePort VN1610 Channel 1"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "xlCloseDriver"), 1);
}
}

namespace
{
// The driver answers a receive at once when nothing waits: the handle pauses between its looks,
// so that its thread spends a small part of the wait on a processor. (A look at the stand-in costs
// far more than one at the driver, above all in a sanitizer build: a spinning handle takes most of
// a processor here, a pausing one about a tenth.)
TEST(VectorHandle, AReceiveOnAQuietBusLeavesTheProcessorFree)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters("vector | VN1610 | 1001 | 1 | HS\n");
    CDvxVectorHndl handle;
    CVectorDeviceInfoList list;
    ASSERT_TRUE(handle.GetDeviceInfos(list));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(handle.OpenDevice(*list[0]));
    ASSERT_TRUE(handle.OpenPort("CAN0"));
    const auto processorSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processorSeconds();
    uint32_t identifier = 0;
    bool remote = false;
    uint8_t dlc = 0;
    std::vector<uint8_t> data;
    EXPECT_FALSE(handle.ReceiveFrame(300, &identifier, &remote, &dlc, &data));
    const double cpu = processorSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(wall, 0.3);
    EXPECT_LT(cpu, 0.3 * wall) << cpu << " s of " << wall << " s";
    EXPECT_TRUE(handle.ClosePort());
}

TEST(VectorHandle, ACloseThatFailsHalfWayRunsTheOtherStepsAndSaysSo)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters("vector | VN1610 | FAIL-DEACTIVATE | 1 | HS\n");
    CDvxVectorHndl handle;
    CVectorDeviceInfoList list;
    ASSERT_TRUE(handle.GetDeviceInfos(list));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(handle.OpenDevice(*list[0]));
    ASSERT_TRUE(handle.OpenPort("CAN0"));
    bus.WriteAdapters("vector | VN1610 | FAIL-DEACTIVATE | 1 | HS\n");
    EXPECT_FALSE(handle.ClosePort());
    EXPECT_EQ(bus.ReadCalls(), (std::vector<std::string>{"xlClosePort VN1610 Channel 1", "xlCloseDriver"}));
    // The port is gone all the same.
    EXPECT_FALSE(handle.ClosePort());
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kNoError);
}
}

namespace
{
// A port that is still open when its interface manager goes is closed by its handle, so that no
// vendor library keeps a channel, a stream or an object of it.
TEST(CanHandles, PortsStillOpenWhenTheirManagerGoesAreClosedOnce)
{
    CTemporarySettingsRoot settings;
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters(kAdapters);
    const auto board = CSettingsKey::Open(ESettingsHive::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0", true);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->WriteValue("", CSettingsKey::kTypeString, std::string("USB-to-CAN compact") + '\0'));
    ASSERT_TRUE(board->WriteValue("ENABLED", CSettingsKey::kTypeString, std::string("1") + '\0'));
    auto manager = std::make_unique<CInterfaceManager>(0x4E65);
    for (const char* kind : {"IXXAT", "Vector", "Kvaser", "NI"})
    {
        ASSERT_TRUE(manager->AddInterface(kind, nullptr)) << kind;
    }
    for (const SEndpoint& endpoint : kEndpoints)
    {
        ASSERT_NE(manager->OpenInterfacePort(endpoint.interfaceName, endpoint.portName, nullptr), 0u)
            << endpoint.interfaceName << " " << endpoint.portName;
    }
    bus.WriteAdapters(kAdapters);
    manager.reset();
    std::vector<std::string> calls = bus.ReadCalls();
    std::sort(calls.begin(), calls.end());
    // One close per channel, stream and object; a device that two ports share once.
    EXPECT_EQ(calls, (std::vector<std::string>{"VCI_CancelBoard USB-to-CAN compact",
                                               "VCI_ResetCan USB-to-CAN compact CAN0",
                                               "canChannelClose USB-to-CAN V2 CAN0",
                                               "canChannelClose USB-to-CAN V2 CAN1",
                                               "canClose Kvaser Leaf Light v2 CAN0",
                                               "canClose Kvaser USBcan Pro 2xHS v2 CAN1",
                                               "ncCloseObject CAN0",
                                               "ncCloseObject CAN1",
                                               "nxClear CAN1 mode 6",
                                               "nxClear CAN1 mode 9",
                                               "nxClear CAN2 mode 6",
                                               "nxClear CAN2 mode 9",
                                               "vciDeviceClose USB-to-CAN V2",
                                               "xlCloseDriver",
                                               "xlCloseDriver",
                                               "xlClosePort VN1610 Channel 1",
                                               "xlClosePort VN1610 Channel 2"}));
}
}
