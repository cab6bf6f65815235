// The Drive 2 table of the Torv and Vinto families on both Drive 2 gateways over a scripted device
// layer: what each of its ids sends, the packing of position compare, the PVT record and the IPM
// status, the output release, and the hand-over of every other id to the drive table.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/torv/GatewayDrive2ToTorv.h"
#include "family_gateways/torv/GatewayDrive2ToVinto.h"
#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "family_gateways/torv/GatewayDriveToVinto.h"
#include "family_gateways/torv/TorvDrive2Handlers.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

// The code the scripted device gives for a refused write; the tests expect to find the same value
// in the command's error.
constexpr uint32_t kRefused = 0x06090031;

// Each test of this suite runs once per gateway type with a fresh fixture. Inside one test the
// gateway and the device are kept, so values written by one Run are seen by the next.
template <class TGateway>
class TorvDrive2HandlersTest : public ::testing::Test
{
protected:
    // Runs the id with the inputs; answers the command for its returns.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        // The comma fold runs left to right, so the arguments take the indexes 0, 1, 2 in the
        // order written. Each argument's own type reaches SetKmxInput, which is why callers spell
        // out uint8_t{1} or uint16_t{10} instead of plain integers.
        int index = 0;
        (SetKmxInput(*command, index++, inputs), ...);
        // Holds 1 for success and 0 for failure, and is overwritten by the next Run, so a test
        // must check it before running another command.
        m_result = RunOnGateway(m_gateway, *command, m_dcs);
        return command;
    }

    TGateway m_gateway;
    CVintoAndTorvScriptedDcs m_dcs;
    int m_result = 0;
};

using Drive2Gateways = ::testing::Types<CGatewayDrive2ToTorv, CGatewayDrive2ToVinto>;
// The fixture is a template, so the test bodies have to reach its members through this->.
TYPED_TEST_SUITE(TorvDrive2HandlersTest, Drive2Gateways);
}

