// The Kora gateways on a scripted DCS layer: the two ways to the objects and their switching, the
// transfer guards, every id of the Drive and Drive 2 tables, and the handlers with steps of their
// own (motion, states, errors and persistence, inputs and outputs, recorder, scanning and the
// gateway settings of a serial-to-CAN Kora).
#include "family_gateways/kora/GatewayDrive2ToKora.h"
#include "tests/family_gateways/LayerSettingsSteps.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/kora2/Kora2TestSupport.h"

#include <deque>
#include <functional>

#include <set>

namespace
{
using namespace Kora2Test;
using D = CScriptedKora2Dcs;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// The Kora ids of the DCS commands.
constexpr uint32_t kReadObject = 0x10;
// The segment way's ids as the scripted layer sees them. Objects of up to 4 bytes go out as one
// 0x10 or 0x11 command; longer ones need an initiate command followed by segments.
constexpr uint32_t kInitiateSegmentedRead = 0x12;
constexpr uint32_t kInitiateSegmentedWrite = 0x13;
constexpr uint32_t kSegmentedWrite = 0x15;
constexpr uint32_t kAbortTransfer = 0x16;
constexpr uint32_t kSendNmtService = 0x0E;
// The abort code the scripted layer gives for a missing object. The tests also set it as
// segmentWayError to make the first way fail while the object itself exists.
constexpr uint32_t kNoObject = D::kNoObject;
// A different code from kNoObject: the homing handlers pass over it for the optional home position
// object, while other errors there fail the command.
constexpr uint32_t kObjectDoesNotExist = 0x0F00FFF5;

// The fixture runs the Drive 2 gateway, which serves the Drive ids as well, so Run covers both
// tables. Tests that need a plain Drive gateway or a layer of their own build them locally.
class KoraGatewayTest : public CKora2ScriptedTest<CGatewayDrive2ToKora>
{
protected:
    void SetUp() override
    {
        // The base set-up goes first so that nothing it does can replace the stack name chosen
        // below. Serial is the default here; tests of other stacks set m_stackName again in their
        // body.
        CKora2ScriptedTest::SetUp();
        m_dcs.m_stackName = "ZELTO_RS232";
    }

    // Goes through the complete command path with id 0x10001 rather than calling the gateway
    // directly. Return value 0 holds the data and return value 1 the count of bytes read.
    std::unique_ptr<CCommandRoot> GetObject(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        return Run(0x10001, index, subIndex, size);
    }

    // A drive whose statusword follows the controlword the CiA 402 way.
    void FollowControlword()
    {
        // The controlword object has to exist before handlers can read or write it, and starting
        // it at 0 leaves bit 12 clear.
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword)
        {
            // The mask keeps bits 0 to 3 and bit 7, the state commands of CiA 402, and drops the
            // mode-specific bits. So 0x001F and 0x007F both count as 0x000F, and starting a move
            // or homing leaves the drive in operation enabled.
            switch (controlword & 0x8F)
            {
            case 0x0006:
                statusword = 0x0021;
                return true;
            // 0x0437 masked with 0x006F is 0x0027, operation enabled; bit 10, target reached, is
            // set on top of it.
            case 0x000F:
                statusword = 0x0437;
                return true;
            case 0x0000:
                statusword = 0x0040;
                return true;
            // Other commands, such as a fault reset (0x0080), leave the statusword argument
            // untouched.
            default:
                return false;
            }
        };
    }

    // The ids in call order since the last ClearCalls, so a comparison fixes which way was tried
    // first as well as how many calls were made.
    std::vector<uint32_t> Ids() const { return CommandIds(m_dcs.Calls()); }
};

// --- The two ways.

TEST_F(KoraGatewayTest, ObjectReadsReportTheSizeAskedOnTheSegmentWay)
{
    m_dcs.SetValue<uint32_t>(0x2000, 0, 0x7F);
    // Four bytes are stored but ten are asked for in the last case, which separates the size
    // requested from the size the device delivers.
    m_dcs.SetObject(0x1008, 0, {'K', 'O', 'R', 'A'});
    // Sizes 0, 1 and 4 fit a single read and report the size asked as read. Size 10 needs the
    // segmented read, which reports the 4 bytes that really arrived.
    const struct
    {
        uint16_t index;
        uint32_t size;
        std::vector<uint32_t> ids;
        uint32_t bytesRead;
    } cases[] = {
        {0x2000, 1, {kReadObject}, 1},
        {0x2000, 4, {kReadObject}, 4},
        {0x2000, 0, {kReadObject}, 0},
        {0x1008, 10, {kInitiateSegmentedRead, 0x14}, 4},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.size);
        m_dcs.ClearCalls();
        const auto command = GetObject(entry.index, 0, entry.size);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(Ids(), entry.ids);
        // The returned buffer keeps the size asked even when fewer bytes came, so a caller has to
        // use return value 1 to know how much of it is data.
        EXPECT_EQ(ReturnBytes(*command, 0).size(), entry.size);
        EXPECT_EQ(Return<uint32_t>(*command, 1), entry.bytesRead);
        EXPECT_EQ(m_dcs.Calls()[0].size, entry.ids[0] == kReadObject ? entry.size : 0U);
    }
}

