// The Soriv family base on a scripted DCS layer: object reads of any length with and without
// complete access, the faults of a device that miscounts a segmented read, storing and restoring
// with the polled status and the selector of each level, the reset and the reboot wait.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/soriv/GatewayAxisToSoriv.h"
#include "family_gateways/soriv/GatewayControllerToSoriv.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <string>

using namespace SorivTest;
namespace Ids = KmxCommandId;

namespace
{
// The fixture runs commands through a Drive 3 gateway against two scripted objects. 0x2201 holds
// the 20 bytes 1 to 20, so byte n of a correct read is n + 1 and a lost, doubled or shifted
// segment shows at once. 0x2200 subindex 3 holds four bytes, the longest object read with a single
// command.
class SorivServicesTest : public CSorivScriptedTest<CGatewayDrive3ToSoriv>
{
protected:
    SorivServicesTest()
    {
        std::vector<uint8_t> twenty(20);
        std::iota(twenty.begin(), twenty.end(), uint8_t{1});
        m_dcs.SetObject(0x2201, 0, twenty);
        m_dcs.SetValue<uint32_t>(0x2200, 3, 0x11223344);
    }

    // The ids come back in the order of the calls. Tests compare the whole list, so a surplus
    // segment read or a missing abort fails them just as a wrong id does.
    std::vector<uint32_t> CommandsSent() const
    {
        std::vector<uint32_t> ids;
        for (const D::SCall& call : m_dcs.Calls())
        {
            ids.push_back(call.commandId);
        }
        return ids;
    }
};

// The upper half of each id is the layer number 6 and the lower half the command. AnswerStatus
// below compares only the lower half, 0x0010 for a read.
constexpr uint32_t kRead = 0x60010;
constexpr uint32_t kInitiateRead = 0x60012;
constexpr uint32_t kSegmentRead = 0x60014;
constexpr uint32_t kAbort = 0x60016;
}

TEST_F(SorivServicesTest, GetObjectReadsExpeditedUpToFourBytesAndSegmentedBeyond)
{
    struct SCase
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t asked;
        std::vector<uint32_t> sent;
        uint32_t bytesRead;
    };
    // The first answer of a segmented read brings 4 bytes. Asking for 5 therefore needs one
    // segment for the last byte, and the abort follows because 15 bytes of the object stay unread.
    // Asking for 20 takes the remaining 16 bytes in three segments. The object is then exhausted
    // and there is nothing left to abort.
    const SCase cases[] = {
        {0x2200, 3, 4, {kRead}, 4},
        {0x2201, 0, 5, {kInitiateRead, kSegmentRead, kAbort}, 5},
        // 8 of 20 bytes: the read ends with an abort once the 8 bytes are in.
        {0x2201, 0, 8, {kInitiateRead, kSegmentRead, kAbort}, 8},
        {0x2201, 0, 20, {kInitiateRead, kSegmentRead, kSegmentRead, kSegmentRead}, 20},
        // The data holds the bytes asked for, whatever the count says.
        {0x2201, 0, 100, {kInitiateRead, kSegmentRead, kSegmentRead, kSegmentRead}, 20},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.asked);
        m_dcs.ClearCalls();
        const auto command = Run(Ids::CanOpen::kGetObject, testCase.index, testCase.subIndex, testCase.asked);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        EXPECT_EQ(CommandsSent(), testCase.sent);
        EXPECT_EQ(Return<uint32_t>(*command, 1), testCase.bytesRead);
        const auto data = ReturnBytes(*command, 0);
        // This has to be an ASSERT, because the loop below indexes the data up to bytesRead. When
        // 100 bytes are asked the buffer has 100 bytes, although only the first 20 were read.
        ASSERT_EQ(data.size(), testCase.asked);
        // Only 0x2201 carries the counting pattern. The four bytes of 0x2200 are checked by their
        // number alone.
        for (uint32_t position = 0; position < testCase.bytesRead && testCase.index == 0x2201; ++position)
        {
            EXPECT_EQ(data[position], position + 1);
        }
        // Each call of the sequence is checked, segments and abort included, because a plain read
        // must not ask for complete access at any step.
        for (const D::SCall& call : m_dcs.Calls())
        {
            EXPECT_FALSE(call.completeAccess);
        }
    }
}

