// The Kora3 gateway chain: every id of the Drive, Drive 2 and Drive 3 tables reaches a handler on
// every outer level, ids of no table stay Idle, the Controller's Idle rule, and the handlers whose
// arithmetic or fallbacks are easy to get wrong (scalings, releases, records, the EtherCAT set).
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora3/GatewayAxisToKora3.h"
#include "family_gateways/kora3/GatewayControllerToKora3.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kora3Test;
using D = CScriptedKora3Dcs;
namespace Ids = KmxCommandId;

namespace
{
// Runs commands through the gateway chain against a scripted device, m_dcs, which holds object
// values and records each call. A typical test sets the objects, runs a command by its id, and
// compares the recorded writes or reads and the command's return parameters. The recorded calls
// pile up, so a test that runs several commands clears them in between. Time comes from a manual
// clock that the fixture installs for the length of a test, and ExpectEveryIdServed installs one
// of its own because the plain tests have no fixture.
class Kora3ChainTest : public CKora3ScriptedTest<CGatewayDrive3ToKora3>
{
protected:
    Kora3ChainTest() { CDvxClock::Replace(&m_clock); }
    // This body runs before m_clock is destroyed, so the global clock is not left pointing at a
    // dead object.
    ~Kora3ChainTest() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock;
};

// Every id of the three tables of the chain.
std::vector<uint32_t> ChainIds()
{
    // An id that stands in two tables is kept twice here; the duplicate check in
    // TablesHoldTheirIdCounts depends on that.
    std::vector<uint32_t> ids;
    for (auto rows : {CGatewayDriveToKora3::Rows(), CGatewayDrive2ToKora3::Rows(), CGatewayDrive3ToKora3::Rows()})
    {
        for (const auto& row : rows)
        {
            ids.push_back(row.commandId);
        }
    }
    return ids;
}

// Runs each id of the chain with TGateway as the outermost level. An id passes if its command
// leaves Idle, does not end as unsupported, and causes at least one device call. The command
// itself may still fail, since the scripted device has no values prepared here.
template <class TGateway>
void ExpectEveryIdServed()
{
    CScriptedKora3Dcs dcs;
    TGateway gateway;
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    // Waits end at once on the manual clock.
    dcs.m_clock = &clock;
    dcs.m_millisecondsPerCommand = 1000;
    for (uint32_t id : ChainIds())
    {
        SCOPED_TRACE(id);
        // Without this, the calls of the previous id would satisfy the check for a non-empty call
        // list.
        dcs.ClearCalls();
        auto command = FamilyTest::WithOneByteWrite(MakeKmxCommand(id));
        command->SetGateway(&gateway);
        command->Execute(&dcs, CScriptedKora3Dcs::kHandle, 0);
        command->SetGateway(nullptr);
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
        EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
        EXPECT_FALSE(dcs.Calls().empty()) << "the handler reached the device";
    }
    // The clock is a local, so it has to be taken out before the function returns. The checks
    // above are EXPECT and not ASSERT, so a failed one does not skip this line.
    CDvxClock::Replace(nullptr);
}
}

TEST(Kora3GatewayChain, TablesHoldTheirIdCounts)
{
    EXPECT_EQ(CGatewayDriveToKora3::Rows().size(), 123U);
    EXPECT_EQ(CGatewayDrive2ToKora3::Rows().size(), 37U);
    EXPECT_EQ(CGatewayDrive3ToKora3::Rows().size(), 10U);
    const std::vector<uint32_t> ids = ChainIds();
    std::vector<uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal ids side by side, so adjacent_find reaches the end only if the 170 ids
    // are all different.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no id served twice";
}

TEST(Kora3GatewayChain, EveryIdReachesItsHandlerOnEveryOuterLevel)
{
    ExpectEveryIdServed<CGatewayDrive3ToKora3>();
    ExpectEveryIdServed<CGatewayControllerToKora3>();
    ExpectEveryIdServed<CGatewayAxisToKora3>();
}

