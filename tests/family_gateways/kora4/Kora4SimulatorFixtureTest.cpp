// The fixture itself: the simulated Kora4 answers object access through the DCS layer.
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

class Kora4SimulatorFixtureTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override { return "Object 0x2200 3 UInt32 rw 0\n"; }
};

TEST_F(Kora4SimulatorFixtureTest, TheDeviceAnswersObjectAccess)
{
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x1000, 0), 0x00020192u);
    EXPECT_TRUE(WriteDeviceValue<uint32_t>(0x2200, 3, 0xA5A55A5Au));
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x2200, 3), 0xA5A55A5Au);
}