TEST_F(SorivServicesTest, GetCompleteObjectReadsSubindexZeroWithCompleteAccess)
{
    // The two lengths lie on either side of the four-byte limit: 4 goes out as a single read, 20
    // as an initiated one.
    for (uint32_t asked : {4U, 20U})
    {
        SCOPED_TRACE(asked);
        m_dcs.ClearCalls();
        // A uniform filling replaces the counting pattern of the fixture, so the expected data is
        // simply the asked number of 0x5A bytes.
        m_dcs.SetObject(0x2201, 0, std::vector<uint8_t>(20, 0x5A));
        const auto command = Run(Ids::CanOpen::kGetCompleteObject, uint16_t{0x2201}, asked);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        const auto calls = m_dcs.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].commandId, asked <= 4 ? kRead : kInitiateRead);
        EXPECT_EQ(calls[0].subIndex, 0);
        EXPECT_TRUE(calls[0].completeAccess);
        EXPECT_EQ(ReturnBytes(*command, 0), std::vector<uint8_t>(asked, 0x5A));
        // The flag does not stay with the pre-built command.
        m_dcs.ClearCalls();
        // Four bytes go out with the single read command. In the first pass that is the same
        // command that has just carried the flag, so a flag that was not cleared would show here.
        Run(Ids::CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{3}, uint32_t{4});
        EXPECT_FALSE(m_dcs.Calls().at(0).completeAccess);
    }
}

// A device that counts more bytes than there is room for fills the room and no more, and the read
// ends with an abort; an empty segment that promises more fails with 0x51000001 after an abort.
TEST_F(SorivServicesTest, AMiscountingSegmentedReadEndsWithAnAbort)
{
    struct SCase
    {
        const char* name;
        D::SSegmentAnswer answer;
        bool ok;
        uint32_t bytesRead;
    };
    // Eight bytes are asked and the first answer fills four. The 40-byte segment then finds room
    // for four, so the count ends at 8 and data[7] is 0xEE. The empty segment adds nothing: the
    // count stays at 4, data[7] stays 0 and the read fails, since a device that keeps promising
    // data could otherwise hold the loop for ever.
    const SCase cases[] = {
        {"a segment longer than the room", {40, std::vector<uint8_t>(40, 0xEE), true}, true, 8},
        {"an empty segment with more to come", {0, {}, true}, false, 4},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.ClearCalls();
        // The same answer is queued three times, so a read that wrongly went on would be answered
        // again and show up as extra segment reads in the list of commands.
        m_dcs.m_segmentAnswers = {testCase.answer, testCase.answer, testCase.answer};
        const auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{8});
        EXPECT_EQ(command->GetStatus(), testCase.ok ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), testCase.ok ? 0u : ErrorCode::kBadDataSizeReceived);
        EXPECT_EQ(CommandsSent(), (std::vector<uint32_t>{kInitiateRead, kSegmentRead, kAbort}));
        EXPECT_EQ(Return<uint32_t>(*command, 1), testCase.bytesRead);
        const auto data = ReturnBytes(*command, 0);
        ASSERT_EQ(data.size(), 8u);
        // Byte 3 comes from the first answer and must survive in both cases, also when the read as
        // a whole fails.
        EXPECT_EQ(data[3], 4);
        EXPECT_EQ(data[7], testCase.ok ? 0xEE : 0);
        // Scripted segments left in the queue would also answer later reads, so they are removed
        // after each case.
        m_dcs.m_segmentAnswers.clear();
    }
    // The first answer fills the buffer: the rest of the object is aborted at once.
    m_dcs.ClearCalls();
    // The first answer now offers 12 bytes for a room of 8. The count must be cut to 8, and since
    // the object has 20 bytes the transfer is still open and needs the abort, but no segment is
    // requested.
    m_dcs.m_initiateReadBytes = 12;
    const auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{8});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(CommandsSent(), (std::vector<uint32_t>{kInitiateRead, kAbort}));
    EXPECT_EQ(Return<uint32_t>(*command, 1), 8u);
}

