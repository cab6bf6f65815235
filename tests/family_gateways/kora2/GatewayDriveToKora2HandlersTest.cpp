// The Kora2 handlers with their own steps: the move handshake, the state machine, set values and
// analog set-points, the controller gains and sensor settings, the values refused for not fitting
// their object, scanning, and the Drive 2 recorder, position compare and IPM buffer.
#include "tests/family_gateways/kora2/Kora2TestSupport.h"

#include "core/gateway/RecorderChannelObjects.h"

namespace
{
using namespace Kora2Test;
using D = CScriptedKora2Dcs;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Fixture for the Drive 2 gateway on a scripted device. A test usually puts object values into
// m_dcs, runs a KMX command by its id, then checks the recorded calls, the stored values and the
// command's results. Writes() is compared as an ordered list, so a handler that changes the order
// of its writes fails here even when the final values agree. ClearCalls() between two steps keeps
// the first step's calls out of the second one's checks.
class Kora2HandlersTest : public CKora2ScriptedTest<CGatewayDrive2ToKora2>
{
protected:
    // A drive whose statusword follows the controlword the CiA 402 way; setAcknowledge says
    // whether a new set-point is acknowledged with bit 12.
    void FollowControlword(bool setAcknowledge)
    {
        // The controlword starts at 0, so the bits seen in later writes come from the handler and
        // not from a value left in the object.
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.m_controlwordEffect = [setAcknowledge](uint16_t controlword, uint16_t& statusword)
        {
            // The mask keeps bits 0 to 3 and bit 7 and drops the operation bits 4 to 6. A move's
            // 0x001F and 0x007F both become 0x000F, so they count as the enabled state and not as
            // unknown commands.
            switch (controlword & 0x8F)
            {
            // Shutdown: the drive goes to "ready to switch on".
            case 0x0006:
                statusword = 0x0021;
                return true;
            case 0x000F:
                // Bit 12 follows bit 4 of the controlword. With setAcknowledge, 0x001F gives
                // 0x1437 and the following 0x000F gives 0x0437 again, so the acknowledge falls
                // once the set-point bit is taken back.
                statusword = static_cast<uint16_t>(0x0437 | ((controlword & 0x10) != 0 && setAcknowledge ? 0x1000 : 0));
                return true;
            case 0x0000:
                // Disable voltage: the drive goes to "switch on disabled".
                statusword = 0x0040;
                return true;
            default:
                // Other controlwords, such as a fault reset 0x0080, leave the statusword argument
                // as it was.
                return false;
            }
        };
    }
};

// The target must be in 0x607A before bit 4 of the controlword rises, because the rising edge is
// what makes the drive take it over. Bit 4 is then lowered, so that the next move can raise it
// again.
TEST_F(Kora2HandlersTest, MoveToPositionRunsTheSetPointHandshake)
{
    FollowControlword(true);
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0437);
    m_dcs.SetValue<int32_t>(0x607A, 0, 0);
    const auto command = Run(0xA0094, int32_t{1000}, int32_t{1}, int32_t{0});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // 0x001F is the enabled state 0x000F plus the new set-point bit 0x10.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x607A, 0), 1000}, {Key(0x6040, 0), 0x001F}, {Key(0x6040, 0), 0x000F}}));
    EXPECT_FALSE(m_dcs.CallsOf(D::kReadObject).empty());

    // Without this the index 1 below would still point into the first move's writes. After it,
    // write 0 is the target and write 1 the controlword.
    m_dcs.ClearCalls();
    Run(0xA0094, int32_t{-5}, int32_t{0}, int32_t{1});
    // With the second input 0 and the third 1, bit 6 (relative) and bit 5 (change at once) join
    // in: 0x0F + 0x10 + 0x20 + 0x40 = 0x7F.
    EXPECT_EQ(m_dcs.Writes()[1], std::make_pair(Key(0x6040, 0), 0x007FU));
}

TEST_F(Kora2HandlersTest, AMoveNeverAcknowledgedTakesTheBitBackAndFails)
{
    // The drive accepts the controlword but holds bit 12 at 0, so the wait for the acknowledge has
    // to run out.
    FollowControlword(false);
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0437);
    m_dcs.SetValue<int32_t>(0x607A, 0, 0);
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = Run(0xA0094, int32_t{1000}, int32_t{1}, int32_t{0});
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 500U) << "polled for the protocol-stack time-out";
    // The last write lowers bit 4 even though the move failed. If it stayed high, the next move
    // would give the drive no rising edge.
    EXPECT_EQ(m_dcs.Writes().back(), std::make_pair(Key(0x6040, 0), 0x000FU));
}

