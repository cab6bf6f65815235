/*
 * Runs built-in interface kinds through the manager. The first tests cover how kinds are added,
 * updated and refused. The fixture then leads a serial port over a pseudo-terminal: SetUp creates
 * the terminal, registers its path in the settings store and adds the RS232 interface, in that
 * order. Its test opens the port, moves bytes both ways while tracing, and closes it, with the
 * test code acting as the device on the master side. Each manager here has a key of its own,
 * because managers with equal keys share their handles.
 */
#include "FakeRoute.h"

#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "interface/Command_I_RS232.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <unistd.h>

TEST(InterfaceManagerKinds, UnknownKindsAndKindsWithoutAdaptersAddNoInterface)
{
    CInterfaceManager manager(0x4E40);
    CErrorInfo unknownKind;
    EXPECT_FALSE(manager.AddInterface("CAN", &unknownKind));
    std::vector<CStdStr> names;
    ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
    EXPECT_TRUE(names.empty());
    // No NI adapter is connected here: the first kind already fails, so no later kind is added.
    EXPECT_FALSE(manager.InitInterfaces(nullptr));
    ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
    EXPECT_TRUE(names.empty());
}

TEST(InterfaceManagerKinds, AddAndUpdateKeepOneInterfacePerName)
{
    CTestInterfaceManager manager(0x4E41);
    // The fake interface is there so that the update further down has something to drop.
    manager.AddFakeInterface("Fake", std::make_shared<SFakeDriver>(), {"P1"});
    ASSERT_TRUE(manager.AddInterface("RS232", nullptr));
    // Adding a kind again in other letter case succeeds but adds no second entry, as the list of
    // two names shows.
    ASSERT_TRUE(manager.AddInterface("rs232", nullptr));
    std::vector<CStdStr> names;
    ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{"Fake", "RS232"}));
    EXPECT_TRUE(manager.IsInterfaceName("Rs232"));

    // The update keeps only the names the kind offers now, whatever their kind.
    ASSERT_TRUE(manager.UpdateInterface("RS232", nullptr));
    ASSERT_TRUE(manager.GetInterfaceNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{"RS232"}));
    // The serial interface has no interface gateway to ask for port modes; its ports have them.
    std::vector<CStdStr> modes;
    CErrorInfo noGateway;
    EXPECT_FALSE(manager.GetPortModes("RS232", &modes, &noGateway));
    EXPECT_EQ(noGateway.GetErrorCode(), ErrorCode::kInternal);
    CErrorInfo errorInfo;
    EXPECT_FALSE(manager.UpdatePortNames("RS232", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kFunctionNotSupported);
    CErrorInfo badName;
    // The update removed "Fake", so the manager no longer knows the name; the error is therefore
    // about the interface and not about an unsupported function.
    EXPECT_FALSE(manager.UpdatePortNames("Fake", &badName));
    EXPECT_EQ(badName.GetErrorCode(), ErrorCode::kBadInterfaceName);
}

