// The Torv drive handlers' sequences: state machine, moves, analog set-point scaling and release,
// the function bits of inputs and outputs, the sensor words, and what a refused step leaves.
#include "core/command/KmxCommandIds.h"
#include "family_gateways/torv/TorvDriveHandlers.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

namespace
{
using namespace TorvTest;
using namespace KmxCommandId;
using D = CScriptedTorvDcs;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Runs the handlers on a manual clock, so that waits for a statusword pass in simulated time. The
// device starts as switch-on disabled, statusword 0x0040, and a test that needs another state sets
// it.
class TorvDriveHandlersTest : public CTorvScriptedTest
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.m_clock = &m_clock;
        // Each command moves the clock on by a millisecond. A handler that polls for a state thus
        // sees time pass, and a wait that is never met can run out without real delay.
        m_dcs.m_millisecondsPerCommand = 1;
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    }
    // The clock hook is static while the manual clock is a member of the fixture, so it has to be
    // taken out before the fixture is destroyed.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock{1000};
};

TEST_F(TorvDriveHandlersTest, EnableFromSwitchOnDisabledWaitsForEachState)
{
    // Controlword 0x0006 leads to 0x0021 and any other to 0x0027. The statusword changes with the
    // write itself, so a single read satisfies each wait.
    m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
        statusword = controlword == 0x0006 ? 0x0021 : 0x0027;
        return true;
    };
    const auto command = Run(StateMachine::kSetEnableState);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0006}, {Key(0x6040, 0), 0x000F}}));
    // A statusword read after each write: the wait for 0x21, then for 0x27.
    const auto calls = m_dcs.Calls();
    // The five calls are the first statusword read, then a write and a read for each of the two
    // steps.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].index, 0x6041);
    EXPECT_EQ(calls[4].index, 0x6041);
}

// Covers the states from which a command has nothing to send: either the drive is already where it
// should be, which succeeds, or no transition leads on from there, which fails. Enabling from the
// fault state 0x0008 fails and does not clear the fault on its own.
TEST_F(TorvDriveHandlersTest, StatesWithoutASequenceWriteNothing)
{
    struct SCase
    {
        uint32_t id;
        uint16_t statusword;
        bool succeeds;
    };
    const SCase cases[] = {
        {StateMachine::kSetEnableState, 0x0008, false},
        {StateMachine::kSetEnableState, 0x000F, false},
        {StateMachine::kSetEnableState, 0x0027, true},
        {StateMachine::kClearFault, 0x0027, true},
        {StateMachine::kSetQuickStopState, 0x0023, true},
        {StateMachine::kSetDisableState, 0x0040, true},
        {StateMachine::kSetDisableState, 0x0000, false},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id << " " << entry.statusword);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6041, 0, entry.statusword);
        const auto command = Run(entry.id);
        EXPECT_EQ(command->GetStatus(), entry.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        // Even the failing cases carry no error code, because the device refused nothing; the
        // handler itself decides to fail.
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        EXPECT_TRUE(m_dcs.Writes().empty());
    }
}