TEST_F(KoraGatewayTest, SegmentsCarryAtMost59BytesAndShrinkToWhatTheDeviceTook)
{
    m_dcs.SetObject(0x3000, 1, std::vector<uint8_t>(150, 0));
    // The device takes all 59 bytes of the first segment but only 30 of the second. From then on
    // the gateway offers at most 30: 150 - 59 - 30 leaves 61, sent as 30, 30 and 1.
    m_dcs.m_segmentAcceptCounts = {59, 30};
    std::vector<uint8_t> data(150);
    for (size_t position = 0; position < data.size(); ++position)
    {
        // Each byte equals its position, and 150 positions fit a byte without repeating, so a
        // segment resent from the wrong offset would show in the final comparison.
        data[position] = static_cast<uint8_t>(position);
    }
    const auto command = SetObject(0x3000, 1, data);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    std::vector<uint32_t> sizes;
    for (const D::SCall& call : m_dcs.CallsOf(kSegmentedWrite))
    {
        sizes.push_back(call.size);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{59, 59, 30, 30, 1}));
    EXPECT_EQ(Return<uint32_t>(*command, 0), 150U);
    EXPECT_EQ(m_dcs.BytesOf(0x3000, 1), data);
}

TEST_F(KoraGatewayTest, ATransferThatSucceedsOnlyOnTheOtherWaySwitchesTheWay)
{
    m_dcs.SetValue<uint32_t>(0x3000, 1, 11);
    m_dcs.SetValue<uint32_t>(0x3000, 2, 22);
    // Only subindex 1 fails on the segment way. Subindex 2 works on both ways, so the second read
    // below shows which way the gateway prefers and not which one happens to work.
    m_dcs.Object(0x3000, 1).segmentWayError = kNoObject;
    ASSERT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessBySegments);

    auto command = GetObject(0x3000, 1, 4);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 11U);
    // The failed single read is followed directly by the serial object read, and its success is
    // what changes the access mode.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kReadObject, D::kReadODObject}));
    EXPECT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessByODObject);

    // Later transfers start on the new way.
    m_dcs.ClearCalls();
    command = GetObject(0x3000, 2, 4);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 22U);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{D::kReadODObject}));

    // A clone starts on the segment way again.
    const std::unique_ptr<CGateway> clone = m_gateway.Clone();
    // The access mode belongs to one gateway object and is not carried over by Clone, even though
    // the original is on the object way at this point.
    EXPECT_EQ(dynamic_cast<CGatewayKMXtoKora&>(*clone).GetAccessMode(), CGatewayKMXtoKora::kAccessBySegments);

    // A failure on the new way tries the old one again.
    m_dcs.Object(0x3000, 2).objectWayError = kNoObject;
    m_dcs.ClearCalls();
    command = SetObject(0x3000, 2, {1, 2, 3, 4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // 0x11 is the single write of the segment way. The failed object way write comes first because
    // the mode still pointed there.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{D::kWriteODObject, 0x11}));
    EXPECT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessBySegments);

    // Both ways failing report the first way's error and keep the way.
    m_dcs.Object(0x3000, 1).objectWayError = 0x06010000;
    // The mode is back on segments, so the segment way's kNoObject is the first error and
    // 0x06010000 from the object way is dropped.
    command = GetObject(0x3000, 1, 4);
    EXPECT_EQ(ErrorCodeOf(*command), kNoObject);
    EXPECT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessBySegments);
}

