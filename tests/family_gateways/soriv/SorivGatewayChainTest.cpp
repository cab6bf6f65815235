// The Soriv gateway chain on a scripted DCS layer: every id of the Drive, Drive 3, Controller and
// Axis tables reaches its handler, the object each axis command reaches first, ids of no table,
// the axis number and the axis mapping, and the log lines each level writes.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora3.h"
#include "family_gateways/soriv/GatewayAxisToSoriv.h"
#include "family_gateways/soriv/GatewayControllerToSoriv.h"
#include "support/KmxTraceLog.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace SorivTest;
namespace Ids = KmxCommandId;

namespace
{
// The rows of the tables are joined in the order given and duplicates are kept, which the search
// for ids served twice depends on.
std::vector<uint32_t> IdsOf(std::initializer_list<std::span<const CKora3DriveHandlers::SRow>> tables)
{
    std::vector<uint32_t> ids;
    for (auto rows : tables)
    {
        for (const auto& row : rows)
        {
            ids.push_back(row.commandId);
        }
    }
    return ids;
}

// Ids answered from the history last read or, over "ZELTO SERIAL V2", without a device access.
bool SendsNothing(uint32_t id, bool controller)
{
    // These ids are the exceptions to the rule that a handler must reach the device. The safe
    // state counts as one on the controller only; on the drive and the axis it has to send
    // something.
    return id == Ids::ErrorHandling::kGetDeviceErrorCode || (controller && id == Ids::ErrorHandling::kGotoSafeState);
}

// Runs the ids of both drive tables and of the level's own table through one gateway, so an outer
// level is also tested on what it passes inwards. The checks are EXPECTs and not ASSERTs, so the
// function runs on to its last line, where the global clock is put back.
template <class TGateway>
void ExpectEveryIdServed(std::span<const CKora3DriveHandlers::SRow> ownRows, bool controller)
{
    CScriptedKora3Dcs dcs;
    TGateway gateway;
    // The commands carry no axis of their own. Without one in the handle, axis commands would fail
    // before any access and break the check that the handler reached the device.
    SetHandleAxis(gateway, 1);
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    // Waits end at once on the manual clock.
    dcs.m_clock = &clock;
    // Each command moves the clock on by a second, so a poll bounded at 5000 ms gives up after a
    // handful of reads.
    dcs.m_millisecondsPerCommand = 1000;
    for (uint32_t id : IdsOf({CGatewayDriveToSoriv::Rows(), CGatewayDrive3ToSoriv::Rows(), ownRows}))
    {
        SCOPED_TRACE(id);
        dcs.ClearCalls();
        auto command = FamilyTest::WithOneByteWrite(MakeKmxCommand(id));
        command->SetGateway(&gateway);
        command->Execute(&dcs, D::kHandle, 0);
        command->SetGateway(nullptr);
        // Idle would mean that no level took the command. Other failures are accepted, because the
        // script gives these handlers no objects to work on: what counts is that the handler was
        // reached.
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
        EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
        // The comparison works both ways: a handler that sends nothing fails, and so does a listed
        // exception that starts to send.
        EXPECT_EQ(dcs.Calls().empty(), SendsNothing(id, controller)) << "the handler reached the device";
        for (const D::SCall& call : dcs.Calls())
        {
            // The layer is the upper half of the id: 0x60010 gives 6, while 0x50010 would give 5
            // and belong to another device layer.
            EXPECT_EQ(call.commandId >> 16, 6u) << "a Soriv device command";
        }
    }
    // The clock is a local variable, so the global pointer to it must be cleared before the
    // function returns.
    CDvxClock::Replace(nullptr);
}

class SorivChainTest : public CSorivScriptedTest<CGatewayDrive3ToSoriv>
{
};
}

TEST(SorivGatewayChain, TablesHoldTheirIdCounts)
{
    // A row added to a table or taken from it must be matched here. A Drive 3 gateway serves 65 +
    // 16 = 81 ids from its two tables.
    EXPECT_EQ(CGatewayDriveToSoriv::Rows().size(), 65U);
    EXPECT_EQ(CGatewayDrive3ToSoriv::Rows().size(), 16U);
    EXPECT_EQ(CGatewayControllerToSoriv::Rows().size(), 9U);
    EXPECT_EQ(CGatewayAxisToSoriv::Rows().size(), 7U);
    std::vector<uint32_t> ids = IdsOf({CGatewayDriveToSoriv::Rows(), CGatewayDrive3ToSoriv::Rows()});
    // adjacent_find sees only neighbours, so the ids have to be sorted first. The controller and
    // axis tables are not part of this search.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no id served twice in the chain";
}

