// The position sensor commands of the Kora4 drive gateway: the sensor type with the slot
// configuration of 0x3000, the incremental and SSI encoder parameters and the sensor
// resolutions, on the simulated device and, for missing objects and the absence of accesses,
// on the scripted DCS layer.
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/kora4/Kora4HandlerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kora4HandlerTest;

namespace
{
constexpr uint32_t kErrorSensorConfigurationNotSupported = 0x51000007;
constexpr uint32_t kErrorObjectDoesNotExist = 0x06020000;

using KmxCommandId::Configuration::kSetSensorType;
using KmxCommandId::Configuration::kGetSensorType;
}

using GatewayDriveToKora4PositionSensorTest = CKora4HandlerSimulatorTest;
using GatewayDriveToKora4PositionSensorScriptedTest = CKora4HandlerScriptedTest;

namespace
{
// A device object of 2 or 4 bytes; a check compares the bits of the mask only.
struct SSensorObject
{
    uint16_t index;
    uint8_t subIndex;
    size_t size;
    uint32_t value;
    uint32_t mask = 0xFFFFFFFF;
};

struct SSensorSetting
{
    const char* name;
    std::vector<SSensorObject> before;
    uint16_t sensorType;
    std::vector<SSensorObject> after;
};

const SSensorSetting kSensorSettings[] = {
    // An incremental encoder becomes the main sensor of slot 1: slot 1 in bits 16 to 19; bits 14,
    // 15, 24 and 25 cleared; every other bit kept.
    {"IncrementalEncoderInSlotOne",
     {{0x6402, 0, 2, 10}, {0x3000, 1, 4, 0}, {0x3000, 2, 4, 0xFFFFFFFF}, {0x3000, 3, 4, 0}, {0x3010, 2, 2, 0}},
     1,
     {{0x3000, 1, 4, 1}, {0x3000, 2, 4, 0xFCF13FFF}, {0x3000, 3, 4, 1}, {0x3010, 2, 2, 1}}},
    // An SSI encoder on a DC motor leaves the motor's slot field alone.
    {"SsiEncoderOnADcMotor",
     {{0x6402, 0, 2, 1}, {0x3000, 1, 4, 0}, {0x3000, 3, 4, 0x12345678}, {0x3012, 3, 2, 0xFFFF}},
     4,
     {{0x3000, 1, 4, 0x00000300}, {0x3000, 2, 4, 0x00020000, 0x000F0000}, {0x3000, 3, 4, 0x12345678},
      {0x3012, 3, 2, 0xFFFE}}},
    // Hall sensors in slot 3 keep the Hall code of 0x3000 sub 1 and clear the slot-3 flags.
    {"HallSensorsInSlotThree",
     {{0x6402, 0, 2, 10}, {0x3000, 1, 4, 0x00130000}, {0x3000, 2, 4, 0xFFFFFFFF}, {0x3000, 3, 4, 0}},
     3,
     {{0x3000, 1, 4, 0x00100000}, {0x3000, 2, 4, 0xCFF33FFF}, {0x3000, 3, 4, 0x30}}},
};
}

TEST_F(GatewayDriveToKora4PositionSensorTest, ASensorTypeSetsTheSlotConfiguration)
{
    for (const SSensorSetting& setting : kSensorSettings)
    {
        SCOPED_TRACE(setting.name);
        for (const SSensorObject& object : setting.before)
        {
            ASSERT_TRUE(object.size == 2 ? WriteDeviceValue<uint16_t>(object.index, object.subIndex,
                                                                      static_cast<uint16_t>(object.value))
                                         : WriteDeviceValue<uint32_t>(object.index, object.subIndex, object.value));
        }
        auto command = MakeKmxCommand(kSetSensorType);
        SetInput<uint16_t>(*command, 0, setting.sensorType);
        EXPECT_EQ(RunCommand(*command), 1);
        for (const SSensorObject& object : setting.after)
        {
            const uint32_t value = object.size == 2 ? ReadDeviceValue<uint16_t>(object.index, object.subIndex)
                                                    : ReadDeviceValue<uint32_t>(object.index, object.subIndex);
            EXPECT_EQ(value & object.mask, object.value) << std::hex << object.index << " " << int(object.subIndex);
        }
    }
}