// The serial object commands get each change of the layer settings too, not only the commands the
// Kora family shares with Kora2.
TEST(KoraSerialObjectWay, EachChangeOfTheLayerSettingsReachesTheSerialObjectCommands)
{
    // Notes the layer settings a serial object command carries at the moment it reaches the layer,
    // then lets the scripted layer answer it as usual.
    class CRecordingDcs : public CScriptedKora2Dcs
    {
    public:
        bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override
        {
            // Only the serial object read is recorded. On the first step the segment read is tried
            // before it, and recording that one too would mix up the two commands.
            if (command != nullptr && command->GetCommandId() == kReadODObject)
            {
                m_received.Take(*command);
            }
            return CScriptedKora2Dcs::ExecuteCommand(command, handle, transactionHandle);
        }
        LayerSettingsSteps::SReceived m_received;
    };
    CRecordingDcs dcs;
    dcs.m_stackName = "ZELTO_RS232";
    dcs.SetValue<uint32_t>(0x3000, 1, 11);
    // Making the segment way fail forces the first step onto the object way; the later steps then
    // start there.
    dcs.Object(0x3000, 1).segmentWayError = kNoObject;
    // One gateway serves all the steps, so each change has to reach commands the gateway may
    // already have used with the settings of the step before.
    CGatewayDrive2ToKora gateway;
    int step = 0;
    for (const LayerSettingsSteps::SStep& expected : LayerSettingsSteps::Steps())
    {
        SCOPED_TRACE(step++);
        auto command = MakeKmxCommand(0x10001);
        SetInput(*command, 0, uint16_t{0x3000});
        SetInput(*command, 1, uint8_t{1});
        SetInput(*command, 2, uint32_t{4});
        LayerSettingsSteps::GiveStack(*command, expected, 42);
        // Cleared before each step so that settings recorded earlier cannot satisfy the
        // expectations of this one.
        dcs.m_received = {};
        command->SetGateway(&gateway);
        command->Execute(&dcs, D::kHandle, 0);
        ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        // Without this check a read answered on the segment way would leave nothing recorded, and
        // the comparisons below would say nothing about the object way.
        ASSERT_EQ(gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessByODObject);
        EXPECT_EQ(dcs.m_received.owner, expected.owner);
        EXPECT_EQ(dcs.m_received.nodeIds, expected.deviceNodeIds);
    }
}

TEST_F(KoraGatewayTest, OverCanOpenAMissingObjectKeepsItsAbortCode)
{
    m_dcs.m_stackName = "CANopen";
    const auto command = GetObject(0x5555, 0, 4);
    EXPECT_EQ(ErrorCodeOf(*command), kNoObject);
    // Both ways are tried over CANopen too. Neither succeeds, so the mode stays on segments and
    // the first error is the one reported.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kReadObject, D::kReadODObject}));
    EXPECT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessBySegments);
}

// Counts of the serial object answers that would make no progress or claim bytes never moved
// fail the transfer after an abort.
TEST_F(KoraGatewayTest, SerialObjectAnswersWithImpossibleCountsFail)
{
    const struct
    {
        const char* what;
        bool write;
        // Byte counts the layer gives in its answers, in order. The object has 100 bytes: in the
        // second case 40 is accepted, which leaves room for 60, and the following 200 exceeds it.
        std::deque<uint32_t> counts;
    } cases[] = {
        {"read: nothing moved while more follow", false, {0}},
        {"read: more than the room", false, {40, 200}},
        {"write: more than offered", true, {150}},
        {"write: nothing taken while more are asked", true, {0}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        m_dcs.SetObject(0x3001, 0, std::vector<uint8_t>(100, 7));
        // The segment way has to fail first, since the gateway would otherwise finish there and
        // never meet the scripted counts.
        m_dcs.Object(0x3001, 0).segmentWayError = kNoObject;
        m_dcs.m_objectSegmentSize = 40;
        m_dcs.m_objectCounts = entry.counts;
        m_dcs.ClearCalls();
        const auto command =
            entry.write ? SetObject(0x3001, 0, std::vector<uint8_t>(100, 1)) : GetObject(0x3001, 0, 100);
        EXPECT_EQ(ErrorCodeOf(*command), kNoObject) << "the first way's error is reported";
        // Exactly one abort per transfer: the object way closes the transfer it opened before
        // giving up, and the failed single or segmented attempt before it adds none.
        EXPECT_EQ(m_dcs.CallsOf(kAbortTransfer).size(), 1U);
        m_dcs.m_objectCounts.clear();
    }
}

TEST_F(KoraGatewayTest, TransfersBeyondWhatTheSerialObjectWayCountsGoOnTheSegmentWay)
{
    m_dcs.SetValue<uint32_t>(0x3000, 1, 11);
    m_dcs.Object(0x3000, 1).segmentWayError = kNoObject;
    // A small read puts the gateway on the object way first, so that the later choice of segments
    // can only come from the size.
    GetObject(0x3000, 1, 4);
    ASSERT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessByODObject);
    m_dcs.SetObject(0x3002, 0, std::vector<uint8_t>(70000, 0));
    CErrorInfo errorInfo;
    // Called directly, the object way refuses 70000 bytes, more than a 16-bit count can hold
    // (65535), by returning 0 with a bad parameter error. The temporary buffer lives until the
    // whole expression has been evaluated.
    EXPECT_EQ(m_gateway.ReadObjectByODObject(Route(), kNodeId, 0x3002, 0, std::vector<uint8_t>(70000).data(), 70000,
                                             nullptr, &errorInfo),
              0);
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
    m_dcs.ClearCalls();
    const auto command = SetObject(0x3002, 0, std::vector<uint8_t>(70000, 3));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    // The oversized write starts on the segment way at once, without a failed attempt on the
    // preferred object way.
    EXPECT_EQ(m_dcs.Calls()[0].commandId, kInitiateSegmentedWrite);
    EXPECT_TRUE(m_dcs.CallsOf(D::kWriteODObject).empty());
    // A detour caused by the size alone does not count as a switch, so the next small transfer
    // still starts on the object way.
    EXPECT_EQ(m_gateway.GetAccessMode(), CGatewayKMXtoKora::kAccessByODObject);
}