TYPED_TEST(TorvDrive2HandlersTest, EveryIdOfTheTableSendsItsObjects)
{
    // The objects each id writes (with the data) or reads, in order; inputs are 1, 2, 3, ...
    using Call = CVintoAndTorvScriptedDcs::SCall;
    // Both gateways are compared with these same two ids, so the journal has to name reads and
    // writes alike under either of them.
    constexpr uint32_t kRead = 0x80010;
    constexpr uint32_t kWrite = 0x80013;
    // For a read, the journal's data is the number of bytes asked for, as four little-endian
    // bytes. The expected entry {2, 0, 0, 0} therefore means a two-byte read, not a value of 2.
    const Bytes size1 = {1, 0, 0, 0};
    const Bytes size2 = {2, 0, 0, 0};
    const Bytes size4 = {4, 0, 0, 0};
    // The device starts with zeros, so a read followed by a write shows just the bit the command
    // changes. Activation writes 2 to 0x2078 sub-indexes 3 and 2, which is bit 1 in each word,
    // while enabling position compare sets bit 0 of 0x207A sub-index 1. Where order matters to the
    // device the list fixes it, as in 0x000F before 0x001F for the trajectory start.
    const struct
    {
        uint32_t id;
        std::vector<Call> calls;
    } cases[] = {
        {InputsOutputs::kSetPositionCompareParameter,
         {{kWrite, 0x207A, 1, {0x72, 0x00}}, {kWrite, 0x207A, 3, {4, 0}}, {kWrite, 0x207A, 4, {5, 0}},
          {kWrite, 0x207A, 5, {6, 0}}}},
        {InputsOutputs::kGetPositionCompareParameter,
         {{kRead, 0x207A, 1, size2}, {kRead, 0x207A, 3, size2}, {kRead, 0x207A, 4, size2}, {kRead, 0x207A, 5, size2}}},
        {InputsOutputs::kActivatePositionCompare,
         {{kWrite, 0x3151, 1, {1, 0}}, {kRead, 0x2078, 3, size2}, {kWrite, 0x2078, 3, {2, 0}},
          {kRead, 0x2078, 2, size2}, {kWrite, 0x2078, 2, {2, 0}}}},
        {InputsOutputs::kDeactivatePositionCompare,
         {{kWrite, 0x3151, 1, {15, 0}}, {kRead, 0x2078, 2, size2}, {kWrite, 0x2078, 2, {0, 0}}}},
        {InputsOutputs::kEnablePositionCompare, {{kRead, 0x207A, 1, size2}, {kWrite, 0x207A, 1, {1, 0}}}},
        {InputsOutputs::kDisablePositionCompare, {{kRead, 0x207A, 1, size2}, {kWrite, 0x207A, 1, {0, 0}}}},
        {InputsOutputs::kSetPositionCompareReferencePosition, {{kWrite, 0x207A, 2, {1, 0, 0, 0}}}},
        {OperationMode::kSetIpmBufferParameter, {{kWrite, 0x20C4, 2, {1, 0}}, {kWrite, 0x20C4, 3, {2, 0}}}},
        {OperationMode::kGetIpmBufferParameter,
         {{kRead, 0x20C4, 2, size2}, {kRead, 0x20C4, 3, size2}, {kRead, 0x60C4, 1, size4}}},
        {OperationMode::kClearIpmBuffer, {{kWrite, 0x60C4, 6, {0}}, {kWrite, 0x60C4, 6, {1}}}},
        {OperationMode::kGetFreeIpmBufferSize, {{kRead, 0x60C4, 2, size4}}},
        {OperationMode::kStartIpmTrajectory, {{kWrite, 0x6040, 0, {0x0F, 0}}, {kWrite, 0x6040, 0, {0x1F, 0}}}},
        {OperationMode::kStopIpmTrajectory, {{kWrite, 0x6040, 0, {0x0F, 0x01}}}},
        {OperationMode::kGetIpmStatus, {{kRead, 0x20C4, 1, size2}}},
    };
    // The master-encoder and step/direction commands move the same objects.
    const std::vector<Call> scaledInputWrites = {{kWrite, 0x2300, 2, {1, 0}}, {kWrite, 0x2300, 3, {2, 0}},
                                                 {kWrite, 0x2300, 4, {3}}, {kWrite, 0x607F, 0, {4, 0, 0, 0}},
                                                 {kWrite, 0x60C5, 0, {5, 0, 0, 0}}};
    // The reads come in the same order as the writes above, with sizes matching the widths
    // written: sub-index 4 of 0x2300 is one byte, the other two are two bytes, and the last two
    // objects are four.
    const std::vector<Call> scaledInputReads = {{kRead, 0x2300, 2, size2}, {kRead, 0x2300, 3, size2},
                                                {kRead, 0x2300, 4, size1}, {kRead, 0x607F, 0, size4},
                                                {kRead, 0x60C5, 0, size4}};
    // Gathers both kinds of case in one list, so the four commands that share objects go through
    // the same checks as the rest.
    std::vector<std::pair<uint32_t, std::vector<Call>>> all;
    for (const auto& testCase : cases)
    {
        all.emplace_back(testCase.id, testCase.calls);
    }
    all.emplace_back(OperationMode::kSetMasterEncoderParameter, scaledInputWrites);
    all.emplace_back(OperationMode::kSetStepDirectionParameter, scaledInputWrites);
    all.emplace_back(OperationMode::kGetMasterEncoderParameter, scaledInputReads);
    all.emplace_back(OperationMode::kGetStepDirectionParameter, scaledInputReads);

    std::set<uint32_t> covered;
    for (const auto& [id, calls] : all)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        // A device of zeros for each id.
        CVintoAndTorvScriptedDcs dcs;
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(id);
        // Every id gets six four-byte inputs, however many it uses. The position compare setter
        // shows all six: 1, 2 and 3 are packed into one word, and 4, 5 and 6 go to sub-indexes 3
        // to 5.
        for (int index = 0; index < 6; ++index)
        {
            const uint32_t value = static_cast<uint32_t>(index + 1);
            command->SetParameterData(index, &value, sizeof(value));
        }
        EXPECT_EQ(RunOnGateway(this->m_gateway, *command, dcs), 1);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        // An assertion and not an expectation, because the loop below indexes the journal by the
        // expected length. A mismatch ends the whole test, so the ids after it are not run.
        ASSERT_EQ(dcs.Calls().size(), calls.size());
        for (size_t position = 0; position < calls.size(); ++position)
        {
            const Call& call = dcs.Calls()[position];
            EXPECT_EQ(call.commandId, calls[position].commandId) << position;
            EXPECT_EQ(call.index, calls[position].index) << position;
            EXPECT_EQ(call.subIndex, calls[position].subIndex) << position;
            EXPECT_EQ(call.data, calls[position].data) << position;
        }
        covered.insert(id);
    }
    // This id has no entry in the list above because its packed record has a test of its own; it
    // is added so that the comparison with the table comes out complete.
    covered.insert(OperationMode::kAddPvtValueToIpmBuffer);
    // Checks that no row of the table goes untested. A row added to the handlers makes this fail
    // until a case is added here.
    for (const CTorvDriveHandlers::SRow& row : CTorvDrive2Handlers::Rows())
    {
        EXPECT_EQ(covered.count(row.commandId), 1u) << std::hex << row.commandId;
    }
    // The other direction: once every row is covered, an equal count means no tested id lacks a
    // row, provided the table has no duplicate rows.
    EXPECT_EQ(covered.size(), CTorvDrive2Handlers::Rows().size());
}

