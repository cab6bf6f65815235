/*
 * Drives the RS232 route from the port object down to the line of a pseudo-terminal. The fixture
 * registers the slave path as a serial port, gives a port template its device-info handling and
 * gateway, and clones it into the port that the tests open. Transfers travel as command objects
 * through ExecuteCommand, while the test acts as the device on the master end. The checks cover
 * the returned data, the error code for each kind of refusal, and whether the port's remembered
 * settings match those the kernel holds.
 */
#include "drivers/gateways/GatewayRS232ToWin32.h"

#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/PtyPair.h"
#include "drivers/ports/Port_RS232.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"
#include "interface/Command_I_RS232.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include <termios.h>

namespace
{
// These numbers select the command when it is constructed. A test below uses 3 as a number that
// the route does not handle.
constexpr uint32_t kWriteData = 1;
constexpr uint32_t kReadData = 2;

// The RS232 route on a pseudo-terminal registered as a serial port: the port template of the
// interface, with its gateway set up by driver name, and the port copy that a handle opens.
class GatewayRS232OnPty : public ::testing::Test
{
protected:
    // The order matters. The handling must be set before InitGateway, which fails without one, and
    // the clone is taken last so that it comes from a complete template.
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\Pty0", CSettingsKey::kTypeString, m_pty.GetSlavePath() + '\0'));
        m_template.SetDeviceInfoHandling(&m_handling);
        m_template.SetInterfaceName("RS232");
        ASSERT_TRUE(m_template.InitGateway("RS232", nullptr));
        m_port = m_template.Clone();
        ASSERT_NE(m_port, nullptr);
    }

    bool Open(CErrorInfo* errorInfo = nullptr) { return m_port->OpenPort(m_pty.GetSlavePath(), errorInfo); }

    // Runs the command on the port; answers the command's error code (0 on success).
    uint32_t Run(CCommand_I_RS232& command)
    {
        m_port->ExecuteCommand(&command, 0);
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    // The count is fetched after a failure too, so the caller's old value does not survive: a
    // refused empty write turns 7 into 0.
    uint32_t Write(const std::vector<uint8_t>& bytes, uint32_t& written)
    {
        CCommand_I_RS232 command(kWriteData);
        command.SetParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        const uint32_t code = Run(command);
        command.GetReturnParameterData(0, &written, sizeof(written));
        return code;
    }

    // The vector takes the length of the returned parameter, not the count asked for. After a
    // failed read that length is zero, so older contents of the vector are dropped. Each call also
    // checks that the command's status agrees with its error code.
    uint32_t Read(uint32_t count, std::vector<uint8_t>& bytes)
    {
        CCommand_I_RS232 command(kReadData);
        command.SetParameterData(0, &count, sizeof(count));
        const uint32_t code = Run(command);
        bytes.resize(command.GetReturnParameterLength(0));
        // An empty vector may have no storage to point to, so there is nothing to fetch into.
        if (!bytes.empty())
        {
            command.GetReturnParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        EXPECT_EQ(command.GetStatus(), code == 0 ? CommandStatus::Successful : CommandStatus::Failed);
        return code;
    }

    speed_t LineSpeed() const
    {
        termios line{};
        EXPECT_EQ(::tcgetattr(m_pty.GetSlave(), &line), 0);
        return ::cfgetospeed(&line);
    }

    CTemporarySettingsRoot m_root;
    CPtyPair m_pty;
    // The template receives the address of this member, so it is declared before the template and
    // the port and is destroyed after both.
    CRs232DeviceInfoHandling m_handling;
    CPort_RS232 m_template;
    std::unique_ptr<CPortBase> m_port;
};

TEST_F(GatewayRS232OnPty, ListsTheRegisteredPortAndOffersTheSerialSettings)
{
    std::vector<CStdStr> names;
    ASSERT_TRUE(m_template.GetPortNames(&names, nullptr));
    // Counts the entries instead of just searching, so that a port listed twice would fail.
    EXPECT_EQ(std::count(names.begin(), names.end(), m_pty.GetSlavePath()), 1);
    ASSERT_NE(m_handling.FindDeviceInfo(m_pty.GetSlavePath()), nullptr);
    EXPECT_EQ(m_handling.GetDeviceInfos().size(), names.size());

    std::vector<int32_t> rates;
    ASSERT_TRUE(m_template.GetBaudrateSelection(&rates, nullptr));
    EXPECT_EQ(rates, (std::vector<int32_t>{9600, 14400, 19200, 38400, 57600, 115200}));
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_template.GetDefaultPortSettings(&baudrate, &timeout, nullptr));
    // These defaults also take effect when a port is opened without other settings, as the test of
    // opening shows.
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 500u);
    std::vector<CStdStr> modes;
    ASSERT_TRUE(m_template.GetPortModes(&modes, nullptr));
    EXPECT_EQ(modes, (std::vector<CStdStr>{"Standard", "EvenParity"}));

