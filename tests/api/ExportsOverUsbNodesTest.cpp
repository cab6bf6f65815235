// The exports on the USB route end to end through the three gateways of the device-node drivers:
// the simulator's Kora4 behind a stand-in HID device (the maker's vendor id, product id 7E01),
// behind a stand-in USB-to-SPI bridge (04D8:00DE) and behind a CDC device (product id F001, the
// simulator's pseudo-terminal), each alone in the fixture USB tree, so that the cache names it
// USB0. Objects of 1 to 1000 bytes are written and read back.
#include "api/Tarvex.h"

#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr WORD kDomainIndex = 0x2201;

struct SDevice
{
    const char* name;
    CUsbNodeStandin::EKind kind;
    const char* vendorId;
    const char* productId;
};

class ExportsOverUsbNodes : public ::testing::TestWithParam<SDevice>
{
protected:
    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    CTemporarySettingsRoot m_root;
    CUsbNodeStandin m_standin;
};
} // namespace

TEST_P(ExportsOverUsbNodes, ObjectsOfOneTo1000BytesEachWay)
{
    const SDevice& device = GetParam();
    ASSERT_TRUE(m_standin.Plug(device.kind, "1-3", device.vendorId, device.productId));
    HANDLE handle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "USB", "USB0");
    ASSERT_NE(handle, nullptr);
    DWORD code = 0;
    // Every byte 0x90 now and then, which the frame doubles.
    ASSERT_NO_FATAL_FAILURE(ExpectObjectsTravelWhole(
        handle, kDomainIndex, {1u, 2u, 4u, 5u, 59u, 60u, 61u, 62u, 63u, 64u, 124u, 255u, 256u, 511u, 999u, 1000u},
        [](DWORD i, DWORD size) { return i % 5 == 0 ? BYTE{0x90} : static_cast<BYTE>(i * 7 + size); }));
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExportsOverUsbNodes,
                         ::testing::Values(SDevice{"Hid", CUsbNodeStandin::EKind::Hid, "1234", "7E01"},
                                           SDevice{"SpiBridge", CUsbNodeStandin::EKind::SpiBridge, "04D8", "00DE"},
                                           SDevice{"Cdc", CUsbNodeStandin::EKind::Cdc, "1234", "F001"}),
                         [](const ::testing::TestParamInfo<SDevice>& info) { return std::string(info.param.name); });