// Each state read answers from one statusword read: fault and switch-on disabled whatever the
// bits outside their mask, operation enabled and quick stop active as the whole state; a failed
// read answers false and fails.
TEST_F(TorvDriveHandlersTest, StateReadsAnswerFromTheStatusword)
{
    struct SCase
    {
        uint16_t statusword;
        uint32_t fault;
        uint32_t disabled;
        uint32_t enabled;
        uint32_t quickStop;
    };
    // 0x0038 and 0x0070 carry extra bits that must be ignored. 0x000F has bit 3 set but is no
    // fault, since bits 0 to 2 are set too. 0x0637 is 0x0027 with bits 4, 9 and 10 added and still
    // counts as enabled.
    const SCase cases[] = {
        {0x0008, 1, 0, 0, 0}, {0x0038, 1, 0, 0, 0}, {0x0040, 0, 1, 0, 0}, {0x0070, 0, 1, 0, 0},
        {0x0021, 0, 0, 0, 0}, {0x0027, 0, 0, 1, 0}, {0x0637, 0, 0, 1, 0}, {0x0007, 0, 0, 0, 1},
        {0x000F, 0, 0, 0, 0}, {0x0000, 0, 0, 0, 0},
    };
    const uint32_t ids[] = {StateMachine::kGetFaultState, StateMachine::kGetDisableState,
                            StateMachine::kGetEnableState, StateMachine::kGetQuickStopState};
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.statusword);
        m_dcs.SetValue<uint16_t>(0x6041, 0, entry.statusword);
        const uint32_t expected[] = {entry.fault, entry.disabled, entry.enabled, entry.quickStop};
        for (size_t position = 0; position < std::size(ids); ++position)
        {
            // Cleared for each id, so the count below proves that one state query costs one device
            // read.
            m_dcs.ClearCalls();
            const auto command = Run(ids[position]);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
            EXPECT_EQ(Return<uint32_t>(*command, 0), expected[position]) << std::hex << ids[position];
            EXPECT_EQ(m_dcs.Calls().size(), 1u);
            EXPECT_TRUE(m_dcs.Writes().empty());
        }
    }
    // The stored statusword still says fault, so the 0 expected from the fault query can only come
    // from the failed read.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    m_dcs.Object(0x6041, 0).readError = 0x06020000;
    for (const uint32_t id : ids)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        const auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(Return<uint32_t>(*command, 0), 0u);
    }
}

TEST_F(TorvDriveHandlersTest, FaultIsClearedAndQuickStopWrittenFromOperationEnabled)
{
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    EXPECT_EQ(Run(StateMachine::kClearFault)->GetStatus(), CommandStatus::Successful);
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0027);
    EXPECT_EQ(Run(StateMachine::kSetQuickStopState)->GetStatus(), CommandStatus::Successful);
    // The journal is not cleared between the two commands, so the list holds both. Clearing the
    // fault writes 0x0000 and then 0x0080, because a fault reset acts on the rising edge of bit 7.
    // The quick stop is the single 0x0002.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0000}, {Key(0x6040, 0), 0x0080}, {Key(0x6040, 0), 0x0002}}));
}

TEST_F(TorvDriveHandlersTest, MoveToPositionStartsWithTheModeBits)
{
    m_dcs.SetValue<uint32_t>(0x607A, 0, 0);
    struct SCase
    {
        int32_t absolute;
        int32_t immediately;
        uint32_t start;
    };
    // The start word is 0x001F, plus 0x0040 for a relative move and 0x0020 for an immediate one.
    // Relative and immediate together give 0x007F.
    for (const SCase& entry : {SCase{0, 1, 0x007F}, SCase{0, 0, 0x005F}, SCase{1, 1, 0x003F}, SCase{1, 0, 0x001F}})
    {
        SCOPED_TRACE(entry.start);
        m_dcs.ClearCalls();
        const auto command = Run(OperationMode::kMoveToPosition, int32_t{1000}, entry.absolute, entry.immediately);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // The 0x000F in between drops bit 4, so that the start word raises it again; a drive takes
        // a new set-point on that edge. The target has to be written before it.
        EXPECT_EQ(m_dcs.Writes(),
                  (Writes{{Key(0x607A, 0), 1000}, {Key(0x6040, 0), 0x000F}, {Key(0x6040, 0), entry.start}}));
    }
}

