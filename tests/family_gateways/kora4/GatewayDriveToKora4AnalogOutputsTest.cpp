// The analog output and position marker commands of the Kora4 drive gateway on the simulated
// drive, and the per-mille rounding that the set-point handlers share.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace
{
// The CANopen abort code for a subindex that does not exist. The commands below also fail with it
// for an output or input number that names no subindex, so the caller gets the same answer as from
// a direct object access.
constexpr uint32_t kErrorSubIndexDoesNotExist = 0x06090011;
// The CANopen abort code for a value outside the range of its object. The marker commands use it
// for parameter pairs they refuse and for captures that are not there.
constexpr uint32_t kErrorValueRange = 0x06090030;

using KmxCommandId::InputsOutputs::kSetAnalogOutput;
using KmxCommandId::InputsOutputs::kSetAnalogOutputVoltage;
using KmxCommandId::InputsOutputs::kSetAnalogOutputState;
using KmxCommandId::InputsOutputs::kSetPositionMarkerParameter;
using KmxCommandId::InputsOutputs::kGetPositionMarkerParameter;
using KmxCommandId::InputsOutputs::kActivatePositionMarker;
using KmxCommandId::InputsOutputs::kDeactivatePositionMarker;
using KmxCommandId::InputsOutputs::kReadPositionMarkerCounter;
using KmxCommandId::InputsOutputs::kReadPositionMarkerCapturedPosition;
using KmxCommandId::InputsOutputs::kResetPositionMarkerCounter;
using KmxCommandId::InputsOutputs::kSetPositionCompareParameter;

// The result is the first argument times 1000 divided by the second, rounded to the nearest
// integer: 2 of 3 is 666.67 and gives 667. The negative cases mirror the positive ones, so a
// set-point has the same size in both directions.
TEST(RoundedPerMille, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(RoundedPerMille(1, 3), 333);
    EXPECT_EQ(RoundedPerMille(-1, 3), -333);
    EXPECT_EQ(RoundedPerMille(2, 3), 667);
    EXPECT_EQ(RoundedPerMille(-2, 3), -667);
    // A zero divisor gives 0 instead of a division by zero.
    EXPECT_EQ(RoundedPerMille(5, 0), 0);
    // Exactly one half: 1 * 1000 / 2000 is 0.5 and goes to 1.
    EXPECT_EQ(RoundedPerMille(1, 2000), 1);
    // -0.5 goes to -1. Adding one half and rounding down would give 0 here, which is why the sign
    // needs its own case.
    EXPECT_EQ(RoundedPerMille(-1, 2000), -1);
    EXPECT_EQ(RoundedPerMille(1500, 2000), 750);
    // Beyond the range of the result: limited.
    EXPECT_EQ(RoundedPerMille(std::numeric_limits<int>::max(), 1), std::numeric_limits<int>::max());
    // The product with 1000 does not fit an int at this end either, so the limit must be applied
    // to a wider intermediate value.
    EXPECT_EQ(RoundedPerMille(std::numeric_limits<int>::min(), 1), std::numeric_limits<int>::min());
}

// Runs input and output commands on one gateway object per test against the simulated drive. The
// tests prepare objects directly on the device, run a command, and read the objects back, so that
// a handler is judged by what it leaves on the drive as well as by its answer.
class Kora4AnalogOutputs : public CKora4SimulatorFixture
{
protected:
    // The type of an argument selects the width in which SetInput stores it, so callers spell out
    // uint16_t{1} or int32_t{1} rather than a bare number. The command is returned whatever its
    // status, because many tests look at the failed ones.
    template <class... TInputs> std::unique_ptr<CCommand_KMX_InputsOutputs> RunCommand(uint32_t id, TInputs... inputs)
    {
        auto command = std::make_unique<CCommand_KMX_InputsOutputs>(id);
        // Counts the inputs from 0. The fold over the comma operator runs left to right, so the
        // arguments land in the order in which they are written.
        int index = 0;
        (SetInput(*command, index++, inputs), ...);
        Run(m_gateway, *command);
        return command;
    }

    // Sets a value the host cannot write, through the simulator's control object.
    void SetDeviceOwnValue(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        // The control object takes the address first: index in the upper 16 bits, subindex in bits
        // 8 to 15, so 0x60B9 subindex 0 becomes 0x60B90000. The value written next goes to the
        // address selected here, so the two writes must keep this order.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x5F00, 2, (static_cast<uint32_t>(index) << 16) | (subIndex << 8)));
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x5F00, 3, value));
    }

    // The touch probe with its function, stored edges, positions and counters 3 and 4.
    void SetTouchProbe(uint16_t function, uint16_t status)
    {
        // The host may write the function object itself; the status, positions and counters that
        // follow belong to the device and need the control object.
        ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x60B8, 0, function));
        SetDeviceOwnValue(0x60B9, 0, status);
        // The two positions and the two counters all differ, so an answer shows which edge it came
        // from: 111 and 3 for the positive edge, -222 and 4 for the negative one, 7 for the sum of
        // the counters.
        SetDeviceOwnValue(0x60BA, 0, 111);
        // The control object carries unsigned 32 bits; -222 travels as 0xFFFFFF22 and reads back
        // as -222 when taken as int32_t.
        SetDeviceOwnValue(0x60BB, 0, static_cast<uint32_t>(-222));
        SetDeviceOwnValue(0x60D5, 0, 3);
        SetDeviceOwnValue(0x60D6, 0, 4);
    }

    CGatewayDriveToKora4 m_gateway;
};