TEST_F(Kora3ChainTest, IdsOfNoTableStayIdleAndAreNotSupported)
{
    for (uint32_t id : {Ids::Configuration::kGetMainSensorResolution, Ids::EtherCat::kGetEsmState, Ids::EtherCat::kReadVendorId, Ids::DataRecorder::kActiveChannel})
    {
        SCOPED_TRACE(id);
        m_dcs.ClearCalls();
        auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
        // The refusal is decided without asking the device.
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
}

TEST_F(Kora3ChainTest, ControllerAnswersZeroForACommandNoLongerIdle)
{
    CGatewayControllerToKora3 controller;
    auto command = MakeKmxCommand(Ids::Motion::kGetPositionIs);
    // Gives the command a result before the controller sees it, so that it is no longer Idle.
    // ProcessCommand must then return 0, keep the status and leave the device alone.
    command->SetResult(1, nullptr);
    EXPECT_EQ(controller.ProcessCommand(command.get(), &m_dcs, D::kHandle, 0), 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Kora3ChainTest, MoveToPositionWritesTargetThenTheControlwordsOfItsMode)
{
    struct SCase
    {
        uint32_t absolute;
        uint32_t immediately;
        uint32_t last;
    };
    // The last controlword is built on 0x000F: bit 4 announces the new setpoint, bit 5 is added
    // for an immediate change and bit 6 for a relative move. A relative, immediate move gives 0x0F
    // + 0x10 + 0x20 + 0x40 = 0x7F.
    const SCase cases[] = {{1, 0, 0x001F}, {1, 1, 0x003F}, {0, 0, 0x005F}, {0, 1, 0x007F}};
    for (const SCase& testCase : cases)
    {
        m_dcs.ClearCalls();
        m_dcs.SetValue<int32_t>(0x607A, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        Run(Ids::OperationMode::kMoveToPosition, int32_t{-2000}, testCase.absolute, testCase.immediately);
        // The order matters: the drive takes the target over when bit 4 of the controlword rises.
        // So the target is written first, then 0x000F with bit 4 low, then the word with bit 4
        // high. The target -2000 appears as its 32-bit pattern 0xFFFFF830.
        EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x607A, 0), 0xFFFFF830},
                                                                              {Key(0x6040, 0), 0x000F},
                                                                              {Key(0x6040, 0), testCase.last}}));
    }
}

TEST_F(Kora3ChainTest, HomingStateComesFromBitTwelveAndNeverShowsAnError)
{
    // 0x3237 has both bit 12 and bit 13 set. Bit 12 makes the first answer 1, while bit 13, the
    // homing error in this mode, must not show in the second.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x3237);
    auto command = Run(Ids::OperationMode::kGetHomingState);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 1U);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 0U);
}

TEST_F(Kora3ChainTest, AnalogSetpointScalingAsNumeratorAndExponent)
{
    struct SCase
    {
        float scaling;
        bool succeeds;
        uint32_t numerator;
        uint32_t exponent;
    };
    // The scaling becomes a whole numerator and a power of ten, held as a signed byte: 1.5 is 15
    // with -1 (0xFF), 0.25 is 25 with -2 (0xFE), and 2.0 needs no exponent. 123.456 and the
    // negative value are turned down.
    const SCase cases[] = {{1.5F, true, 15, 0xFF}, {0.25F, true, 25, 0xFE}, {2.0F, true, 2, 0},
                           {123.456F, false, 0, 0}, {-1.0F, false, 0, 0}};
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.scaling);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x207B, 2, 15);
        for (uint8_t sub : {1, 2, 3})
        {
            m_dcs.SetValue<uint32_t>(0x2302, sub, 0);
        }
        auto command = Run(Ids::OperationMode::kActivateAnalogVelocitySetpoint, uint16_t{2}, testCase.scaling,
                           int32_t{-100});
        // The function is assigned before the scaling is judged, so this write is there even when
        // the command fails, and it is not undone.
        std::vector<std::pair<uint32_t, uint32_t>> expected = {{Key(0x207B, 2), 1}};
        if (testCase.succeeds)
        {
            expected.push_back({Key(0x2302, 3), testCase.exponent});
            expected.push_back({Key(0x2302, 1), testCase.numerator});
            // The offset -100 as a 32-bit pattern. It comes last, after the exponent and the
            // numerator.
            expected.push_back({Key(0x2302, 2), 0xFFFFFF9C});
        }
        EXPECT_EQ(m_dcs.Writes(), expected);
        EXPECT_EQ(command->GetStatus(), testCase.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        // A scaling that is turned down sets the status to Failed but leaves the error code at 0,
        // so a caller that looks at the code alone does not notice.
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        if (testCase.succeeds)
        {
            EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject).back().size, 4U) << "the velocity offset has 4 bytes";
        }
    }
}