TEST_F(KoraGatewayTest, AnAbortRequestStopsLongSegmentTransfersOnly)
{
    m_dcs.SetValue<uint32_t>(0x2000, 0, 5);
    m_dcs.SetObject(0x1008, 0, std::vector<uint8_t>(10, 1));
    // Mode 1 is the abort request. A 4-byte read is a single exchange and still completes; 5 bytes
    // need segments and are stopped before the first call.
    m_gateway.SetMode(1);
    auto command = GetObject(0x2000, 0, 4);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    m_dcs.ClearCalls();
    command = GetObject(0x1008, 0, 5);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kCommandAbortedByUser);
    EXPECT_TRUE(m_dcs.Calls().empty()) << "neither way is tried";
    m_gateway.SetMode(0);
}

// --- Dispatch.

std::set<uint32_t> IdsOf(std::span<const CGatewayDriveToKora::Row> rows)
{
    // A set makes the comparison independent of the order of the rows in the table.
    std::set<uint32_t> ids;
    for (const auto& row : rows)
    {
        ids.insert(row.commandId);
    }
    return ids;
}

TEST_F(KoraGatewayTest, TheDriveTableHoldsExactlyItsIds)
{
    // Written out by hand so that a row added to or dropped from the table shows up here. A
    // deliberate change to the table needs this list and the count below changed with it.
    const std::set<uint32_t> expected = {
        0x10001, 0x10002, 0x10003, 0x10004, 0x10011, 0x10012, 0x10013, 0x10014, 0x10021, 0x10022, 0x20001, 0x20002,
        0x20003, 0x20004, 0x20011, 0x20012, 0x20021, 0x20022, 0x20031, 0x20032, 0x20033, 0x20034, 0x20051, 0x20052,
        0x20053, 0x20054, 0x20055, 0x20056, 0x20057, 0x20058, 0x20059, 0x2005A, 0x2005B, 0x2005C, 0x20061, 0x20062,
        0x20063, 0x20064, 0x20065, 0x20066, 0x20067, 0x20068, 0x20081, 0x20082, 0x40001, 0x40002, 0x50001, 0x50002,
        0x50011, 0x50012, 0x50013, 0x50021, 0x70001, 0x70002, 0x80001, 0x80002, 0x80005, 0x80006, 0x80007, 0x80008,
        0x8000A, 0x80011, 0x80012, 0x80013, 0x80014, 0x80015, 0x80016, 0x80017, 0x90001, 0x90002, 0x90003, 0x90004,
        0x90005, 0x90006, 0x90007, 0x90008, 0xA0001, 0xA0002, 0xA0011, 0xA0012, 0xA0018, 0xA0019, 0xA0031, 0xA0032,
        0xA0051, 0xA0052, 0xA0081, 0xA0082, 0xA0083, 0xA0084, 0xA0085, 0xA0086, 0xA0091, 0xA0092, 0xA0093, 0xA0094,
        0xA0095, 0xA0096, 0xA0097, 0xA00A1, 0xA00A2, 0xA00A3, 0xA00A4, 0xA00A5, 0xB0011, 0xB0012, 0xD0001, 0xD0002,
        0xD0003, 0xD0004, 0xD0005, 0xD0006, 0xD0011, 0xD0012, 0xD0021, 0xD0022, 0xD0023, 0xD0024, 0xD0025, 0xE0001,
        0xE0002, 0xE0005, 0xE0006, 0xE0007, 0xE0008, 0xE0009, 0xE000A, 0xF0001, 0xF0002};
    // A set swallows repeated entries, so the count catches an id typed twice in the list above.
    EXPECT_EQ(expected.size(), 129U);
    EXPECT_EQ(IdsOf(CGatewayDriveToKora::Rows()), expected);
    // Gathered by hand because IdsOf takes the rows of the Drive table.
    std::set<uint32_t> recorder;
    for (const auto& row : CGatewayDrive2ToKora::Rows())
    {
        recorder.insert(row.commandId);
    }
    EXPECT_EQ(recorder, (std::set<uint32_t>{0x30001, 0x30002, 0x30003, 0x30004, 0x30005, 0x30006, 0x30011, 0x30012,
                                            0x30013, 0x30014, 0x30015, 0x30021, 0x30031}));
}

