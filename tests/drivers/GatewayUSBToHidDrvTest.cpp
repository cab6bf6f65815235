// The USB port and its HID gateway on the simulator's stand-in HID device (a SOCK_SEQPACKET
// socket at the device node that the fixture USB tree names): how bytes become output reports,
// how input reports fill the block buffer, the report lengths that cannot carry data, the baud
// rates, the records that cannot be opened, the order of the port chains, the time-out with its
// drain, the write inhibit, and the rows of the reopen path.
#include "drivers/gateways/GatewayUSBToHidDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/DvxUserSettings.h"
#include "drivers/gateways/GatewayUSBToNodeDrv.h"
#include "drivers/ports/Port_USB.h"
#include "drivers/usb/HidDeviceInfo.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/UsbNodeCommands.h"
#include "tests/drivers/UsbNodePortFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
using usbnode::Bytes;
using usbnode::RequestFrame;

constexpr int32_t kInstanceKey = 0x5F7D0002;

Bytes Counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i + 1);
    }
    return bytes;
}

// The device's reports of one direction, once it has logged at least that many (a bounded wait:
// the stand-in logs a report as it takes it).
std::vector<CUsbNodeStandin::SReport> WaitForReports(const CUsbNodeStandin& standin, const char* direction,
                                                     size_t count)
{
    std::vector<CUsbNodeStandin::SReport> reports;
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        reports.clear();
        for (const CUsbNodeStandin::SReport& report : standin.ReadReports("1-2"))
        {
            if (report.direction == direction)
            {
                reports.push_back(report);
            }
        }
        if (reports.size() >= count)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reports;
}

// The system clock, with a record of the sleeps.
class CRecordingClock : public CDvxClockBase
{
public:
    uint64_t NowMicroseconds() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void Sleep(uint32_t milliseconds) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(milliseconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    void SleepMicroseconds(uint64_t microseconds) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_microsecondSleeps.push_back(microseconds);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, uint32_t milliseconds,
                 const std::function<bool()>& predicate) override
    {
        return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), predicate);
    }
    std::vector<uint32_t> TakeSleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_sleeps, {});
    }
    std::vector<uint64_t> TakeMicrosecondSleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_microsecondSleeps, {});
    }

private:
    std::mutex m_mutex;
    std::vector<uint32_t> m_sleeps;
    std::vector<uint64_t> m_microsecondSleeps;
};

// A clock that ticks in whole milliseconds: between reports that follow each other closely it
// shows no time at all.
class CMillisecondClock : public CRecordingClock
{
public:
    uint64_t NowMicroseconds() override { return CRecordingClock::NowMicroseconds() / 1000 * 1000; }
};

class HidPortOnStandin : public CUsbNodePortTest
{
protected:
    HidPortOnStandin() : CUsbNodePortTest(kInstanceKey) {}

    void TearDown() override { CDvxClock::Replace(nullptr); }

    // The HID device at 1-2 and the template listing it; then an open copy of the port.
    std::unique_ptr<CPortBase> PlugAndOpen(const std::vector<std::string>& arguments = {})
    {
        return CUsbNodePortTest::PlugAndOpen(CUsbNodeStandin::EKind::Hid, "1234", "7E01", "HID", arguments);
    }

    static uint32_t Write(CPortBase& port, const Bytes& bytes, uint32_t* written = nullptr)
    {
        uint32_t code = 0;
        usbnode::Write(port, bytes, &code, written);
        return code;
    }

    static bool Read(CPortBase& port, uint32_t count, Bytes& bytes, uint32_t& code)
    {
        return usbnode::Read(port, count, bytes, &code);
    }

    static CGatewayUSBToHidDrv& Gateway(CPortBase& port) { return dynamic_cast<CGatewayUSBToHidDrv&>(*port.GetGateway()); }

    CRecordingClock m_clock;
};
} // namespace