TEST_F(Kora3ChainTest, ReleaseOfAFunctionTriesLowerCodesUntilOneIsTaken)
{
    m_dcs.SetValue<uint16_t>(0x207B, 1, 2);
    m_dcs.Object(0x207B, 1).writeError = 0x06090031;
    // The device refuses 15 and 14 and takes 13. Refused attempts are recorded too, so the writes
    // show all three in falling order.
    m_dcs.Object(0x207B, 1).refusedValues = {15, 14};
    auto command = Run(Ids::OperationMode::kDeactivateAnalogPositionSetpoint, uint16_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                  {Key(0x207B, 1), 15}, {Key(0x207B, 1), 14}, {Key(0x207B, 1), 13}}));
    // All refused: the error of the last write.
    m_dcs.ClearCalls();
    // With writeError still set, an empty list makes the scripted object refuse every value.
    m_dcs.Object(0x207B, 1).refusedValues = {};
    auto refused = Run(Ids::OperationMode::kDeactivateAnalogPositionSetpoint, uint16_t{1});
    EXPECT_EQ(ErrorCodeOf(*refused), 0x06090031U);
    // Sixteen attempts cover the codes from 15 down to 0, after which the handler gives up.
    EXPECT_EQ(m_dcs.Writes().size(), 16U);
}

TEST_F(Kora3ChainTest, PvtRecordCarriesTheLow24BitsOfTheVelocity)
{
    // Values whose bytes all differ show a byte taken from the wrong shift.
    const struct
    {
        uint32_t position;
        uint32_t velocity;
        std::vector<uint8_t> record;
    } cases[] = {
        {0x01020304, 0xFFFFFFFF, {0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0x07}},
        {0x01020304, 0x00123456, {0x04, 0x03, 0x02, 0x01, 0x56, 0x34, 0x12, 0x07}},
        {0xA1B2C3D4, 0x89ABCDEF, {0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xCD, 0xAB, 0x07}},
    };
    m_dcs.m_initiateWriteBytes = 8;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.velocity);
        m_dcs.SetObject(0x20C1, 0, {});
        Run(Ids::OperationMode::kAddPvtValueToIpmBuffer, testCase.position, testCase.velocity, uint8_t{7});
        // Bytes 0 to 3 hold the position and bytes 4 to 6 the velocity, low byte first, and byte 7
        // holds the last input, 7. The velocity 0x89ABCDEF leaves EF CD AB, and its top byte 0x89
        // is dropped.
        EXPECT_EQ(m_dcs.Object(0x20C1, 0).value, testCase.record);
    }
}