TEST_F(KoraGatewayTest, EveryIdReachesItsRowAndLeavesTheCommandDone)
{
    // Few inputs or objects are prepared, so many of these commands fail. What matters is that the
    // handler finishes the command and does not leave it idle.
    for (const auto& row : CGatewayDriveToKora::Rows())
    {
        SCOPED_TRACE(::testing::Message() << std::hex << row.commandId);
        m_dcs.ClearCalls();
        const auto command = Run(row.commandId);
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
    }
    for (const auto& row : CGatewayDrive2ToKora::Rows())
    {
        SCOPED_TRACE(::testing::Message() << std::hex << row.commandId);
        const auto command = Run(row.commandId);
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
        // This check is made for the Drive 2 rows only: the Drive table also lists ids, such as
        // 0x10021 and 0x10022, whose handlers answer with this very error.
        EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
    }
}

TEST_F(KoraGatewayTest, RecorderIdsAreServedByDrive2OnlyAndUnlistedIdsNowhere)
{
    CGatewayDriveToKora drive;
    // Both objects exist, so the refusal by the Drive gateway comes from its table and not from a
    // missing object.
    m_dcs.SetValue<uint16_t>(0x2012, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2013, 0, 0);
    auto command = MakeKmxCommand(0x30001);
    command->SetGateway(&drive);
    command->Execute(&m_dcs, D::kHandle, 0);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());

    EXPECT_EQ(Run(0x30001, uint16_t{10}, uint16_t{20})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2012, 0), 10}, {Key(0x2013, 0), 20}}));

    // Ids next to or between listed ones, such as 0x30007 after 0x30006. They must be refused
    // before anything is sent to the device.
    for (const uint32_t id : {0x30016U, 0x30007U, 0x20013U, 0x20035U, 0xA0015U, 0xD0031U, 0xE0003U, 0x10006U})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        m_dcs.ClearCalls();
        EXPECT_EQ(ErrorCodeOf(*Run(id)), ErrorCode::kFunctionNotSupported);
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
}