TEST_F(HidPortOnStandin, BytesAreCutIntoOutputReportsOfTheDevicesLength)
{
    struct SCase
    {
        const char* name;
        std::vector<std::string> arguments;
        uint32_t code;
        uint32_t written;
        // Payload bytes per report.
        std::vector<size_t> payloads;
    };
    const SCase cases[] = {
        {"OutputReportLength64", {}, 0, 150, {63, 63, 24}},
        {"OutputReportLength1", {"--report-bytes:63,0"}, ErrorCode::kNullPointer, 0, {}},
        {"OutputReportLength0", {"--report-bytes:63,none"}, ErrorCode::kNullPointer, 0, {}},
    };
    const Bytes bytes = Counting(150);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUsbNodeStandin standin;
        ASSERT_TRUE(standin.Plug(CUsbNodeStandin::EKind::Hid, "1-2", "1234", "7E01", c.arguments));
        ASSERT_TRUE(m_template.InitGateway("HID", nullptr));
        std::unique_ptr<CPortBase> port = m_template.Clone();
        ASSERT_TRUE(port->OpenPort("USB0", nullptr));
        uint32_t written = 0xFFFF;
        EXPECT_EQ(Write(*port, bytes, &written), c.code);
        EXPECT_EQ(written, c.written);
        ASSERT_TRUE(port->ClosePort(nullptr));
        std::vector<Bytes> reports;
        for (const CUsbNodeStandin::SReport& report : WaitForReports(standin, "out", c.payloads.size()))
        {
            reports.push_back(report.bytes);
        }
        ASSERT_EQ(reports.size(), c.payloads.size());
        size_t sent = 0;
        for (size_t i = 0; i < reports.size(); ++i)
        {
            // Report id 0, the payload, zeros after it.
            ASSERT_EQ(reports[i].size(), 64u);
            EXPECT_EQ(reports[i][0], 0);
            Bytes expected(63, 0);
            std::copy(bytes.begin() + static_cast<long>(sent), bytes.begin() + static_cast<long>(sent + c.payloads[i]),
                      expected.begin());
            EXPECT_EQ(Bytes(reports[i].begin() + 1, reports[i].end()), expected) << i;
            sent += c.payloads[i];
        }
    }
}

TEST_F(HidPortOnStandin, ABlockBufferServesReadsOfAnyLengthFromTheInputReports)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    const Bytes request = RequestFrame();
    ASSERT_EQ(Write(*port, request), 0u);
    Bytes first;
    uint32_t code = 0;
    ASSERT_TRUE(Read(*port, 20, first, code)) << std::hex << code;
    // The answer frame, then the report's fill bytes.
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first[0], 0x90);
    EXPECT_EQ(first[1], 0x02);
    EXPECT_EQ(Gateway(*port).GetUnreadCount(), 43u);
    Bytes second;
    ASSERT_TRUE(Read(*port, 10, second, code));
    EXPECT_EQ(second, Bytes(10, 0));
    EXPECT_EQ(Gateway(*port).GetUnreadCount(), 33u);
    // One input report came: the second read was served without the device.
    EXPECT_EQ(WaitForReports(m_standin, "in", 2).size(), 1u);

    // A read of nothing fails without a code; a reset empties the buffer.
    Bytes none;
    EXPECT_FALSE(Read(*port, 0, none, code));
    EXPECT_EQ(code, 0u);
    CErrorInfo errorInfo;
    ASSERT_TRUE(port->ResetPort(&errorInfo));
    EXPECT_EQ(Gateway(*port).GetUnreadCount(), 0u);

    // A read that may end after 4 bytes takes the one report the answer needs, and all it brought
    // up to the count asked for; the rest of it serves the next read.
    ASSERT_EQ(Write(*port, request), 0u);
    Bytes head;
    ASSERT_TRUE(usbnode::Read(*port, 50, head, &code, 4)) << std::hex << code;
    ASSERT_EQ(head.size(), 50u);
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 20), first);
    EXPECT_EQ(Gateway(*port).GetUnreadCount(), 13u);
    Bytes rest;
    ASSERT_TRUE(usbnode::Read(*port, 1000, rest, &code, 1)) << std::hex << code;
    EXPECT_EQ(rest, Bytes(13, 0));
}

