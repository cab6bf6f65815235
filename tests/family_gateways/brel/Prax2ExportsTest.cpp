// "PRAX2" through the exports on the simulated Brel device: the default combinations that a new
// communication model registers, a CAN one ("CANopen" on a stand-in adapter) and the USB one (the
// stand-in HID device of the maker's vendor id and product 0x7E01), each opening a working device;
// and the example host run on a pseudo-terminal.
#include "api/Tarvex.h"

#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ExportsCanNodeFixture.h"
#include "tests/support/UsbNodeStandin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
constexpr WORD kDomainIndex = 0x2201;
constexpr DWORD kNodeId = 5;

std::string BrelModelText()
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/brel.sim");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

HANDLE OpenPrax2(std::string stack, std::string interfaceName, std::string port)
{
    return OpenExportedDevice("PRAX2", stack, interfaceName, port);
}

// Objects of 1 to 1000 bytes written and read back through the exports.
void WriteAndReadBack(HANDLE handle)
{
    ExpectObjectsTravelWhole(handle, kDomainIndex, {1u, 2u, 4u, 5u, 255u, 600u, 1000u},
                             [](DWORD i, DWORD size) { return static_cast<BYTE>(i * 5 + size); });
}

class Prax2CanDefaults : public CExportsOnCanNodeTest
{
protected:
    void SetUp() override { StartNode("brel.sim", BrelModelText(), kNodeId); }
};
} // namespace

TEST_P(Prax2CanDefaults, OpensAWorkingDevice)
{
    HANDLE handle = OpenPrax2("CANopen", GetParam().interfaceName, GetParam().portName);
    ASSERT_NE(handle, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetNodeId(handle, kNodeId, &code)) << std::hex << code;
    // The hub relays to a new client from its next round on: once the node has answered, the
    // adapter is on the bus (a bounded number of tries).
    BYTE deviceType[4] = {};
    DWORD read = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (KMX2_GetObject(handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code))
        {
            break;
        }
    }
    ASSERT_EQ(code, 0u) << std::hex << code;
    EXPECT_EQ(deviceType[0], 0x92);
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack(handle));
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}

INSTANTIATE_TEST_SUITE_P(Vendors, Prax2CanDefaults,
                         ::testing::Values(SCanAdapter{"IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0"},
                                           SCanAdapter{"Vector", "Vector_VN1610 Channel 1", "CAN0"},
                                           SCanAdapter{"Kvaser", "Kvaser_Leaf Light v2 0", "CAN0"},
                                           SCanAdapter{"NI", "NI_PCI-8512 0", "CAN1"}),
                         CanAdapterVendor);

TEST(Prax2UsbDefault, TheHidDeviceOfProduct7E01OpensAWorkingDevice)
{
    CTemporarySettingsRoot root;
    CUsbNodeStandin nodes;
    nodes.SetModelText(BrelModelText());
    ASSERT_TRUE(nodes.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
    HANDLE handle = OpenPrax2("ZELTO SERIAL V2", "USB", "USB0");
    ASSERT_NE(handle, nullptr);
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack(handle));
    DWORD code = 0;
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}

// The example host prints the identity and writes and reads back the profile velocity.
TEST(Prax2ExampleHost, RunsOnThePseudoTerminal)
{
    CTemporarySettingsRoot root;
    CSimulatorProcess simulator;
    const std::string model = simulator.WriteFile("brel.sim", BrelModelText());
    ASSERT_TRUE(simulator.Start({"--pty", "--register-port", "-cf:" + model}));
    std::string port;
    ASSERT_TRUE(simulator.ReadLine(port, 5000)) << simulator.GetErrorOutput();

    // Bounded: the host's opens and reads end with their time-outs, and timeout ends it after that.
    const std::string command = std::string("timeout 120 ") + EXAMPLE_HOST_PATH + " " + port +
                                " PRAX2 'ZELTO SERIAL V2' RS232 2>&1";
    FILE* host = ::popen(command.c_str(), "r");
    ASSERT_NE(host, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), host) != nullptr)
    {
        output += buffer;
    }
    const int status = ::pclose(host);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("Opened PRAX2 / ZELTO SERIAL V2 / RS232 / " + port), std::string::npos) << output;
    EXPECT_NE(output.find("Device type:     0x00020192"), std::string::npos) << output;
    EXPECT_NE(output.find("Vendor id        0x000000FB"), std::string::npos) << output;
    EXPECT_NE(output.find("Serial number    0x00004321"), std::string::npos) << output;
    EXPECT_NE(output.find("Profile velocity written 1234, read back 1234"), std::string::npos) << output;
    EXPECT_NE(output.find("Done.\n"), std::string::npos) << output;
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}