TEST_F(GatewayDriveToKora4PositionSensorTest, EverySensorTypeSetIsTheTypeReadBack)
{
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x6402, 0, 10));
    for (uint16_t sensorType = 0; sensorType <= 9; ++sensorType)
    {
        SCOPED_TRACE(sensorType);
        // The Hall code of slot 3 is the motor type's.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 1, 0x00100000));
        auto set = MakeKmxCommand(kSetSensorType);
        SetInput<uint16_t>(*set, 0, sensorType);
        EXPECT_EQ(RunCommand(*set), 1);
        auto get = MakeKmxCommand(kGetSensorType);
        EXPECT_EQ(RunCommand(*get), 1);
        EXPECT_EQ(Return<uint16_t>(*get, 0), sensorType);
    }
}

TEST_F(GatewayDriveToKora4PositionSensorTest, IncrementalEncoderParameters)
{
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3010, 2, 0x0001));
    auto set = MakeKmxCommand(0x20065);
    SetInput<uint32_t>(*set, 0, 1024);
    SetInput<uint32_t>(*set, 1, 1);
    EXPECT_EQ(RunCommand(*set), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3010, 1), 1024u);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3010, 2), 0x0011);
    auto get = MakeKmxCommand(0x20066);
    EXPECT_EQ(RunCommand(*get), 1);
    EXPECT_EQ(Return<uint32_t>(*get, 0), 1024u);
    EXPECT_EQ(Return<uint32_t>(*get, 1), 1u);
}

TEST_F(GatewayDriveToKora4PositionSensorTest, SsiEncoderParametersKeepTheSpecialBitsTheyDoNotName)
{
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3012, 2, 0xAA0000BB));
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3012, 3, 0x0001));
    auto set = MakeKmxCommand(0x20069);
    SetInput<uint16_t>(*set, 0, 1000);
    SetInput<uint16_t>(*set, 1, 12);
    SetInput<uint16_t>(*set, 2, 13);
    SetInput<uint32_t>(*set, 3, 1);
    EXPECT_EQ(RunCommand(*set), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 1), 1000);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3012, 2), 0xAA0C0DBBu);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 3), 0x0011);
    auto get = MakeKmxCommand(0x20070);
    EXPECT_EQ(RunCommand(*get), 1);
    EXPECT_EQ(Return<uint16_t>(*get, 0), 1000);
    EXPECT_EQ(Return<uint16_t>(*get, 1), 12);
    EXPECT_EQ(Return<uint16_t>(*get, 2), 13);
    EXPECT_EQ(Return<uint32_t>(*get, 3), 1u);

    // The Ex form names the trailing special bits and the two times, and keeps the leading byte.
    auto setEx = MakeKmxCommand(0x20073);
    const uint16_t inputs[] = {2000, 10, 11, 3, 0, 40, 250};
    for (int index = 0; index < 7; ++index)
    {
        SetInputInItsWidth(*setEx, index, inputs[index]);
    }
    EXPECT_EQ(RunCommand(*setEx), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3012, 2), 0xAA0A0B03u);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 3), 0x0001);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 5), 40);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 8), 250);
    auto getEx = MakeKmxCommand(0x20072);
    EXPECT_EQ(RunCommand(*getEx), 1);
    for (int index = 0; index < 7; ++index)
    {
        EXPECT_EQ(ReturnInItsWidth(*getEx, index), inputs[index]) << "return " << index;
    }
}

