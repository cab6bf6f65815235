// The Kora2 drive and Drive 2 tables: every id reaches its handler (the first device command it
// sends, with the catalogue's initial inputs), ids of no table stay Idle, the shared handlers, the
// layer checks, a missing DCS manager, clones, and the trace lines of the chain.
#include "core/command/KmxCommandIds.h"
#include "core/log/Log.h"
#include "tests/family_gateways/kora2/Kora2TestSupport.h"
#include "tests/support/KmxTraceLog.h"

#include <set>

namespace
{
using namespace Kora2Test;
using D = CScriptedKora2Dcs;

// The first device command of an id: its DCS id and object (0 for a command that needs none).
struct SFirstAccess
{
    uint32_t id;
    // Either one of the letter constants below, a raw DCS id such as 0x20021, or None when the
    // handler must send nothing.
    uint32_t dcs;
    // Compared only for the four object commands; rows with any other command carry 0 here as a
    // filler.
    uint16_t index;
    uint8_t subIndex;
};

constexpr uint32_t R = D::kReadObject;
constexpr uint32_t W = D::kWriteObject;
constexpr uint32_t I = D::kInitiateSegmentedRead;
constexpr uint32_t S = D::kInitiateSegmentedWrite;
constexpr uint32_t N = D::kSendNmtService;
// Kept for ids that finish without touching the device, here 0xD0022, 0xD0031 and 0xF0002.
constexpr uint32_t None = 0;

// On "CANopen", so that restore starts with its own object and the serial-only commands stop
// before the device.
constexpr SFirstAccess kDriveFirstAccesses[] = {
    {0x10001, R, 0x0000, 0}, {0x10002, W, 0x0000, 0}, {0x10003, W, 0x1011, 1}, {0x10004, W, 0x1010, 1},
    {0x10005, W, 0x1011, 4}, {0x10011, 0x20021, 0, 0}, {0x10012, 0x20020, 0, 0}, {0x10013, 0x20022, 0, 0},
    {0x10014, N, 0, 0},      {0x10021, 0x20030, 0, 0}, {0x10022, 0x20031, 0, 0},
    {0x20001, W, 0x60FB, 1}, {0x20002, R, 0x60FB, 1}, {0x20003, W, 0x60FB, 4}, {0x20004, R, 0x60FB, 4},
    {0x20011, W, 0x60F9, 1}, {0x20012, R, 0x60F9, 1}, {0x20013, W, 0x60F9, 4}, {0x20014, R, 0x60F9, 4},
    {0x20021, W, 0x60F6, 1}, {0x20022, R, 0x60F6, 1}, {0x20031, W, 0x6065, 0}, {0x20032, R, 0x6065, 0},
    {0x20033, W, 0x607F, 0}, {0x20034, R, 0x607F, 0}, {0x20035, W, 0x60C5, 0}, {0x20036, R, 0x60C5, 0},
    {0x20051, W, 0x6402, 0}, {0x20052, R, 0x6402, 0}, {0x20053, W, 0x6402, 0}, {0x20054, R, 0x6402, 0},
    {0x20055, W, 0x6410, 1}, {0x20056, R, 0x6410, 1}, {0x20057, W, 0x6410, 1}, {0x20058, R, 0x6410, 1},
    {0x20059, W, 0x6410, 1}, {0x2005A, R, 0x6410, 1}, {0x2005B, W, 0x6410, 1}, {0x2005C, R, 0x6410, 1},
    {0x20061, W, 0x2210, 1}, {0x20062, R, 0x2210, 1}, {0x20063, W, 0x2210, 2}, {0x20064, R, 0x2210, 2},
    {0x20065, W, 0x2210, 1}, {0x20066, R, 0x2210, 1}, {0x20067, R, 0x2210, 4}, {0x20068, R, 0x2210, 4},
    {0x20069, W, 0x2211, 1}, {0x20070, R, 0x2211, 1}, {0x20081, W, 0x60F6, 1}, {0x20082, R, 0x60F6, 2},
    {0x40001, R, 0x2003, 2}, {0x40002, R, 0x1000, 0},
    {0x50001, N, 0, 0},      {0x50002, R, 0x1001, 0}, {0x50011, W, 0x6040, 0}, {0x50012, R, 0x1003, 0},
    {0x50013, R, 0x1003, 0}, {0x50021, R, 0x6041, 0},
    {0x70001, R, 0x2003, 5}, {0x70002, I, 0x2004, 0},
    {0x80001, W, 0x2070, 0}, {0x80002, W, 0x2079, 0}, {0x80003, W, 0x207B, 0}, {0x80005, R, 0x2071, 1},
    {0x80006, R, 0x2078, 1}, {0x80007, R, 0x207C, 0}, {0x80008, R, 0x207C, 0}, {0x80009, R, 0x2301, 4},
    {0x8000A, W, 0x2078, 1}, {0x8000B, W, 0x207E, 0xFF}, {0x8000C, W, 0x207E, 0xFF}, {0x80011, W, 0x2074, 2},
    {0x80012, R, 0x2074, 2}, {0x80013, W, 0x2070, 0}, {0x80014, W, 0x2070, 0}, {0x80015, R, 0x2074, 4},
    {0x80016, R, 0x2074, 1}, {0x80017, W, 0x2074, 4},
    {0x90001, R, 0x6041, 0}, {0x90002, R, 0x6078, 0}, {0x90003, R, 0x2027, 0}, {0x90004, R, 0x6064, 0},
    {0x90005, R, 0x606C, 0}, {0x90006, R, 0x2028, 0}, {0x90007, R, 0x6078, 0}, {0x90008, R, 0x2027, 0},
    {0xA0001, W, 0x6060, 0}, {0xA0002, R, 0x6061, 0}, {0xA0011, R, 0x2030, 0}, {0xA0012, W, 0x2030, 0},
    {0xA0014, W, 0x207B, 0}, {0xA0015, W, 0x207B, 0}, {0xA0016, R, 0x207D, 0}, {0xA0017, R, 0x207D, 0},
    {0xA0018, R, 0x2030, 0}, {0xA0019, W, 0x2030, 0}, {0xA0031, R, 0x206B, 0}, {0xA0032, W, 0x206B, 0},
    {0xA0041, W, 0x207B, 0}, {0xA0042, W, 0x207B, 0}, {0xA0043, R, 0x207D, 0}, {0xA0044, R, 0x207D, 0},
    {0xA0051, R, 0x2062, 0}, {0xA0052, W, 0x2062, 0}, {0xA0061, W, 0x207B, 0}, {0xA0062, W, 0x207B, 0},
    {0xA0063, R, 0x207D, 0}, {0xA0064, R, 0x207D, 0}, {0xA0081, W, 0x6098, 0}, {0xA0082, R, 0x609A, 0},
    {0xA0083, W, 0x609A, 0}, {0xA0084, W, 0x6040, 0}, {0xA0085, W, 0x2081, 0}, {0xA0086, R, 0x6041, 0},
    {0xA0091, R, 0x6081, 0}, {0xA0092, R, 0x607A, 0}, {0xA0093, W, 0x6040, 0}, {0xA0094, W, 0x607A, 0},
    {0xA0095, W, 0x6081, 0}, {0xA0096, W, 0x6067, 0}, {0xA0097, W, 0x6067, 0}, {0xA00A1, R, 0x60FF, 0},
    {0xA00A2, R, 0x6083, 0}, {0xA00A3, W, 0x6040, 0}, {0xA00A4, W, 0x60FF, 0}, {0xA00A5, W, 0x6083, 0},
    {0xA00A6, W, 0x606D, 0}, {0xA00A7, W, 0x606D, 0},
    {0xB0011, W, 0x1010, 1}, {0xB0012, W, 0x1011, 1}, {0xB0013, W, 0x1011, 4},
    {0xD0001, R, 0x1018, 1}, {0xD0002, R, 0x1000, 0}, {0xD0003, I, 0x1008, 0}, {0xD0004, R, 0x1018, 2},
    {0xD0005, R, 0x1018, 3}, {0xD0006, R, 0x1018, 4}, {0xD0011, R, 0x2000, 0}, {0xD0012, W, 0x2000, 0},
    {0xD0021, R, 0x2001, 0}, {0xD0022, None, 0, 0},   {0xD0023, W, 0x1010, 1}, {0xD0024, N, 0, 0},
    {0xD0025, R, 0x1001, 0}, {0xD0031, None, 0, 0},   {0xD0032, N, 0, 0},      {0xD0033, 0x20030, 0, 0},
    {0xE0001, R, 0x6041, 0}, {0xE0002, R, 0x6041, 0}, {0xE0005, R, 0x6041, 0}, {0xE0006, R, 0x6041, 0},
    {0xE0007, R, 0x6041, 0}, {0xE0008, R, 0x6041, 0}, {0xE0009, R, 0x6041, 0}, {0xE000A, R, 0x6041, 0},
    {0xF0001, R, 0x2001, 0}, {0xF0002, None, 0, 0},
};

// None of these ids occurs in the drive list above. The Drive 2 gateway is run against both lists,
// the plain drive gateway only against the first.
constexpr SFirstAccess kDrive2FirstAccesses[] = {
    {0x20041, W, 0x608C, 0}, {0x20042, R, 0x608C, 0}, {0x30001, W, 0x2012, 0}, {0x30002, R, 0x2012, 0},
    {0x30003, R, 0x2011, 0}, {0x30004, R, 0x2011, 0}, {0x30005, W, 0x2015, 0}, {0x30006, W, 0x2014, 0},
    {0x30007, R, 0x2015, 0}, {0x30008, R, 0x2015, 2}, {0x30009, R, 0x2018, 0}, {0x3000A, R, 0x2019, 0},
    {0x3000B, W, 0x2013, 0}, {0x3000C, R, 0x2013, 0}, {0x3000D, R, 0x2014, 0}, {0x3000E, R, 0x2012, 0},
    {0x30011, W, 0x2010, 0}, {0x30012, W, 0x2010, 0}, {0x30013, W, 0x2010, 0}, {0x30014, R, 0x2017, 0},
    {0x30015, R, 0x2017, 0}, {0x30016, R, 0x2017, 0}, {0x30017, W, 0x2011, 0}, {0x30018, R, 0x2011, 0},
    {0x30021, R, 0x2018, 0}, {0x30023, R, 0x201A, 0}, {0x30031, R, 0x201B, 0}, {0x80021, W, 0x207A, 1},
    {0x80022, R, 0x207A, 1}, {0x80023, W, 0x2079, 0}, {0x80024, W, 0x2079, 0}, {0x80025, R, 0x207A, 1},
    {0x80026, R, 0x207A, 1}, {0x80027, W, 0x207A, 2}, {0xA00B1, W, 0x20C4, 2}, {0xA00B2, R, 0x20C4, 2},
    {0xA00B3, W, 0x60C4, 6}, {0xA00B4, R, 0x60C4, 2}, {0xA00B5, S, 0x20C1, 0}, {0xA00B6, W, 0x6040, 0},
    {0xA00B7, W, 0x6040, 0}, {0xA00B8, R, 0x20C4, 1}, {0xA00C1, W, 0x2300, 2}, {0xA00C2, R, 0x2300, 2},
    {0xA00D1, W, 0x2300, 2}, {0xA00D2, R, 0x2300, 2},
};

// Order and repeats are lost in the set, so tables compare by membership. The argument must
// already be a std::span of const rows, because template deduction applies no conversions.
template <class TRow>
std::set<uint32_t> IdsOf(std::span<const TRow> rows)
{
    std::set<uint32_t> ids;
    for (const TRow& row : rows)
    {
        ids.insert(row.commandId);
    }
    return ids;
}

// Runs one list of first accesses against either gateway class. The base depends on the template
// parameter, so its members are reachable only through this->.
template <class TGateway>
class CKora2TableTest : public CKora2ScriptedTest<TGateway>
{
protected:
    // The table holds the count of ids of the accesses, each of which reaches its handler.
    template <class TRows>
    void ExpectTheTableOfTheAccesses(const TRows& rows, std::span<const SFirstAccess> accesses, size_t count)
    {
        std::set<uint32_t> expected;
        for (const SFirstAccess& entry : accesses)
        {
            expected.insert(entry.id);
        }
        // The count is taken from the set, so an id typed twice in the list lowers it and fails
        // here instead of hiding a missing row.
        EXPECT_EQ(expected.size(), count);
        // Equality works both ways: a table row without an expected access fails just like an
        // expected id without a row. A new command therefore needs its entry in the list and a new
        // count.
        EXPECT_EQ(IdsOf(rows), expected);
        CheckFirstAccesses(accesses);
    }