TEST_F(HidPortOnStandin, InputLongerThanTheBlockBufferIsReadWhole)
{
    // Forty requests in one write: forty answers of one input report each, 2520 bytes without a
    // reset between them, more than the block buffer's 1024.
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    const Bytes request = RequestFrame();
    Bytes requests;
    for (int i = 0; i < 40; ++i)
    {
        requests.insert(requests.end(), request.begin(), request.end());
    }
    ASSERT_EQ(Write(*port, requests), 0u);
    Bytes bytes;
    uint32_t code = 0;
    ASSERT_TRUE(Read(*port, 40 * 63, bytes, code)) << std::hex << code;
    ASSERT_EQ(bytes.size(), 40u * 63);
    for (size_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(bytes[i * 63], 0x90) << i;
        EXPECT_EQ(bytes[i * 63 + 1], 0x02) << i;
    }
    EXPECT_EQ(Gateway(*port).GetUnreadCount(), 0u);
}

TEST_F(HidPortOnStandin, TheBaudRateAndTheRecordsAPortOpens)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    CErrorInfo errorInfo;
    EXPECT_FALSE(port->SetPortSettings(115200, 250, false, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(port->GetPortSettings(&baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_EQ(timeout, 250u);
    EXPECT_TRUE(port->SetPortSettings(1041700, 100, false, &errorInfo));
    ASSERT_TRUE(port->ClosePort(nullptr));

    // A record of another driver's class, as another USB gateway left it in the shared cache,
    // and an unplugged device do not open.
    {
        CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath() + "\\3 Ftd2xxDeviceInfo", true);
        ASSERT_TRUE(key.WriteString("", "USB3"));
        ASSERT_TRUE(key.WriteString("PortChain", "1-4"));
        ASSERT_TRUE(key.WriteDword("PluggedIn", 1));
    }
    ASSERT_TRUE(m_template.InitGateway("HID", nullptr));
    std::unique_ptr<CPortBase> other = m_template.Clone();
    ASSERT_NE(m_cache.FindDeviceInfo("USB3"), nullptr);
    EXPECT_FALSE(other->OpenPort("USB3", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort);

    m_standin.Unplug("1-2");
    ASSERT_TRUE(m_template.UpdateUsbDeviceInfos({}, nullptr));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 0);
    EXPECT_FALSE(other->OpenPort("USB0", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort);
}

TEST(HidPortChains, NumbersCompareAsNumbersAndAChainComesBeforeTheLongerOnesItBegins)
{
    const std::vector<std::vector<CStdStr>> cases = {
        {"1-10", "1-2", "2"},
        {"1-2-3", "1-2"},
        {"3-1", "1-4-2", "1-4"},
    };
    const std::vector<std::vector<CStdStr>> sorted = {
        {"1-2", "1-10", "2"},
        {"1-2", "1-2-3"},
        {"1-4", "1-4-2", "3-1"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        std::vector<std::unique_ptr<CUsbDeviceInfo>> records;
        for (const CStdStr& chain : cases[i])
        {
            records.push_back(std::make_unique<CHidDeviceInfo>());
            records.back()->Init(chain, "", 0x1234, 0x7E01, "");
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return ComparePortChains(*a, *b); });
        std::vector<CStdStr> chains;
        for (const auto& record : records)
        {
            chains.push_back(record->GetPortChain());
        }
        EXPECT_EQ(chains, sorted[i]) << i;
    }
}

TEST(UsbNodeDeviceIds, TheMakersIdsNameEveryDigitInUpperCase)
{
    const struct
    {
        uint16_t productId;
        const char* expected;
    } cases[] = {
        {0x7E01, "VID_1234&PID_7E01"},
        {0x0000, "VID_1234&PID_0000"},
        {0x00AF, "VID_1234&PID_00AF"},
        {0xFFFF, "VID_1234&PID_FFFF"},
        {0xC0DE, "VID_1234&PID_C0DE"},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(CGatewayUSBToNodeDrv::MakerDeviceId(entry.productId), entry.expected) << entry.productId;
    }
}

// A port lists its devices only once its names are wanted, and then every port made before it
// has listed first, in their order: the bridge port, made first and asked first, has given up
// the record of the port chain that the HID device now holds, which the HID port finds at USB0.
TEST_F(HidPortOnStandin, PortsListWhenTheirNamesAreWantedInTheOrderTheyWereMade)
{
    {
        CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath() + "\\0 Ftd2xxDeviceInfo", true);
        ASSERT_TRUE(key.WriteString("", "USB0"));
        ASSERT_TRUE(key.WriteString("PortChain", "1-2"));
        ASSERT_TRUE(key.WriteDword("PluggedIn", 1));
    }
    ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::Hid, "1-2", "1234", "7E01"));
    CPort_USB bridge;
    ListThroughTheCache(bridge);
    ASSERT_TRUE(bridge.InitGateway("FTD2xx", nullptr));
    ASSERT_TRUE(m_template.InitGateway("HID", nullptr));
    EXPECT_FALSE(m_cache.HasListed());

    EXPECT_FALSE(bridge.IsPortName("USB0"));
    EXPECT_TRUE(m_cache.HasListed());
    EXPECT_TRUE(m_template.IsPortName("USB0"));
    const std::unique_ptr<CUsbDeviceInfo> record = m_cache.FindDeviceInfo("USB0");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(IsKindOf(record.get(), CStdStr("CHidDeviceInfo")));
    std::unique_ptr<CPortBase> port = m_template.Clone();
    CErrorInfo errorInfo;
    EXPECT_TRUE(port->OpenPort("USB0", &errorInfo)) << std::hex << errorInfo.GetErrorCode();
}

