// The USB port and its SPI-bridge gateway on the simulator's stand-in bridge (its report protocol
// on a SOCK_SEQPACKET socket, the Kora4's ZeltoSerialV2 server as the SPI slave behind it): what
// reads and writes cost in SPI transfers, a refusing bridge, a transfer that ends early, the
// records it opens, the configuration commands; and one cache that names the devices of all four
// USB drivers while each gateway lists only its own.
#include "drivers/gateways/GatewayUSBToMcpDrv.h"

#include "core/error/ErrorCodes.h"
#include "drivers/ports/Port_USB.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "support/StandinFtdiDevices.h"
#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/UsbNodeCommands.h"
#include "tests/drivers/UsbNodePortFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace
{
using usbnode::Bytes;
using usbnode::RequestFrame;

constexpr int32_t kInstanceKey = 0x5F7D0003;

class McpPortOnStandin : public CUsbNodePortTest
{
protected:
    McpPortOnStandin() : CUsbNodePortTest(kInstanceKey) {}

    void SetUp() override
    {
        CUsbNodePortTest::SetUp();
        ListThroughTheCache(m_hidTemplate);
    }

    std::unique_ptr<CPortBase> PlugAndOpen(const std::vector<std::string>& arguments = {})
    {
        return CUsbNodePortTest::PlugAndOpen(CUsbNodeStandin::EKind::SpiBridge, "04D8", "00DE", "MCP", arguments);
    }

    static bool Write(CPortBase& port, const Bytes& bytes) { return usbnode::Write(port, bytes); }
    static bool Read(CPortBase& port, uint32_t count, Bytes& bytes) { return usbnode::Read(port, count, bytes); }

    // The requests the bridge received from the position on: command and byte 1 each.
    std::vector<std::pair<uint8_t, uint8_t>> Requests(size_t from = 0) const
    {
        std::vector<std::pair<uint8_t, uint8_t>> requests;
        for (const CUsbNodeStandin::SReport& report : m_standin.ReadReports("1-2"))
        {
            if (report.direction == "out" && report.bytes.size() > 2)
            {
                requests.emplace_back(report.bytes[1], report.bytes[2]);
            }
        }
        requests.erase(requests.begin(), requests.begin() + static_cast<long>(std::min(from, requests.size())));
        return requests;
    }

    static size_t CountTransfers(const std::vector<std::pair<uint8_t, uint8_t>>& requests)
    {
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const auto& request) { return request.first == 0x42; }));
    }

    // A configuration command with the inputs (Void) and n Void returns.
    static bool Configure(CPortBase& port, uint32_t id, const std::vector<Bytes>& inputs, int returns,
                          std::vector<Bytes>& results)
    {
        CCommand_I command;
        command.SetCommand("Bridge configuration", id);
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            command.AddParameter(static_cast<int>(i), "input", ParameterType::Void);
            command.SetParameterData(static_cast<int>(i), inputs[i].data(), static_cast<uint32_t>(inputs[i].size()));
        }
        for (int i = 0; i < returns; ++i)
        {
            command.AddReturnParameter(i, "output", ParameterType::Void);
        }
        const bool result = port.ExecuteCommand(&command, 0);
        results.clear();
        for (int i = 0; i < returns; ++i)
        {
            Bytes bytes(command.GetReturnParameterLength(i));
            command.GetReturnParameterData(i, bytes.data(), static_cast<uint32_t>(bytes.size()));
            results.push_back(bytes);
        }
        return result;
    }

    CPort_USB m_hidTemplate;
};
} // namespace

TEST_F(McpPortOnStandin, WritesAndReadsCostSixtyByteTransfers)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    // A request of 10 bytes and 50 bytes of answer: one transfer of 60 bytes, the read served
    // from what it clocked in.
    const Bytes request = RequestFrame();
    ASSERT_EQ(request.size(), 10u);
    size_t before = Requests().size();
    ASSERT_TRUE(Write(*port, request));
    Bytes answer;
    ASSERT_TRUE(Read(*port, 50, answer));
    auto requests = Requests(before);
    EXPECT_EQ(CountTransfers(requests), 1u);
    EXPECT_EQ(requests.back(), (std::pair<uint8_t, uint8_t>(0x42, 60)));
    ASSERT_EQ(answer.size(), 50u);
    EXPECT_EQ(answer[0], 0x90);
    EXPECT_EQ(answer[1], 0x02);

    // 60 bytes exactly: a pure write transfer, then a read transfer of 60 bytes.
    before = Requests().size();
    ASSERT_TRUE(Write(*port, Bytes(60, 0x11)));
    EXPECT_EQ(CountTransfers(Requests(before)), 1u);
    ASSERT_TRUE(Read(*port, 10, answer));
    requests = Requests(before);
    EXPECT_EQ(CountTransfers(requests), 2u);
    EXPECT_EQ(requests.back(), (std::pair<uint8_t, uint8_t>(0x42, 60)));

    // Nothing to write or to read fails.
    EXPECT_FALSE(Write(*port, Bytes()));
    EXPECT_FALSE(Read(*port, 0, answer));
}

TEST_F(McpPortOnStandin, ARefusedTransferIsPolledUntilTheTimeOut)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen({"--spi-status:248"});
    ASSERT_TRUE(port->SetPortSettings(1000000, 100, false, nullptr));
    const size_t before = Requests().size();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Write(*port, RequestFrame()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_LE(elapsed, std::chrono::milliseconds(100 + 2000));
    EXPECT_GT(CountTransfers(Requests(before)), 1u);
}