// The output number selects a subindex of 0x3181, and the configuration found there selects the
// subindex of 0x3182 that takes the value: configuration 0 goes to subindex 1, configuration 1 to
// subindex 2.
TEST_F(Kora4AnalogOutputs, TheOutputsConfigurationChoosesTheValueObject)
{
    // Output 1 is configured 0, output 2 configured 1.
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3181, 2, 1));
    auto command = RunCommand(kSetAnalogOutput, uint16_t{1}, uint16_t{0xABCD});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    // The 16-bit input is widened with zeros. A sign extension would leave 0xFFFFABCD here, since
    // bit 15 of 0xABCD is set.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3182, 1), 0x0000ABCDu);
    command = RunCommand(kSetAnalogOutput, uint16_t{2}, uint16_t{500});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3182, 2), 500);
    // The voltage form takes a signed 32-bit value and ends in the same object as the plain form,
    // so it replaces the 500 written above.
    command = RunCommand(kSetAnalogOutputVoltage, uint16_t{2}, int32_t{-1234});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3182, 2), -1234);

    // Numbers beyond the outputs fail before any write.
    for (const uint16_t number : {uint16_t{0}, uint16_t{3}})
    {
        // Both commands run while the array is built; the loop then only inspects their results.
        const std::unique_ptr<CCommand_KMX_InputsOutputs> refusedCommands[] = {
            RunCommand(kSetAnalogOutput, number, uint16_t{1}), RunCommand(kSetAnalogOutputVoltage, number, int32_t{1})};
        for (const auto& refused : refusedCommands)
        {
            EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed) << number;
            EXPECT_EQ(ErrorCodeOf(*refused), kErrorSubIndexDoesNotExist) << number;
        }
    }
    // Both values are still those of the last successful commands, which shows that the refused
    // numbers wrote nothing.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3182, 1), 0x0000ABCDu);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3182, 2), -1234);

    // A configuration the gateway does not know.
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3181, 1, 2));
    // Output 1 worked with configuration 0 above and fails now, so the configuration has to be
    // read from the drive for each command and not remembered from an earlier one.
    command = RunCommand(kSetAnalogOutput, uint16_t{1}, uint16_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kConfigurationNotSupported);

    // A device without analog outputs fails without an error code.
    SetDeviceOwnValue(0x3181, 0, 0);
    // Subindex 0 holds the number of outputs. A count of 0 is told apart from a number that is too
    // high: the status is Failed in both cases, but the error code stays 0 here.
    command = RunCommand(kSetAnalogOutput, uint16_t{1}, uint16_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
}

// The first input of this command is the configuration itself, counted from 0, and not an output
// number. 0 therefore writes subindex 1 of 0x3182, 1 writes subindex 2, and 2 has no object.
TEST_F(Kora4AnalogOutputs, TheOutputStateGoesToTheObjectOfItsConfiguration)
{
    auto command = RunCommand(kSetAnalogOutputState, uint16_t{0}, int32_t{-7});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    command = RunCommand(kSetAnalogOutputState, uint16_t{1}, int32_t{9});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3182, 1), -7);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3182, 2), 9);
    command = RunCommand(kSetAnalogOutputState, uint16_t{2}, int32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kConfigurationNotSupported);
}