TEST(SorivGatewayChain, EveryIdReachesItsHandlerOnEveryOuterLevel)
{
    // Drive 3 passes no rows of its own because the helper already includes its table.
    ExpectEveryIdServed<CGatewayDrive3ToSoriv>({}, false);
    ExpectEveryIdServed<CGatewayControllerToSoriv>(CGatewayControllerToSoriv::Rows(), true);
    ExpectEveryIdServed<CGatewayAxisToSoriv>(CGatewayAxisToSoriv::Rows(), false);
}

// The object the first access of an axis command reaches on axis 2: CiA 402 objects move by
// 0x800, maker objects by 0x300, the set-points and identity objects stay.
TEST_F(SorivChainTest, AxisCommandsReachTheirObjectOnTheAxis)
{
    struct SCase
    {
        uint32_t id;
        uint32_t dcsCommand;
        uint16_t index;
        uint8_t subIndex;
    };
    // Axis 2 is one step away from axis 1: 0x6064 becomes 0x6864 and 0x30B0 becomes 0x33B0, while
    // 0x2030, 0x206B and 0x1000 stay. Only the first access counts, which is why setting the
    // target torque is listed as a read of 0x3301 subindex 1.
    const SCase cases[] = {
        {Ids::Motion::kGetPositionIs, D::kReadObject, 0x6864, 0},
        {Ids::Motion::kGetMovementState, D::kReadObject, 0x6841, 0},
        {Ids::OperationMode::kGetCurrentMust, D::kReadObject, 0x2030, 0},
        {Ids::OperationMode::kSetVelocityMust, D::kWriteObject, 0x206B, 0},
        {Ids::OperationMode::kSetOperationMode, D::kWriteObject, 0x6860, 0},
        {Ids::OperationMode::kGetHomingParameter, D::kReadObject, 0x689A, 0},
        {Ids::OperationMode::kDefinePosition, D::kWriteObject, 0x33B0, 0},
        {Ids::OperationMode::kStopHoming, D::kWriteObject, 0x6840, 0},
        {Ids::OperationMode::kFindHome, D::kWriteObject, 0x6898, 0},
        {Ids::OperationMode::kInitCyclicSyncTorqueMode, D::kWriteObject, 0x3301, 1},
        {Ids::OperationMode::kSetTargetTorque, D::kReadObject, 0x3301, 1},
        {Ids::OperationMode::kGetTargetTorque, D::kReadObject, 0x6871, 0},
        {Ids::OperationMode::kDoTuning, D::kWriteObject, 0x6840, 0},
        {Ids::StateMachine::kGetFaultState, D::kReadObject, 0x6841, 0},
        {Ids::Device::kGetDeviceType, D::kReadObject, 0x1000, 0},
        {Ids::ErrorHandling::kClearDeviceErrors, D::kWriteObject, 0x10F3, 3},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.id);
        m_dcs.ClearCalls();
        RunOnAxis(2, testCase.id);
        const auto calls = m_dcs.Calls();
        ASSERT_FALSE(calls.empty());
        // The lower half of the generic command is kept and layer 6 put above it, which gives the
        // id the Soriv level is expected to send.
        EXPECT_EQ(calls[0].commandId, (testCase.dcsCommand & 0xFFFF) | 0x60000);
        EXPECT_EQ(calls[0].index, testCase.index);
        EXPECT_EQ(calls[0].subIndex, testCase.subIndex);
    }
    // The halts write the halt bit with enable operation; StopHoming is one of them.
    m_dcs.ClearCalls();
    // Axis 3 is two steps away: 0x6040 + 2 * 0x800 = 0x7040. The value joins 0x0100 for halt with
    // 0x000F for enable operation, since the halt bit alone would take the enable bits away.
    RunOnAxis(3, Ids::OperationMode::kHaltVelocityMovement);
    EXPECT_EQ(WritesTo(m_dcs, 0x7040), (std::vector<uint32_t>{0x010F}));
}

TEST(SorivGatewayChain, GetAxisObjectIndexMovesTheTwoRangesAndRefusesAWrap)
{
    struct SCase
    {
        uint16_t axis;
        uint16_t index;
        bool mapped;
        uint16_t expected;
    };
    // Axis n adds (n - 1) * 0x800 to 0x6000-0x67FF and (n - 1) * 0x300 to 0x3000-0x32FF; axes 0
    // and 1 move nothing. The limits are tried from both sides: axis 20 takes 0x67FF to 0xFFFF,
    // which still fits, and axis 21 takes 0x6000 to 0x10000, which does not. Likewise 0x3000
    // reaches 0xFF00 on axis 70 and would be 0x10200 on axis 71.
    const SCase cases[] = {
        {0, 0x6041, true, 0x6041}, {1, 0x6041, true, 0x6041}, {2, 0x6041, true, 0x6841},
        {3, 0x6040, true, 0x7040}, {2, 0x3000, true, 0x3300}, {3, 0x32FF, true, 0x38FF},
        {2, 0x67FF, true, 0x6FFF}, {2, 0x6800, true, 0x6800}, {2, 0x2030, true, 0x2030},
        {2, 0x5FFF, true, 0x5FFF}, {2, 0x3300, true, 0x3300}, {20, 0x67FF, true, 0xFFFF},
        // Taken modulo 0x10000 these would name objects of another kind.
        {32, 0x6041, false, 0}, {21, 0x6000, false, 0}, {71, 0x3000, false, 0}, {70, 0x3000, true, 0xFF00},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.axis);
        SCOPED_TRACE(testCase.index);
        uint16_t mapped = 0;
        EXPECT_EQ(CGatewayKMXtoSoriv::GetAxisObjectIndex(testCase.axis, testCase.index, &mapped), testCase.mapped);
        // The output is looked at only after success, so callers must not rely on it when the
        // mapping is refused.
        if (testCase.mapped)
        {
            EXPECT_EQ(mapped, testCase.expected);
        }
    }
}