TEST_F(KoraGatewayTest, SharedIdsActAlike)
{
    m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
    m_dcs.SetValue<uint32_t>(0x1011, 1, 0);
    // The ids of a group do the same thing: one write of the signature to subindex 1. In
    // little-endian order the signatures read "save" for 0x1010 and "load" for 0x1011, as CiA 301
    // defines them.
    const struct
    {
        std::vector<uint32_t> ids;
        uint16_t index;
        uint32_t signature;
        uint32_t timeout;
    } groups[] = {
        {{0x10004, 0xB0011, 0xD0023}, 0x1010, 0x65766173, 5000},
        {{0x10003, 0xB0012}, 0x1011, 0x64616F6C, 1000},
    };
    for (const auto& group : groups)
    {
        for (const uint32_t id : group.ids)
        {
            SCOPED_TRACE(::testing::Message() << std::hex << id);
            m_dcs.ClearCalls();
            EXPECT_EQ(Run(id)->GetStatus(), CommandStatus::Successful);
            const auto calls = m_dcs.Calls();
            ASSERT_EQ(calls.size(), 1U);
            EXPECT_EQ(Key(calls[0].index, calls[0].subIndex), Key(group.index, 1));
            EXPECT_EQ(ScriptedDcs::LittleEndian(calls[0].data), group.signature);
            // The call records the time-out in force while it ran. Storing needs 5000 ms and
            // restoring 1000 ms, in place of the usual 500 ms.
            EXPECT_EQ(calls[0].stackTimeout, group.timeout);
            EXPECT_EQ(m_dcs.m_timeout, 500U) << "the time-out is put back";
        }
    }
    // Settings that cannot be read are not raised nor put back as 0: the command fails.
    m_dcs.m_settingsReadable = false;
    m_dcs.ClearCalls();
    EXPECT_EQ(Run(0x10003)->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(Run(0x10004)->GetStatus(), CommandStatus::Failed);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// --- Motion and states.

TEST_F(KoraGatewayTest, MovesHomingAndSetValues)
{
    FollowControlword();
    m_dcs.SetValue<int32_t>(0x607A, 0, 0);
    m_dcs.SetValue<int8_t>(0x6098, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2030, 0, 0);
    // The inputs of 0xA0094 are position, absolute and immediately. 0x007F is 0x000F plus bits 4
    // (new set-point), 5 (immediately) and 6 (relative); 0x001F has only bit 4 added. The target
    // goes before the controlword, because the controlword starts the move.
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<CCommandRoot>()> run;
        Writes writes;
        uint32_t error;
    } cases[] = {
        {"relative, immediately", [&] { return Run(0xA0094, int32_t{-5}, int32_t{0}, int32_t{1}); },
         {{Key(0x607A, 0), 0xFFFFFFFB}, {Key(0x6040, 0), 0x007F}}, 0},
        {"absolute, not immediately", [&] { return Run(0xA0094, int32_t{1000}, int32_t{1}, int32_t{0}); },
         {{Key(0x607A, 0), 1000}, {Key(0x6040, 0), 0x001F}}, 0},
        {"find home", [&] { return Run(0xA0081, int8_t{-1}); },
         {{Key(0x6098, 0), 0xFF}, {Key(0x6040, 0), 0x000F}, {Key(0x6040, 0), 0x001F}}, 0},
        {"stop homing", [&] { return Run(0xA0084); }, {{Key(0x6040, 0), 0x001F}, {Key(0x6040, 0), 0x000F}}, 0},
        {"current 32767", [&] { return Run(0xA0019, int32_t{32767}); }, {{Key(0x2030, 0), 0x7FFF}}, 0},
        {"current 32768", [&] { return Run(0xA0019, int32_t{32768}); }, {}, kErrorValueRange},
        {"current -32768", [&] { return Run(0xA0019, int32_t{-32768}); }, {{Key(0x2030, 0), 0x8000}}, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        m_dcs.ClearCalls();
        const auto command = entry.run();
        EXPECT_EQ(ErrorCodeOf(*command), entry.error);
        EXPECT_EQ(m_dcs.Writes(), entry.writes);
    }
    // Find home reads the controlword once when its bit 12 is clear.
    m_dcs.ClearCalls();
    Run(0xA0081, int8_t{1});
    // In order: the homing method, controlword 0x000F, the controlword read back, then 0x001F.
    // Writing 0x000F first gives bit 4 the rising edge that starts homing.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{0x11, 0x11, kReadObject, 0x11}));
}

TEST_F(KoraGatewayTest, HomingParametersWithoutTheHomePositionObject)
{
    m_dcs.SetValue<uint32_t>(0x609A, 0, 1);
    m_dcs.SetValue<uint32_t>(0x6099, 1, 2);
    m_dcs.SetValue<uint32_t>(0x6099, 2, 3);
    m_dcs.SetValue<int32_t>(0x607C, 0, -4);
    m_dcs.SetValue<uint16_t>(0x2080, 0, 5);
    // The 99 is there to be ignored: with the read refused, the handler must return 0 for the home
    // position, not a value left over from the device.
    m_dcs.SetValue<int32_t>(0x2081, 0, 99);
    m_dcs.Object(0x2081, 0).readError = kObjectDoesNotExist;
    m_dcs.Object(0x2081, 0).writeError = kObjectDoesNotExist;
    auto command = Run(0xA0082);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 1U);
    EXPECT_EQ(Return<int32_t>(*command, 3), -4);
    EXPECT_EQ(Return<uint16_t>(*command, 4), 5U);
    EXPECT_EQ(Return<int32_t>(*command, 5), 0);
    // The write handler also passes over the refused home position object and still succeeds.
    EXPECT_EQ(Run(0xA0085, int32_t{7})->GetStatus(), CommandStatus::Successful);

    // Another error of the home position fails the command.
    m_dcs.Object(0x2081, 0).readError = 0x06010000;
    EXPECT_EQ(ErrorCodeOf(*Run(0xA0082)), 0x06010000U);
}

TEST_F(KoraGatewayTest, CurrentsAreSignExtended)
{
    // 0xFF38 is 65336, and 65336 - 65536 = -200. Without the sign extension the 32-bit result
    // would be 65336.
    m_dcs.SetValue<uint16_t>(0x6078, 0, 0xFF38);
    EXPECT_EQ(Return<int32_t>(*Run(0x90007), 0), -200);
    m_dcs.SetValue<uint16_t>(0x207C, 2, 0xFC18);
    EXPECT_EQ(Return<int32_t>(*Run(0x80008, uint16_t{2}), 0), -1000);
    // 0x80007 reads the same object as 0x80008 but returns the raw 16 bits: 0xFC18 is 64536 here
    // and -1000 there.
    EXPECT_EQ(Return<uint16_t>(*Run(0x80007, uint16_t{2}), 0), 64536U);
}

TEST_F(KoraGatewayTest, EnableStateWaitsForEachStateWithinASecond)
{
    FollowControlword();
    // Switch on disabled, so the handler has to pass through ready to switch on: 0x0006 gives
    // 0x0021, and only then does 0x000F give 0x0437.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    auto command = Run(0xE0008);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0006}, {Key(0x6040, 0), 0x000F}}));

    // A drive that never gets ready gives up after 1000 ms.
    m_dcs.m_controlwordEffect = nullptr;
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    const uint64_t start = m_clock.NowMilliseconds();
    command = Run(0xE0008);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    // The wait ends only once more than 1000 ms have passed; the upper bound leaves less than 100
    // ms for the last poll.
    EXPECT_GT(m_clock.NowMilliseconds() - start, 1000U);
    EXPECT_LT(m_clock.NowMilliseconds() - start, 1100U);

    // 0x28 is fault: nothing is written and no error code is given.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0028);
    m_dcs.ClearCalls();
    command = Run(0xE0008);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    // The command fails without an error code, so a caller has to check the status and cannot rely
    // on the code alone.
    EXPECT_EQ(ErrorCodeOf(*command), 0U);
    EXPECT_TRUE(m_dcs.Writes().empty());
    EXPECT_EQ(Return<uint32_t>(*Run(0xE0001), 0), 1U);
}

// --- Errors, persistence and reboot.

TEST_F(KoraGatewayTest, DeviceErrorsAndTheRebootWait)
{
    m_dcs.SetValue<uint8_t>(0x1003, 0, 2);
    m_dcs.SetValue<uint32_t>(0x1003, 2, 0x8130);
    // Subindex 0 of 0x1003 holds the number of errors and is one byte, whereas each entry has
    // four. The error number asked for is used directly as the subindex.
    EXPECT_EQ(Return<uint8_t>(*Run(0x50012), 0), 2U);
    EXPECT_EQ(m_dcs.Calls().back().size, 1U);
    EXPECT_EQ(Return<uint32_t>(*Run(0x50013, uint8_t{2}), 0), 0x8130U);
    EXPECT_EQ(m_dcs.Calls().back().subIndex, 2U);
    EXPECT_EQ(m_dcs.Calls().back().size, 4U);

    // No 0x1001: the wait gives up after 8000 ms whatever rebootTimeout says.
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = Run(0x50002, uint32_t{60000});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 8000U);
    EXPECT_LT(m_clock.NowMilliseconds() - start, 9000U);
}

