// The NI parts on their own: the merge of NI scans and the renumbering (also of both drivers
// through the interface manager), the driver an NI interface takes, the record names of the NI-XNET
// handle, listings of more devices than ten, the data length code of its frames, interface names
// that are too long, and the baud rates that follow the adapter's transceiver.
#include "core/error/ErrorCodes.h"
#include "drivers/gateways/GatewayNItoNiXnetLib.h"
#include "drivers/handles/DvxNiXnetHndl.h"
#include "interface/InterfaceManager.h"
#include "interface/Interface_NI.h"
#include "interface/NiDeviceInfoHandling.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
template <class TRecord>
std::unique_ptr<CNiDeviceInfo> Record(const char* name, const char* transceiver = "")
{
    auto record = std::make_unique<TRecord>();
    record->SetInfo(name, "", transceiver);
    return record;
}

std::vector<CStdStr> PortNames(const CNiDeviceInfoHandling& handling)
{
    std::vector<CStdStr> names;
    for (const auto& record : handling.GetDeviceInfos())
    {
        names.push_back(record->GetPortName());
    }
    return names;
}

TEST(NiDeviceInfoHandling, ScansOfOneDriverMergeAndEveryRecordIsRenumbered)
{
    CNiDeviceInfoHandling handling;
    std::vector<std::unique_ptr<CNiDeviceInfo>> scan;
    scan.push_back(Record<CNiCanDeviceInfo>("NI_PCI-CAN", "LS"));
    ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
    for (const char* name : {"NI_PCI-8512", "NI_PXI-8513", "NI_USB-8502"})
    {
        scan.push_back(Record<CNiXnetDeviceInfo>(name));
    }
    ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
    // The NI-CAN record stays; the three new ones follow it, numbered by their place in the list.
    EXPECT_EQ(PortNames(handling),
              (std::vector<CStdStr>{"NI_PCI-CAN 0", "NI_PCI-8512 1", "NI_PXI-8513 2", "NI_USB-8502 3"}));
    std::vector<CStdStr> names;
    ASSERT_TRUE(handling.GetPortNames("CNiXnetDeviceInfo", &names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"NI_PCI-8512 1", "NI_PXI-8513 2", "NI_USB-8502 3"}));
    EXPECT_NE(handling.FindDeviceInfo("CNiXnetDeviceInfo", "NI_PXI-8513 2"), nullptr);
    EXPECT_EQ(handling.FindDeviceInfo("CNiCanDeviceInfo", "NI_PXI-8513 2"), nullptr);

    // A scan of the NI-CAN driver alone leaves the NI-XNET records; an empty scan removes all.
    scan.push_back(Record<CNiCanDeviceInfo>("NI_PXI-CAN", "HS"));
    ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
    EXPECT_EQ(PortNames(handling),
              (std::vector<CStdStr>{"NI_PXI-CAN 0", "NI_PCI-8512 1", "NI_PXI-8513 2", "NI_USB-8502 3"}));
    EXPECT_EQ(handling.GetDeviceInfos()[0]->GetTransceiver(), "HS");
    ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
    EXPECT_TRUE(handling.GetDeviceInfos().empty());
}

// An NI interface takes the driver whose records hold its name; a name that no record holds gets
// no driver: neither ports nor a gateway for the adapter are made.
TEST(NiInterface, TheDriverOfTheRecordThatHoldsTheNameOrNone)
{
    CNiDeviceInfoHandling handling;
    std::vector<std::unique_ptr<CNiDeviceInfo>> scan;
    scan.push_back(Record<CNiCanDeviceInfo>("NI_PCI-CAN", "HS"));
    ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
    struct SCase
    {
        const char* interfaceName;
        bool initialised;
    };
    for (const SCase& ni : {SCase{"NI_PCI-CAN 0", true}, SCase{"NI_PCI-8512 0", false}})
    {
        SCOPED_TRACE(ni.interfaceName);
        CInterface_NI interface;
        ASSERT_TRUE(interface.SetDeviceInfoHandling(&handling));
        ASSERT_TRUE(interface.SetInterfaceName(ni.interfaceName));
        EXPECT_EQ(interface.InitPorts(nullptr), ni.initialised);
        // Without a driver the interface has no gateway to open the adapter with.
        CErrorInfo errorInfo;
        EXPECT_EQ(interface.OpenInterface(&errorInfo), ni.initialised);
        EXPECT_EQ(errorInfo.GetErrorCode(), ni.initialised ? ErrorCode::kNoError : ErrorCode::kInternal);
    }
}

