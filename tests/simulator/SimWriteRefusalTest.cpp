// Refused writes of the simulator's fault plan: the option text, and the device refusing only
// the write of the one value to the one object.
#include "simulator/SimConfigFile.h"
#include "simulator/SimDevice.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimFaultPlan.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <gtest/gtest.h>

TEST(SimWriteRefusal, ReadsTheOptionText)
{
    CSimFaultPlan plan;
    CStdStr error;
    ASSERT_TRUE(plan.AddFromText("refuse@0x3000.2=1:0x06090030", error)) << error;
    ASSERT_TRUE(plan.AddFromText("refuse@12288.3=0xFFFFFFFF:134217760", error)) << error;
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 2, {1, 0, 0, 0}), 0x06090030u);
    // The value is compared as a number, not by length: one byte 01 matches 1 just as 01 00 00 00
    // does. A result of 0 means the write is not refused.
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 2, {1}), 0x06090030u);
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 2, {2, 0, 0, 0}), 0u);
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 1, {1, 0, 0, 0}), 0u);
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 3, {0xFF, 0xFF, 0xFF, 0xFF}), 0x08000020u);
    EXPECT_EQ(plan.FindWriteRefusal(0x3000, 2, {}), 0u);
    // Refusals do not take a request's place.
    EXPECT_TRUE(plan.GetFaults(1).empty());

    // In order: no abort code, no sub-index, an index over 16 bits, a sub-index over 8 bits, a
    // value that is no number, an abort code of 0, which would read as acceptance, an empty index,
    // and a trailing character.
    for (const char* bad : {"refuse@0x3000.2=1", "refuse@0x3000=1:5", "refuse@0x10000.0=1:5", "refuse@0x3000.256=1:5",
                            "refuse@0x3000.2=x:5", "refuse@0x3000.2=1:0", "refuse@.2=1:5", "refuse@0x3000.2=1:5x"})
    {
        EXPECT_FALSE(plan.AddFromText(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SimWriteRefusal, TheDeviceRefusesOnlyThatValue)
{
    CSimDeviceConfig config;
    CStdStr error;
    ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText(""), "kora4.sim", config, error)) << error;
    std::unique_ptr<CSimDevice> device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
    ASSERT_NE(device, nullptr) << error;
    CSimFaultPlan plan;
    ASSERT_TRUE(plan.AddFromText("refuse@0x3000.2=1:0x06090030", error)) << error;
    device->SetFaultPlan(&plan);

    EXPECT_EQ(device->WriteObject(0x3000, 2, {1, 0, 0, 0}), 0x06090030u);
    std::vector<uint8_t> value;
    ASSERT_EQ(device->ReadObject(0x3000, 2, value), 0u);
    // The object still holds its configured 0x00010000, low byte first, so the refused write
    // changed nothing.
    EXPECT_EQ(value, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}));
    // Another value for the same object goes through, which shows that the refusal depends on the
    // value and not on the object alone.
    EXPECT_EQ(device->WriteObject(0x3000, 2, {5, 0, 0, 0}), 0u);
    ASSERT_EQ(device->ReadObject(0x3000, 2, value), 0u);
    EXPECT_EQ(value, (std::vector<uint8_t>{5, 0, 0, 0}));
    // Every later write of the value is refused as well.
    EXPECT_EQ(device->WriteObject(0x3000, 2, {1, 0, 0, 0}), 0x06090030u);
}