TYPED_TEST(TorvDrive2HandlersTest, PositionCompareParametersPackIntoTheConfigurationWord)
{
    // The first three inputs share one word: 1 << 1 is 0x02, 2 << 3 is 0x10 and 3 << 5 is 0x60,
    // together 0x72. The other three go to objects of their own.
    this->Run(InputsOutputs::kSetPositionCompareParameter, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint16_t{10},
              uint16_t{20}, uint16_t{30});
    EXPECT_EQ(this->m_result, 1);
    EXPECT_EQ(this->m_dcs.ValueOf(0x207A, 1), 0x0072u);

    // Bit 0, the enable bit, is set here on purpose: 0x73 must unpack to the same 1, 2 and 3 as
    // 0x72. The values 10 and 30 are still in the device from the first Run.
    this->m_dcs.SetValue(0x207A, 1, 0x0073, 2);
    const auto command = this->Run(InputsOutputs::kGetPositionCompareParameter);
    EXPECT_EQ(KmxReturn<uint8_t>(*command, 0), 1);
    EXPECT_EQ(KmxReturn<uint8_t>(*command, 1), 2);
    EXPECT_EQ(KmxReturn<uint8_t>(*command, 2), 3);
    EXPECT_EQ(KmxReturn<uint16_t>(*command, 3), 10);
    EXPECT_EQ(KmxReturn<uint16_t>(*command, 5), 30);
}

TYPED_TEST(TorvDrive2HandlersTest, PvtRecordKeepsTheLow24BitsOfTheVelocity)
{
    // Position and velocity little-endian, the velocity's top byte dropped, then the time. Values
    // whose bytes all differ show a byte taken from the wrong shift.
    const struct
    {
        uint32_t position;
        uint32_t velocity;
        Bytes record;
    } cases[] = {
        {0x00001000, static_cast<uint32_t>(-2), {0x00, 0x10, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0x0A}},
        {0x01020304, 0x00123456, {0x04, 0x03, 0x02, 0x01, 0x56, 0x34, 0x12, 0x0A}},
        {0xA1B2C3D4, 0x89ABCDEF, {0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xCD, 0xAB, 0x0A}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.velocity);
        // The cases share one device, so without this the list of writes would also hold the
        // records of the earlier cases.
        this->m_dcs.ClearCalls();
        this->Run(OperationMode::kAddPvtValueToIpmBuffer, testCase.position, testCase.velocity, uint8_t{10});
        EXPECT_EQ(this->m_result, 1);
        // Comparing the whole list checks that exactly one write was sent and that it has eight
        // bytes. For 0x89ABCDEF the record keeps EF CD AB and drops 89, and the time 10 closes it
        // as 0x0A.
        EXPECT_EQ(this->m_dcs.WritesTo(0x20C1, 0), (std::vector<Bytes>{testCase.record}));
    }
}