    void CheckFirstAccesses(std::span<const SFirstAccess> accesses)
    {
        this->m_dcs.m_stackName = "CANopen";
        for (const SFirstAccess& entry : accesses)
        {
            SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
            // Without this, calls[0] would still be the first command of an earlier id.
            this->m_dcs.ClearCalls();
            const auto command = FamilyTest::WithOneByteWrite(Kora2Test::MakeKmxCommand(entry.id));
            this->RunCommand(*command);
            // The handler may succeed or fail on the scripted device; all that is asked is that
            // some handler took the command.
            EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
            // SetGatewaySetting is for the serial stacks only, and says so with that code.
            if (entry.id != 0xF0002)
            {
                // An id that no table serves ends with this same code, so it must not appear for
                // an id that has a handler.
                EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
            }
            const auto calls = this->m_dcs.Calls();
            if (entry.dcs == None)
            {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            // Guards calls[0] below. A failing ASSERT returns from this function, so the ids after
            // the failing one are not checked in that run.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0].commandId, entry.dcs);
            // Other DCS commands have no object address, so index, sub-index and node are left
            // unchecked for them.
            if (entry.dcs == R || entry.dcs == W || entry.dcs == I || entry.dcs == S)
            {
                EXPECT_EQ(calls[0].index, entry.index);
                EXPECT_EQ(calls[0].subIndex, entry.subIndex);
                // 0xF0001 addresses node 0; each other object access in the lists goes to node 5.
                EXPECT_EQ(calls[0].nodeId, entry.id == 0xF0001 ? 0 : 5);
            }
        }
    }
};

using GatewayDriveToKora2Test = CKora2TableTest<CGatewayDriveToKora2>;
using GatewayDrive2ToKora2Test = CKora2TableTest<CGatewayDrive2ToKora2>;

TEST_F(GatewayDriveToKora2Test, EveryIdReachesItsHandler)
{
    ExpectTheTableOfTheAccesses(CGatewayDriveToKora2::Rows(), kDriveFirstAccesses, 158U);
}

TEST_F(GatewayDrive2ToKora2Test, EveryIdOfBothTablesReachesItsHandler)
{
    // Rows() of this class holds its own 46 ids only; the drive ids are not part of it and are
    // checked separately below.
    ExpectTheTableOfTheAccesses(CGatewayDrive2ToKora2::Rows(), kDrive2FirstAccesses, 46U);
    // The drive ids must give the same first accesses through the Drive 2 gateway as through the
    // plain one, which shows that ids missing from its own table are passed on.
    CheckFirstAccesses(kDriveFirstAccesses);
}

TEST_F(GatewayDriveToKora2Test, IdsOfNoTableStayIdleWithoutTraffic)
{
    // 0x30001, 0x30031, 0x20041, 0x80021 and 0xA00B5 belong to the Drive 2 list, so the plain
    // drive gateway must not serve them. The other four are in neither list.
    const uint32_t ids[] = {0xE0003, 0xE0004, 0x30001, 0x30031, 0x20041, 0x80021, 0xA00B5, 0x10006, 0x70003};
    for (const uint32_t id : ids)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        m_dcs.ClearCalls();
        const auto command = Run(id);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
        // Refusal has to come before any device command, so an unknown id costs no bus traffic.
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
}

TEST_F(GatewayDrive2ToKora2Test, TheReadChannelDataVectorIdIsInNeitherTable)
{
    // The Drive 2 gateway looks in both tables, so this result shows that neither of them holds
    // the id.
    const auto command = Run(KmxCommandId::DataRecorder::kReadChannelDataVector);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayDriveToKora2Test, SharedHandlersBehaveAlike)
{
    // The deactivations of the three kinds of set-point are one handler.
    for (const uint32_t id : {0xA0015U, 0xA0042U, 0xA0062U})
    {
        m_dcs.SetValue<uint16_t>(0x207B, 2, 0);
        m_dcs.Object(0x207B, 2).writeError = 0x06090030;
        // Only these three values are refused with the error above, so 12 is the first one the
        // device takes. The handler has to step down 15, 14, 13, 12 and must not report the
        // refusals on the way.
        m_dcs.Object(0x207B, 2).refusedValues = {15, 14, 13};
        m_dcs.ClearCalls();
        const auto command = Run(id, uint16_t{2});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << id;
        // Writes() lists attempts, including refused ones, in the order sent. With input 2 they
        // all go to sub-index 2.
        EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                      {Key(0x207B, 2), 15}, {Key(0x207B, 2), 14}, {Key(0x207B, 2), 13}, {Key(0x207B, 2), 12}}));
    }
    // GotoSafeState is SetDisableState.
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0x000F);
    // Plays the drive's answer to a controlword: 0 moves the statusword to 0x0040, any other value
    // to 0x0027. Without it the statusword would not follow the write and the handler's wait for
    // the new state could not end well.
    m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword)
    {
        statusword = controlword == 0 ? 0x0040 : 0x0027;
        return true;
    };
    for (const uint32_t id : {0x50021U, 0xE0006U})
    {
        // The first id leaves the statusword at 0x0040, so it is put back to 0x0027 to let the
        // second id start from the same state.
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0027);
        m_dcs.ClearCalls();
        const auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // Exactly one write of the whole controlword 0 is expected; the former 0x000F must not be
        // changed bit by bit in several steps.
        EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x6040, 0), 0}}));
    }
    // Three ids, one store.
    m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
    for (const uint32_t id : {0xB0011U, 0xD0023U, 0x10004U})
    {
        m_dcs.ClearCalls();
        const auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // Raising the time-out leaves no entry of its own in Calls(), so one store is one call.
        // The ASSERT also protects the element accesses below.
        ASSERT_EQ(m_dcs.Calls().size(), 1U);
        EXPECT_EQ(m_dcs.Writes()[0], std::make_pair(Key(0x1010, 1), 0x65766173U));
        // This is the time-out in force at the moment of the write, which the handler has raised
        // for the store.
        EXPECT_EQ(m_dcs.Calls()[0].stackTimeout, 5000U);
    }
}