TEST_F(SorivChainTest, TheAxisComesFromTheCommandElseFromTheHandle)
{
    struct SCase
    {
        const char* name;
        int commandAxis;       // -1: none
        uint32_t commandSize;  // of the command's entry
        uint16_t handleAxis;   // 0: the handle's entry has no value
        bool found;
        uint16_t axis;
        uint32_t error;
    };
    // An entry in the command wins over the handle, even when it cannot be used. An axis of 0 or
    // an entry that is not two bytes long ends the search instead of falling back to axis 3 of the
    // handle. The 0 is reported as not found with error code 0, unlike the other refusals.
    const SCase cases[] = {
        {"command", 2, 2, 3, true, 2, 0},
        {"handle", -1, 2, 3, true, 3, 0},
        {"command 0 without the handle's", 0, 2, 3, false, 0, 0},
        {"neither", -1, 2, 0, false, 0, ErrorCode::kBadParameter},
        {"command of one byte", 2, 1, 3, false, 0, ErrorCode::kBadParameter},
        {"command of four bytes", 2, 4, 3, false, 0, ErrorCode::kBadParameter},
    };
    // Each axis reports a hundred times its number, so the position read back tells which axis was
    // addressed: 200 from 0x6864 is axis 2, 300 from 0x7064 is axis 3.
    m_dcs.SetValue<int32_t>(0x6864, 0, 200);
    m_dcs.SetValue<int32_t>(0x7064, 0, 300);
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        SetHandleAxis(m_gateway, testCase.handleAxis);
        auto command = MakeKmxCommand(Ids::Motion::kGetPositionIs);
        if (testCase.commandAxis >= 0)
        {
            SetCommandAxis(*command, static_cast<uint16_t>(testCase.commandAxis), testCase.commandSize);
        }
        CErrorInfo errorInfo;
        uint16_t axis = 0;
        // The lookup is tested on its own first and then through a whole command, whose outcome
        // has to agree with it.
        EXPECT_EQ(m_gateway.GetAxisId(command.get(), &axis, &errorInfo), testCase.found);
        EXPECT_EQ(errorInfo.GetErrorCode(), testCase.error);
        if (testCase.found)
        {
            EXPECT_EQ(axis, testCase.axis);
        }
        // A command without its axis fails with that error and sends nothing.
        m_dcs.ClearCalls();
        RunCommand(*command);
        EXPECT_EQ(command->GetStatus(), testCase.found ? CommandStatus::Successful : CommandStatus::Failed);
        if (testCase.found)
        {
            EXPECT_EQ(Return<int32_t>(*command, 0), testCase.axis * 100);
        }
        else
        {
            // For the command with axis 0 this error code is 0 although the status is Failed, so
            // success has to be judged by the status and not by the code.
            EXPECT_EQ(ErrorCodeOf(*command), testCase.error);
            EXPECT_TRUE(m_dcs.Calls().empty());
        }
    }
}