TEST_F(SorivServicesTest, ASegmentedReadWhileTheModeIsSetSendsNothing)
{
    // With the mode set, a read of eight bytes stops before its first command. No transfer has
    // been opened, so no abort may be sent either.
    m_gateway.SetMode(1);
    const auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{8});
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kCommandAbortedByUser);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// --- Store and restore.

namespace
{
// Status values the store or restore object answers in turn (the last one again and again).
void AnswerStatus(D& dcs, uint16_t object, std::deque<uint32_t> statuses)
{
    // The lambda owns its copy of the statuses and is mutable because it uses them up. The list
    // must hold at least one status, as front() on an empty deque is undefined.
    dcs.m_intercept = [object, statuses](CCommandRoot& command, const D::SCall& call) mutable {
        // Returning false hands the call back to the script. The write that starts the store or
        // restore takes this way, and only reads of the polled object get a status from the list.
        if ((call.commandId & 0xFFFF) != 0x0010 || call.index != object)
        {
            return false;
        }
        const uint32_t status = statuses.front();
        // The last status stays in the list, so {0x04} keeps the device busy for as long as it is
        // polled.
        if (statuses.size() > 1)
        {
            statuses.pop_front();
        }
        ScriptedDcs::Return(command, 1, status);
        return ScriptedDcs::Answer(command, true, 0);
    };
}
}

TEST_F(SorivServicesTest, StoreAndRestorePollTheStatusWithTheTimeOutPutBack)
{
    struct SCase
    {
        const char* name;
        std::deque<uint32_t> statuses;
        bool ok;
        uint32_t storeError;
        uint32_t restoreError;
    };
    // Bit 0 means done, bit 1 error and bit 2 busy. Busy outweighs done: 0x05 is polled again
    // until 0x01 arrives. Error outweighs done as well: 0x03 fails although its done bit is set.
    // With 0x00 the device is neither working nor finished, which is a failure and not a reason to
    // wait.
    const SCase cases[] = {
        {"done and busy, then done", {0x05, 0x05, 0x01}, true, 0, 0},
        {"done", {0x01}, true, 0, 0},
        {"error bit", {0x03}, false, ErrorCode::kParameterStore, ErrorCode::kParameterRestore},
        {"neither done nor busy", {0x00}, false, ErrorCode::kParameterStore, ErrorCode::kParameterRestore},
        // Busy for ever: restore is bounded as store is.
        {"busy", {0x04}, false, ErrorCode::kTimeout, ErrorCode::kTimeout},
    };
    for (const bool store : {true, false})
    {
        const uint16_t object = store ? 0x2110 : 0x2111;
        m_dcs.SetValue<uint32_t>(object, 1, 0);
        for (const SCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            SCOPED_TRACE(store ? "store" : "restore");
            m_dcs.ClearCalls();
            AnswerStatus(m_dcs, object, testCase.statuses);
            const uint64_t start = m_clock.NowMilliseconds();
            const auto command = Run(store ? Ids::Parameter::kStore : Ids::Parameter::kRestore);
            EXPECT_EQ(command->GetStatus(), testCase.ok ? CommandStatus::Successful : CommandStatus::Failed);
            EXPECT_EQ(ErrorCodeOf(*command), store ? testCase.storeError : testCase.restoreError);
            // The list must hold exactly one value: polling may repeat the status read but not the
            // write, and store and restore each have their own value.
            EXPECT_EQ(WritesTo(m_dcs, object, 1), (std::vector<uint32_t>{store ? 0x65766173U : 0x64616F6CU}));
            // The first call goes out with a time-out of 200 ms. The 500 ms in force before must
            // be back after failures and time-outs too, or later commands would run with the wrong
            // limit.
            EXPECT_EQ(m_dcs.Calls().at(0).stackTimeout, 200u);
            EXPECT_EQ(m_dcs.m_timeout, 500u) << "the old time-out is set again";
            // Only the endless busy case has a bound to check. Polling stops after 5000 ms, and
            // the 100 ms on top leave room for the last poll to run past the limit.
            if (testCase.statuses.front() == 0x04)
            {
                const uint64_t elapsed = m_clock.NowMilliseconds() - start;
                EXPECT_GE(elapsed, 5000u);
                EXPECT_LE(elapsed, 5100u);
            }
        }
    }
}

