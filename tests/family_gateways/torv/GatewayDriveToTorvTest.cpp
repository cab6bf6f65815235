// The Torv drive table: every id reaches its handler or row (what it sends first), ids of other
// tables stay Idle, the layer checks, and the one-object rows with their derived values.
#include "core/command/KmxCommandIds.h"
#include "device/Command_DCS_Torv.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <set>

namespace
{
using namespace TorvTest;
using D = CScriptedTorvDcs;

// The tests run commands through m_gateway against the scripted layer m_dcs, then check the
// command's status and returns, or the calls that m_dcs recorded. Gateway and m_dcs share one
// manual clock, so time-outs pass by command count.
class GatewayDriveToTorvTest : public CTorvScriptedTest
{
protected:
    // Waits (reboot polls, state waits) take no real time.
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.m_clock = &m_clock;
        // Each command moves the clock by 1 ms, so a wait that keeps polling the device still
        // reaches its deadline.
        m_dcs.m_millisecondsPerCommand = 1;
    }
    // The replacement reaches beyond this fixture and m_clock dies with it, so the clock has to be
    // put back here.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock{1000};
};

// One expected row: the first call made for the id must address index and subIndex. {0x20001,
// 0x60FB, 1} passes when that call goes to 0x60FB sub-index 1, whatever follows it.
struct SFirstAccess
{
    uint32_t id;
    uint16_t index;
    uint8_t subIndex;
};