TYPED_TEST(TorvDrive2HandlersTest, IpmStatusSplitsIntoNineFlags)
{
    // Bits 15, 8 and 1 are set. Bit 15 becomes flag 0, bits 0 to 3 become flags 1 to 4, and bits 8
    // to 11 become flags 5 to 8, so the ones are expected at 0, 2 and 5.
    this->m_dcs.SetValue(0x20C4, 1, 0x8102, 2);
    const auto command = this->Run(OperationMode::kGetIpmStatus);
    EXPECT_EQ(this->m_result, 1);
    // trajectoryRunning, the four warnings, the four errors.
    const uint32_t expected[] = {1, 0, 1, 0, 0, 1, 0, 0, 0};
    for (int index = 0; index < 9; ++index)
    {
        EXPECT_EQ(KmxReturn<uint32_t>(*command, index), expected[index]) << index;
    }
}

TYPED_TEST(TorvDrive2HandlersTest, StepDirectionAndMasterEncoderShareOneConfiguration)
{
    // Written through one id and read back through the other, which works only while both use the
    // same objects. The five values all differ, so two swapped fields would show.
    this->Run(OperationMode::kSetStepDirectionParameter, uint16_t{3}, uint16_t{7}, uint8_t{1}, uint32_t{1500},
              uint32_t{9000});
    const auto command = this->Run(OperationMode::kGetMasterEncoderParameter);
    EXPECT_EQ(KmxReturn<uint16_t>(*command, 0), 3);
    EXPECT_EQ(KmxReturn<uint16_t>(*command, 1), 7);
    EXPECT_EQ(KmxReturn<uint8_t>(*command, 2), 1);
    EXPECT_EQ(KmxReturn<uint32_t>(*command, 3), 1500u);
    EXPECT_EQ(KmxReturn<uint32_t>(*command, 4), 9000u);
}

TYPED_TEST(TorvDrive2HandlersTest, DeactivationReleasesTheOutputWithTheFirstCodeTaken)
{
    // Bits 1 and 2 are set. The release may clear only bit 1, which leaves 0x0004. That bit does
    // not depend on the output number, as this is output 2 and the table test sees bit 1 used for
    // output 1.
    this->m_dcs.SetValue(0x2078, 2, 0x0006, 2);
    // A return of 0 accepts the write; anything else is the error it fails with. Codes 8 to 15 are
    // refused here, so the handler has to count down to 7.
    this->m_dcs.m_refuseWrite = [](uint16_t index, uint8_t, uint64_t value)
    { return index == 0x3151 && value >= 8 ? kRefused : 0u; };
    this->Run(InputsOutputs::kDeactivatePositionCompare, uint16_t{2});
    EXPECT_EQ(this->m_result, 1);
    EXPECT_EQ(this->m_dcs.WritesTo(0x3151, 2).size(), 9u) << "15 down to 7";
    EXPECT_EQ(this->m_dcs.ValueOf(0x3151, 2), 7u);
    EXPECT_EQ(this->m_dcs.ValueOf(0x2078, 2), 0x0004u);

    // No code taken: the error of the last write, and the mask word stays.
    this->m_dcs.m_refuseWrite = [](uint16_t index, uint8_t, uint64_t) { return index == 0x3151 ? kRefused : 0u; };
    // Empties the journal so that the counts below cover the second run alone.
    this->m_dcs.ClearCalls();
    const auto command = this->Run(InputsOutputs::kDeactivatePositionCompare, uint16_t{2});
    EXPECT_EQ(this->m_result, 0);
    EXPECT_EQ(KmxErrorCode(*command), kRefused);
    // The handler tries all the codes from 15 down to 0 before it gives up.
    EXPECT_EQ(this->m_dcs.WritesTo(0x3151, 2).size(), 16u);
    EXPECT_TRUE(this->m_dcs.WritesTo(0x2078, 2).empty());
}