TEST(NiDeviceInfoHandling, BothDriversMergeIntoOneNumberingThroughTheInterfaceManager)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters("xnet | NI PCI-8512 | 1 | 1 | HS\n");
    CInterfaceManager manager(0x4E64);
    ASSERT_TRUE(manager.AddInterface("NI", nullptr));
    struct SScan
    {
        const char* adapters;
        std::vector<CStdStr> names;
    };
    const SScan scans[] = {
        {"xnet | NI PCI-8512 | 1 | 1 | HS\nnican | PCI-CAN | 2 | 2 | LS\nnican | PXI-CAN | 3 | 1 | HS\n",
         {"NI_PCI-8512 0", "NI_PCI-CAN 1", "NI_PXI-CAN 2"}},
        // A card goes: the NI-CAN records take the fresh listing in place and all are renumbered;
        // a new device follows them.
        {"xnet | NI PCI-8512 | 1 | 1 | HS\nnican | PXI-CAN | 3 | 1 | HS\n", {"NI_PCI-8512 0", "NI_PXI-CAN 1"}},
        {"nican | PXI-CAN | 3 | 1 | HS\nxnet | NI PCI-8512 | 1 | 1 | HS\nxnet | NI USB-8502 | 4 | 1 | HS\n",
         {"NI_PCI-8512 0", "NI_PXI-CAN 1", "NI_USB-8502 2"}},
    };
    for (const SScan& scan : scans)
    {
        bus.WriteAdapters(scan.adapters);
        ASSERT_TRUE(manager.UpdateInterface("NI", nullptr));
        std::vector<CStdStr> names;
        ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
        EXPECT_EQ(names, scan.names) << scan.adapters;
    }
    std::vector<CStdStr> ports;
    ASSERT_TRUE(manager.GetPortNames("NI_PXI-CAN 1", &ports, nullptr));
    EXPECT_EQ(ports, (std::vector<CStdStr>{"CAN0"}));
    const uint32_t handle = manager.OpenInterfacePort("NI_PXI-CAN 1", "CAN0", nullptr);
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(manager.ClosePort(handle, nullptr));
}

TEST(NiDeviceInfoHandling, TheBaudRatesFollowTheTransceiver)
{
    struct SCase
    {
        const char* transceiver;
        std::vector<int32_t> rates;
    };
    const SCase cases[] = {
        {"LS", {125000, 50000, 20000}},
        {"SW", {50000, 20000}},
        {"HS", {1000000, 800000, 500000, 250000, 125000, 50000}},
    };
    for (const SCase& entry : cases)
    {
        CNiDeviceInfoHandling handling;
        std::vector<std::unique_ptr<CNiDeviceInfo>> scan;
        scan.push_back(Record<CNiXnetDeviceInfo>("NI_PCI-8512", entry.transceiver));
        ASSERT_TRUE(handling.UpdateDeviceInfos(scan));
        CGatewayNItoNiXnetLib gateway;
        gateway.SetDeviceInfoHandling(&handling);
        gateway.SetInterfaceName("NI_PCI-8512 0");
        ASSERT_TRUE(gateway.ReadPortNames());
        std::vector<int32_t> rates;
        ASSERT_TRUE(gateway.GetBaudrateSelection(&rates, nullptr));
        EXPECT_EQ(rates, entry.rates) << entry.transceiver;
        CErrorInfo errorInfo;
        // 250000 is not offered on a low-speed or single-wire bus: refused before the driver.
        if (std::string(entry.transceiver) != "HS")
        {
            EXPECT_FALSE(gateway.SetPortSettings(250000, 100, false, &errorInfo));
            EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
        }
    }
    CGatewayNItoNiXnetLib fresh;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(fresh.GetDefaultPortSettings(&baudrate, &timeout));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_EQ(timeout, 100u);
}

class NiXnetHandle : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_bus.Start()); }

    CSimulatedCanBus m_bus;
    CDvxNiXnetHndl m_handle;
};