TEST_F(Kora2HandlersTest, EnableAndDisableWithTheirWaits)
{
    FollowControlword(true);
    // From "switch on disabled" the enable takes two steps: 0x0006 leads to 0x0021, then 0x000F to
    // 0x0437. The simulated statusword changes with each write, which lets the waits between them
    // end.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    auto command = Run(0xE0008);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0006}, {Key(0x6040, 0), 0x000F}}));

    m_dcs.ClearCalls();
    // 0x0027 is "operation enabled". A single controlword of 0 takes the drive to 0x0040, and that
    // ends the wait of the disable command.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0027);
    command = Run(0xE0006);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0}}));

    // In fault: enable fails without a write or a code.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    command = Run(0xE0008);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    // The failure shows in the status alone, so a caller that looks just at the error code would
    // take this for a success.
    EXPECT_EQ(ErrorCodeOf(*command), 0U);
    EXPECT_TRUE(m_dcs.Writes().empty());
}

// FollowControlword is left out on purpose here: the write of 0 has no effect on the statusword,
// which stays at 0x0027 until the wait gives up.
TEST_F(Kora2HandlersTest, AStateNeverReachedEndsWithATimeoutAfterFiveSeconds)
{
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0027);
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = Run(0xE0006);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 5000U);
    // The upper limit leaves 10 ms for the last poll. It also shows that this wait is a fixed five
    // seconds and not the 500 ms time-out that ends an unacknowledged move.
    EXPECT_LE(m_clock.NowMilliseconds() - start, 5010U);
}

TEST_F(Kora2HandlersTest, StatewordReadings)
{
    struct SCase
    {
        uint16_t statusword;
        uint32_t id;
        uint32_t answer;
    };
    // The rows pick out single bits. 0x0437 and 0x0037 differ in bit 10 alone, and 0x90001 answers
    // 1 and 0 for them. 0x0008 and 0x0028 differ in bit 5, which does not matter to the fault
    // reading 0xE0001. 0x0007 has bit 5 clear, which is the quick stop state that 0xE0009 reports.
    const SCase cases[] = {
        {0x0260, 0xE0005, 1}, {0x0260, 0xE0007, 0}, {0x0437, 0xE0007, 1}, {0x0437, 0x90001, 1},
        {0x0037, 0x90001, 0}, {0x0008, 0xE0001, 1}, {0x0028, 0xE0001, 1}, {0x0007, 0xE0009, 1},
        {0x1000, 0xA0086, 1},
    };
    for (const SCase& entry : cases)
    {
        m_dcs.SetValue<uint16_t>(0x6041, 0, entry.statusword);
        const auto command = Run(entry.id);
        EXPECT_EQ(Return<uint32_t>(*command, 0), entry.answer) << std::hex << entry.statusword << " " << entry.id;
    }
    // This runs on the statusword 0x1000 left by the last row of the table.
    const auto homing = Run(0xA0086);
    EXPECT_EQ(Return<uint32_t>(*homing, 1), 0U) << "homingError is never reported";
}

TEST_F(Kora2HandlersTest, SignedReadingsAreSignExtended)
{
    m_dcs.SetValue<uint16_t>(0x6078, 0, 0xFFFF);
    // The 16-bit 0xFFFF has to be widened as a signed number; zero extension would give 65535 in
    // the 32-bit result.
    EXPECT_EQ(Return<int32_t>(*Run(0x90007), 0), -1);
    EXPECT_EQ(Return<int16_t>(*Run(0x90002), 0), -1);
    // 0xFF9C is 65436, and 65436 - 65536 = -100.
    m_dcs.SetValue<uint16_t>(0x2030, 0, 0xFF9C);
    EXPECT_EQ(Return<int32_t>(*Run(0xA0018), 0), -100);
    m_dcs.SetValue<uint16_t>(0x207C, 1, 0xFFFE);
    EXPECT_EQ(Return<int32_t>(*Run(0x80008, uint16_t{1}), 0), -2);
    // The same object read by 0x80007 stays unsigned, so 0xFFFE is 65534 here and -2 for 0x80008
    // above.
    EXPECT_EQ(Return<uint16_t>(*Run(0x80007, uint16_t{1}), 0), 65534);
}