namespace
{
// A pseudo-terminal registered as a serial port in the machine side of the settings store; the
// test plays the device on the master.
class InterfaceManagerOnRS232 : public testing::Test
{
protected:
    void SetUp() override
    {
        // openpty writes the path without being told the buffer size, so the array has to be
        // generous.
        char path[256] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, path, nullptr, nullptr), 0);
        m_path = path;
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        // The value is stored with its terminating zero, as string values in a registry are. It is
        // written before the interface is added, so the path is present whenever the interface
        // looks for its ports.
        ASSERT_TRUE(key->WriteValue("\\Device\\InterfaceTestPty", CSettingsKey::kTypeString, m_path + '\0'));
        ASSERT_TRUE(m_manager.AddInterface("RS232", nullptr));
    }
    void TearDown() override
    {
        // The ports are closed while the terminal still exists. GoogleTest also runs TearDown
        // after a fatal failure in SetUp; the descriptors may then still be -1, for which close
        // merely returns an error.
        m_manager.CloseAllPorts(nullptr);
        close(m_master);
        close(m_slave);
    }

    // Collects bytes until count is reached, because one read may deliver fewer than asked for. On
    // a timeout or error it returns what it has, so the caller's comparison fails instead of the
    // test hanging.
    std::vector<uint8_t> ReadFromMaster(size_t count)
    {
        std::vector<uint8_t> bytes;
        pollfd waiting{m_master, POLLIN, 0};
        // The 5000 milliseconds apply to each wait, not to the whole call.
        while (bytes.size() < count && poll(&waiting, 1, 5000) > 0)
        {
            uint8_t buffer[64];
            // Asks for no more than is still missing, so later bytes stay for the next call: with
            // 1 of 3 bytes received, the limit is 2.
            const ssize_t got = read(m_master, buffer, std::min(sizeof(buffer), count - bytes.size()));
            if (got <= 0)
            {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    int m_master = -1;
    // Kept open for the whole test, so the master does not see a hang-up while the port under test
    // is closed.
    int m_slave = -1;
    std::string m_path;
    CInterfaceManager m_manager{0x4E42};
};
}

TEST_F(InterfaceManagerOnRS232, MovesBytesThroughTheSerialRouteAndTracesThem)
{
    std::vector<CStdStr> ports;
    ASSERT_TRUE(m_manager.GetPortNames("RS232", &ports, nullptr));
    // The machine may have other serial ports, so the path is searched for and not expected at a
    // fixed place.
    ASSERT_NE(std::find(ports.begin(), ports.end(), m_path), ports.end());

    const uint32_t handle = m_manager.OpenInterfacePort("rs232", m_path, nullptr);
    ASSERT_EQ(handle, 0x10001u);
    // Both texts start with a value that is not expected, which shows that the empty filter was
    // really written.
    CStdStr driverName = "unset";
    CStdStr filter = "unset";
    ASSERT_TRUE(m_manager.GetDeviceFilter(handle, &driverName, &filter, nullptr));
    EXPECT_EQ(driverName, "RS232");
    EXPECT_EQ(filter, "");

    const std::string traceFile =
        (std::filesystem::temp_directory_path() / ("interface-rs232-" + std::to_string(getpid()) + ".txt")).string();
    ASSERT_TRUE(m_manager.StartTrace(handle, traceFile, nullptr));

    CCommand_I_RS232 writeCommand(1);
    const uint8_t bytes[] = {0x90, 0x02, 0x60};
    writeCommand.SetParameterData(0, bytes, sizeof(bytes));
    ASSERT_TRUE(m_manager.ExecuteCommand(&writeCommand, handle, 0));
    EXPECT_EQ(writeCommand.GetStatus(), CommandStatus::Successful);
    uint32_t written = 0;
    writeCommand.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(ReadFromMaster(3), (std::vector<uint8_t>{0x90, 0x02, 0x60}));

    const uint8_t answer[] = {0x01, 0xFE};
    // The answer is sent before the read command runs, so the bytes are already on their way when
    // it asks for them.
    ASSERT_EQ(write(m_master, answer, sizeof(answer)), 2);
    CCommand_I_RS232 readCommand(2);
    const uint32_t count = 2;
    readCommand.SetParameterData(0, &count, sizeof(count));
    ASSERT_TRUE(m_manager.ExecuteCommand(&readCommand, handle, 0));
    uint8_t received[2] = {};
    // The return value takes its length from the bytes received, and the check is fatal because
    // the buffer below holds just two.
    ASSERT_EQ(readCommand.GetReturnParameterLength(0), 2u);
    readCommand.GetReturnParameterData(0, received, sizeof(received));
    EXPECT_EQ(received[0], 0x01);
    EXPECT_EQ(received[1], 0xFE);

    // Tracing stops before the file is read, so that the lines looked for have been written out.
    ASSERT_TRUE(m_manager.StopTrace(handle, nullptr));
    // Binary mode keeps the "\r\n" at the line ends as it is in the file.
    std::ifstream file(traceFile, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(traceFile);
    // A trace line gives the bytes asked for, the bytes moved, and then each byte in hexadecimal
    // followed by a space, also after the last one.
    EXPECT_NE(text.str().find("WriteData Succeeded: ToDo 3, Done 3:90 02 60 \r\n"), std::string::npos);
    EXPECT_NE(text.str().find("ReadData Succeeded: ToDo 2, Done 2:01 FE \r\n"), std::string::npos);

    ASSERT_TRUE(m_manager.ClosePort(handle, nullptr));
    CErrorInfo closed;
    EXPECT_FALSE(m_manager.ClosePort(handle, &closed));
    EXPECT_EQ(closed.GetErrorCode(), ErrorCode::kHandleNotValid);
    // The template is whole again: the port opens once more under the first handle.
    EXPECT_EQ(m_manager.OpenInterfacePort("RS232", m_path, nullptr), 0x10001u);
}