// The scaling of an analog set-point: numerator x 10^exponent from the factor's three decimals.
TEST_F(TorvDriveHandlersTest, ScalingBecomesNumeratorAndExponent)
{
    struct SCase
    {
        float scaling;
        bool converts;
        uint16_t numerator;
        int8_t exponent;
    };
    // 2.5 becomes 2500 with exponent -3, and dropping trailing zeros gives 25 and -1. The zeros go
    // before the 16-bit range is checked: 70.5 passes as 705 although 70500 would not fit, while
    // 65.536 stays at 65536 and fails. The exponent does not rise above 0, so 100000 fails too.
    const SCase cases[] = {
        {2.5F, true, 25, -1},      {1.0F, true, 1, 0},        {0.001F, true, 1, -3},  {65.535F, true, 65535, -3},
        {70.5F, true, 705, -1},    {-1.0F, false, 0, 0},      {100000.0F, false, 0, 0}, {65.536F, false, 0, 0},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.scaling);
        uint16_t numerator = 0;
        int8_t exponent = 0;
        EXPECT_EQ(CTorvDriveHandlers::ScalingToFraction(entry.scaling, &numerator, &exponent), entry.converts);
        // The outputs are compared only after a successful conversion; on refusal just the answer
        // counts.
        if (entry.converts)
        {
            EXPECT_EQ(numerator, entry.numerator);
            EXPECT_EQ(exponent, entry.exponent);
        }
    }
}

TEST_F(TorvDriveHandlersTest, AnalogVelocitySetpointIsActivatedInOrder)
{
    // The input starts with function 15, the code the release tries first, so the write of 1 is a
    // real change.
    m_dcs.SetValue<uint16_t>(0x3161, 2, 15);
    m_dcs.SetValue<uint8_t>(0x2302, 3, 0);
    m_dcs.SetValue<uint16_t>(0x2302, 1, 0);
    m_dcs.SetValue<uint32_t>(0x2302, 2, 0);
    const auto command =
        Run(OperationMode::kActivateAnalogVelocitySetpoint, uint16_t{2}, 2.5F, int32_t{-100});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // Function code 1 goes first, then the exponent -1 as the byte 0xFF, the numerator 25, and the
    // offset -100 as 0xFFFFFF9C.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3161, 2), 1},
                                      {Key(0x2302, 3), 0xFF},
                                      {Key(0x2302, 1), 25},
                                      {Key(0x2302, 2), 0xFFFFFF9C}}));
    const auto writes = m_dcs.CallsOf(D::kWriteObject);
    // The list of writes holds values without widths, so the sizes are checked apart: a one-byte
    // exponent and a four-byte offset.
    EXPECT_EQ(writes[1].size, 1u);
    EXPECT_EQ(writes[3].size, 4u);

    // A factor without a fraction fails with no code once the function is written.
    for (const float scaling : {-1.0F, 100000.0F})
    {
        SCOPED_TRACE(scaling);
        m_dcs.ClearCalls();
        // The current set-point uses function code 0. That write has already reached the device
        // when the scaling is found to be unusable, and it is not taken back.
        const auto refused =
            Run(OperationMode::kActivateAnalogCurrentSetpoint, uint16_t{2}, scaling, int16_t{0});
        EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*refused), 0u);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3161, 2), 0}}));
    }
}

// A channel is released with the highest function code the device takes.
TEST_F(TorvDriveHandlersTest, ReleaseGoesDownFromFifteen)
{
    m_dcs.SetValue<uint16_t>(0x3142, 1, 3);
    m_dcs.SetValue<uint16_t>(0x2071, 2, 0x0109);
    m_dcs.Object(0x3142, 1).writeError = 0x06090030;
    // With a list of refused values only those fail with the write error, so 11 is the first code
    // accepted.
    m_dcs.Object(0x3142, 1).refusedValues = {15, 14, 13, 12};
    const auto command = Run(InputsOutputs::kDeactivatePositionMarker, uint16_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // Once 11 is taken, bit 3 is cleared in the mask word: 0x0109 becomes 0x0101. Bits 0 and 8
    // belong to other functions and stay.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3142, 1), 15},
                                      {Key(0x3142, 1), 14},
                                      {Key(0x3142, 1), 13},
                                      {Key(0x3142, 1), 12},
                                      {Key(0x3142, 1), 11},
                                      {Key(0x2071, 2), 0x0101}}));

    // Refused everywhere: the last write's error, the mask left alone.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x3161, 1, 0);
    // No list of refused values here, so every write to this object fails.
    m_dcs.Object(0x3161, 1).writeError = 0x06090030;
    const auto refused = Run(OperationMode::kDeactivateAnalogPositionSetpoint, uint16_t{1});
    EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*refused), 0x06090030u);
    // Sixteen writes are the codes 15 to 0; a write to the mask word would make it seventeen.
    EXPECT_EQ(m_dcs.Writes().size(), 16u);
}