// A float scaling is stored as a 16-bit mantissa and a power of ten, the exponent being a signed
// byte.
TEST_F(Kora2HandlersTest, AnalogSetpointScaling)
{
    struct SCase
    {
        float scaling;
        int16_t mantissa;
        uint8_t exponent;
    };
    // 1.5 is 15 * 10^-1 and the exponent -1 is the byte 0xFF; 0.25 is 25 * 10^-2 with 0xFE. A
    // whole number such as 2.0 keeps exponent 0, and the sign stays in the mantissa.
    const SCase cases[] = {{1.5F, 15, 0xFF}, {2.0F, 2, 0}, {0.25F, 25, 0xFE}, {-0.5F, -5, 0xFF}};
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.scaling);
        m_dcs.SetValue<uint16_t>(0x207B, 2, 9);
        m_dcs.SetValue<uint8_t>(0x2302, 3, 0);
        m_dcs.SetValue<uint16_t>(0x2302, 1, 0);
        m_dcs.SetValue<int32_t>(0x2302, 2, 0);
        m_dcs.ClearCalls();
        const auto command = Run(0xA0041, uint16_t{2}, entry.scaling, int32_t{-7});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // The order is the input's function, the exponent, the mantissa and last the offset.
        // 0xA0041 stores function 1, while 0xA0014 below stores 0.
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x207B, 2), 1},
                                          {Key(0x2302, 3), entry.exponent},
                                          {Key(0x2302, 1), static_cast<uint16_t>(entry.mantissa)},
                                          {Key(0x2302, 2), static_cast<uint32_t>(-7)}}));
        EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject).back().data.size(), 4U) << "the velocity offset is 4 bytes";
    }
    // 3276.8 needs a mantissa of 32768: refused after the function was written.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x207B, 1, 9);
    // The offset is an int16_t for this command and an int32_t for 0xA0041; the parameter types
    // have to match the command.
    const auto command = Run(0xA0014, uint16_t{1}, 3276.8F, int16_t{0});
    EXPECT_EQ(ErrorCodeOf(*command), kErrorValueRange);
    // The refusal does not undo the first write: the input already carries the new function, while
    // scaling and offset keep their old values.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x207B, 1), 0}}));
}

TEST_F(Kora2HandlersTest, AnalogSetpointEnableCommandsChangeTheBitOfTheirKindAlone)
{
    // 0x207D sub 0: bit 0 current, bit 1 velocity, bit 2 position; the other bits stay.
    struct SCase
    {
        uint32_t id;
        uint16_t bit;
        bool set;
    };
    const SCase cases[] = {{0xA0016, 0x1, true}, {0xA0017, 0x1, false}, {0xA0043, 0x2, true},
                           {0xA0044, 0x2, false}, {0xA0063, 0x4, true}, {0xA0064, 0x4, false}};
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        // The start value always has the tested bit in the opposite state, and bit 8 stands for
        // the bits that must survive. 0xA0043 turns 0x0100 into 0x0102, and 0xA0044 turns 0x0107
        // into 0x0105.
        const uint16_t start = entry.set ? 0x0100 : 0x0107;
        m_dcs.SetValue<uint16_t>(0x207D, 0, start);
        m_dcs.ClearCalls();
        const auto command = Run(entry.id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        const uint32_t expected = entry.set ? (start | entry.bit) : (start & ~entry.bit);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x207D, 0), expected}}));
    }
}