TEST_F(GatewayDriveToKora2Test, LayerChecksAndAMissingManager)
{
    auto command = MakeKmxCommand(0x20032);
    command->SetLayer(Layer::Device);
    // A command of another layer is turned down with a false return and keeps its Idle status, so
    // a caller can tell it from one that was tried and failed.
    EXPECT_FALSE(m_gateway.ProcessCommand(command.get(), &m_dcs, D::kHandle, 0));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);

    // Without the DCS manager every served id fails with 0x10000001 and returns 0.
    for (const uint32_t id : {0x20032U, 0x40001U, 0x90004U, 0xE0007U, 0x10001U})
    {
        auto served = MakeKmxCommand(id);
        // A recognisable old value is put into the return parameter first, so that reading 0
        // afterwards proves the gateway cleared it.
        const uint32_t stale = 0xAAAAAAAA;
        // 0x10001 has the checked value in return parameter 1, the other ids in parameter 0.
        served->SetReturnParameterData(id == 0x10001 ? 1 : 0, &stale, 4);
        EXPECT_FALSE(m_gateway.ProcessCommand(served.get(), nullptr, D::kHandle, 0));
        // The false return alone would also fit an unserved command; the error code shows that the
        // id was recognised and then failed for lack of a manager.
        EXPECT_EQ(ErrorCodeOf(*served), ErrorCode::kInternal) << std::hex << id;
        EXPECT_EQ(Return<uint32_t>(*served, id == 0x10001 ? 1 : 0), 0U) << std::hex << id;
    }
}