TEST_F(NiXnetHandle, RecordNamesAndEveryInterfaceOfTheSystem)
{
    m_bus.WriteAdapters("xnet | NI PCI-8512 | 1 | 2 | HS\nxnet | XNET | 2 | 1 | HS\nxnet | NI | 3 | 0 | HS\n");
    CNiDeviceInfoList list;
    ASSERT_TRUE(m_handle.GetDeviceInfos(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetName(), "NI_PCI-8512");
    EXPECT_EQ(list[1]->GetName(), "NI_XNET");
    EXPECT_EQ(list[2]->GetName(), "NI_NI");
    for (const auto& record : list)
    {
        EXPECT_EQ(record->GetChannelNames(), (std::vector<CStdStr>{"CAN1", "CAN2", "CAN3"}));
    }
}

TEST_F(NiXnetHandle, MoreThanTenDevicesAndInterfacesAreAllListed)
{
    std::string adapters;
    for (int i = 0; i < 12; ++i)
    {
        adapters += "xnet | NI USB-8502 | " + std::to_string(i) + " | 1 | HS\n";
    }
    m_bus.WriteAdapters(adapters);
    CNiDeviceInfoList list;
    ASSERT_TRUE(m_handle.GetDeviceInfos(list));
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list.back()->GetChannelNames().size(), 12u);
    EXPECT_EQ(list.back()->GetChannelNames().back(), "CAN12");
}

// A frame goes out with the data length code asked for (at most 8): data shorter than it is filled
// up with zeros, data longer than it is cut.
TEST_F(NiXnetHandle, TransmittedFramesHaveTheDataLengthCodeAskedFor)
{
    m_bus.WriteAdapters("xnet | NI PCI-8512 | 1 | 1 | HS\n");
    ASSERT_TRUE(m_handle.OpenPort("CAN1"));
    CCanHubRawClient raw;
    ASSERT_TRUE(raw.Connect(m_bus.GetPort()));
    struct SCase
    {
        uint32_t identifier;
        bool remote;
        uint8_t dlc;
        std::vector<uint8_t> data;
        uint8_t sentDlc;
        std::vector<uint8_t> sentData;
    };
    const SCase cases[] = {
        {0x182, false, 8, {1, 2, 3}, 8, {1, 2, 3, 0, 0, 0, 0, 0}},
        {0x183, false, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x184, false, 2, {1, 2, 3, 4}, 2, {1, 2, 0, 0, 0, 0, 0, 0}},
        {0x185, true, 6, {9, 9}, 6, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The hub relays to the raw client once it serves it: a first frame may be lost.
    bool served = false;
    for (int attempt = 0; attempt < 20 && !served; ++attempt)
    {
        const uint8_t ping[] = {0};
        ASSERT_TRUE(m_handle.TransmitFrame(false, 0x7FE, false, 1, ping, 1));
        CCanHubRawClient::SFrame frame;
        served = raw.Receive(100, frame);
    }
    ASSERT_TRUE(served);
    for (const SCase& sent : cases)
    {
        SCOPED_TRACE(sent.identifier);
        ASSERT_TRUE(m_handle.TransmitFrame(false, sent.identifier, sent.remote, sent.dlc, sent.data.data(),
                                           static_cast<uint32_t>(sent.data.size())));
        CCanHubRawClient::SFrame frame;
        ASSERT_TRUE(raw.Receive(2000, frame));
        EXPECT_EQ(frame.identifier, sent.identifier);
        EXPECT_EQ(frame.dlc, sent.sentDlc);
        EXPECT_EQ(std::vector<uint8_t>(frame.data.begin(), frame.data.end()), sent.sentData);
    }
    EXPECT_TRUE(m_handle.ClosePort());
}

TEST_F(NiXnetHandle, AnInterfaceNameLongerThanNineCharactersIsRefused)
{
    m_bus.WriteAdapters("xnet | NI PCI-8512 | 1 | 2 | HS\n");
    EXPECT_FALSE(m_handle.OpenPort("CAN1234567"));
    ASSERT_TRUE(m_handle.OpenPort("CAN1"));
    // A frame with data length but without data is refused; a null output answers false.
    EXPECT_FALSE(m_handle.TransmitFrame(false, 0x181, false, 2, nullptr, 0));
    EXPECT_TRUE(m_handle.TransmitFrame(false, 0x181, false, 0, nullptr, 0));
    uint8_t dlc = 0;
    bool remote = false;
    std::vector<uint8_t> data;
    EXPECT_FALSE(m_handle.ReceiveFrame(false, 10, nullptr, &remote, &dlc, &data));
    EXPECT_TRUE(m_handle.ClosePort());
    EXPECT_FALSE(m_handle.ClosePort());
    EXPECT_EQ(m_handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
}
}