// The object each id touches first, with the catalogue's initial inputs, on a stack without the
// device's serial time-out (so that restore and load start with their own objects).
constexpr SFirstAccess kFirstAccesses[] = {
    {0x10001, 0x0000, 0}, {0x10002, 0x0000, 0}, {0x10003, 0x1011, 1}, {0x10004, 0x1010, 1}, {0x10005, 0x1011, 4},
    {0x10006, 0x2110, 3}, {0x10007, 0x2110, 3}, {0x20001, 0x60FB, 1}, {0x20002, 0x60FB, 1}, {0x20003, 0x60FB, 4},
    {0x20004, 0x60FB, 4}, {0x20011, 0x60F9, 1}, {0x20012, 0x60F9, 1}, {0x20013, 0x60F9, 4}, {0x20014, 0x60F9, 4},
    {0x20021, 0x60F6, 1}, {0x20022, 0x60F6, 1}, {0x20031, 0x6065, 0}, {0x20032, 0x6065, 0}, {0x20033, 0x607F, 0},
    {0x20034, 0x607F, 0}, {0x20035, 0x60C5, 0}, {0x20036, 0x60C5, 0}, {0x20051, 0x6402, 0}, {0x20052, 0x6402, 0},
    {0x20053, 0x6402, 0}, {0x20054, 0x6402, 0}, {0x20055, 0x6410, 1}, {0x20056, 0x6410, 1}, {0x20057, 0x6410, 1},
    {0x20058, 0x6410, 1}, {0x20061, 0x2210, 1}, {0x20062, 0x2210, 1}, {0x20063, 0x2210, 2}, {0x20064, 0x2210, 2},
    {0x20065, 0x2210, 1}, {0x20066, 0x2210, 1}, {0x20067, 0x2210, 4}, {0x20068, 0x2210, 4}, {0x20069, 0x2211, 1},
    {0x20070, 0x2211, 1}, {0x40001, 0x1018, 2}, {0x40002, 0x1000, 0}, {0x50001, 0x1F51, 1}, {0x50002, 0x1001, 0},
    {0x50011, 0x6040, 0}, {0x50012, 0x1003, 0}, {0x50013, 0x1003, 0}, {0x50021, 0x6041, 0}, {0x70001, 0x2003, 5},
    {0x70002, 0x2004, 0}, {0x80001, 0x3142, 0}, {0x80002, 0x3151, 0}, {0x80003, 0x3161, 0}, {0x80005, 0x2071, 1},
    {0x80006, 0x2078, 1}, {0x80007, 0x3160, 0}, {0x8000A, 0x2078, 1}, {0x8000B, 0x3170, 0}, {0x80011, 0x2074, 2},
    {0x80012, 0x2074, 2}, {0x80013, 0x3142, 0}, {0x80014, 0x3142, 0}, {0x80015, 0x2074, 4}, {0x80016, 0x2074, 1},
    {0x80017, 0x2074, 4}, {0x90001, 0x6041, 0}, {0x90002, 0x6078, 0}, {0x90004, 0x6064, 0}, {0x90005, 0x606C, 0},
    {0x90006, 0x30D3, 1}, {0xA0001, 0x6060, 0}, {0xA0002, 0x6061, 0}, {0xA0011, 0x2030, 0}, {0xA0012, 0x2030, 0},
    {0xA0014, 0x3161, 0}, {0xA0015, 0x3161, 0}, {0xA0016, 0x207D, 0}, {0xA0017, 0x207D, 0}, {0xA0031, 0x206B, 0},
    {0xA0032, 0x206B, 0}, {0xA0041, 0x3161, 0}, {0xA0042, 0x3161, 0}, {0xA0043, 0x207D, 0}, {0xA0044, 0x207D, 0},
    {0xA0051, 0x2062, 0}, {0xA0052, 0x2062, 0}, {0xA0061, 0x3161, 0}, {0xA0062, 0x3161, 0}, {0xA0063, 0x207D, 0},
    {0xA0064, 0x207D, 0}, {0xA0081, 0x6098, 0}, {0xA0082, 0x609A, 0}, {0xA0083, 0x609A, 0}, {0xA0084, 0x6040, 0},
    {0xA0085, 0x2081, 0}, {0xA0086, 0x6041, 0}, {0xA0091, 0x6081, 0}, {0xA0092, 0x607A, 0}, {0xA0093, 0x6040, 0},
    {0xA0094, 0x607A, 0}, {0xA0095, 0x6081, 0}, {0xA0096, 0x6067, 0}, {0xA0097, 0x6067, 0}, {0xA00A1, 0x60FF, 0},
    {0xA00A2, 0x6083, 0}, {0xA00A3, 0x6040, 0}, {0xA00A4, 0x60FF, 0}, {0xA00A5, 0x6083, 0}, {0xA00A6, 0x606D, 0},
    {0xA00A7, 0x606D, 0}, {0xB0011, 0x1010, 1}, {0xB0012, 0x1011, 1}, {0xD0001, 0x1018, 1}, {0xD0002, 0x1000, 0},
    {0xD0003, 0x1008, 0}, {0xD0004, 0x1018, 2}, {0xD0005, 0x1018, 3}, {0xD0006, 0x1018, 4}, {0xE0001, 0x6041, 0},
    {0xE0002, 0x6041, 0}, {0xE0005, 0x6041, 0}, {0xE0006, 0x6041, 0}, {0xE0007, 0x6041, 0}, {0xE0008, 0x6041, 0},
    {0xE0009, 0x6041, 0}, {0xE000A, 0x6041, 0},
};

// Checks the table in both directions. The loop shows that each listed id is taken and starts at
// its object, and the set comparison shows that list and table hold the same ids. A new row
// therefore needs an entry in kFirstAccesses and a new total at the end.
TEST_F(GatewayDriveToTorvTest, EveryIdReachesItsHandler)
{
    std::set<uint32_t> tableIds;
    for (const CTorvDriveHandlers::SRow& row : CGatewayDriveToTorv::Rows())
    {
        tableIds.insert(row.commandId);
    }
    std::set<uint32_t> expectedIds;
    m_dcs.m_stackName = "CANopen";
    for (const SFirstAccess& entry : kFirstAccesses)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        expectedIds.insert(entry.id);
        m_dcs.ClearCalls();
        const auto command = FamilyTest::WithOneByteWrite(MakeKmxCommand(entry.id));
        RunCommand(*command);
        // Success isn't required, as the initial inputs may be refused later on. It is enough that
        // the id was taken: an unknown one stays Idle in DispatchCommand and gets
        // kErrorFunctionNotSupported from RunCommand.
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
        EXPECT_NE(ErrorCodeOf(*command), kErrorFunctionNotSupported);
        const auto calls = m_dcs.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].index, entry.index);
        EXPECT_EQ(calls[0].subIndex, entry.subIndex);
    }
    EXPECT_EQ(tableIds, expectedIds);
    EXPECT_EQ(expectedIds.size(), 127u);
}