TEST_F(GatewayDrive2ToKora2Test, AClonesServesTheSameIdsWithTheSameSettings)
{
    ASSERT_TRUE(m_gateway.AddParameterText("Probe", "0"));
    // The current text differs from the default "0", so finding "7" in the clone shows that the
    // set value is carried over and not just the declaration.
    ASSERT_TRUE(m_gateway.SetParameterText("Probe", "7"));
    const std::unique_ptr<CGateway> clone = m_gateway.Clone();
    // Clone() returns the base type. The cast succeeds only if the copy is a full Drive 2 gateway,
    // which would fail if the class inherited a Clone() that builds a base object.
    auto* copy = dynamic_cast<CGatewayDrive2ToKora2*>(clone.get());
    ASSERT_NE(copy, nullptr);
    CStdStr text;
    ASSERT_TRUE(copy->GetParameterText("Probe", text));
    EXPECT_EQ(text, "7");
    EXPECT_EQ(copy->GetUpperLayer(), 4);
    EXPECT_EQ(copy->GetLowerLayer(), 3);
    ASSERT_NE(copy->GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(copy->GetRecorderChannelObjects()->GetChannelCount(), 4);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 600);
    auto command = MakeKmxCommand(0x30009);
    // Binds the command to the clone, so that Execute runs through the copy and not through
    // m_gateway.
    command->SetGateway(copy);
    command->Execute(&m_dcs, D::kHandle, 0);
    EXPECT_EQ(Return<uint16_t>(*command, 0), 600);
    CStdStr producer;
    ASSERT_TRUE(copy->GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayDrive2ToKora2");
}

TEST_F(GatewayDrive2ToKora2Test, OnlyAnIdleCommandFallsToTheDriveTable)
{
    // A failing Drive 2 handler is not offered to the drive table.
    m_dcs.Object(0x2018, 0).readError = 0x06020000;
    const auto failed = Run(0x30009);
    EXPECT_EQ(ErrorCodeOf(*failed), 0x06020000U);
    // A second call would mean that the failed command had been tried again at the drive level.
    EXPECT_EQ(m_dcs.Calls().size(), 1U);
    // A drive command runs once, at the drive level.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint32_t>(0x6064, 0, 1234);
    const auto drive = Run(0x90004);
    EXPECT_EQ(drive->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<int32_t>(*drive, 0), 1234);
    // The Drive 2 level sends nothing for an id it does not hold, so the single read is the one of
    // the drive handler.
    EXPECT_EQ(m_dcs.Calls().size(), 1U);
}

TEST_F(GatewayDrive2ToKora2Test, EachCommandIsTracedOnceUnderTheOutermostClass)
{
    m_dcs.SetValue<uint32_t>(0x6064, 0, 1);
    m_dcs.SetValue<uint16_t>(0x2018, 0, 1);
    // One id from the drive table and one from the Drive 2 table, so that both the inherited and
    // the own path are traced.
    for (const uint32_t id : {0x90004U, 0x30009U})
    {
        auto command = MakeKmxCommand(id);
        ::testing::internal::CaptureStdout();
        RunCommand(*command);
        // Ends the capture before any check can leave the loop body; otherwise the failure text
        // would land in the captured output.
        const std::string output = ::testing::internal::GetCapturedStdout();
        const auto in = KmxTraceLines(output, "IN");
        const auto out = KmxTraceLines(output, "OUT");
        ASSERT_EQ(in.size(), 1U) << output;
        ASSERT_EQ(out.size(), 1U) << output;
        // The semicolons on both sides make the whole field match, so a base class name or a
        // longer name does not pass.
        EXPECT_NE(in[0].find(";CGatewayDrive2ToKora2;"), std::string::npos) << in[0];
        EXPECT_NE(out[0].find(";CGatewayDrive2ToKora2;"), std::string::npos) << out[0];
        EXPECT_EQ(command->GetTraceFlag(), 1) << "the flag is set again for the next run";
    }
}
}