TEST_F(SorivChainTest, AnAxisWhoseObjectWouldWrapIsRefusedBeforeAnyAccess)
{
    // Axis 32 would move 0x6041 by 31 * 0x800 = 0xF800 to 0x15841, which is 0x5841 in 16 bits. A
    // plausible status word is placed there so that a wrapped access would find an answer instead
    // of failing by chance.
    m_dcs.SetValue<uint16_t>(0x5841, 0, 0x0237);
    const auto command = RunOnAxis(32, Ids::StateMachine::kSetDisableState);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(SorivChainTest, IdsOfNoTableStayIdleOnEveryLevelAndAreNotSupported)
{
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    SetHandleAxis(axis, 1);
    for (CGateway* gateway : std::initializer_list<CGateway*>{&m_gateway, &controller, &axis})
    {
        for (uint32_t id : {Ids::StateMachine::kGetDeviceState, Ids::StateMachine::kSetDeviceState,
                            Ids::EtherCat::kGetEsmState, Ids::EtherCat::kReadVendorId})
        {
            SCOPED_TRACE(id);
            m_dcs.ClearCalls();
            auto command = MakeKmxCommand(id);
            command->SetGateway(gateway);
            // Execute returns 0 here and still leaves the command Failed with
            // kFunctionNotSupported, so the caller has to look at the status.
            EXPECT_EQ(command->Execute(&m_dcs, D::kHandle, 0), 0);
            command->SetGateway(nullptr);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
            EXPECT_TRUE(m_dcs.Calls().empty());
        }
    }
}

TEST_F(SorivChainTest, ACommandOfAnotherLayerIsNotTaken)
{
    // The lower half 0x0010 is the same as in the Soriv read command, and only the layer 5 above
    // it differs. A gateway that looked at the lower half alone would take it.
    CCommand_DCS_Kora3 deviceCommand(0x50010);
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    for (CGateway* gateway : std::initializer_list<CGateway*>{&m_gateway, &controller, &axis})
    {
        // ProcessCommand is called directly, since Execute would turn a command nobody takes into
        // a failed one. One command serves all three gateways, which works only because each must
        // leave it Idle.
        EXPECT_EQ(gateway->ProcessCommand(&deviceCommand, &m_dcs, D::kHandle, 0), 0);
        EXPECT_EQ(deviceCommand.GetStatus(), CommandStatus::Idle);
    }
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// --- Log lines, with Info logging on the level "KMX".

namespace
{
// Occurrences are counted without overlap. The part must not be empty, since the search would then
// find the same position again and again.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    {
        ++count;
    }
    return count;
}

// Returns what one command prints. The command is built before the capture starts, so only its
// execution and the release of the gateway are recorded. Google Test allows one capture of stdout
// at a time, and reading the text ends it.
std::string RunCapturing(CGateway& gateway, CScriptedKora3Dcs& dcs, uint32_t id)
{
    auto command = MakeKmxCommand(id);
    command->SetGateway(&gateway);
    ::testing::internal::CaptureStdout();
    command->Execute(&dcs, D::kHandle, 0);
    command->SetGateway(nullptr);
    return ::testing::internal::GetCapturedStdout();
}
}

TEST_F(SorivChainTest, ADrive3CommandLeavesBeginInOutAndEndLines)
{
    m_dcs.SetValue<uint16_t>(0x3001, 1, 2000);
    m_dcs.SetValue<uint16_t>(0x6071, 0, 500);
    for (uint32_t id : {Ids::OperationMode::kGetTargetTorque, Ids::Motion::kGetPositionIs})
    {
        SCOPED_TRACE(id);
        const std::string output = RunCapturing(m_gateway, m_dcs, id);
        const auto in = KmxTraceLines(output, "IN");
        const auto out = KmxTraceLines(output, "OUT");
        // The count must be fatal because two lines of each kind are indexed below. Two of each
        // are expected: a pair at the beginning and a pair at the end.
        ASSERT_EQ(in.size(), 2u) << output;
        ASSERT_EQ(out.size(), 2u) << output;
        for (const auto& line : {in[0], in[1], out[0], out[1]})
        {
            EXPECT_NE(line.find("CGatewayDrive3ToSoriv"), std::string::npos) << line;
        }
        // The name of the inner class is no part of "CGatewayDrive3ToSoriv", so this search finds
        // only lines written under the inner name. An id served by the inner table must still be
        // logged under the outer one.
        EXPECT_EQ(output.find("CGatewayDriveToSoriv"), std::string::npos) << output;
    }
}

TEST_F(SorivChainTest, TheControllerLogsBeforeAndAfterEveryCommandAndTheAxisItsTraceText)
{
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    SetHandleAxis(axis, 1);
    // The last id is in no table, so the lines must appear for unsupported commands as well as for
    // those that are served.
    for (uint32_t id : {Ids::Parameter::kStore, Ids::Motion::kGetPositionIs, Ids::StateMachine::kGetDeviceState})
    {
        SCOPED_TRACE(id);
        const std::string controllerOutput = RunCapturing(controller, m_dcs, id);
        EXPECT_EQ(CountOf(controllerOutput, "CGatewayControllerToSoriv-Before"), 1u) << controllerOutput;
        EXPECT_EQ(CountOf(controllerOutput, "CGatewayControllerToSoriv-After"), 1u) << controllerOutput;
        const std::string axisOutput = RunCapturing(axis, m_dcs, id);
        // The axis writes one line while the command is still Idle, and its name may appear just
        // once more in the whole output.
        EXPECT_EQ(CountOf(axisOutput, ";IN;Idle;CGatewayAxisToSoriv;"), 1u) << axisOutput;
        EXPECT_EQ(CountOf(axisOutput, "CGatewayAxisToSoriv"), 2u) << axisOutput;
    }
}