TEST_F(GatewayDriveToKora4PositionSensorTest, SsiEncoderParametersEx2NameEveryField)
{
    // dataRate, leading, multi-turn data, multi-turn position, single-turn data, single-turn
    // position, trailing, inverted polarity, timeout, power-up time, check frame, reference reset.
    const uint16_t inputs[] = {1500, 2, 12, 12, 13, 13, 1, 1, 35, 220, 1, 0};
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3012, 3, 0x0201));
    auto set = MakeKmxCommand(0x20075);
    for (int index = 0; index < 12; ++index)
    {
        SetInputInItsWidth(*set, index, inputs[index]);
    }
    EXPECT_EQ(RunCommand(*set), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3012, 2), 0x020C0D01u);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3012, 11), 0x00000C0Du);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3012, 3), 0x0111);
    auto get = MakeKmxCommand(0x20074);
    EXPECT_EQ(RunCommand(*get), 1);
    for (int index = 0; index < 12; ++index)
    {
        EXPECT_EQ(ReturnInItsWidth(*get, index), inputs[index]) << "return " << index;
    }
}

TEST_F(GatewayDriveToKora4PositionSensorTest, SensorResolutions)
{
    ASSERT_TRUE(ForceDeviceValue(0x3000, 5, 4096));
    auto main = MakeKmxCommand(0x20071);
    EXPECT_EQ(RunCommand(*main), 1);
    EXPECT_EQ(Return<uint32_t>(*main, 0), 4096u);

    // The auxiliary sensor in slot 1 is an incremental encoder of 500 lines: 2000 increments.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 1, 0x00100001));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 2, 0x00130000));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3010, 1, 500));
    auto auxiliary = MakeKmxCommand(0x20076);
    EXPECT_EQ(RunCommand(*auxiliary), 1);
    EXPECT_EQ(Return<uint32_t>(*auxiliary, 0), 2000u);
}

TEST_F(GatewayDriveToKora4PositionSensorScriptedTest, AnUnknownSensorTypeTouchesNothing)
{
    auto command = MakeKmxCommand(kSetSensorType);
    SetInput<uint16_t>(*command, 0, 12);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorSensorConfigurationNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayDriveToKora4PositionSensorScriptedTest, ResolutionsWithoutTheirObjects)
{
    // No 0x3000 sub 5: the main sensor's own settings give the resolution, and the missing
    // object stays on record.
    m_dcs.SetValue<uint32_t>(0x3000, 1, 0x00000001);
    m_dcs.SetValue<uint32_t>(0x3000, 2, 0x00010000);
    m_dcs.SetValue<uint16_t>(0x3010, 2, 0x0001);
    m_dcs.SetValue<uint32_t>(0x3010, 1, 256);
    auto main = MakeKmxCommand(0x20071);
    EXPECT_EQ(RunCommand(*main), 1);
    EXPECT_EQ(main->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ErrorCodeOf(*main), kErrorObjectDoesNotExist);
    EXPECT_EQ(Return<uint32_t>(*main, 0), 1024u);

    // A device that refuses 0x3000 sub 2 has no auxiliary resolution, and no error code either.
    m_dcs.Object(0x3000, 2).readError = kErrorObjectDoesNotExist;
    auto auxiliary = MakeKmxCommand(0x20076);
    EXPECT_EQ(RunCommand(*auxiliary), 0);
    EXPECT_EQ(auxiliary->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*auxiliary), 0u);
    EXPECT_EQ(Return<uint32_t>(*auxiliary, 0), 0u);
}

TEST_F(GatewayDriveToKora4PositionSensorScriptedTest, EveryIdReachesItsHandler)
{
    ExpectFirstAccesses({
        {0x20063, 0x6402}, {0x20065, 0x3010}, {0x20066, 0x3010}, {0x20069, 0x3012}, {0x20070, 0x3012},
        {0x20071, 0x3000}, {0x20072, 0x3012}, {0x20073, 0x3012}, {0x20074, 0x3012}, {0x20075, 0x3012},
        {0x20076, 0x3000},
    });
}