    CStdStr producer;
    ASSERT_TRUE(m_template.GetGateway()->GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayRS232ToWin32");
}

TEST_F(GatewayRS232OnPty, TheDriverNameIsCaseSensitive)
{
    CPort_RS232 port;
    port.SetDeviceInfoHandling(&m_handling);
    // Only the case differs from the name that the fixture uses with success.
    EXPECT_FALSE(port.InitGateway("rs232", nullptr));
    EXPECT_EQ(port.GetGateway(), nullptr);
    // A port without a device-info handling cannot list its ports and keeps no gateway.
    CPort_RS232 lonely;
    EXPECT_FALSE(lonely.InitGateway("RS232", nullptr));
    EXPECT_EQ(lonely.GetGateway(), nullptr);
}

TEST_F(GatewayRS232OnPty, OpeningConfiguresTheCurrentSettings)
{
    CErrorInfo errorInfo;
    ASSERT_TRUE(Open(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    CStdStr name;
    ASSERT_TRUE(m_port->GetPortName(&name));
    EXPECT_EQ(name, m_pty.GetSlavePath());
    // No settings were sent by the test, so opening alone brought the line to the default rate.
    EXPECT_EQ(LineSpeed(), static_cast<speed_t>(B115200));

    // 14400 has no speed code, which is why the rate is read back as a number here and not through
    // LineSpeed.
    ASSERT_TRUE(m_port->SetPortSettings(14400, 100, false, &errorInfo));
    SLineReadBack line;
    ASSERT_TRUE(ReadLineSettings(m_pty.GetSlave(), line));
    EXPECT_EQ(line.outputSpeed, 14400u);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_port->GetPortSettings(&baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 14400u);
    EXPECT_EQ(timeout, 100u);
}

TEST_F(GatewayRS232OnPty, OpenRefusesNamesOutsideTheListAndBusyPorts)
{
    CStdStr upper = m_pty.GetSlavePath();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Three ways of missing the list: a listed name in the wrong case, a path that was never
    // registered, and an empty name. All of them give the same code, and the gateway is named as
    // the producer of the error.
    for (const CStdStr& name : {upper, CStdStr("/dev/pts/none"), CStdStr()})
    {
        CErrorInfo errorInfo;
        EXPECT_FALSE(m_port->OpenPort(name, &errorInfo)) << name;
        EXPECT_EQ(errorInfo.GetErrorCode(), 0x20000004u) << name;
        ASSERT_NE(errorInfo.GetProducer(), nullptr);
        EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "GatewayRS232ToWin32");
    }
    // A port that another handle holds: "Access denied", as a serial port that is in use answers.
    ASSERT_TRUE(Open());
    std::unique_ptr<CPortBase> second = m_template.Clone();
    CErrorInfo errorInfo;
    EXPECT_FALSE(second->OpenPort(m_pty.GetSlavePath(), &errorInfo));
    // The name is in the list this time, so the code differs from the 0x20000004 of an unknown
    // name: a caller can tell a busy port from a missing one.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x2000000Bu);
}

TEST_F(GatewayRS232OnPty, BytesRoundTripThroughTheCommands)
{
    ASSERT_TRUE(Open());
    const std::vector<uint8_t> frame = {0x90, 0x02, 0x60, 0x02, 0x01, 0x00, 0x10, 0x00, 0x6B, 0x8D};
    uint32_t written = 0;
    ASSERT_EQ(Write(frame, written), 0u);
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(m_pty.ReadFromMaster(frame.size(), 1000), frame);

    const std::vector<uint8_t> answer = {0x90, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x92, 0x01, 0x02, 0x00};
    ASSERT_TRUE(m_pty.WriteToMaster(answer));
    std::vector<uint8_t> received;
    ASSERT_EQ(Read(static_cast<uint32_t>(answer.size()), received), 0u);
    EXPECT_EQ(received, answer);
}

TEST_F(GatewayRS232OnPty, ShortReadFailsWithoutData)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_port->SetPortSettings(9600, 100, false, nullptr));
    ASSERT_TRUE(m_pty.WriteToMaster({1, 2, 3, 4}));
    std::vector<uint8_t> received;
    // Four of ten bytes arrive before the time-out of 100 ms. The handle itself reports such a
    // partial count, but the command fails as a whole and returns none of the bytes.
    EXPECT_EQ(Read(10, received), 0x21000002u);
    EXPECT_TRUE(received.empty());
}

TEST_F(GatewayRS232OnPty, EmptyTransfersAndOversizedReadsAreRefused)
{
    ASSERT_TRUE(Open());
    uint32_t written = 7;
    EXPECT_EQ(Write({}, written), 0x10000002u);
    EXPECT_EQ(written, 0u);
    std::vector<uint8_t> received;
    EXPECT_EQ(Read(0, received), 0x10000002u);
    // The largest possible count gets a code of its own, apart from the one for a count of zero.
    EXPECT_EQ(Read(0xFFFFFFFF, received), 0x1000000Cu);
    EXPECT_TRUE(received.empty());
}