// --- Inputs, outputs and the recorder.

TEST_F(KoraGatewayTest, InputsOutputsAndTheRecorder)
{
    m_dcs.SetValue<uint16_t>(0x2070, 1, 0);
    m_dcs.SetValue<uint16_t>(0x2071, 2, 0x0000);
    m_dcs.SetValue<uint16_t>(0x2071, 3, 0x0020);
    m_dcs.SetValue<uint16_t>(0x2071, 4, 0x0000);
    // Input 1 gets function 5, and the three flags 1, 0, 1 go to bit 5 (0x0020) of 0x2071 sub 2, 3
    // and 4. Sub 3 starts with that bit set, so the write of 0 shows it being cleared.
    Run(0x80001, uint16_t{1}, uint16_t{5}, int32_t{1}, int32_t{0}, int32_t{1});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2070, 1), 5}, {Key(0x2071, 2), 0x0020}, {Key(0x2071, 3), 0x0000},
                                      {Key(0x2071, 4), 0x0020}}));

    m_dcs.Object(0x2070, 1).writeError = kErrorValueRange;
    // Only the value 15 is refused, so the handler's next choice, 14, goes through.
    m_dcs.Object(0x2070, 1).refusedValues = {15};
    // Bit 3 is set beforehand so that the final write of 0 shows the handler clearing it.
    m_dcs.SetValue<uint16_t>(0x2071, 2, 0x0008);
    m_dcs.ClearCalls();
    EXPECT_EQ(Run(0x80014, uint16_t{1})->GetStatus(), CommandStatus::Successful);
    // A refused function is tried on both ways before the next one.
    EXPECT_EQ(m_dcs.Writes(),
              (Writes{{Key(0x2070, 1), 15}, {Key(0x2070, 1), 15}, {Key(0x2070, 1), 14}, {Key(0x2071, 2), 0}}));

    // Both objects are changed bit by bit: 0x001F keeps bit 4 and loses its low four bits, 0x0003
    // keeps bit 0 and loses bit 1.
    m_dcs.SetValue<uint16_t>(0x2011, 0, 0x001F);
    m_dcs.SetValue<uint16_t>(0x2010, 0, 0x0003);
    m_dcs.ClearCalls();
    Run(0x30004);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2011, 0), 0x0010}, {Key(0x2010, 0), 0x0001}}));

    for (const uint8_t sub : {1, 2, 3, 4})
    {
        m_dcs.SetValue<uint16_t>(0x2015, sub, 0);
        m_dcs.SetValue<uint16_t>(0x2016, sub, 0);
    }
    m_dcs.SetValue<uint16_t>(0x2014, 0, 0);
    m_dcs.ClearCalls();
    // Channel 2 is given object 0x6064 sub 0, and 0x2014 then becomes 2. The size of 4 is an input
    // only and is not written to the device.
    Run(0x30005, uint8_t{2}, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2015, 2), 0x6064}, {Key(0x2016, 2), 0}, {Key(0x2014, 0), 2}}));
    m_dcs.ClearCalls();
    EXPECT_EQ(Run(0x30006)->GetStatus(), CommandStatus::Successful);
    // Four channels with two objects each, plus 0x2014, make nine writes.
    EXPECT_EQ(m_dcs.Writes().size(), 9U);

    m_dcs.SetObject(0x201B, 0, std::vector<uint8_t>(60, 9));
    m_dcs.SetValue<uint16_t>(0x201A, 0, 1);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 2);
    m_dcs.SetValue<uint16_t>(0x2019, 0, 3);
    const auto command = Run(0x30031, uint32_t{100});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // The device holds 60 bytes for a request of 100: the rest of the buffer is filled with zeros
    // and the count returned is 60.
    std::vector<uint8_t> expected(100, 0);
    std::fill(expected.begin(), expected.begin() + 60, 9);
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 60U);
}

