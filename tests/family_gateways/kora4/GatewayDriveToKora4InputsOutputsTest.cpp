// The input and output commands of the Kora4 drive gateway: the configuration codes of digital
// and analog inputs and outputs, the KMX words of all digital inputs and outputs, and the analog
// input values, on the simulated device and, where no access may happen, on the scripted DCS
// layer.
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/kora4/Kora4HandlerTestSupport.h"

#include <gtest/gtest.h>

using namespace Kora4HandlerTest;

namespace
{
// Expected for mask 0, the one mask value other than 1 that the tests below send.
constexpr uint32_t kErrorDigitalInputMaskNotSupported = 0x5100000A;

using KmxCommandId::InputsOutputs::kDigitalInputConfiguration;
using KmxCommandId::InputsOutputs::kDigitalOutputConfiguration;
using KmxCommandId::InputsOutputs::kAnalogInputConfiguration;

// Builds the command without running it. The input number selects both the subindex of 0x3142 that
// takes the function code and the polarity bit in 0x3141:2.
std::unique_ptr<CCommandRoot> DigitalInput(uint16_t input, uint16_t configuration, uint32_t mask, uint32_t polarity,
                                           uint32_t executionMask)
{
    auto command = MakeKmxCommand(kDigitalInputConfiguration);
    SetInput<uint16_t>(*command, 0, input);
    SetInput<uint16_t>(*command, 1, configuration);
    SetInput<uint32_t>(*command, 2, mask);
    SetInput<uint32_t>(*command, 3, polarity);
    SetInput<uint32_t>(*command, 4, executionMask);
    return command;
}

std::unique_ptr<CCommandRoot> DigitalOutput(uint16_t output, uint16_t configuration, uint32_t state, uint32_t polarity)
{
    auto command = MakeKmxCommand(kDigitalOutputConfiguration);
    SetInput<uint16_t>(*command, 0, output);
    SetInput<uint16_t>(*command, 1, configuration);
    SetInput<uint32_t>(*command, 2, state);
    // Input 3 is skipped and keeps its initial value, so polarity is input 4 here, while the
    // digital input command has it at input 3.
    SetInput<uint32_t>(*command, 4, polarity);
    return command;
}
}

using GatewayDriveToKora4InputsOutputsTest = CKora4HandlerSimulatorTest;
using GatewayDriveToKora4InputsOutputsScriptedTest = CKora4HandlerScriptedTest;

TEST_F(GatewayDriveToKora4InputsOutputsTest, DigitalInputConfigurationSetsPolarityAndFunction)
{
    // Polarity 1 for input 3 sets bit 2 (input number minus one), hence 0x0004, and the function
    // code lands in subindex 3 of 0x3142.
    auto command = DigitalInput(3, 9, 1, 1, 0);
    EXPECT_EQ(RunCommand(*command), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3141, 2), 0x0004);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 3), 22);

    // The execution mask changes the code only where a configuration is listed with both values: 0
    // gives 0 or 24, and 1 gives 1 or 25. From 8 to 15 the code is 31 minus the configuration, so
    // 10 gives 21, and 11 gives 20 even with execution mask 1.
    const struct
    {
        uint16_t configuration;
        uint32_t executionMask;
        uint8_t code;
    } cases[] = {
        {0, 1, 0},   {0, 0, 24},  {1, 1, 1},   {1, 0, 25},   {2, 0, 2},    {6, 0, 26},   {8, 0, 23},
        {10, 0, 21}, {11, 1, 20}, {12, 0, 19}, {13, 0, 18},  {14, 0, 17},  {15, 0, 16},  {255, 0, 255},
    };
    for (const auto& entry : cases)
    {
        // Puts both keys of a row into one number, so configuration 11 with execution mask 1 is
        // traced as 111.
        SCOPED_TRACE(entry.configuration * 10 + entry.executionMask);
        auto configure = DigitalInput(3, entry.configuration, 1, 0, entry.executionMask);
        EXPECT_EQ(RunCommand(*configure), 1);
        EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 3), entry.code);
        // Polarity 0 has to clear the bit that the first command set, not just leave it alone.
        EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3141, 2), 0x0000);
    }

    auto unknown = DigitalInput(3, 3, 1, 0, 0);
    EXPECT_EQ(RunCommand(*unknown), 0);
    EXPECT_EQ(ErrorCodeOf(*unknown), kErrorConfigurationNotSupported);
    // The refused configuration 3 must not disturb the function code, which is still the 255 of
    // the last table row.
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 3), 255);
}

