// The Torv drive gateway on the simulated Torv device over "ZELTO SERIAL V2" / "RS232": object
// access of any size through the real serial stack, identity reads and a refused object.
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/SimulatorFixture.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

namespace
{
using namespace TorvTest;
using namespace KmxCommandId;

class TorvOnSimulatorTest : public CGatewayOnSimulatorTest<CGatewayDriveToTorv, CSimulatorFixture>
{
protected:
    std::string ModelName() const override { return "Torv"; }
    std::string DeviceName() const override { return "TORV"; }
};

TEST_F(TorvOnSimulatorTest, ObjectsOfEverySizeGoThereAndBack)
{
    const auto small = SetObject(0x2200, 2, {0x34, 0x12});
    // The read below relies on this write, so a failed write ends the test here and the device's
    // code is printed in hex.
    ASSERT_EQ(small->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*small);
    const auto two = Run(CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{2}, uint32_t{2});
    // Bytes are compared in the order they were written: 0x34 first, low byte first for 0x1234.
    EXPECT_EQ(ReturnBytes(*two, 0), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(Return<uint32_t>(*two, 1), 2u);

    ASSERT_NO_FATAL_FAILURE(ExpectObjectsTravelWhole(0x2201, 0, {5u, 255u, 300u, 1000u}));
}

TEST_F(TorvOnSimulatorTest, ShortObjectAnswersWhatItHolds)
{
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(SetObject(0x2201, 0, data)->GetStatus(), CommandStatus::Successful);
    // Asking for 20 bytes of a 12-byte object succeeds: return 0 is filled up with zeros to the 20
    // asked for, while return 1 stays at 12. The count is what tells a caller where the data ends
    // and the filling begins.
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{20});
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
    std::vector<uint8_t> expected = data;
    expected.resize(20, 0);
    EXPECT_EQ(ReturnBytes(*read, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*read, 1), 12u);
}

TEST_F(TorvOnSimulatorTest, IdentityAndNameAreRead)
{
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto version = Run(Device::kGetVersion);
    EXPECT_EQ(version->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*version, 0), 0x0200);
    EXPECT_EQ(Return<uint16_t>(*version, 1), 0x0100);
    EXPECT_EQ(Return<uint16_t>(*version, 2), 0x0001);
    const auto name = ReturnBytes(*Run(Scanning::kReadDeviceName), 0);
    // The string takes in each returned byte, so a terminating zero or padding in the answer would
    // make this comparison fail.
    EXPECT_EQ(std::string(name.begin(), name.end()), "Torv Simulator");
}

TEST_F(TorvOnSimulatorTest, RefusedObjectPassesTheDevicesCode)
{
    // Index 0x5FFE is expected to be missing: 0x06020000 is the CANopen abort code for an object
    // that does not exist, and it must reach the caller unchanged.
    const auto command = Run(CanOpen::kGetObject, uint16_t{0x5FFE}, uint8_t{0}, uint32_t{4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06020000u);
}
}