TEST_F(Kora2HandlersTest, AnalogInputStateOfAGenericFunctionSearchesInputsOneThenTwo)
{
    // Configurations 8 to 15 are functions an analog input may carry in 0x207B; the value comes
    // from 0x207C of the first input carrying it, sign-extended.
    m_dcs.SetValue<int16_t>(0x207C, 1, -2);
    m_dcs.SetValue<uint16_t>(0x207C, 2, 0x1234);
    struct SCase
    {
        uint16_t configuration;
        uint16_t function1;
        uint16_t function2;
        std::vector<uint32_t> reads;
        int32_t state;
        uint32_t error;
    };
    // The read lists fix where the search stops. With 9 on both inputs, input 2 is not touched.
    // With 8 and 10, both functions are read, no value is, and the configuration is refused.
    // Configuration 5 lies outside 8 to 15 and is refused with no read, although both inputs carry
    // it.
    const SCase cases[] = {
        {9, 9, 9, {Key(0x207B, 1), Key(0x207C, 1)}, -2, 0},
        {9, 3, 9, {Key(0x207B, 1), Key(0x207B, 2), Key(0x207C, 2)}, 0x1234, 0},
        {15, 0, 15, {Key(0x207B, 1), Key(0x207B, 2), Key(0x207C, 2)}, 0x1234, 0},
        {8, 8, 1, {Key(0x207B, 1), Key(0x207C, 1)}, -2, 0},
        {9, 8, 10, {Key(0x207B, 1), Key(0x207B, 2)}, 0, ErrorCode::kConfigurationNotSupported},
        {5, 5, 5, {}, 0, ErrorCode::kConfigurationNotSupported},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << entry.configuration << " " << entry.function1 << " " << entry.function2);
        m_dcs.SetValue<uint16_t>(0x207B, 1, entry.function1);
        m_dcs.SetValue<uint16_t>(0x207B, 2, entry.function2);
        m_dcs.ClearCalls();
        const auto command = Run(0x80009, entry.configuration);
        std::vector<uint32_t> reads;
        for (const D::SCall& call : m_dcs.CallsOf(D::kReadObject))
        {
            reads.push_back(Key(call.index, call.subIndex));
        }
        EXPECT_EQ(reads, entry.reads);
        EXPECT_EQ(command->GetStatus(), entry.error == 0 ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), entry.error);
        // A refused configuration leaves the state at 0.
        EXPECT_EQ(Return<int32_t>(*command, 0), entry.state);
    }
}

TEST_F(Kora2HandlersTest, ValuesThatDoNotFitTheirObjectAreRefused)
{
    struct SCase
    {
        uint32_t id;
        std::vector<uint32_t> inputs;
    };
    // Each row has one input just or well outside its field: 32768 and -32769 for a signed 16-bit
    // object, 65536 and 70000 for unsigned 16 bits, 300 for a byte. In the last row, 4 needs three
    // bits where the position compare word has two.
    const SCase cases[] = {
        {0xA0019, {32768}},       {0xA0019, {static_cast<uint32_t>(-32769)}}, {0x20059, {10, 65536, 1}},
        {0x2005B, {65536, 1, 1, 1}}, {0xD0012, {300}},                         {0x8000C, {1, 70000}},
        {0x80021, {4, 0, 0, 1, 1, 1}},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        m_dcs.ClearCalls();
        auto command = MakeKmxCommand(entry.id);
        for (size_t position = 0; position < entry.inputs.size(); ++position)
        {
            const uint32_t value = entry.inputs[position];
            // A parameter may be shorter than the uint32_t, so just its low bytes are handed over.
            // This relies on a little-endian host.
            command->SetParameterData(static_cast<int>(position), &value,
                                      std::min<uint32_t>(4, command->GetParameterLength(static_cast<int>(position))));
        }
        RunCommand(*command);
        EXPECT_EQ(ErrorCodeOf(*command), kErrorValueRange);
        // The check comes before any device access, so inputs that do fit, such as the 10 before
        // 65536, are not written either and no half-changed setting remains.
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
    // The limits themselves are written.
    m_dcs.SetValue<uint16_t>(0x2030, 0, 0);
    Run(0xA0019, int32_t{-32768});
    // -32768 passes and is stored as its two's complement pattern 0x8000.
    EXPECT_EQ(m_dcs.ValueOf(0x2030, 0), 0x8000U);
}

TEST_F(Kora2HandlersTest, ControllerGains)
{
    m_dcs.SetValue<uint16_t>(0x60F6, 1, 0);
    m_dcs.SetValue<uint16_t>(0x60FB, 3, 0);
    auto command = Run(0x20081, uint16_t{1}, uint16_t{1}, uint64_t{0x12345});
    // A gain is a 64-bit parameter but a 16-bit object. The low 16 bits are written, 0x12345
    // becoming 0x2345, and the command does not refuse the value.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x60F6, 1), 0x2345}}));
    m_dcs.ClearCalls();
    // Gain 3 exists for controller 20 but not for controller 1. The pair is checked first, so the
    // device sees no call.
    command = Run(0x20081, uint16_t{1}, uint16_t{3}, uint64_t{1});
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kControllerGainNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());
    command = Run(0x20081, uint16_t{20}, uint16_t{3}, uint64_t{9});
    EXPECT_EQ(m_dcs.ValueOf(0x60FB, 3), 9U);
    m_dcs.SetValue<uint16_t>(0x60FB, 3, 0xFFFF);
    command = Run(0x20082, uint16_t{20}, uint16_t{3});
    // Gains are unsigned: 0xFFFF comes back as 65535, not sign-extended to 64 bits.
    EXPECT_EQ(Return<uint64_t>(*command, 0), 65535U);
}