TEST_F(TorvDriveHandlersTest, ChannelConfigurationSetsTheFunctionBitInEachWord)
{
    m_dcs.SetValue<uint16_t>(0x3142, 2, 0);
    m_dcs.SetValue<uint16_t>(0x2071, 2, 0x0000);
    // This word starts with bit 5 set, so that the flag of 0 has something to clear.
    m_dcs.SetValue<uint16_t>(0x2071, 3, 0x0020);
    m_dcs.SetValue<uint16_t>(0x2071, 4, 0x0000);
    // Function 5 stands for bit 5, 0x0020, and the three flags go to sub-indexes 2, 3 and 4 in
    // turn. The 1, 0, 1 given here sets, clears and sets it.
    Run(InputsOutputs::kDigitalInputConfiguration, uint16_t{2}, uint16_t{5}, int32_t{1}, int32_t{0}, int32_t{1});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3142, 2), 5},
                                      {Key(0x2071, 2), 0x0020},
                                      {Key(0x2071, 3), 0x0000},
                                      {Key(0x2071, 4), 0x0020}}));
    // A code of 16 has no bit: the words are written back as read.
    m_dcs.ClearCalls();
    // The flags are the reverse of the first call, so a bit wrongly derived from code 16 would
    // change the words.
    Run(InputsOutputs::kDigitalInputConfiguration, uint16_t{2}, uint16_t{16}, int32_t{0}, int32_t{1}, int32_t{0});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3142, 2), 16},
                                      {Key(0x2071, 2), 0x0020},
                                      {Key(0x2071, 3), 0x0000},
                                      {Key(0x2071, 4), 0x0020}}));
    // The marker takes function 3 on the input and bit 3 in the words.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x3142, 1, 0);
    // Only sub-index 2 is set anew; the others keep 0x0000 and 0x0020 from the earlier calls.
    // Adding bit 3, 0x0008, gives 0x0009, 0x0008 and 0x0028.
    m_dcs.SetValue<uint16_t>(0x2071, 2, 0x0001);
    Run(InputsOutputs::kActivatePositionMarker, uint16_t{1}, int32_t{1});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x3142, 1), 3},
                                      {Key(0x2071, 2), 0x0009},
                                      {Key(0x2071, 3), 0x0008},
                                      {Key(0x2071, 4), 0x0028}}));
}

TEST_F(TorvDriveHandlersTest, SensorWordsArePackedAndOneBitChanged)
{
    m_dcs.SetValue<uint16_t>(0x2211, 1, 0);
    m_dcs.SetValue<uint16_t>(0x2211, 2, 0);
    m_dcs.SetValue<uint16_t>(0x2210, 4, 0x0005);
    // Only the low byte of each bit count is packed: 0x0112 gives 0x12 in the high byte and 0x0D
    // fills the low one, so the word is 0x120D. The last input of 0 clears bit 2 of the sensor
    // word, turning 0x0005 into 0x0001.
    Run(Configuration::kSetSsiAbsEncoderParameter, uint16_t{500}, uint16_t{0x0112}, uint16_t{0x000D}, int32_t{0});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2211, 1), 500}, {Key(0x2211, 2), 0x120D}, {Key(0x2210, 4), 0x0001}}));
    const auto read = Run(Configuration::kGetSsiAbsEncoderParameter);
    EXPECT_EQ(Return<uint16_t>(*read, 1), 0x12);
    EXPECT_EQ(Return<uint16_t>(*read, 2), 0x0D);
    EXPECT_EQ(Return<uint32_t>(*read, 3), 0u);

    struct SCase
    {
        int32_t inverted;
        uint16_t before;
        uint16_t after;
    };
    // The Hall setting is bit 1 of the same sensor word whose bit 2 the encoder command changes.
    // Each handler must therefore read the word and alter its own bit: 0x0005 becomes 0x0007 and
    // back.
    for (const SCase& entry : {SCase{1, 0x0005, 0x0007}, SCase{0, 0x0007, 0x0005}})
    {
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x2210, 4, entry.before);
        Run(Configuration::kSetHallSensorParameter, entry.inverted);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2210, 4), entry.after}}));
    }
}