// Edge type 0 means both edges, 1 the edge of bit 4, 2 the edge of bit 5. Mode 0 captures
// continuously; the first event alone is mode 1 with a single edge and mode 2 with both. For type
// 2 with mode 1, 0x0013 loses bits 1, 4 and 5 and gains bit 5, which gives 0x0021.
TEST_F(Kora4AnalogOutputs, MarkerParametersAreTheTouchProbeFunctionBits)
{
    struct SCase
    {
        uint8_t edgeType;
        uint8_t mode;
        bool valid;
        // The expected content of 0x60B8 after the command. Refused pairs must leave the starting
        // value 0x0013.
        uint16_t function;
    };
    // From 0x0013 each time: bits 4-5 the edges, bit 1 continuous, bit 0 kept.
    const SCase cases[] = {
        {0, 0, true, 0x0033},  {1, 0, true, 0x0013},  {2, 0, true, 0x0023},  {1, 1, true, 0x0011},
        {2, 1, true, 0x0021},  {0, 2, true, 0x0031},  {0, 1, false, 0x0013}, {1, 2, false, 0x0013},
        {2, 2, false, 0x0013}, {3, 0, false, 0x0013}, {0, 3, false, 0x0013},
    };
    for (const SCase& test : cases)
    {
        // The previous case has left its own bits in the object, so the start value is restored
        // before each command.
        ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x60B8, 0, 0x0013));
        auto command = RunCommand(kSetPositionMarkerParameter, uint16_t{1}, test.edgeType, test.mode);
        EXPECT_EQ(command->GetStatus(), test.valid ? CommandStatus::Successful : CommandStatus::Failed)
            << int(test.edgeType) << "/" << int(test.mode);
        EXPECT_EQ(ErrorCodeOf(*command), test.valid ? 0u : kErrorValueRange);
        EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60B8, 0), test.function) << int(test.edgeType) << "/" << int(test.mode);
        if (test.valid)
        {
            // Reading back has to derive the mode from two facts: with bit 1 clear, 0x0011 is mode
            // 1, while 0x0031 is mode 2 because both edges are enabled.
            command = RunCommand(kGetPositionMarkerParameter);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
            EXPECT_EQ(Return<uint8_t>(*command, 0), test.edgeType);
            EXPECT_EQ(Return<uint8_t>(*command, 1), test.mode);
        }
    }

    // No edge enabled reads back as 255, first event only.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x60B8, 0, 0x0001));
    const auto command = RunCommand(kGetPositionMarkerParameter);
    EXPECT_EQ(Return<uint8_t>(*command, 0), 255);
    EXPECT_EQ(Return<uint8_t>(*command, 1), 1);
}

// Activation touches three objects: the function of the input in 0x3142, its polarity bit in
// 0x3141 subindex 2, and the enable bit 0 of the probe in 0x60B8.
TEST_F(Kora4AnalogOutputs, ActivatingAMarkerGivesTheInputItsFunctionAndPolarity)
{
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3141, 2, 0x0001));
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x60B8, 0, 0x0030));
    auto command = RunCommand(kActivatePositionMarker, uint16_t{2}, int32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 2), 26);
    // Input n owns bit n - 1 of the polarity: polarity 1 on input 2 turns 0x0001 into 0x0003 and
    // keeps the bit of input 1.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3141, 2), 0x0003);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60B8, 0), 0x0031);

    command = RunCommand(kActivatePositionMarker, uint16_t{1}, int32_t{0});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 1), 26);
    // Polarity 0 on input 1 clears bit 0 alone, so 0x0003 becomes 0x0002 and input 2 keeps its
    // polarity.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3141, 2), 0x0002);

    command = RunCommand(kDeactivatePositionMarker, uint16_t{2});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // Deactivation clears bit 0 and keeps the edge bits, so a later activation finds the marker
    // parameters unchanged.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60B8, 0), 0x0030);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 2), 255);
    // The function is taken away from the input named in the command; input 1 keeps its own.
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 1), 26);

    // An input number that names no subindex is refused before any write.
    command = RunCommand(kActivatePositionMarker, uint16_t{258}, int32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorSubIndexDoesNotExist);
    // 258 is 0x0102. Cut to a one-byte subindex it would be 2 and would change input 2, so this
    // entry and the polarity are the ones to check.
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3142, 2), 255);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3141, 2), 0x0002);
}

// Bit 1 of the status tells that a positive edge is stored, bit 2 a negative one. With both
// stored, the mode decoded from the function decides between the sum 3 + 4 and the positive
// counter 3.
TEST_F(Kora4AnalogOutputs, TheCounterFollowsTheStoredEdgesAndTheMode)
{
    struct SCase
    {
        uint16_t function;
        uint16_t status;
        uint16_t counter;
        uint32_t error;
    };
    const SCase cases[] = {
        // Both edges stored: the sum in modes 0 and 2, the positive counter in mode 1.
        {0x0033, 0x0006, 7, 0},
        {0x0011, 0x0006, 3, 0},
        {0x0031, 0x0006, 7, 0},
        // One edge stored: its counter.
        {0x0033, 0x0002, 3, 0},
        {0x0033, 0x0004, 4, 0},
        // None: 0 and success, with the range error told.
        {0x0033, 0x0000, 0, kErrorValueRange},
    };
    for (const SCase& test : cases)
    {
        SetTouchProbe(test.function, test.status);
        const auto command = RunCommand(kReadPositionMarkerCounter);
        // Success is expected in every row, including the last, where the command answers 0 and
        // still carries an error code. A caller must not take a code alone as failure.
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << test.function << "/" << test.status;
        EXPECT_EQ(Return<uint16_t>(*command, 0), test.counter) << std::hex << test.function << "/" << test.status;
        EXPECT_EQ(ErrorCodeOf(*command), test.error) << std::hex << test.function << "/" << test.status;
    }
}