TEST_F(GatewayDriveToKora4InputsOutputsTest, DigitalOutputConfigurationSetsPolarityFunctionAndState)
{
    // Both polarity bits start set, so the result 0x0002 shows that output 1 clears its own bit 0
    // and leaves bit 1 of output 2 untouched.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3150, 2, 0x0003));
    auto command = DigitalOutput(1, 0, 1, 0);
    EXPECT_EQ(RunCommand(*command), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3150, 2), 0x0002);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3151, 1), 25);
    // Function code 25 selects bit 25 of 0x60FE:1, and state 1 sets it: 1 << 25 is 0x02000000.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60FE, 1), 0x02000000u);

    // The function code is the bit of the output's state; "none" (255) is bit 31.
    auto none = DigitalOutput(2, 255, 1, 1);
    EXPECT_EQ(RunCommand(*none), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3150, 2), 0x0002);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3151, 2), 255);
    // Bit 25 from the first command must survive, since a command changes only the state bit of
    // its own function: 0x80000000 + 0x02000000.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60FE, 1), 0x82000000u);

    const struct
    {
        uint16_t configuration;
        uint8_t code;
    } cases[] = {{2, 24}, {7, 0}, {13, 18}, {14, 17}, {15, 16}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.configuration);
        auto configure = DigitalOutput(3, entry.configuration, 0, 0);
        EXPECT_EQ(RunCommand(*configure), 1);
        EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3151, 3), entry.code);
    }

    // Configuration 1 is valid for a digital input but has no function code for an output, so the
    // two commands need separate tables.
    auto unknown = DigitalOutput(4, 1, 0, 0);
    EXPECT_EQ(RunCommand(*unknown), 0);
    EXPECT_EQ(ErrorCodeOf(*unknown), kErrorConfigurationNotSupported);
}

TEST_F(GatewayDriveToKora4InputsOutputsTest, AnalogConfigurations)
{
    const struct
    {
        uint16_t configuration;
        uint8_t function;
    } cases[] = {{0, 8}, {1, 9}, {14, 1}, {15, 0}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.configuration);
        auto configure = MakeKmxCommand(kAnalogInputConfiguration);
        SetInput<uint16_t>(*configure, 0, 2);
        SetInput<uint16_t>(*configure, 1, entry.configuration);
        EXPECT_EQ(RunCommand(*configure), 1);
        EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3161, 2), entry.function);
    }
    // An unknown analog configuration is reported as a value range error, unlike the digital
    // commands with their own configuration error, and its error info names no producer.
    auto unknown = MakeKmxCommand(kAnalogInputConfiguration);
    SetInput<uint16_t>(*unknown, 0, 2);
    SetInput<uint16_t>(*unknown, 1, 2);
    EXPECT_EQ(RunCommand(*unknown), 0);
    EXPECT_EQ(ErrorCodeOf(*unknown), kErrorValueRange);
    ASSERT_NE(unknown->GetResultErrorInfo(), nullptr);
    EXPECT_EQ(unknown->GetResultErrorInfo()->GetProducer(), nullptr);

    // The analog output takes the configuration's low byte as it is.
    auto output = MakeKmxCommand(0x80004);
    SetInput<uint16_t>(*output, 0, 2);
    SetInput<uint16_t>(*output, 1, 0x0101);
    EXPECT_EQ(RunCommand(*output), 1);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3181, 2), 1);
}

TEST_F(GatewayDriveToKora4InputsOutputsTest, DigitalWordsMapOntoTheCiA402Objects)
{
    // Device bits are moved, not copied: bits 26 to 28 (0x1C000000) arrive as bits 4 to 6, and
    // bits 23 and 24 as bits 8 and 0. Bits 3 and 7 of the KMX word have no source, so a device
    // word of all ones reads as 0xFF77.
    const struct
    {
        uint32_t device;
        uint16_t kmx;
    } inputs[] = {{0x01800004, 0x0105}, {0xFFFFFFFF, 0xFF77}, {0x00000003, 0x0003}, {0x1C000000, 0x0070}};
    for (const auto& entry : inputs)
    {
        SCOPED_TRACE(entry.device);
        ASSERT_TRUE(ForceDeviceValue(0x60FD, 0, entry.device));
        auto get = MakeKmxCommand(0x80005);
        EXPECT_EQ(RunCommand(*get), 1);
        EXPECT_EQ(Return<uint16_t>(*get, 0), entry.kmx);
    }

    // Outputs that the word does not carry are cleared.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x60FE, 1, 0x00F00000));
    auto set = MakeKmxCommand(0x8000A);
    SetInput<uint16_t>(*set, 0, 0x8001);
    EXPECT_EQ(RunCommand(*set), 1);
    // Bit 0 of the word goes to bit 25 and bit 15 to bit 16, the same places as the function codes
    // of output configurations 0 and 15. Bits 20 to 23, set beforehand, are gone.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60FE, 1), 0x02010000u);
    auto get = MakeKmxCommand(0x80006);
    EXPECT_EQ(RunCommand(*get), 1);
    EXPECT_EQ(Return<uint16_t>(*get, 0), 0x8001);

    auto all = MakeKmxCommand(0x8000A);
    SetInput<uint16_t>(*all, 0, 0xFFFF);
    EXPECT_EQ(RunCommand(*all), 1);
    // Even a full word reaches only bits 16, 17, 18 and 25, and the other bits of the object stay
    // 0.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60FE, 1), 0x02070000u);
}