TEST_F(HidPortOnStandin, ATimedOutTransferIsDrainedForHalfTheTimeOut)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    CRecordingClock& clock = m_clock;
    CDvxClock::Replace(&clock);
    struct SCase
    {
        uint32_t timeout;
        bool drains;
    };
    for (const SCase& c : {SCase{100, true}, SCase{1, false}})
    {
        SCOPED_TRACE(c.timeout);
        ASSERT_TRUE(port->SetPortSettings(1000000, c.timeout, false, nullptr));
        clock.TakeSleeps();
        const auto start = std::chrono::steady_clock::now();
        Bytes bytes;
        uint32_t code = 0;
        // Nothing was asked, so no report comes: two reads of a report time out.
        EXPECT_FALSE(Read(*port, 1, bytes, code));
        EXPECT_EQ(code, ErrorCode::kHidReadData);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const std::vector<uint32_t> sleeps = clock.TakeSleeps();
        if (c.drains)
        {
            // Each of the two attempts waits 100 ms and drains at least 50 ms, in pauses of 10 ms.
            EXPECT_GE(elapsed, std::chrono::milliseconds(300));
            EXPECT_LE(elapsed, std::chrono::milliseconds(300 + 2000));
            EXPECT_GE(sleeps.size(), 2u);
            EXPECT_LE(sleeps.size(), 10u);
            EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](uint32_t sleep) { return sleep == 10; }));
        }
        else
        {
            EXPECT_TRUE(sleeps.empty());
        }
    }
}