// --- Scanning and the gateway settings.

TEST_F(KoraGatewayTest, GatewaySettingWritesTheCodeTheTimeOutStoresAndResets)
{
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2005, 0, 0);
    m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
    // This object lets the reboot wait after the reset finish; without it the wait would run into
    // its limit.
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    const struct
    {
        uint32_t bitRate;
        uint32_t timeout;
        uint16_t code;
        uint16_t deviceTimeout;
    } cases[] = {{250000, 500, 3, 475}, {250000, 40, 3, 50}, {1000000, 500, 0, 475}, {0xFFFFFFFF, 500, 9, 475}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.bitRate);
        // The time-out written to the device follows the layer's own: 500 gives 475, while 40
        // gives 50.
        m_dcs.m_timeout = entry.timeout;
        m_dcs.ClearCalls();
        const auto command = Run(0xF0002, entry.bitRate);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        const Writes writes = m_dcs.Writes();
        ASSERT_GE(writes.size(), 3U);
        EXPECT_EQ(writes[0], std::make_pair(Key(0x2001, 0), uint32_t{entry.code}));
        EXPECT_EQ(writes[1], std::make_pair(Key(0x2005, 0), uint32_t{entry.deviceTimeout}));
        // The store comes after both settings. Stored earlier, the old values would be kept and
        // would come back with the reset that follows.
        EXPECT_EQ(writes[2], std::make_pair(Key(0x1010, 1), 0x65766173U));
        for (const D::SCall& call : m_dcs.Calls())
        {
            // The settings go to node 0. The reset commands are left out of this check, and only
            // the first of them is tied to node 0 below.
            if (call.commandId != kSendNmtService)
            {
                EXPECT_EQ(call.nodeId, 0U);
            }
        }
        const auto resets = m_dcs.CallsOf(kSendNmtService);
        ASSERT_FALSE(resets.empty());
        EXPECT_EQ(resets[0].nodeId, 0U);
        // 0x81 is the CiA 301 NMT command that resets a node.
        EXPECT_EQ(resets[0].value, 0x81U);
        EXPECT_EQ(m_dcs.Calls().back().index, 0x1001U) << "the reboot wait";
        EXPECT_EQ(m_dcs.m_timeout, entry.timeout);
    }

    // A rate without a code, and any other stack, send nothing.
    m_dcs.ClearCalls();
    EXPECT_EQ(ErrorCodeOf(*Run(0xF0002, uint32_t{100000})), ErrorCode::kBadParameter);
    m_dcs.m_stackName = "CANopen";
    // 250000 was accepted above, so the refusal here comes from the stack name and not from the
    // rate.
    EXPECT_EQ(ErrorCodeOf(*Run(0xF0002, uint32_t{250000})), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(KoraGatewayTest, ScanningReadsAndRefusals)
{
    // Code 5 has no rate and reads as 0. Code 8 reads as 1000000, although writing that rate uses
    // code 0, so reading and writing are not exact mirrors.
    for (const auto& [code, rate] : {std::pair<uint16_t, uint32_t>{5, 0}, {8, 1000000}, {3, 250000}})
    {
        m_dcs.SetValue<uint16_t>(0x2001, 0, code);
        EXPECT_EQ(Return<uint32_t>(*Run(0xF0001), 0), rate) << code;
    }
    m_dcs.SetValue<uint8_t>(0x2000, 0, 0x7F);
    EXPECT_EQ(Return<uint32_t>(*Run(0xD0011), 0), 127U);

    m_dcs.ClearCalls();
    // 0x105 does not fit a byte. Cut down to 8 bits it would become node id 5, so it is refused
    // before anything is sent.
    EXPECT_EQ(ErrorCodeOf(*Run(0xD0012, uint32_t{0x105})), kErrorValueRange);
    // Both ids are in the Drive table, yet their handlers report them as not supported and send
    // nothing.
    for (const uint32_t id : {0x10021U, 0x10022U})
    {
        EXPECT_EQ(ErrorCodeOf(*Run(id)), ErrorCode::kFunctionNotSupported) << std::hex << id;
    }
    EXPECT_TRUE(m_dcs.Calls().empty());

    // The transfer rate over RS232: a code beyond the table reads as 115200.
    m_dcs.SetValue<uint16_t>(0x2002, 0, 9);
    EXPECT_EQ(Return<uint32_t>(*Run(0xD0021), 0), 115200U);
}
}