TEST_F(GatewayDriveToKora4InputsOutputsTest, AnalogInputValues)
{
    // 0xFC18 is -1000 as a signed 16-bit number. Command 0x80007 returns the bits as they are,
    // while 0x80008 must extend the sign into its 32-bit return.
    ASSERT_TRUE(ForceDeviceValue(0x3160, 1, 0xFC18));
    auto raw = MakeKmxCommand(0x80007);
    SetInput<uint16_t>(*raw, 0, 1);
    EXPECT_EQ(RunCommand(*raw), 1);
    EXPECT_EQ(Return<uint16_t>(*raw, 0), 0xFC18);
    auto voltage = MakeKmxCommand(0x80008);
    SetInput<uint16_t>(*voltage, 0, 1);
    EXPECT_EQ(RunCommand(*voltage), 1);
    EXPECT_EQ(Return<int32_t>(*voltage, 0), -1000);

    // Configuration 14: the value of the analog input whose function is 1.
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3161, 1, 0xFF));
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3161, 2, 1));
    ASSERT_TRUE(ForceDeviceValue(0x3160, 2, 3000));
    auto state = MakeKmxCommand(0x80009);
    SetInput<uint16_t>(*state, 0, 14);
    EXPECT_EQ(RunCommand(*state), 1) << std::hex << ErrorCodeOf(*state);
    EXPECT_EQ(Return<int32_t>(*state, 0), 3000);
    auto unknown = MakeKmxCommand(0x80009);
    SetInput<uint16_t>(*unknown, 0, 7);
    EXPECT_EQ(RunCommand(*unknown), 0);
    EXPECT_EQ(ErrorCodeOf(*unknown), kErrorValueRange);
}

TEST_F(GatewayDriveToKora4InputsOutputsScriptedTest, RefusedConfigurationsTouchNothing)
{
    // A mask other than 1, and input or output numbers that no subindex can name.
    auto mask = DigitalInput(3, 9, 0, 1, 0);
    EXPECT_EQ(RunCommand(*mask), 0);
    EXPECT_EQ(ErrorCodeOf(*mask), kErrorDigitalInputMaskNotSupported);

    // 259 is 0x0103 and would become subindex 3 if it were cut to eight bits. 257 and 0x0101 below
    // would both become 1, so the number must be checked before it is narrowed.
    auto input = DigitalInput(259, 9, 1, 1, 0);
    EXPECT_EQ(RunCommand(*input), 0);
    EXPECT_EQ(ErrorCodeOf(*input), kErrorSubIndex);

    auto output = DigitalOutput(257, 0, 1, 0);
    EXPECT_EQ(RunCommand(*output), 0);
    EXPECT_EQ(ErrorCodeOf(*output), kErrorSubIndex);

    auto analog = MakeKmxCommand(0x80007);
    SetInput<uint16_t>(*analog, 0, 0x0101);
    EXPECT_EQ(RunCommand(*analog), 0);
    EXPECT_EQ(ErrorCodeOf(*analog), kErrorSubIndex);

    // The refusals must come before the first read as well as the first write, because the call
    // list holds every access to the scripted layer.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayDriveToKora4InputsOutputsScriptedTest, EveryIdReachesItsHandler)
{
    // Each pair is a command id and the index of the object its handler accesses first. A handler
    // that changes the order of its accesses needs its pair changed too.
    ExpectFirstAccesses({
        {0x80002, 0x3150}, {0x80003, 0x3161}, {0x80004, 0x3181}, {0x80005, 0x60FD},
        {0x80006, 0x60FE}, {0x80007, 0x3160}, {0x80008, 0x3160}, {0x80009, 0x3001}, {0x8000A, 0x60FE},
    });
    // With the catalogue's initial inputs (mask 0) the digital input configuration is refused
    // before any access.
    auto digitalInput = MakeKmxCommand(0x80001);
    RunCommand(*digitalInput);
    EXPECT_EQ(ErrorCodeOf(*digitalInput), kErrorDigitalInputMaskNotSupported);
}