TEST_F(Kora2HandlersTest, SensorTypeAndPolarityBits)
{
    m_dcs.SetValue<uint16_t>(0x2210, 2, 0);
    m_dcs.SetValue<uint16_t>(0x2211, 4, 9);
    Run(0x20063, uint16_t{5});
    // Type 5 is spread over two objects: 4 goes to 0x2210 sub 2 and 1 to 0x2211 sub 4. The read
    // command below answers 4, so a type written as 5 does not come back as 5.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2210, 2), 4}, {Key(0x2211, 4), 1}}));
    EXPECT_EQ(Return<uint16_t>(*Run(0x20064), 0), 4);

    // 0x20067 with 1 sets bit 1 and keeps bit 0: 0x1 becomes 0x3.
    m_dcs.SetValue<uint16_t>(0x2210, 4, 0x1);
    Run(0x20067, int32_t{1});
    EXPECT_EQ(m_dcs.ValueOf(0x2210, 4), 0x3U);
    // 0x20065 with 0 clears bit 0 and keeps the other two: 0x7 becomes 0x6.
    m_dcs.SetValue<uint16_t>(0x2210, 4, 0x7);
    m_dcs.SetValue<uint32_t>(0x2210, 1, 0);
    Run(0x20065, uint32_t{2048}, int32_t{0});
    EXPECT_EQ(m_dcs.ValueOf(0x2210, 4), 0x6U);
    EXPECT_EQ(m_dcs.ValueOf(0x2210, 1), 2048U);

    m_dcs.SetValue<uint16_t>(0x2211, 1, 0);
    m_dcs.SetValue<uint16_t>(0x2211, 2, 0);
    Run(0x20069, uint16_t{500}, uint16_t{12}, uint16_t{13}, int32_t{1});
    // The two bit counts share one word, the first in the high byte: 12 * 256 + 13 = 0x0C0D. The
    // read command splits them again.
    EXPECT_EQ(m_dcs.ValueOf(0x2211, 2), 0x0C0DU);
    const auto ssi = Run(0x20070);
    EXPECT_EQ(Return<uint16_t>(*ssi, 1), 12);
    EXPECT_EQ(Return<uint16_t>(*ssi, 2), 13);
    EXPECT_EQ(Return<uint32_t>(*ssi, 3), 1U);
}

TEST_F(Kora2HandlersTest, APartialMotorReadKeepsWhatWasRead)
{
    m_dcs.SetValue<uint16_t>(0x6410, 1, 1200);
    m_dcs.SetValue<uint16_t>(0x6410, 2, 3400);
    // The object answers with a CANopen abort code, which the command passes on unchanged as its
    // error code. Results read before the abort are kept and the later ones stay 0, so a caller
    // must check the status before using them.
    m_dcs.Object(0x6410, 5).readError = 0x06020000;
    const auto command = Run(0x20058);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06020000U);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 1200);
    EXPECT_EQ(Return<uint16_t>(*command, 1), 3400);
    EXPECT_EQ(Return<uint16_t>(*command, 2), 0);
    EXPECT_EQ(Return<uint8_t>(*command, 3), 0);
}