// A handler stops at the first refused step without undoing earlier ones, and a failed read
// command still returns the parts it obtained. A caller therefore cannot take a failure to mean
// that nothing changed.
TEST_F(TorvDriveHandlersTest, RefusedStepLeavesEarlierWritesAndAnswersWhatWasRead)
{
    m_dcs.SetValue<uint16_t>(0x60FB, 1, 0);
    m_dcs.SetValue<uint16_t>(0x60FB, 2, 0);
    m_dcs.SetValue<uint16_t>(0x60FB, 3, 0);
    // The second of three writes is refused. It appears in the journal because a write is recorded
    // whether or not it is accepted, and the third is not sent.
    m_dcs.Object(0x60FB, 2).writeError = 0x06090011;
    const auto gain = Run(Configuration::kSetPositionRegulatorGain, uint16_t{1}, uint16_t{2}, uint16_t{3});
    EXPECT_EQ(ErrorCodeOf(*gain), 0x06090011u);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x60FB, 1), 1}, {Key(0x60FB, 2), 2}}));

    // One object supplies two returns: the high word 0x0012 is return 0 and the low word 0x0034 is
    // return 2. Return 1 needs an object that is not in the dictionary, so it stays 0 and the
    // command fails with 0x06020000.
    m_dcs.SetValue<uint32_t>(0x1018, 2, 0x00120034);
    const auto version = Run(Device::kGetVersion);
    EXPECT_EQ(version->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*version), 0x06020000u);
    EXPECT_EQ(Return<uint16_t>(*version, 0), 0x12);
    EXPECT_EQ(Return<uint16_t>(*version, 1), 0);
    EXPECT_EQ(Return<uint16_t>(*version, 2), 0x34);

    // The homing current threshold may be missing.
    for (const uint16_t index : {0x609A, 0x607C, 0x2081})
    {
        m_dcs.SetValue<uint32_t>(index, 0, 7);
    }
    m_dcs.SetValue<uint32_t>(0x6099, 1, 7);
    m_dcs.SetValue<uint32_t>(0x6099, 2, 7);
    const auto homing = Run(OperationMode::kGetHomingParameter);
    EXPECT_EQ(homing->GetStatus(), CommandStatus::Successful);
    // The missing threshold reads as 0 without failing the command, and the next return still
    // arrives as 7, so the handler goes on past the gap.
    EXPECT_EQ(Return<uint16_t>(*homing, 4), 0);
    EXPECT_EQ(Return<int32_t>(*homing, 5), 7);
}

TEST_F(TorvDriveHandlersTest, DeviceNameFallsBackToTheExpeditedRead)
{
    // Four bytes are as much as an expedited read can carry, so the fallback can fetch this name
    // whole.
    m_dcs.SetObject(0x1008, 0, {'a', 'b', 'c', 0});
    m_dcs.m_intercept = [](CCommandRoot& command) {
        if (command.GetCommandId() != D::kInitiateSegmentedRead)
        {
            // False passes the command on to the scripted device, so only the start of the
            // segmented read is made to fail.
            return false;
        }
        CErrorInfo errorInfo;
        errorInfo.SetError(0x05040001);
        command.SetResult(0, &errorInfo);
        return true;
    };
    const auto command = Run(Scanning::kReadDeviceName);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // The error of the failed first attempt must not remain in a command that succeeded in the
    // end.
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    const auto name = ReturnBytes(*command, 0);
    // The closing zero byte of the object is not part of the returned name.
    EXPECT_EQ(std::string(name.begin(), name.end()), "abc");
}
}