TEST_F(GatewayDriveToTorvTest, IdsOfOtherTablesStayIdle)
{
    for (const uint32_t id : {0x80021u, 0x80004u, 0xA00B1u})
    {
        SCOPED_TRACE(id);
        auto command = MakeKmxCommand(id);
        // DispatchCommand on its own leaves an unknown id untouched: it returns 0, sets no status
        // and sends nothing, so another table can still take the command.
        EXPECT_EQ(m_gateway.DispatchCommand(command.get(), &m_dcs, D::kHandle, 0), 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
    // Through RunCommand the same id also yields 0, but now the command carries an error.
    auto command = MakeKmxCommand(0x80021);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorFunctionNotSupported);
}

TEST_F(GatewayDriveToTorvTest, CommandOfAnotherLayerIsRefusedWithoutTrace)
{
    // This is a command of the layer below, not one made by MakeKmxCommand. It must come back
    // Idle, with nothing printed and nothing sent.
    CCommand_DCS_Torv command(0x80010);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(m_gateway.ProcessCommand(&command, &m_dcs, D::kHandle, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// Rows that answer one bit of a word as a 4-byte Bool.
TEST_F(GatewayDriveToTorvTest, DerivedBitsOfOneRead)
{
    struct SCase
    {
        uint32_t id;
        uint16_t index;
        uint8_t subIndex;
        uint16_t word;
        uint32_t answer;
    };
    // Each pair sets and clears the deciding bit. 0x0437 and 0x0037 differ in bit 10 (0x0400).
    // 0x3000 has bit 12 set, while 0x2FFF has bit 13 and everything below 12 but not 12 itself, so
    // it answers 0. The Hall rows follow bit 1 and the encoder rows bit 0: 0x0006 sets bits 1 and
    // 2 and still answers 0.
    const SCase cases[] = {
        {KmxCommandId::Motion::kGetMovementState, 0x6041, 0, 0x0437, 1},
        {KmxCommandId::Motion::kGetMovementState, 0x6041, 0, 0x0037, 0},
        {KmxCommandId::OperationMode::kGetHomingState, 0x6041, 0, 0x3000, 1},
        {KmxCommandId::OperationMode::kGetHomingState, 0x6041, 0, 0x2FFF, 0},
        {KmxCommandId::Configuration::kGetHallSensorParameter, 0x2210, 4, 0x0002, 1},
        {KmxCommandId::Configuration::kGetHallSensorParameter, 0x2210, 4, 0x0001, 0},
        {KmxCommandId::Configuration::kGetIncEncoderParameter, 0x2210, 4, 0x0001, 1},
        {KmxCommandId::Configuration::kGetIncEncoderParameter, 0x2210, 4, 0x0006, 0},
    };
    m_dcs.SetValue<uint32_t>(0x2210, 1, 2048);
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id << " " << entry.word);
        m_dcs.SetValue<uint16_t>(entry.index, entry.subIndex, entry.word);
        const auto command = Run(entry.id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // The encoder command returns its bit as the second value, the others as the first.
        const int bitReturn = entry.id == KmxCommandId::Configuration::kGetIncEncoderParameter ? 1 : 0;
        EXPECT_EQ(command->GetReturnParameterLength(bitReturn), 4u);
        EXPECT_EQ(Return<uint32_t>(*command, bitReturn), entry.answer);
    }
    // The homing error is never reported.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0xFFFF);
    // 0xFFFF also sets bit 13, the homing error of the CiA 402 statusword, and return 1 still has
    // to be 0.
    EXPECT_EQ(Return<uint32_t>(*Run(KmxCommandId::OperationMode::kGetHomingState), 1), 0u);
}

TEST_F(GatewayDriveToTorvTest, RefusedReadAnswersZeroWithTheDevicesCode)
{
    // The object holds 1234, so an answer of 0 comes from the refused read and not from an empty
    // object.
    m_dcs.SetValue<uint32_t>(0x6065, 0, 1234);
    m_dcs.Object(0x6065, 0).readError = 0x06010001;
    const auto command = Run(KmxCommandId::Configuration::kGetMaxFollowingError);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06010001u);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 0u);
}

TEST_F(GatewayDriveToTorvTest, WriteRowsSendTheirWidthsAndConstants)
{
    m_dcs.SetValue<uint16_t>(0x2074, 4, 9);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    m_dcs.SetValue<uint32_t>(0x606D, 0, 0);
    m_dcs.SetValue<uint16_t>(0x606E, 0, 0);
    Run(KmxCommandId::InputsOutputs::kResetPositionMarkerCounter);
    Run(KmxCommandId::OperationMode::kDisableVelocityWindow);
    Run(KmxCommandId::OperationMode::kStopHoming);
    // Homing starts with the method, then the controlword's rising edge of bit 4.
    m_dcs.SetValue<uint8_t>(0x6098, 0, 0);
    Run(KmxCommandId::OperationMode::kFindHome, int8_t{35});
    // The whole write journal in order, so an extra or missing write fails too. After the marker
    // reset and the two window writes, stop homing takes bit 4 from 1 to 0 (0x001F, 0x000F), while
    // find home writes method 35 and then takes the bit from 0 to 1.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {Key(0x2074, 4), 0},      {Key(0x606D, 0), 0xFFFFFFFF}, {Key(0x606E, 0), 0},
        {Key(0x6040, 0), 0x001F}, {Key(0x6040, 0), 0x000F},     {Key(0x6098, 0), 35},
        {Key(0x6040, 0), 0x000F}, {Key(0x6040, 0), 0x001F},
    };
    EXPECT_EQ(m_dcs.Writes(), expected);
    // Writes() gives values without widths, and a 0 looks alike in 2 or 4 bytes, so the widths are
    // checked on the recorded calls: 2 for 0x2074, 4 for 0x606D and 2 for 0x606E.
    const auto writes = m_dcs.CallsOf(D::kWriteObject);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(writes[1].size, 4u);
    EXPECT_EQ(writes[2].size, 2u);
}