TEST_F(Kora2HandlersTest, ScanningIdentityAndTimeouts)
{
    // The two values are neighbours on either side of a limit: 0x21100000 is accepted and one less
    // is not. The answer comes from the number alone, without asking the device.
    EXPECT_EQ(Return<uint8_t>(*Run(0xD0031, uint8_t{0}, uint32_t{0x21100000}), 0), 1);
    EXPECT_EQ(Return<uint8_t>(*Run(0xD0031, uint8_t{0}, uint32_t{0x210FFFFF}), 0), 0);
    EXPECT_TRUE(m_dcs.Calls().empty());

    // SetGatewaySetting refuses a rate without a code before any device access.
    m_dcs.SetValue<uint8_t>(0x2000, 0, 3);
    // Code 2 stands for 500000 bit/s, as the read at the end shows.
    m_dcs.SetValue<uint16_t>(0x2001, 0, 2);
    auto command = Run(0xF0002, uint32_t{100000});
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.Calls().empty());
    // The rate the device has: no bit-rate write and no reset, but the time-out and the store.
    m_dcs.SetValue<uint16_t>(0x2005, 0, 0);
    m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
    command = Run(0xF0002, uint32_t{500000});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // 0x65766173 is the word "save" in little-endian byte order, the signature CANopen requires in
    // 0x1010 before a device stores its parameters. It comes last, so the new time-out is stored
    // too.
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2005, 0), 475}, {Key(0x1010, 1), 0x65766173}}));
    EXPECT_TRUE(m_dcs.CallsOf(D::kSendNmtService).empty());
    EXPECT_EQ(Return<uint32_t>(*Run(0xF0001), 0), 500000U);
}

TEST_F(Kora2HandlersTest, WriteIfDifferentCarriesTheTimeoutToTheGatewayNode)
{
    m_dcs.SetValue<uint16_t>(0x2005, 0, 300);
    // With no gateway node set there is nowhere to carry the time-out to, and this counts as
    // success.
    EXPECT_TRUE(m_gateway.WriteIfDifferent(&m_dcs, D::kHandle, 0, 800));
    EXPECT_TRUE(m_dcs.Calls().empty()) << "no gateway node";
    m_dcs.m_layerSettings["GatewayNodeId"] = 9;
    EXPECT_TRUE(m_gateway.WriteIfDifferent(&m_dcs, D::kHandle, 0, 800));
    // The stored 300 differs from 800, hence one write, and it is addressed to node 9 and not to
    // the handle's node 5.
    ASSERT_EQ(m_dcs.CallsOf(D::kWriteObject).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject)[0].nodeId, 9);
    EXPECT_EQ(m_dcs.ValueOf(0x2005, 0), 800U);
    EXPECT_EQ(m_dcs.m_layerSettings["NodeId"], 5) << "the node id is put back";
}

TEST_F(Kora2HandlersTest, RecorderChannels)
{
    for (uint8_t channel = 1; channel <= 4; ++channel)
    {
        m_dcs.SetValue<uint16_t>(0x2015, channel, 0);
        m_dcs.SetValue<uint16_t>(0x2016, channel, 0);
    }
    // Sub-index 5 exists on the device as well, so the refusal of channel 5 below comes from the
    // limit of four channels and not from a missing object.
    m_dcs.SetValue<uint16_t>(0x2015, 5, 0);
    m_dcs.SetValue<uint16_t>(0x2016, 5, 0);
    m_dcs.SetValue<uint16_t>(0x2014, 0, 0);
    Run(0x30005, uint8_t{2}, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
    // 0x2014 takes the channel number 2, although one channel is active. Commands count channels
    // from 1 and CRecorderChannelObjects from 0, so channel 2 is index 1 there.
    EXPECT_EQ(m_dcs.ValueOf(0x2014, 0), 2U);
    CRecorderChannelObjects& channels = *m_gateway.GetRecorderChannelObjects();
    EXPECT_TRUE(channels.IsChannelActive(1));

    const auto fifth = Run(0x30005, uint8_t{5}, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
    EXPECT_EQ(fifth->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*fifth), 0U);
    // The failed activation must leave the bookkeeping alone: still four channels, one of them
    // active.
    EXPECT_EQ(channels.GetChannelCount(), 4);
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 1);

    m_dcs.ClearCalls();
    Run(0x30006);
    // The channel count goes to 0 first, then both objects of all four channels are cleared,
    // whether the channel was active or not.
    Writes expected = {{Key(0x2014, 0), 0}};
    for (uint8_t channel = 1; channel <= 4; ++channel)
    {
        expected.emplace_back(Key(0x2015, channel), 0);
        expected.emplace_back(Key(0x2016, channel), 0);
    }
    EXPECT_EQ(m_dcs.Writes(), expected);
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 0);

    // The object is set behind the gateway's back. The read command takes it from the device and
    // also enters it in the gateway's channel list, as the last check shows.
    m_dcs.SetValue<uint16_t>(0x2015, 1, 0x6078);
    const auto active = Run(0x30007, uint8_t{1});
    EXPECT_EQ(Return<uint16_t>(*active, 0), 0x6078);
    EXPECT_EQ(Return<uint8_t>(*active, 2), 0);
    EXPECT_TRUE(channels.IsChannelObject(0, 0x6078, 0));
}