TEST_F(GatewayRS232OnPty, VanishedPeerGivesTheTransferErrors)
{
    ASSERT_TRUE(Open());
    // The time-out of 5000 ms lies well above the limit of 2 seconds checked below, so a read that
    // merely waited for its time-out would fail the test.
    ASSERT_TRUE(m_port->SetPortSettings(9600, 5000, false, nullptr));
    m_pty.CloseMaster();
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> received;
    // A line whose peer has gone is told apart from a silent one: "Port is not open".
    EXPECT_EQ(Read(8, received), 0x20000006u);
    uint32_t written = 0;
    EXPECT_EQ(Write({1, 2, 3}, written), 0x21000001u);
    EXPECT_EQ(written, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(m_port->ClosePort(nullptr));
}

TEST_F(GatewayRS232OnPty, RefusedSettingsLeaveTheCurrentOnes)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_port->SetPortSettings(38400, 200, false, nullptr));
    CErrorInfo errorInfo;
    // 230400 is not among the offered rates. The refused call repeats the time-out of 200, so the
    // checks below tell about the rate only; at the handle, a failed call does apply its time-out.
    EXPECT_FALSE(m_port->SetPortSettings(230400, 200, false, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x20000008u);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_port->GetPortSettings(&baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 38400u);
    EXPECT_EQ(timeout, 200u);
    EXPECT_EQ(LineSpeed(), static_cast<speed_t>(B38400));
    // Unchanged values with change-only send nothing and succeed.
    EXPECT_TRUE(m_port->SetPortSettings(38400, 200, true, &errorInfo));
    // The error info still held 0x20000008 from the refused call, so a successful call clears it.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
}

TEST_F(GatewayRS232OnPty, PortModeNeedsAnOpenPort)
{
    CErrorInfo errorInfo;
    // Unlike the handle, which keeps a mode given while no port is open, the port does not take it
    // over: the mode read below is still 0.
    EXPECT_FALSE(m_port->SetPortMode(1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x20000009u);
    uint16_t mode = 9;
    ASSERT_TRUE(m_port->GetPortMode(&mode, nullptr));
    EXPECT_EQ(mode, 0);
    // A missing output pointer is refused with the same code as an empty transfer.
    EXPECT_FALSE(m_port->GetPortMode(nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000002u);

    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_port->SetPortMode(1, &errorInfo));
    ASSERT_TRUE(m_port->GetPortMode(&mode, nullptr));
    EXPECT_EQ(mode, 1);
}

TEST_F(GatewayRS232OnPty, CloseAndResetReportTheirErrors)
{
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_port->ResetPort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x20000007u);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_port->ResetPort(&errorInfo));
    // The successful close deletes the port's gateway; the template's gateway never closes.
    EXPECT_TRUE(m_port->ClosePort(&errorInfo));
    EXPECT_EQ(m_port->GetGateway(), nullptr);
    // The template's gateway lives on after the port's has gone, but it answers a close with an
    // error.
    EXPECT_FALSE(m_template.GetGateway()->ClosePort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x20000005u);
}

TEST_F(GatewayRS232OnPty, CommandOfAnotherLayerIsNotHandled)
{
    ASSERT_TRUE(Open());
    CCommand_I_RS232 command(kWriteData);
    // Only the layer is wrong here; the command number stays valid. The second command below has
    // the right layer and an unknown number. Both are refused with the same code.
    command.SetLayer(Layer::Protocol);
    EXPECT_EQ(Run(command), 0x10000010u);
    CCommand_I_RS232 unknown(kReadData);
    unknown.SetCommand("RS232 Other", Layer::Interface, 3);
    EXPECT_EQ(Run(unknown), 0x10000010u);
}

TEST_F(GatewayRS232OnPty, CloneEmptiesTheSourcePortName)
{
    ASSERT_TRUE(Open());
    std::unique_ptr<CPortBase> copy = m_port->Clone();
    CStdStr name;
    ASSERT_TRUE(copy->GetPortName(&name));
    EXPECT_EQ(name, m_pty.GetSlavePath());
    // The name moved to the copy, so the source answers with success but an empty name, although
    // it was the one that opened the port.
    ASSERT_TRUE(m_port->GetPortName(&name));
    EXPECT_TRUE(name.empty());
    // The copy's gateway is a fresh one: it has not opened the port.
    EXPECT_NE(copy->GetGateway(), m_port->GetGateway());
    EXPECT_FALSE(copy->GetGateway()->ClosePort(nullptr));
}

TEST_F(GatewayRS232OnPty, CommandInfoDescribesReadThenWrite)
{
    ASSERT_TRUE(Open());
    CStdStr text;
    ASSERT_TRUE(m_port->GetCommandInfo(&text));
    const size_t group = text.find("CommandGroup");
    const size_t read = text.find("RS232 ReadData");
    const size_t write = text.find("RS232 WriteData");
    ASSERT_NE(group, std::string::npos);
    EXPECT_NE(text.find(m_pty.GetSlavePath()), std::string::npos);
    // A text that is not found gives npos, the largest value, which would pass as coming after the
    // group. Both positions are therefore asserted before the order is compared.
    ASSERT_NE(read, std::string::npos);
    ASSERT_NE(write, std::string::npos);
    EXPECT_LT(group, read);
    EXPECT_LT(read, write);
    EXPECT_FALSE(m_port->GetCommandInfo(nullptr));
}
}