TEST_F(GatewayDriveToTorvTest, SerialNumberIsOneEightByteRead)
{
    // The eight bytes all differ, so swapped halves or a value cut to 4 bytes would not match.
    m_dcs.SetValue<uint64_t>(0x2004, 0, 0x1122334455667788ULL);
    const auto command = Run(KmxCommandId::Firmware::kGetSerialNumber);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint64_t>(*command, 0), 0x1122334455667788ULL);
}
}

namespace
{
// The support probe of a command description offers each command without any lower layer: every
// id is taken (Failed, not Idle), fails for want of a device, and neither sleeps nor waits.
TEST(GatewayDriveToTorvProbeTest, EveryIdFailsWithoutDeviceAndWithoutWaiting)
{
    CDvxManualClock clock{1000};
    CDvxClock::Replace(&clock);
    CGatewayDriveToTorv gateway;
    for (const CTorvDriveHandlers::SRow& row : CGatewayDriveToTorv::Rows())
    {
        SCOPED_TRACE(::testing::Message() << std::hex << row.commandId);
        auto command = TorvTest::MakeKmxCommand(row.commandId);
        gateway.ProcessCommand(command.get(), nullptr, 0, 0);
        // Must stay a non-fatal check: a fatal one would leave the test before its last line and
        // keep a pointer to the dead local clock installed.
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    }
    // A sleep or wait would have moved the manual clock away from its start of 1000.
    EXPECT_EQ(clock.NowMilliseconds(), 1000u);
    CDvxClock::Replace(nullptr);
}
}
