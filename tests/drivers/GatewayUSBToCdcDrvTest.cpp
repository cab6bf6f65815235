// The USB port and its CDC gateway on the simulator's pseudo-terminal, which the fixture tree's
// tty node links to: transfers of nothing, answers that come a byte at a time, a silent device,
// the baud rate on the line, and no second try of a failed open; on a pseudo-terminal of the test's
// own: the error codes of failed transfers, a reset that keeps what was written, and bytes that came
// together handed out read by read (a read that may end early taking what came) until a reset
// drops them.
#include "drivers/gateways/GatewayUSBToCdcDrv.h"

#include "core/error/ErrorCodes.h"
#include "drivers/ports/Port_USB.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "protocol/ZeltoSerialV2Frame.h"
#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/PtyPair.h"
#include "tests/drivers/UsbNodeCommands.h"
#include "tests/drivers/UsbNodePortFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
using usbnode::Bytes;
using usbnode::RequestFrame;

constexpr int32_t kInstanceKey = 0x5F7D0004;

class CdcPortOnPty : public CUsbNodePortTest
{
protected:
    CdcPortOnPty() : CUsbNodePortTest(kInstanceKey) {}

    std::unique_ptr<CPortBase> PlugAndOpen(const std::vector<std::string>& arguments = {})
    {
        return CUsbNodePortTest::PlugAndOpen(CUsbNodeStandin::EKind::Cdc, "1234", "F001", "CDC", arguments);
    }

    static bool Write(CPortBase& port, const Bytes& bytes, uint32_t& code)
    {
        return usbnode::Write(port, bytes, &code);
    }
    static bool Read(CPortBase& port, uint32_t count, Bytes& bytes, uint32_t& code)
    {
        return usbnode::Read(port, count, bytes, &code);
    }

    // The device's node links to a pseudo-terminal that the test plays; the port is open on it
    // with a time-out of 100 ms. The line is made after the device is plugged, so that no process
    // the stand-in starts holds it open.
    void OpenOnLine(std::unique_ptr<CPtyPair>& line, std::unique_ptr<CPortBase>& port)
    {
        ASSERT_TRUE(m_standin.Plug(CUsbNodeStandin::EKind::Cdc, "1-2", "1234", "F001"));
        line = std::make_unique<CPtyPair>();
        ASSERT_TRUE(line->IsValid());
        const std::string node = m_standin.GetNodePath("1-2");
        std::filesystem::remove(node);
        std::filesystem::create_symlink(line->GetSlavePath(), node);
        ASSERT_TRUE(m_template.InitGateway("CDC", nullptr));
        port = m_template.Clone();
        CErrorInfo errorInfo;
        ASSERT_TRUE(port->OpenPort("USB0", &errorInfo)) << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(port->SetPortSettings(1000000, 100, false, nullptr));
    }
};
} // namespace

TEST_F(CdcPortOnPty, AnAnswerThatComesAByteAtATimeIsReadWhole)
{
    // The device sends its answer one byte every 5 ms: every short read goes on where it got to.
    std::unique_ptr<CPortBase> port = PlugAndOpen({"--byte-delay:5"});
    ASSERT_TRUE(port->SetPortSettings(1000000, 500, false, nullptr));
    uint32_t code = 0;
    ASSERT_TRUE(Write(*port, RequestFrame(), code));
    Bytes answer;
    // The answer frame to the short request: header, code and four data bytes, CRC.
    ASSERT_TRUE(Read(*port, 14, answer, code)) << std::hex << code;
    ASSERT_EQ(answer.size(), 14u);
    EXPECT_EQ(answer[0], 0x90);
    EXPECT_EQ(answer[1], 0x02);
    EXPECT_EQ(answer[2], 0x00);
    EXPECT_EQ(answer[3], 0x04);
    CZeltoSerialV2Frame frame;
    frame.BeginReceived(answer[2], answer[3], 8);
    frame.StoreReceived(0, answer.data() + 4, 10);
    uint16_t crc = 0;
    EXPECT_TRUE(frame.IsReceivedCrcValid(&crc));
}