TYPED_TEST(TorvDrive2HandlersTest, ActivationThatFailsAtTheMaskKeepsWhatWasWritten)
{
    // The word already has bit 0 set, so the expected 0x0003 shows that bit 1 was added without
    // losing it.
    this->m_dcs.SetValue(0x2078, 3, 0x0001, 2);
    this->m_dcs.m_refuseWrite = [](uint16_t index, uint8_t subIndex, uint64_t)
    { return index == 0x2078 && subIndex == 2 ? kRefused : 0u; };
    // The steps run in the order function code, sub-index 3, sub-index 2. Only the last is
    // refused, and the handler does not undo the first two. The number 0x0103 addresses output 3.
    const auto command = this->Run(InputsOutputs::kActivatePositionCompare, uint16_t{0x0103}, uint32_t{1});
    EXPECT_EQ(this->m_result, 0);
    EXPECT_EQ(KmxErrorCode(*command), kRefused);
    EXPECT_EQ(this->m_dcs.ValueOf(0x3151, 3), 1u) << "the low byte of the number addresses the output";
    EXPECT_EQ(this->m_dcs.ValueOf(0x2078, 3), 0x0003u);
}

TYPED_TEST(TorvDrive2HandlersTest, OtherIdsGoOnToTheDriveTable)
{
    // A configuration command of the drive table, answered through the Drive 2 gateway.
    const auto command = this->Run(Configuration::kSetPositionRegulatorGain, uint16_t{1}, uint16_t{2}, uint16_t{3});
    EXPECT_EQ(this->m_result, 1);
    EXPECT_EQ(this->m_dcs.ValueOf(0x60FB, 3), 3u);
    // An id no table serves fails as not supported.
    const auto unknown = this->Run(0xA00E1);
    // Unlike a refused write, this failure carries a code from the gateway side, since no device
    // was asked.
    EXPECT_EQ(this->m_result, 0);
    EXPECT_EQ(unknown->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(KmxErrorCode(*unknown), ErrorCode::kFunctionNotSupported);
    // The three calls are the three gain writes of the first command.
    EXPECT_EQ(this->m_dcs.Calls().size(), 3u) << "the unknown id sends nothing";
}

// Shows that the Drive 2 ids are served by the Drive 2 table and not by the drive table below it.
// The command must come back idle, not failed: it was not taken up at all, which differs from
// being tried and refused.
TEST(TorvDrive2HandlersTable, ADrive2IdGivenToTheDriveTableAloneStaysIdle)
{
    CVintoAndTorvScriptedDcs dcs;
    CGatewayDriveToTorv torv;
    CGatewayDriveToVinto vinto;
    // Both gateways are cast to their common base so that one loop can run over them.
    for (CGatewayKMXtoTorvFamily* gateway : {static_cast<CGatewayKMXtoTorvFamily*>(&torv),
                                             static_cast<CGatewayKMXtoTorvFamily*>(&vinto)})
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(InputsOutputs::kSetPositionCompareParameter);
        EXPECT_EQ(gateway->ProcessCommand(command.get(), &dcs, CVintoAndTorvScriptedDcs::kHandle, 0), 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);
    }
    EXPECT_TRUE(dcs.Calls().empty());
}