// The delay before a wait for a report is slept only where a transfer waits: a report that goes out
// at once sleeps nothing, a read that finds no report sleeps it before each wait.
TEST_F(HidPortOnStandin, TheWaitDelayGoesBeforeEachWaitOnly)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    CDvxClock::Replace(&m_clock);
    const uint32_t delay = 7;
    ASSERT_TRUE(port->GetGateway()->GetParameterSet()->SetValue("WaitForOverlappedResultDelayInMilliSeconds", &delay,
                                                                 sizeof(delay)));
    ASSERT_TRUE(port->SetPortSettings(1000000, 20, false, nullptr));
    m_clock.TakeSleeps();
    // Bytes that are no request: the device answers nothing.
    EXPECT_EQ(Write(*port, Bytes(10, 0x55)), 0u);
    EXPECT_EQ(m_clock.TakeSleeps(), std::vector<uint32_t>{});
    Bytes bytes;
    uint32_t code = 0;
    EXPECT_FALSE(Read(*port, 1, bytes, code));
    EXPECT_EQ(code, ErrorCode::kHidReadData);
    const std::vector<uint32_t> sleeps = m_clock.TakeSleeps();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), delay);
    // Each of the two reports waited at least once.
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), delay), 2);
}

// The writer sleeps through the inhibit, only what is left of each gap and not the next whole
// millisecond, so the five reports take at least the four gaps. (The stand-in stamps a report when
// its reader gets to it, which a loaded machine delays: its stamps show no gap reliably.)
TEST_F(HidPortOnStandin, ReportsNeverStartCloserThanTheWriteInhibit)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    CDvxClock::Replace(&m_clock);
    const uint32_t inhibit = 50000;
    ASSERT_TRUE(port->GetGateway()->GetParameterSet()->SetValue("WriteInhibitTimeInMicroSeconds", &inhibit,
                                                                 sizeof(inhibit)));
    const auto wallStart = std::chrono::steady_clock::now();
    ASSERT_EQ(Write(*port, Counting(300)), 0u);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(wall, 4 * inhibit / 1e6);
    EXPECT_EQ(WaitForReports(m_standin, "out", 5).size(), 5u);
    EXPECT_EQ(m_clock.TakeSleeps(), std::vector<uint32_t>{});
    // A writer that spins on the clock instead of sleeping makes no sleep at all.
    const std::vector<uint64_t> sleeps = m_clock.TakeMicrosecondSleeps();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_LE(std::accumulate(sleeps.begin(), sleeps.end(), uint64_t{0}), 4u * inhibit);
}

// A report that follows the last one within the clock's tick still waits out the whole gap.
TEST_F(HidPortOnStandin, TheWriteInhibitHoldsWhenTheClockShowsNoTimeSinceTheLastReport)
{
    CMillisecondClock clock;
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    CDvxClock::Replace(&clock);
    const uint32_t inhibit = 2000;
    ASSERT_TRUE(port->GetGateway()->GetParameterSet()->SetValue("WriteInhibitTimeInMicroSeconds", &inhibit,
                                                                 sizeof(inhibit)));
    ASSERT_EQ(Write(*port, Counting(300)), 0u);
    EXPECT_EQ(WaitForReports(m_standin, "out", 5).size(), 5u);
    // Each of the four reports after the first slept at least once.
    EXPECT_GE(clock.TakeMicrosecondSleeps().size(), 4u);
    port.reset();
    CDvxClock::Replace(nullptr);
}

TEST_F(HidPortOnStandin, TheRowsOfTheReopenPath)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), getpid());
    CStdStr chain;
    EXPECT_TRUE(port->GetDevicePath("USB0", &chain, nullptr));
    EXPECT_EQ(chain, "1-2");
    CRecordingClock& clock = m_clock;
    CDvxClock::Replace(&clock);
    EXPECT_TRUE(port->ReloadDevices());
    EXPECT_EQ(clock.TakeSleeps(), std::vector<uint32_t>{CGatewayUSBToHidDrv::kOpenRetryDelay});
    CDvxClock::Replace(nullptr);
    // A port that goes with its device open closes it and gives it free.
    port.reset();
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    EXPECT_TRUE(m_cache.FindDeviceInfo("USB0")->GetOpenedBy().empty());
}