TEST_F(CdcPortOnPty, TransfersOfNothingASilentDeviceAndTheBaudRate)
{
    std::unique_ptr<CPortBase> port = PlugAndOpen();
    uint32_t code = 0xFF;
    EXPECT_TRUE(Write(*port, Bytes(), code));
    EXPECT_EQ(code, 0u);
    Bytes bytes;
    EXPECT_FALSE(Read(*port, 0, bytes, code));
    EXPECT_EQ(code, 0u);

    // Nothing was asked: the read ends with the time-out.
    ASSERT_TRUE(port->SetPortSettings(1000000, 100, false, nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Read(*port, 10, bytes, code));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, ErrorCode::kUsbReadData);
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_LE(elapsed, std::chrono::milliseconds(100 + 1000));

    // Any rate the port driver takes; the line shows it.
    CErrorInfo errorInfo;
    ASSERT_TRUE(port->SetPortSettings(115200, 100, false, &errorInfo)) << std::hex << errorInfo.GetErrorCode();
    const int line = ::open(m_standin.GetNodePath("1-2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(line, &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B115200));
    ::close(line);

    // A failed open is not tried again.
    EXPECT_FALSE(port->ReloadDevices());
}

// On a line of the test: a read of nothing after a read that filled the gateway's buffer still fails without a code; a reset drops what waited to be
// read but not what was written; a write to a peer that went away fails with the write code.
TEST_F(CdcPortOnPty, FailedTransfersAndTheResetOnALineOfTheTest)
{
    std::unique_ptr<CPtyPair> line;
    std::unique_ptr<CPortBase> port;
    ASSERT_NO_FATAL_FAILURE(OpenOnLine(line, port));
    CErrorInfo errorInfo;

    uint32_t code = 0;
    Bytes bytes;
    ASSERT_TRUE(line->WriteToMaster({1, 2, 3}));
    ASSERT_TRUE(Read(*port, 3, bytes, code)) << std::hex << code;
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    EXPECT_FALSE(Read(*port, 0, bytes, code));
    EXPECT_EQ(code, 0u);

    ASSERT_TRUE(line->WriteToMaster({7, 7}));
    ASSERT_TRUE(Write(*port, {4, 5}, code));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(port->ResetPort(&errorInfo)) << std::hex << errorInfo.GetErrorCode();
    EXPECT_EQ(line->ReadFromMaster(2, 1000), (Bytes{4, 5}));
    EXPECT_FALSE(Read(*port, 2, bytes, code));
    EXPECT_EQ(code, ErrorCode::kUsbReadData);

    line->CloseMaster();
    EXPECT_FALSE(Write(*port, {6}, code));
    EXPECT_EQ(code, ErrorCode::kUsbWriteData);
}

// Bytes that came together are handed out read by read, in order and each once, also when a read
// asks for fewer than came; a reset drops those that came and were not yet handed out, and the
// next read gets only what the device sends after it.
TEST_F(CdcPortOnPty, BytesThatCameTogetherAreHandedOutInOrderUntilAReset)
{
    std::unique_ptr<CPtyPair> line;
    std::unique_ptr<CPortBase> port;
    ASSERT_NO_FATAL_FAILURE(OpenOnLine(line, port));
    uint32_t code = 0;
    ASSERT_TRUE(Write(*port, {0x10}, code));
    ASSERT_TRUE(line->WriteToMaster({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (const Bytes& expected : {Bytes{1, 2, 3, 4}, Bytes{5, 6, 7}, Bytes{8}})
    {
        Bytes bytes;
        ASSERT_TRUE(Read(*port, static_cast<uint32_t>(expected.size()), bytes, code)) << std::hex << code;
        EXPECT_EQ(bytes, expected);
    }
    // One byte is left of what came: a read of two waits for the second.
    ASSERT_TRUE(line->WriteToMaster({10}));
    Bytes bytes;
    ASSERT_TRUE(Read(*port, 2, bytes, code)) << std::hex << code;
    EXPECT_EQ(bytes, (Bytes{9, 10}));

    ASSERT_TRUE(line->WriteToMaster({11, 12, 13}));
    ASSERT_TRUE(Read(*port, 1, bytes, code)) << std::hex << code;
    EXPECT_EQ(bytes, (Bytes{11}));
    CErrorInfo errorInfo;
    ASSERT_TRUE(port->ResetPort(&errorInfo)) << std::hex << errorInfo.GetErrorCode();
    EXPECT_FALSE(Read(*port, 1, bytes, code));
    EXPECT_EQ(code, ErrorCode::kUsbReadData);
    ASSERT_TRUE(line->WriteToMaster({14}));
    ASSERT_TRUE(Read(*port, 1, bytes, code)) << std::hex << code;
    EXPECT_EQ(bytes, (Bytes{14}));

    // A read that may end after 2 bytes takes what came beyond them, up to the count asked for,
    // without waiting for the count; the next one goes on where it stopped.
    ASSERT_TRUE(line->WriteToMaster({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Bytes first;
    ASSERT_TRUE(usbnode::Read(*port, 5, first, &code, 2)) << std::hex << code;
    ASSERT_GE(first.size(), 2u);
    ASSERT_LE(first.size(), 5u);
    Bytes rest;
    const auto missing = static_cast<uint32_t>(9 - first.size());
    ASSERT_TRUE(usbnode::Read(*port, 100, rest, &code, missing)) << std::hex << code;
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