TEST_F(Kora3ChainTest, RecorderCommandsAndTheDataBuffer)
{
    m_dcs.SetValue<uint16_t>(0x2010, 0, 0);
    Run(Ids::DataRecorder::kStopRecorder);
    EXPECT_EQ(m_dcs.ValueOf(0x2010, 0), 0xFFFEU);

    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x2011, 0, 0x0010);
    Run(Ids::DataRecorder::kEnableTrigger, uint8_t{3});
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x2011, 0), 0x0010}}));

    m_dcs.SetObject(0x201B, 0, {1, 2, 3, 4, 5, 6});
    m_dcs.SetValue<uint16_t>(0x201A, 0, 3);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 256);
    m_dcs.SetValue<uint16_t>(0x2019, 0, 12);
    auto buffer = Run(Ids::DataRecorder::kReadDataBuffer, uint32_t{10});
    // The buffer keeps the 10 bytes asked for, with zeros after the 6 the device has. Return
    // parameter 1 gives the real count, the only way to tell padding from samples that are zero.
    EXPECT_EQ(ReturnBytes(*buffer, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(Return<uint32_t>(*buffer, 1), 6U);
    EXPECT_EQ(Return<uint16_t>(*buffer, 2), 3U);
    EXPECT_EQ(Return<uint16_t>(*buffer, 3), 256U);
    EXPECT_EQ(Return<uint16_t>(*buffer, 4), 12U);
}

TEST_F(Kora3ChainTest, ABufferSizeBeyondWhatTheRecorderCanHoldIsRefused)
{
    m_dcs.SetObject(0x201B, 0, std::vector<uint8_t>(600, 0x5A));
    m_dcs.SetValue<uint16_t>(0x201A, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 150);
    m_dcs.SetValue<uint16_t>(0x2019, 0, 120);
    // 65535 samples of four 8-byte channels: that size is read, one byte more is refused before
    // the device is asked, and so is a size that would ask for a 4 GiB buffer.
    constexpr uint32_t kCapacity = 0xFFFF * 4 * 8;
    // The limit works out to 65535 * 32 = 2097120 bytes, and a size equal to it is still accepted.
    for (const uint32_t size : {kCapacity, kCapacity + 1, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        m_dcs.ClearCalls();
        auto command = Run(Ids::DataRecorder::kReadDataBuffer, size);
        if (size == kCapacity)
        {
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
            // The returned length follows the size asked for, although the device delivers only
            // 600 bytes.
            EXPECT_EQ(command->GetReturnParameterLength(0), size);
            EXPECT_EQ(Return<uint32_t>(*command, 1), 600U);
            continue;
        }
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
        EXPECT_EQ(command->GetReturnParameterLength(0), 0U);
        EXPECT_EQ(Return<uint32_t>(*command, 1), 0U);
        // The device holds 150 in 0x2018, so a 0 here means that the refusal came before that
        // object was read.
        EXPECT_EQ(Return<uint16_t>(*command, 3), 0U);
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
}

TEST_F(Kora3ChainTest, PositionCompareFieldsKeepTwoBitsEach)
{
    for (uint8_t sub = 1; sub <= 5; ++sub)
    {
        m_dcs.SetValue<uint16_t>(0x207A, sub, 0);
    }
    Run(Ids::InputsOutputs::kSetPositionCompareParameter, uint8_t{1}, uint8_t{2}, uint8_t{7}, uint16_t{10},
        uint16_t{20}, uint16_t{30});
    // 0x72 holds 2 in bits 0 and 1, 3 in bits 4 and 5, and 1 in bits 6 and 7. The third input, 7,
    // does not fit into two bits and reads back as 3 below.
    EXPECT_EQ(m_dcs.ValueOf(0x207A, 1), 0x0072U);
    auto command = Run(Ids::InputsOutputs::kGetPositionCompareParameter);
    EXPECT_EQ(Return<uint8_t>(*command, 0), 1U);
    EXPECT_EQ(Return<uint8_t>(*command, 1), 2U);
    EXPECT_EQ(Return<uint8_t>(*command, 2), 3U);
    EXPECT_EQ(Return<uint16_t>(*command, 5), 30U);
}

TEST_F(Kora3ChainTest, EscRegisterCommandsKeepTheirLengths)
{
    m_dcs.m_registers[0x0120] = {0x11, 0x22};
    // A length of 0 is a valid request: it succeeds with no data.
    auto empty = Run(Ids::EtherCat::kReadEscRegister, uint16_t{0x0120}, uint16_t{0});
    EXPECT_EQ(empty->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(ReturnBytes(*empty, 1).empty());

    auto command = MakeKmxCommand(Ids::EtherCat::kWriteEscRegister);
    SetInput(*command, 0, uint16_t{0x0120});
    SetInput(*command, 1, uint16_t{4});
    const uint8_t data[2] = {0xAA, 0xBB};
    // The command announces 4 bytes but carries only 2. The register write must have the announced
    // length, with zeros filling the rest.
    command->SetParameterData(2, data, 2);
    RunCommand(*command);
    ASSERT_EQ(m_dcs.CallsOf(D::kWriteRegister).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(D::kWriteRegister)[0].data, (std::vector<uint8_t>{0xAA, 0xBB, 0, 0}));
}

TEST_F(Kora3ChainTest, IdentityAndVersionsBySIIOverEtherCatAndByObjectsOtherwise)
{
    m_dcs.m_sii.assign(0x40, 0);
    m_dcs.m_sii[0x08] = 0x00FB;
    m_dcs.m_sii[0x0D] = 0x2126;
    // The vendor id is the same here as in the slave information, so its value cannot tell the two
    // sources apart; only the check on object reads can. The software versions differ, 0x2126
    // against 0x0300.
    m_dcs.SetValue<uint32_t>(0x1018, 1, 0x00FB);
    m_dcs.SetValue<uint16_t>(0x2003, 1, 0x0300);
    struct SCase
    {
        const char* stack;
        uint32_t commandId;
        uint32_t value;
        bool readsObjects;
    };
    const SCase cases[] = {
        {"EtherCAT-CoE", Ids::Scanning::kReadVendorId, 0x00FB, false},
        {"ZELTO SERIAL V2", Ids::Scanning::kReadVendorId, 0x00FB, true},
        {"ethercat-coe", Ids::Scanning::kReadVendorId, 0x00FB, true},
        {"EtherCAT-CoE", Ids::EtherCat::kReadSoftwareVersion, 0x2126, false},
        {"ZELTO SERIAL V2", Ids::EtherCat::kReadSoftwareVersion, 0x0300, true},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.stack);
        SCOPED_TRACE(testCase.commandId);
        m_dcs.ClearCalls();
        m_dcs.m_stackName = testCase.stack;
        auto command = Run(testCase.commandId);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(Return<uint32_t>(*command, 0), testCase.value);
        // The stack name is compared with case: the lowercase "ethercat-coe" takes the path
        // through the objects.
        EXPECT_EQ(m_dcs.Reads().empty(), !testCase.readsObjects);
    }
}

TEST_F(Kora3ChainTest, DeviceNameFromTheStringsOfTheSlaveInformation)
{
    // Size word: 2 Kibit; General (30) names string 2; Strings (10): "ab", "Kora3".
    m_dcs.m_sii.assign(0x80, 0);
    // The size word holds the Kibit count less one, so 1 means 2048 bits, which are the 0x80 words
    // assigned above.
    m_dcs.m_sii[0x3E] = 1;
    const std::vector<uint8_t> strings = {2, 2, 'a', 'b', 5, 'K', 'o', 'r', 'a', '3'};
    m_dcs.m_sii[0x40] = 10;
    // A category states its length in words, rounded up: the 10 string bytes give 5.
    m_dcs.m_sii[0x41] = static_cast<uint16_t>((strings.size() + 1) / 2);
    for (size_t position = 0; position < strings.size(); ++position)
    {
        // Two bytes share a word, the even position in the low half: 'a' and 'b' become 0x6261.
        m_dcs.m_sii[0x42 + position / 2] |= static_cast<uint16_t>(strings[position] << (8 * (position % 2)));
    }
    // The next category follows directly on the strings, at 0x42 + 5 = 0x47.
    const uint32_t general = 0x42 + m_dcs.m_sii[0x41];
    m_dcs.m_sii[general] = 30;
    m_dcs.m_sii[general + 1] = 16;
    // Strings are numbered from 1, so 2 picks "Kora3" and not "ab".
    m_dcs.m_sii[general + 2 + 1] = 2;
    // 0xFFFF ends the list of categories. It stands right after the 16 words of this one, at 0x59.
    m_dcs.m_sii[general + 2 + 16] = 0xFFFF;
    m_dcs.m_stackName = "EtherCAT-CoE";
    auto command = Run(Ids::Scanning::kReadDeviceName);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const std::vector<uint8_t> name = ReturnBytes(*command, 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Kora3");
    EXPECT_TRUE(m_dcs.Reads().empty());
}