TEST_F(Kora2HandlersTest, ReadDataBufferFillsWithZerosBeyondTheRecording)
{
    std::vector<uint8_t> recording(600);
    for (size_t position = 0; position < recording.size(); ++position)
    {
        recording[position] = static_cast<uint8_t>(position * 7);
    }
    m_dcs.SetObject(0x201B, 0, recording);
    m_dcs.SetValue<uint16_t>(0x201A, 0, 3);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 150);
    m_dcs.SetValue<uint16_t>(0x2019, 0, 120);
    const auto command = Run(0x30031, uint32_t{1000});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    std::vector<uint8_t> expected = recording;
    // The caller gets the 1000 bytes it asked for: 600 recorded and 400 zeros. The second result,
    // 600, is what tells recorded zeros from filling.
    expected.resize(1000, 0);
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 600U);
    EXPECT_EQ(Return<uint16_t>(*command, 2), 3);
    EXPECT_EQ(Return<uint16_t>(*command, 3), 150);
    EXPECT_EQ(Return<uint16_t>(*command, 4), 120);
}

TEST_F(Kora2HandlersTest, ABufferSizeBeyondWhatTheRecorderCanHoldIsRefused)
{
    m_dcs.SetObject(0x201B, 0, std::vector<uint8_t>(600, 0x5A));
    m_dcs.SetValue<uint16_t>(0x201A, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 150);
    m_dcs.SetValue<uint16_t>(0x2019, 0, 120);
    // 65535 samples of four 8-byte channels: that size is read, one byte more is refused before
    // the device is asked, and so is a size that would ask for a 4 GiB buffer.
    constexpr uint32_t kCapacity = 0xFFFF * 4 * 8;
    // The capacity is 65535 * 4 * 8 = 2097120 bytes.
    for (const uint32_t size : {kCapacity, kCapacity + 1, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        m_dcs.ClearCalls();
        const auto command = Run(0x30031, size);
        if (size == kCapacity)
        {
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
            // The returned length is the requested size even though 600 bytes were recorded.
            EXPECT_EQ(command->GetReturnParameterLength(0), size);
            EXPECT_EQ(Return<uint32_t>(*command, 1), 600U);
            continue;
        }
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
        // A refused size leaves the data result empty, so its length must be asked for and not
        // taken from the request.
        EXPECT_EQ(command->GetReturnParameterLength(0), 0U);
        EXPECT_EQ(Return<uint32_t>(*command, 1), 0U);
        EXPECT_EQ(Return<uint16_t>(*command, 3), 0);
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
}

TEST_F(Kora2HandlersTest, TriggerBits)
{
    m_dcs.SetValue<uint16_t>(0x2011, 0, 0x10);
    Run(0x30003, uint8_t{4});
    // The 4 is added to the word and bit 4 stays: 0x10 becomes 0x14.
    EXPECT_EQ(m_dcs.ValueOf(0x2011, 0), 0x14U);
    Run(0x30003, uint8_t{3});
    // The bits of 3 do not reach the object, which would otherwise be 0x17, and bit 2 from the
    // call before is not cleared.
    EXPECT_EQ(m_dcs.ValueOf(0x2011, 0), 0x14U);
    m_dcs.SetValue<uint16_t>(0x2010, 0, 0x3);
    Run(0x30004);
    // 0x30004 clears bit 2 here and bit 1 of 0x2010, and leaves the remaining bits of both words.
    EXPECT_EQ(m_dcs.ValueOf(0x2011, 0), 0x10U);
    EXPECT_EQ(m_dcs.ValueOf(0x2010, 0), 0x1U);
}

TEST_F(Kora2HandlersTest, PositionCompareAndIpmBuffer)
{
    m_dcs.SetValue<uint16_t>(0x207A, 1, 0);
    for (uint8_t subIndex = 3; subIndex <= 5; ++subIndex)
    {
        m_dcs.SetValue<uint16_t>(0x207A, subIndex, 0);
    }
    Run(0x80021, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint16_t{10}, uint16_t{20}, uint16_t{30});
    // Three two-bit fields start at bit 1: 1 << 1 is 0x02, 2 << 3 is 0x10 and 3 << 5 is 0x60,
    // together 0x72. Bit 0 is not part of them.
    EXPECT_EQ(m_dcs.ValueOf(0x207A, 1), 0x0072U);
    // Bit 0 is now set as well, and the three fields must still read 1, 2 and 3.
    m_dcs.SetValue<uint16_t>(0x207A, 1, 0x0073);
    const auto compare = Run(0x80022);
    EXPECT_EQ(Return<uint8_t>(*compare, 0), 1);
    EXPECT_EQ(Return<uint8_t>(*compare, 1), 2);
    EXPECT_EQ(Return<uint8_t>(*compare, 2), 3);
    EXPECT_EQ(Return<uint16_t>(*compare, 4), 20);

    m_dcs.SetObject(0x20C1, 0, {});
    m_dcs.ClearCalls();
    const auto pvt = Run(0xA00B5, uint32_t{0x1000}, static_cast<uint32_t>(-200), uint8_t{10});
    EXPECT_EQ(pvt->GetStatus(), CommandStatus::Successful);
    // The record is 8 bytes, little-endian: four for the position 0x1000, three for the velocity
    // and one for the time. -200 is 0xFFFF38 in 24 bits, so a velocity has to fit in three bytes.
    EXPECT_EQ(m_dcs.BytesOf(0x20C1, 0), (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00, 0x38, 0xFF, 0xFF, 0x0A}));
    // Eight bytes are more than the four an expedited transfer holds, so the record goes out as a
    // segmented write.
    EXPECT_EQ(m_dcs.CallsOf(D::kInitiateSegmentedWrite).size(), 1U);

    // Three bits are set, 0, 8 and 15, and three of the nine flags come back as 1.
    m_dcs.SetValue<uint16_t>(0x20C4, 1, 0x8101);
    const auto status = Run(0xA00B8);
    const uint32_t expected[] = {1, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int position = 0; position < 9; ++position)
    {
        EXPECT_EQ(Return<uint32_t>(*status, position), expected[position]) << position;
    }
}

TEST_F(Kora2HandlersTest, LssAndIdentify)
{
    auto send = MakeKmxCommand(0x10021);
    const std::vector<uint8_t> ten(10, 0x5A);
    send->SetParameterData(0, ten.data(), 10);
    RunCommand(*send);
    ASSERT_EQ(m_dcs.CallsOf(D::kSendLssFrame).size(), 1U);
    // A CAN frame holds at most 8 data bytes, so the last two of the ten are dropped.
    EXPECT_EQ(m_dcs.CallsOf(D::kSendLssFrame)[0].data.size(), 8U);

    const auto read = Run(0x10022, uint16_t{10});
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(Return<uint32_t>(*read, 0), D::kNoAnswer);
    // With no answer the data is still 8 bytes long and all zero; the failed status is what marks
    // it as no data.
    EXPECT_EQ(ReturnBytes(*read, 1), std::vector<uint8_t>(8, 0));

    m_dcs.ClearCalls();
    // These answers are queued before the request is sent. 0x44 is the LSS reply for a selected
    // node, and taking it from the old queue would report a node that never answered this request.
    m_dcs.m_lssAnswers = {{0x11}, {0x44}};
    auto identify = Run(0xD0032, uint8_t{0}, uint32_t{0xFB}, uint32_t{2}, uint32_t{3}, uint32_t{4}, uint16_t{50});
    EXPECT_EQ(identify->GetStatus(), CommandStatus::Failed) << "the queued frame is drained, then no answer";
    m_dcs.m_lssAnswers.clear();
    const auto frames = m_dcs.CallsOf(D::kSendLssFrame);
    ASSERT_EQ(frames.size(), 4U);
    // The vendor id follows the command byte 0x40 in little-endian order, and the unused bytes are
    // 0. The four identity numbers go out as four frames, the last with command byte 0x43.
    EXPECT_EQ(frames[0].data, (std::vector<uint8_t>{0x40, 0xFB, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames[3].data[0], 0x43);
}
}
