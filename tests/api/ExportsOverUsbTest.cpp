// The exports on the USB route end to end: the simulated Kora4 behind a device of the stand-in
// bridge library (the simulator's USB socket), which sits in a fixture USB tree as 0403:6001 with
// serial number FT12AB34, so that the FTDI listing pairs the two and the cache names it USB0.
// Objects of 1 to 1000 bytes are written and read back, the device is closed and opened again.
#include "api/Tarvex.h"

#include "simulator/launcher/SimulatorProcess.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr WORD kDomainIndex = 0x2201;

class ExportsOverUsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.AddBus(1, 4);
        m_tree.AddDevice("1-3", 1, 2, "0403", "6001", "FT12AB34");
        m_tree.AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
        const std::string model =
            m_simulator.WriteFile("kora4.sim", GetKora4ModelText("Object 0x2201 0 Domain rw hex: size=1000\n"));
        const std::string socketPath = m_simulator.GetRuntimeFolder() + "/kora4-usb.sock";
        ASSERT_TRUE(m_simulator.Start({"--usb:" + socketPath, "-cf:" + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        m_devices.AddSocketDevice("FT12AB34", 0x21, "0403:6001", socketPath);
    }
    void TearDown() override { CloseAllDevicesAndStop(m_simulator); }

    HANDLE Open()
    {
        return OpenExportedDevice(m_device, m_stack, m_interface, m_port);
    }

    CTemporarySettingsRoot m_root;
    CSysfsFixture m_tree;
    CStandinFtdiDevices m_devices;
    CSimulatorProcess m_simulator;
    std::string m_device = "KORA4";
    std::string m_stack = "ZELTO SERIAL V2";
    std::string m_interface = "USB";
    std::string m_port = "USB0";
};
} // namespace

TEST_F(ExportsOverUsbTest, ObjectsOfOneTo1000BytesAcrossAReopen)
{
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    std::vector<BYTE> last;
    ASSERT_NO_FATAL_FAILURE(ExpectObjectsTravelWhole(
        handle, kDomainIndex, {1u, 2u, 3u, 4u, 5u, 61u, 62u, 63u, 124u, 255u, 256u, 511u, 999u, 1000u}, CountingBySeven,
        &last));
    DWORD code = 0xABCD;
    ASSERT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;

    // Opened again, the same device answers with what it kept.
    handle = Open();
    ASSERT_NE(handle, nullptr);
    std::vector<BYTE> readBack(last.size());
    DWORD read = 0;
    ASSERT_TRUE(KMX2_GetObject(handle, kDomainIndex, 0, readBack.data(), static_cast<DWORD>(readBack.size()), &read,
                               &code))
        << std::hex << code;
    EXPECT_EQ(readBack, last);
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code));
}