// The index counts the stored captures from 0. Index 0 gives the positive edge if it is stored and
// otherwise the negative one; index 1 needs both edges and gives the negative one. Index 2 is
// beyond what the probe can hold.
TEST_F(Kora4AnalogOutputs, TheCapturedPositionIsThatOfTheEdgeAsked)
{
    struct SCase
    {
        uint16_t counterIndex;
        uint16_t status;
        bool ok;
        int32_t position;
    };
    const SCase cases[] = {
        {0, 0x0002, true, 111}, {0, 0x0004, true, -222}, {0, 0x0006, true, 111}, {1, 0x0006, true, -222},
        {1, 0x0002, false, 0},  {0, 0x0000, false, 0},   {2, 0x0006, false, 0},
    };
    for (const SCase& test : cases)
    {
        SetTouchProbe(0x0031, test.status);
        const auto command = RunCommand(kReadPositionMarkerCapturedPosition, test.counterIndex);
        EXPECT_EQ(command->GetStatus(), test.ok ? CommandStatus::Successful : CommandStatus::Failed)
            << test.counterIndex << "/" << test.status;
        // Also checked for the refused cases, whose position must come back as 0 and not as one of
        // the planted values.
        EXPECT_EQ(Return<int32_t>(*command, 0), test.position) << test.counterIndex << "/" << test.status;
        EXPECT_EQ(ErrorCodeOf(*command), test.ok ? 0u : kErrorValueRange);
    }
}

// The reset works through bit 0 of the function: 0x0031 goes to 0x0030 and back. The final value
// equals the first, so the zeroed counters are the evidence that the probe was off in between.
TEST_F(Kora4AnalogOutputs, ResettingTheCounterSwitchesTheProbeOffAndOn)
{
    SetTouchProbe(0x0031, 0x0006);
    const auto command = RunCommand(kResetPositionMarkerCounter);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60B8, 0), 0x0031);
    // The drive forgets its captures while the probe is off.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60D5, 0), 0);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x60D6, 0), 0);
}

// The commands keep their initial inputs, and the status with the error code shows how far each
// one came.
TEST(Kora4AnalogOutputsDispatch, EveryAnalogOutputAndMarkerIdReachesItsHandler)
{
    // Without a DCS manager: the first device access fails with 0x10000001; what is refused
    // before it fails with its own code.
    struct SCase
    {
        uint32_t id;
        int status;
        uint32_t error;
    };
    const SCase cases[] = {
        {kSetAnalogOutput, CommandStatus::Failed, ErrorCode::kInternal},
        {kSetAnalogOutputVoltage, CommandStatus::Failed, ErrorCode::kInternal},
        {kSetAnalogOutputState, CommandStatus::Failed, ErrorCode::kInternal},
        // Edge type 0 with mode 1 is no valid pair.
        {kSetPositionMarkerParameter, CommandStatus::Failed, kErrorValueRange},
        {kGetPositionMarkerParameter, CommandStatus::Failed, ErrorCode::kInternal},
        {kActivatePositionMarker, CommandStatus::Failed, ErrorCode::kInternal},
        {kDeactivatePositionMarker, CommandStatus::Failed, ErrorCode::kInternal},
        {kReadPositionMarkerCounter, CommandStatus::Failed, ErrorCode::kInternal},
        // The capture answers an unreadable status with the range error.
        {kReadPositionMarkerCapturedPosition, CommandStatus::Failed, kErrorValueRange},
        {kResetPositionMarkerCounter, CommandStatus::Failed, ErrorCode::kInternal},
        // Not a Kora4 drive command: left to the caller.
        {kSetPositionCompareParameter, CommandStatus::Idle, 0},
    };
    CGatewayDriveToKora4 gateway;
    for (const SCase& test : cases)
    {
        CCommand_KMX_InputsOutputs command(test.id);
        // Stops the test if the command object did not take the id, since the results below would
        // then say nothing about the handler.
        ASSERT_EQ(command.GetCommandId(), test.id);
        // The return value is 0 for failed commands and for the one that is not handled. The
        // status tells them apart: Failed against Idle.
        EXPECT_EQ(gateway.ProcessCommand(&command, nullptr, 0, 0), 0) << std::hex << test.id;
        EXPECT_EQ(command.GetStatus(), test.status) << std::hex << test.id;
        uint32_t code = 0;
        command.GetErrorCode(&code);
        EXPECT_EQ(code, test.error) << std::hex << test.id;
    }
}
}