TEST_F(SorivServicesTest, EachLevelStoresAndRestoresAtItsSelector)
{
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    // The handle names axis 1 while some commands name axis 2, so the selector shows which of the
    // two was used.
    SetHandleAxis(axis, 1);
    struct SCase
    {
        const char* name;
        CGateway* gateway;
        uint32_t id;
        int commandAxis;  // -1: none
        uint16_t object;
        uint8_t selector;
    };
    // Selector 1 stands for the whole device: the drive uses it throughout, the controller and the
    // axis for their All commands. The controller itself has selector 2 and an axis has 5 plus its
    // number, so axis 2 of the command gives 7 and axis 1 of the handle gives 6.
    const SCase cases[] = {
        {"drive Store", &m_gateway, Ids::Parameter::kStore, -1, 0x2110, 1},
        {"drive Store All", &m_gateway, Ids::Parameter::kStoreAll, -1, 0x2110, 1},
        {"drive CANopen RestoreFactory", &m_gateway, Ids::CanOpen::kRestoreFactory, -1, 0x2111, 1},
        {"controller Store", &controller, Ids::Parameter::kStore, -1, 0x2110, 2},
        {"controller Store All", &controller, Ids::Parameter::kStoreAll, -1, 0x2110, 1},
        {"controller RestoreFactory", &controller, Ids::Parameter::kRestoreFactory, -1, 0x2111, 2},
        {"controller Restore All", &controller, Ids::Parameter::kRestoreAll, -1, 0x2111, 1},
        {"axis 2 Store", &axis, Ids::Parameter::kStore, 2, 0x2110, 7},
        {"axis of the handle Restore", &axis, Ids::Parameter::kRestore, -1, 0x2111, 6},
        {"axis Store All", &axis, Ids::Parameter::kStoreAll, 2, 0x2110, 1},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint32_t>(testCase.object, testCase.selector, 0);
        AnswerStatus(m_dcs, testCase.object, {0x01});
        auto command = MakeKmxCommand(testCase.id);
        if (testCase.commandAxis >= 0)
        {
            SetCommandAxis(*command, static_cast<uint16_t>(testCase.commandAxis));
        }
        command->SetGateway(testCase.gateway);
        command->Execute(&m_dcs, D::kHandle, 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        const auto calls = m_dcs.CallsOf(D::kWriteObject);
        // One write is expected per command. The ASSERT also protects the access to calls[0]
        // below.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].index, testCase.object);
        EXPECT_EQ(calls[0].subIndex, testCase.selector);
    }
    // An axis handle whose "AxisId" the host never set stores nothing.
    SetHandleAxis(axis, 0);
    // Neither the command nor the handle gives an axis now. The command must fail before the
    // write, since a selector worked out from axis 0 would be 5, which belongs to no axis.
    m_dcs.ClearCalls();
    auto command = MakeKmxCommand(Ids::Parameter::kStore);
    command->SetGateway(&axis);
    command->Execute(&m_dcs, D::kHandle, 0);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// --- Reset and reboot wait.

TEST_F(SorivServicesTest, AResetSucceedsWhenItsWriteIsAnsweredOrLostAndTheDeviceComesBackWhenAwaited)
{
    struct SCase
    {
        uint32_t writeError;
        bool waitForReboot;
        // The error of every 0x1001 read while the device is awaited (0: it answers).
        uint32_t rebootReadError;
        // 0: the reset succeeds.
        uint32_t expectedError;
    };
    // A reset may cut off its own answer, so both frame-not-received errors of the write count as
    // success. An abort code such as 0x06020000 is a real refusal and is passed on. When the
    // reboot is awaited, the reads of 0x1001 decide: in the last case the write was lost and the
    // reads fail with 0x06010002, and it is the error of the reads that is reported.
    const SCase cases[] = {{0, false, 0, 0},
                           {ErrorCode::kEtherCatFrameNotReceived, false, 0, 0},
                           {ErrorCode::kV2FrameNotReceived, false, 0, 0},
                           {0x06020000, false, 0, 0x06020000},
                           {ErrorCode::kV2FrameNotReceived, true, 0, 0},
                           // A device that does not come back within the reboot time-out has not been reset.
                           {0, true, ErrorCode::kV2FrameNotReceived, ErrorCode::kV2FrameNotReceived},
                           {ErrorCode::kV2FrameNotReceived, true, 0x06010002, 0x06010002}};
    constexpr uint32_t kRebootTimeout = 1500;
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.writeError);
        SCOPED_TRACE(testCase.rebootReadError);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint32_t>(0x2F00, 0, 0);
        m_dcs.Object(0x2F00, 0).writeError = testCase.writeError;
        m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
        m_dcs.Object(0x1001, 0).readError = testCase.rebootReadError;
        const uint64_t start = m_clock.NowMilliseconds();
        const auto command =
            Run(Ids::ErrorHandling::kResetDevice, uint32_t{testCase.waitForReboot ? 1u : 0u}, kRebootTimeout);
        const uint64_t elapsed = m_clock.NowMilliseconds() - start;
        EXPECT_EQ(command->GetStatus(), testCase.expectedError == 0 ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), testCase.expectedError);
        // A reset whose answer was lost must not be written again, or the device would restart a
        // second time.
        EXPECT_EQ(WritesTo(m_dcs, 0x2F00).size(), 1u);
        EXPECT_EQ(m_dcs.Calls().at(0).stackTimeout, 100u);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
        // The reboot is awaited for the command's time-out at most, and only when asked.
        const bool awaitedInVain = testCase.waitForReboot && testCase.rebootReadError != 0;
        // At least 100 ms pass in each case, even when the write is refused. Waiting in vain adds
        // the 1500 ms of the command, which gives 1600 to 1700 ms. A device that answers ends the
        // wait early, within 110 ms in all.
        EXPECT_GE(elapsed, awaitedInVain ? 100u + kRebootTimeout : 100u);
        EXPECT_LE(elapsed, awaitedInVain ? 200u + kRebootTimeout : 110u);
    }
}