TEST_F(McpPortOnStandin, ATransferThatEndsWithBytesMissingIsRestarted)
{
    // The bridge ends each transfer after 30 bytes: the rest comes in a restarted transfer, and
    // the answer is the one of a whole transfer.
    std::unique_ptr<CPortBase> port = PlugAndOpen({"--spi-chunk:30"});
    const size_t before = Requests().size();
    ASSERT_TRUE(Write(*port, RequestFrame()));
    Bytes answer;
    ASSERT_TRUE(Read(*port, 50, answer));
    const auto requests = Requests(before);
    EXPECT_EQ(CountTransfers(requests), 2u);
    // The transfer size set again for the 30 bytes still missing.
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::pair<uint8_t, uint8_t>(0x42, 30)),
              requests.end());
    ASSERT_EQ(answer.size(), 50u);
    EXPECT_EQ(answer[0], 0x90);
    EXPECT_EQ(answer[1], 0x02);
}

TEST_F(McpPortOnStandin, AHidRecordIsNotOpenedAndTheConfigurationCommandsReachTheBridge)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
    ASSERT_TRUE(m_hidTemplate.InitGateway("HID", nullptr));
    ASSERT_TRUE(m_template.InitGateway("MCP", nullptr));
    std::vector<CStdStr> hidNames;
    ASSERT_TRUE(m_hidTemplate.GetPortNames(&hidNames, nullptr));
    ASSERT_EQ(hidNames.size(), 1u);
    std::unique_ptr<CPortBase> other = m_template.Clone();
    CErrorInfo errorInfo;
    EXPECT_FALSE(other->OpenPort(hidNames[0], &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);

    // The transfer settings round trip; bytes 14-15 are the transfer size.
    Bytes settings(20);
    for (size_t i = 0; i < settings.size(); ++i)
    {
        settings[i] = static_cast<uint8_t>(0xA0 + i);
    }
    settings[14] = 42;
    settings[15] = 0;
    std::vector<Bytes> results;
    ASSERT_TRUE(Configure(*port, CGatewayUSBToMcpDrv::kWriteTransferSettings, {settings}, 0, results));
    ASSERT_TRUE(Configure(*port, CGatewayUSBToMcpDrv::kReadTransferSettings, {}, 1, results));
    EXPECT_EQ(results[0], settings);

    // The five blocks, bit 7 of byte 14 of the first cleared.
    const std::vector<Bytes> blocks(5, Bytes(60, 0xFF));
    ASSERT_TRUE(Configure(*port, CGatewayUSBToMcpDrv::kWriteBlocks, blocks, 0, results));
    ASSERT_TRUE(Configure(*port, CGatewayUSBToMcpDrv::kReadBlocks, {}, 5, results));
    Bytes first(60, 0xFF);
    first[14] = 0x7F;
    EXPECT_EQ(results[0], first);
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ(results[i], Bytes(60, 0xFF)) << i;
    }

    // One raw exchange: the request and 40 bytes clocked in after it.
    const size_t before = Requests().size();
    const uint32_t toRead = 40;
    const Bytes request = RequestFrame();
    ASSERT_TRUE(Configure(*port, CGatewayUSBToMcpDrv::kRawExchange,
                          {request, Bytes(reinterpret_cast<const uint8_t*>(&toRead),
                                          reinterpret_cast<const uint8_t*>(&toRead) + 4)},
                          2, results));
    uint32_t sent = 0;
    ASSERT_EQ(results[0].size(), 4u);
    std::copy(results[0].begin(), results[0].end(), reinterpret_cast<uint8_t*>(&sent));
    EXPECT_EQ(sent, request.size());
    ASSERT_EQ(results[1].size(), 40u);
    EXPECT_EQ(results[1][0], 0x90);
    const auto requests = Requests(before);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().first, 0x11);
    EXPECT_EQ(CountTransfers(requests), 1u);
}

TEST_F(McpPortOnStandin, OneCacheNamesTheDevicesOfAllFourDriversAndEachGatewayListsItsOwn)
{
    CStandinFtdiDevices ftdi;
    ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::SpiBridge, "1-2", "04D8", "00DE"));
    ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
    ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::Cdc, "1-4", "1234", "F001"));
    m_standin.GetTree().AddDevice("1-5", 1, 9, "0403", "6001", "FT12AB34");
    m_standin.GetTree().AddInterface("1-5:1.0", "ttyUSB0/tty/ttyUSB0");
    ftdi.AddScriptedDevice("FT12AB34", 0x21, "0403:6001", "");
    CPort_USB templates[4];
    const char* drivers[] = {"FTD2xx", "HID", "MCP", "CDC"};
    const char* chains[] = {"1-5", "1-3", "1-2", "1-4"};
    std::set<CStdStr> all;
    for (int i = 0; i < 4; ++i)
    {
        templates[i].SetDeviceInfoHandling(&m_cache);
        templates[i].SetInterfaceName("USB");
        ASSERT_TRUE(templates[i].InitGateway(drivers[i], nullptr)) << drivers[i];
    }
    for (int i = 0; i < 4; ++i)
    {
        // The names again now that every driver's ids are registered.
        ASSERT_TRUE(templates[i].UpdatePortNames(nullptr));
        std::vector<CStdStr> names;
        ASSERT_TRUE(templates[i].GetPortNames(&names, nullptr));
        ASSERT_EQ(names.size(), 1u) << drivers[i];
        EXPECT_EQ(m_cache.FindDeviceInfo(names[0])->GetPortChain(), chains[i]) << drivers[i];
        all.insert(names[0]);
    }
    EXPECT_EQ(all, (std::set<CStdStr>{"USB0", "USB1", "USB2", "USB3"}));
}