TEST_F(SorivServicesTest, WaitForRebootWaitsItsTimeOutOrEightSecondsForZero)
{
    // A device that never answers again.
    m_dcs.Object(0x1001, 0).readError = ErrorCode::kV2FrameNotReceived;
    for (const uint32_t timeout : {0U, 1500U})
    {
        SCOPED_TRACE(timeout);
        const uint64_t start = m_clock.NowMilliseconds();
        const auto command = Run(Ids::ErrorHandling::kWaitForReboot, timeout);
        const uint64_t elapsed = m_clock.NowMilliseconds() - start;
        // Zero does not mean no wait but the default of 8000 ms.
        const uint32_t limit = timeout != 0 ? timeout : 8000;
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        // The error reported after the time-out is that of the failing reads, not a time-out code.
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kV2FrameNotReceived);
        EXPECT_GE(elapsed, limit);
        EXPECT_LE(elapsed, limit + 100);
    }
    // Once it answers the wait ends.
    m_dcs.Object(0x1001, 0).readError = 0;
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    // The zero asks for the default limit again, but now the reads succeed. Only the status is
    // checked here, not the time taken.
    EXPECT_EQ(Run(Ids::ErrorHandling::kWaitForReboot, uint32_t{0})->GetStatus(), CommandStatus::Successful);
}
