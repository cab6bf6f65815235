/*
 * Runs KMX commands through the Lumo drive gateway on a scripted command set layer and compares
 * the journal of accesses, the returned values and the error codes. The fixture supplies port and
 * node as layer parameters, fills that node's dictionary with zeros and lets the statusword follow
 * the controlword, so a test begins with an enabled drive and changes just what it needs. One test
 * walks a table of ids with their expected accesses; the others look closer at segmented
 * transfers, state changes, motion commands and refusals. The journal grows until ClearCalls, so
 * tests with several steps clear it in between.
 */
#include "family_gateways/lumo/GatewayDriveToLumo.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace LumoTest;

constexpr uint8_t kPort = 1;
constexpr uint8_t kNode = 3;

class LumoDriveTest : public CLumoScriptedTest<CGatewayDriveToLumo>
{
protected:
    void SetUp() override
    {
        // The gateway takes its target from these two parameters; tests replace or erase them to
        // reach another port or to provoke a refusal.
        m_layer = {{"NodeId", Byte(kNode)}, {"PortNumber", Byte(kPort)}};
        FillDictionary(kPort, kNode);
        // The drive follows its controlword through the CiA 402 states.
        m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
            // The three controlwords lead to Switch on disabled, Ready to switch on and Operation
            // enabled. Others, such as 0x001F of a move, answer false and leave the statusword
            // alone.
            switch (controlword)
            {
            case 0x0000:
                statusword = 0x0240;
                return true;
            case 0x0006:
                statusword = 0x0221;
                return true;
            case 0x000F:
                statusword = 0x0237;
                return true;
            default:
                return false;
            }
        };
    }
    // Every object the table moves, zero, with the width it has.
    void FillDictionary(uint8_t port, uint8_t node)
    {
        const struct
        {
            uint16_t index;
            std::vector<uint8_t> subs;
            // One width holds for all subindices of an entry, which is why 0x1003 and 0x6410 are
            // listed twice: 0x6410 has two-byte subindices 1, 2 and 5 but a one-byte subindex 3.
            uint8_t size;
        } objects[] = {
            {0x1000, {0}, 4},          {0x1001, {0}, 1},          {0x1003, {0}, 1},
            {0x1003, {1, 2}, 4},       {0x1010, {1}, 4},          {0x1011, {1}, 4},
            {0x2030, {0}, 2},          {0x2062, {0}, 4},          {0x206B, {0}, 4},
            {0x2070, {1}, 2},          {0x2071, {1, 2, 3, 4}, 2}, {0x2078, {1, 2, 3}, 2},
            {0x2079, {1}, 2},          {0x207C, {2}, 2},          {0x2080, {0}, 2},
            {0x2081, {0}, 4},          {0x2210, {1, 2}, 2},       {0x5003, {1, 2, 3, 4}, 2},
            {0x6040, {0}, 2},          {0x6060, {0}, 1},          {0x6061, {0}, 1},
            {0x6064, {0}, 4},          {0x606C, {0}, 4},          {0x6078, {0}, 2},
            {0x607A, {0}, 4},          {0x607C, {0}, 4},          {0x6081, {0}, 4},
            {0x6083, {0}, 4},          {0x6084, {0}, 4},          {0x6098, {0}, 1},
            {0x6099, {1, 2}, 4},       {0x609A, {0}, 4},          {0x60F6, {1, 2}, 2},
            {0x60F9, {1, 2}, 2},       {0x60FB, {1, 2, 3}, 2},    {0x60FF, {0}, 4},
            {0x6402, {0}, 2},          {0x6410, {1, 2, 5}, 2},    {0x6410, {3}, 1},
        };
        for (const auto& object : objects)
        {
            for (uint8_t sub : object.subs)
            {
                m_dcs.SetObject(port, node, object.index, sub, std::vector<uint8_t>(object.size, 0));
            }
        }
        // Kept out of the zero-filled list because the statusword needs a meaningful start: 0x0237
        // decodes to Operation enabled.
        m_dcs.SetValue<uint16_t>(port, node, 0x6041, 0, 0x0237);
    }
};

// What each id of the table sends to the node (all objects present, the drive operation enabled).
struct SDriveRow
{
    uint32_t commandId;
    // Accesses in the order they are sent: R or W with index.subindex in hexadecimal for an
    // object, and a short word such as NMT for a command without one.
    const char* journal;
};

// Needs one row for each row of the gateway's own table, as the test compares the two sizes first.
// A read right before a write of the same object shows bits being merged into the old value:
// 0x80001 reads 0x2071.2, 0x2071.3 and 0x2071.4 before writing each of them back.
constexpr SDriveRow kDriveRows[] = {
    {0x10001, "R1000.0"},
    {0x10002, "W2000.0"},
    {0x10003, "W1011.1"},
    {0x10004, "W1010.1"},
    {0x10011, "CQ"},
    {0x10012, "CS"},
    {0x10013, "CR"},
    {0x10014, "NMT"},
    {0x10021, "LS"},
    {0x10022, "LR"},
    {0x20001, "W60FB.1 W60FB.2 W60FB.3"},
    {0x20002, "R60FB.1 R60FB.2 R60FB.3"},
    {0x20011, "W60F9.1 W60F9.2"},
    {0x20012, "R60F9.1 R60F9.2"},
    {0x20021, "W60F6.1 W60F6.2"},
    {0x20022, "R60F6.1 R60F6.2"},
    {0x20051, "W6402.0 W6410.1 W6410.2 W6410.3 W6410.5"},
    {0x20052, "R6402.0 R6410.1 R6410.2 R6410.3 R6410.5"},
    {0x20061, "W2210.1 W2210.2"},
    {0x20062, "R2210.1 R2210.2"},
    {0x40001, "R5003.2 R5003.1 R5003.3 R5003.4"},
    {0x40002, "R1000.0"},
    {0x50001, "NMT"},
    {0x50002, "R1001.0"},
    {0x50011, "W6040.0"},
    {0x50012, "R1003.0"},
    {0x50013, "R1003.1"},
    {0x50021, "R6041.0 W6040.0 R6041.0"},
    {0x80001, "W2070.1 R2071.2 W2071.2 R2071.3 W2071.3 R2071.4 W2071.4"},
    {0x80002, "W2079.1 R2078.1 W2078.1 R2078.2 W2078.2 R2078.3 W2078.3"},
    {0x80005, "R2071.1"},
    {0x80006, "R2078.1"},
    {0x80007, "R207C.2"},
    {0x8000A, "W2078.1"},
    {0x90001, "R6041.0"},
    {0x90002, "R6078.0"},
    {0x90004, "R6064.0"},
    {0x90005, "R606C.0"},
    {0xA0001, "W6060.0"},
    {0xA0002, "R6061.0"},
    {0xA0011, "R2030.0"},
    {0xA0012, "W2030.0"},
    {0xA0031, "R206B.0"},
    {0xA0032, "W206B.0"},
    {0xA0051, "R2062.0"},
    {0xA0052, "W2062.0"},
    {0xA0081, "W6098.0 W6040.0 W6040.0"},
    {0xA0082, "R609A.0 R6099.1 R6099.2 R607C.0 R2080.0 R2081.0"},
    {0xA0083, "W609A.0 W6099.1 W6099.2 W607C.0 W2080.0 W2081.0"},
    {0xA0084, "W6040.0 W6040.0"},
    {0xA0091, "R6081.0 R6083.0 R6084.0"},
    {0xA0092, "R607A.0"},
    {0xA0093, "W6040.0"},
    {0xA0094, "W607A.0 W6040.0"},
    {0xA0095, "W6081.0 W6083.0 W6084.0"},
    {0xA00A1, "R60FF.0"},
    {0xA00A2, "R6083.0 R6084.0"},
    {0xA00A3, "W6040.0"},
    {0xA00A4, "W60FF.0 W6040.0"},
    {0xA00A5, "W6083.0 W6084.0"},
    {0xB0011, "W1010.1"},
    {0xB0012, "W1011.1"},
    {0xE0001, "R6041.0"},
    {0xE0002, "W6040.0"},
    {0xE0005, "R6041.0"},
    {0xE0006, "R6041.0 W6040.0 R6041.0"},
    {0xE0007, "R6041.0"},
    {0xE0008, "R6041.0"},
    {0xE0009, "R6041.0"},
    {0xE000A, "R6041.0 W6040.0"},
};

// The inputs that make a row address something concrete: the object of GetObject and SetObject,
// channel 1, analog input 2, error entry 1.
std::unique_ptr<CCommandRoot> CommandFor(uint32_t commandId)
{
    auto command = MakeKmxCommand(commandId);
    switch (commandId)
    {
    // A length of 4 keeps the read expedited and the journal at R1000.0; from 5 bytes on the
    // gateway reads in segments, which the journal shows as SR.
    case 0x10001:
        SetInput<uint16_t>(*command, 0, 0x1000);
        SetInput<uint32_t>(*command, 2, 4);
        break;
    case 0x10002:
        SetInput<uint16_t>(*command, 0, 0x2000);
        SetInput<uint32_t>(*command, 2, 0x01020304);
        SetInput<uint32_t>(*command, 3, 4);
        break;
    case 0x10012:
    case 0x10013:
        SetInput<uint16_t>(*command, 1, 8);
        break;
    case 0x50013:
        SetInput<uint8_t>(*command, 0, 1);
        break;
    case 0x80001:
    case 0x80002:
        SetInput<uint16_t>(*command, 0, 1);
        break;
    case 0x80007:
        SetInput<uint16_t>(*command, 0, 2);
        break;
    // The other ids run with the inputs MakeKmxCommand gave them.
    default:
        break;
    }
    return command;
}

TEST_F(LumoDriveTest, EveryIdOfTheTableSendsItsObjectsToTheNodeBehindThePort)
{
    // Stops the test if the gateway has gained or lost a row that the table here does not reflect.
    ASSERT_EQ(CGatewayDriveToLumo::Rows().size(), std::size(kDriveRows));
    for (const SDriveRow& row : kDriveRows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "id 0x" << row.commandId);
        // Set again for each row, because an earlier row may have written a controlword that moved
        // the scripted state. The access sequences of rows such as 0x50021 and 0xE000A hold for an
        // enabled drive.
        m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0237);
        m_dcs.ClearCalls();
        auto command = CommandFor(row.commandId);
        EXPECT_TRUE(RunCommand(*command));
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        EXPECT_EQ(Journal(m_dcs.Calls()), row.journal);
        for (const CScriptedLumoDcs::SCall& call : m_dcs.Calls())
        {
            EXPECT_EQ(call.commandId >> 16, 1U);
            if ((call.commandId & 0xFFFF) != CScriptedLumoDcs::kAbortTransfer)
            {
                EXPECT_EQ(call.address, kPort);
            }
            const uint16_t command16 = call.commandId & 0xFFFF;
            // The node is compared for object reads and writes only; an NMT command, for one,
            // names its target node in its own input instead of taking the layer's.
            if (command16 == CScriptedLumoDcs::kReadObject || command16 == CScriptedLumoDcs::kWriteObject)
            {
                EXPECT_EQ(call.nodeId, kNode);
            }
        }
    }
}

// Node 3 exists behind both ports with a different position, so the value returned, 111 or -222,
// tells which port was addressed. Without a PortNumber the gateway has to refuse the command and
// not assume a port.
TEST_F(LumoDriveTest, AnotherPortNumberReachesTheNodeOfTheSameIdBehindTheOtherPort)
{
    FillDictionary(2, kNode);
    m_dcs.SetValue<int32_t>(kPort, kNode, 0x6064, 0, 111);
    m_dcs.SetValue<int32_t>(2, kNode, 0x6064, 0, -222);
    EXPECT_EQ(Return<int32_t>(*Run(0x90004), 0), 111);
    m_layer["PortNumber"] = Byte(2);
    EXPECT_EQ(Return<int32_t>(*Run(0x90004), 0), -222);
    m_layer.erase("PortNumber");
    auto refused = Run(0x90004);
    EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*refused), ErrorCode::kBadParameter);
}

// Two kinds of refusal are told apart. An id missing from the table is answered with
// kFunctionNotSupported, while a command of another layer is not answered at all: the gateway
// returns 0 and the status stays Idle.
TEST_F(LumoDriveTest, IdsOutsideTheTableAndCommandsOfAnotherLayerAreNotServed)
{
    for (uint32_t commandId : {0x30001U, 0xC0021U, 0xD0001U, 0x10005U, 0xA0061U})
    {
        auto command = Run(commandId);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << commandId;
    }
    auto command = MakeKmxCommand(0x90004);
    command->SetLayer(Layer::Device);
    EXPECT_EQ(m_gateway.ProcessCommand(command.get(), &m_dcs, CScriptedLumoDcs::kHandle, 0), 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);
    // The journal is not cleared in this test, so its being empty also shows that the five
    // unsupported ids sent nothing.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(LumoDriveTest, ObjectsAbove127BytesTravelInSegmentsWithTheLengthInTheControlByte)
{
    std::vector<uint8_t> object(300);
    for (size_t position = 0; position < object.size(); ++position)
    {
        // Cut to a byte, the pattern repeats only after 256 positions, so a segment of 127 bytes
        // put in the wrong place would show up in the comparison.
        object[position] = static_cast<uint8_t>(position * 7);
    }
    m_dcs.SetObject(kPort, kNode, 0x2400, 1, object);
    auto read = MakeKmxCommand(0x10001);
    SetInput<uint16_t>(*read, 0, 0x2400);
    SetInput<uint8_t>(*read, 1, 1);
    SetInput<uint32_t>(*read, 2, 300);
    ASSERT_TRUE(RunCommand(*read));
    EXPECT_EQ(ReturnBytes(*read, 0), object);
    EXPECT_EQ(Return<uint32_t>(*read, 1), 300U);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentRead).size(), 3U);

    m_dcs.ClearCalls();
    auto write = MakeKmxCommand(0x10002);
    // Another index than the one just read, so the bytes compared at the end can only come from
    // this write.
    SetInput<uint16_t>(*write, 0, 0x2401);
    write->SetParameterData(2, object.data(), 300);
    SetInput<uint32_t>(*write, 3, 300);
    ASSERT_TRUE(RunCommand(*write));
    EXPECT_EQ(Return<uint32_t>(*write, 0), 300U);
    const auto segments = m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite);
    ASSERT_EQ(segments.size(), 3U);
    EXPECT_EQ(segments[0].controlByte, 0x7F);
    EXPECT_EQ(segments[1].controlByte, 0x7F);
    // 300 bytes travel as 127 + 127 + 46. The low seven bits of the control byte hold the length
    // and bit 7 marks the last segment, hence 0x7F twice and then 0x80 | 46 = 0xAE.
    EXPECT_EQ(segments[2].controlByte, 0xAE);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kInitiateSegmentedWrite).at(0).value, 300U);
    EXPECT_EQ(m_dcs.BytesOf(kPort, kNode, 0x2401, 0), object);
}

// On CANopen each segment becomes one SDO segment of at most seven bytes: longer ones would not
// reach the device whole.
TEST_F(LumoDriveTest, OnCanOpenWritesGoInSegmentsOfSevenBytes)
{
    // The stack's name is the one thing changed from the default set-up, and it lowers the segment
    // limit from 127 bytes to 7.
    m_dcs.m_stackName = "CANopen";
    std::vector<uint8_t> object(20);
    for (size_t position = 0; position < object.size(); ++position)
    {
        object[position] = static_cast<uint8_t>(position + 1);
    }
    auto write = MakeKmxCommand(0x10002);
    SetInput<uint16_t>(*write, 0, 0x2401);
    write->SetParameterData(2, object.data(), 20);
    SetInput<uint32_t>(*write, 3, 20);
    ASSERT_TRUE(RunCommand(*write));
    EXPECT_EQ(Return<uint32_t>(*write, 0), 20U);
    const auto segments = m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite);
    ASSERT_EQ(segments.size(), 3U);
    EXPECT_EQ(segments[0].controlByte, 0x07);
    EXPECT_EQ(segments[1].controlByte, 0x07);
    // 20 bytes travel as 7 + 7 + 6, and the last control byte is 0x80 | 6 = 0x86.
    EXPECT_EQ(segments[2].controlByte, 0x86);
    EXPECT_EQ(m_dcs.BytesOf(kPort, kNode, 0x2401, 0), object);
}

TEST_F(LumoDriveTest, ReadsOfFiveBytesGoSegmentedAndShortObjectsAnswerTheirCount)
{
    // The object has two bytes while both reads ask for more. The returned count must be the
    // object's 2 and not the 4 or 5 asked for, and the expedited read leaves the two spare bytes
    // at zero.
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x2400, 0, 0xBEEF);
    auto expedited = MakeKmxCommand(0x10001);
    SetInput<uint16_t>(*expedited, 0, 0x2400);
    SetInput<uint32_t>(*expedited, 2, 4);
    ASSERT_TRUE(RunCommand(*expedited));
    EXPECT_EQ(ReturnBytes(*expedited, 0), (std::vector<uint8_t>{0xEF, 0xBE, 0, 0}));
    EXPECT_EQ(Return<uint32_t>(*expedited, 1), 2U);
    EXPECT_EQ(Journal(m_dcs.Calls()), "R2400.0");

    m_dcs.ClearCalls();
    auto segmented = MakeKmxCommand(0x10001);
    SetInput<uint16_t>(*segmented, 0, 0x2400);
    // One byte more than an expedited transfer can carry, which is enough to switch to the
    // segmented read.
    SetInput<uint32_t>(*segmented, 2, 5);
    ASSERT_TRUE(RunCommand(*segmented));
    EXPECT_EQ(Return<uint32_t>(*segmented, 1), 2U);
    EXPECT_EQ(Journal(m_dcs.Calls()), "SR2400.0");
}

TEST_F(LumoDriveTest, AnEmptySegmentThatIsNotTheLastEndsTheReadAfterAnAbort)
{
    m_dcs.SetObject(kPort, kNode, 0x2400, 0, std::vector<uint8_t>(20, 1));
    // Enough empty segments are queued that a gateway which kept on asking would get more of the
    // same, not the object's real bytes. It has to give up by itself, abort the open transfer and
    // report a count of 0.
    for (int repeat = 0; repeat < 50; ++repeat)
    {
        m_dcs.m_segmentAnswers.push_back({0, {}, false});
    }
    auto read = MakeKmxCommand(0x10001);
    SetInput<uint16_t>(*read, 0, 0x2400);
    SetInput<uint32_t>(*read, 2, 20);
    EXPECT_FALSE(RunCommand(*read));
    EXPECT_EQ(ErrorCodeOf(*read), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(Journal(m_dcs.Calls()), "SR2400.0 A2400.0");
    EXPECT_EQ(Return<uint32_t>(*read, 1), 0U);
}

TEST_F(LumoDriveTest, WhileTheModeIsSetOnlyTransfersOfUpToFourBytesRun)
{
    m_dcs.SetObject(kPort, kNode, 0x2400, 0, std::vector<uint8_t>(20, 1));
    // With the mode set, the 20-byte read is refused before its first access, so the journal stays
    // empty, while the four-byte position read of 0x90004 still succeeds.
    m_gateway.SetMode(1);
    auto longRead = MakeKmxCommand(0x10001);
    SetInput<uint16_t>(*longRead, 0, 0x2400);
    SetInput<uint32_t>(*longRead, 2, 20);
    EXPECT_FALSE(RunCommand(*longRead));
    EXPECT_EQ(ErrorCodeOf(*longRead), ErrorCode::kCommandAbortedByUser);
    EXPECT_TRUE(m_dcs.Calls().empty());
    EXPECT_TRUE(Run(0x90004)->GetStatus() == CommandStatus::Successful);
}

TEST_F(LumoDriveTest, StatuswordsWithAndWithoutBit5DecodeToSwitchOnDisabled)
{
    // The two words differ only in bit 5 (0x20). CiA 402 leaves that bit open in Switch on
    // disabled, so a decoder that compared it would miss one of them.
    for (uint16_t statusword : {0x0250, 0x0270})
    {
        m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, statusword);
        EXPECT_EQ(Return<uint32_t>(*Run(0xE0005), 0), 1U) << std::hex << statusword;
        EXPECT_EQ(Return<uint32_t>(*Run(0xE0007), 0), 0U);
    }
    // 0x0437 has bit 10 (0x0400) set and 0x0037 has not; the other bits are the same, so the
    // answer of 0x90001 depends on that bit alone.
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0437);
    EXPECT_EQ(Return<uint32_t>(*Run(0x90001), 0), 1U);
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0037);
    EXPECT_EQ(Return<uint32_t>(*Run(0x90001), 0), 0U);
}

TEST_F(LumoDriveTest, SetEnableStateWalksFromSwitchOnDisabledAndRefusesAFault)
{
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0240);
    auto enable = Run(0xE0008);
    EXPECT_EQ(enable->GetStatus(), CommandStatus::Successful);
    // From 0x0240 the controlword 0x0006 leads to 0x0221 and then 0x000F leads to 0x0237. A read
    // follows each write, as the gateway confirms one state before it asks for the next.
    EXPECT_EQ(Journal(m_dcs.Calls()), "R6041.0 W6040.0 R6041.0 W6040.0 R6041.0");
    const auto writes = m_dcs.Writes();
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0].second, 0x0006U);
    EXPECT_EQ(writes[1].second, 0x000FU);

    m_dcs.ClearCalls();
    // 0x0208 decodes to Fault. The command fails after the first read without writing a
    // controlword, and the error code stays 0 because no access went wrong.
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0208);
    auto fault = Run(0xE0008);
    EXPECT_EQ(fault->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*fault), 0U);
    EXPECT_EQ(Journal(m_dcs.Calls()), "R6041.0");
}

TEST_F(LumoDriveTest, AStateWaitGivesUpAfterOneSecond)
{
    CDvxManualClock clock;
    // Replaces the clock for the whole process, so the wait runs on scripted time and the test
    // does not take a real second.
    CDvxClock::Replace(&clock);
    m_dcs.m_clock = &clock;
    // Time moves on by 5 ms with each command the scripted layer runs. Without a controlword
    // effect the statusword stays at 0x0240, so the gateway waits for a state that does not come.
    m_dcs.m_millisecondsPerCommand = 5;
    m_dcs.m_controlwordEffect = nullptr;
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x6041, 0, 0x0240);
    const uint64_t start = clock.NowMilliseconds();
    auto enable = Run(0xE0008);
    const uint64_t elapsed = clock.NowMilliseconds() - start;
    // Put back before the checks, because the replaced clock is a local object and must not stay
    // installed after this test ends.
    CDvxClock::Replace(nullptr);
    EXPECT_EQ(ErrorCodeOf(*enable), ErrorCode::kTimeout);
    EXPECT_GT(elapsed, 1000U);
    // The 100 ms above the one-second limit leave room for the commands around the wait at 5 ms
    // apiece.
    EXPECT_LT(elapsed, 1100U);
}

TEST_F(LumoDriveTest, MoveToPositionWritesTheTargetThenOneControlword)
{
    const struct
    {
        uint32_t absolute;
        uint32_t immediately;
        // Built on 0x000F: bit 4 (0x10) starts the move, bit 5 (0x20) makes it immediate and bit 6
        // (0x40) makes it relative. An immediate relative move is therefore 0x0F + 0x10 + 0x20 +
        // 0x40 = 0x7F, and a waiting absolute one is 0x1F.
        uint32_t controlword;
    } cases[] = {{1, 1, 0x003F}, {1, 0, 0x001F}, {0, 1, 0x007F}, {0, 0, 0x005F}};
    for (const auto& move : cases)
    {
        m_dcs.ClearCalls();
        auto command = Run(0xA0094, int32_t{-5000}, move.absolute, move.immediately);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        const auto writes = m_dcs.Writes();
        ASSERT_EQ(writes.size(), 2U);
        // The target has to be in place before the controlword starts the move, so the order is
        // checked too. The negative target is compared as its 32-bit pattern, 0xFFFFEC78.
        EXPECT_EQ(writes[0], std::make_pair(0x607A00U, static_cast<uint32_t>(-5000)));
        EXPECT_EQ(writes[1], std::make_pair(0x604000U, move.controlword));
    }
}

TEST_F(LumoDriveTest, HomingParametersTolerateAMissingHomePositionAndThreshold)
{
    m_dcs.SetValue<uint32_t>(kPort, kNode, 0x609A, 0, 1000);
    // Each of the two objects has its own tolerated code: 0x06020000, object does not exist, for
    // 0x2080 and 0x0F00FFF5 for 0x2081. The command still succeeds and returns 0 for the two
    // values it could not read.
    m_dcs.Object(kPort, kNode, 0x2080, 0).readError = 0x06020000;
    m_dcs.Object(kPort, kNode, 0x2081, 0).readError = 0x0F00FFF5;
    auto read = Run(0xA0082);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ErrorCodeOf(*read), 0U);
    EXPECT_EQ(Return<uint32_t>(*read, 0), 1000U);
    EXPECT_EQ(Return<uint32_t>(*read, 4), 0U);
    EXPECT_EQ(Return<int32_t>(*read, 5), 0);

    // The code tolerated on 0x2080 is a real error on 0x2081, so the tolerance belongs to the pair
    // of object and code.
    m_dcs.Object(kPort, kNode, 0x2081, 0).readError = 0x06020000;
    EXPECT_EQ(ErrorCodeOf(*Run(0xA0082)), 0x06020000U);

    // Writing the parameters accepts the same code on 0x2081 as reading them does.
    m_dcs.Object(kPort, kNode, 0x2081, 0).writeError = 0x0F00FFF5;
    EXPECT_EQ(Run(0xA0083)->GetStatus(), CommandStatus::Successful);
}

TEST_F(LumoDriveTest, AReadOfTheWrongWidthEndsTheRowWithAnInternalError)
{
    // One byte where the row expects two. The gateway stops at this object, so subindex 3 is not
    // read any more.
    m_dcs.SetObject(kPort, kNode, 0x60FB, 2, {7});
    auto gains = Run(0x20002);
    EXPECT_EQ(ErrorCodeOf(*gains), ErrorCode::kInternal);
    EXPECT_EQ(Journal(m_dcs.Calls()), "R60FB.1 R60FB.2");
}

TEST_F(LumoDriveTest, DigitalInputConfigurationSetsTheFunctionBitInEachMaskWord)
{
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x2071, 2, 0x0001);
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x2071, 3, 0xFFFF);
    m_dcs.SetValue<uint16_t>(kPort, kNode, 0x2071, 4, 0x0000);
    // The fixture creates only subindex 1 of 0x2070, so the entry for input 3 has to be added
    // here.
    m_dcs.SetObject(kPort, kNode, 0x2070, 3, {0, 0});
    // Input 3 gets function 5, whose bit is 1 << 5 = 0x20. The flags 1, 0, 1 go to subindices 2, 3
    // and 4 in turn: 0x0001 becomes 0x0021, 0xFFFF becomes 0xFFDF and 0x0000 becomes 0x0020, with
    // the other bits kept.
    auto command = Run(0x80001, uint16_t{3}, uint16_t{5}, uint32_t{1}, uint32_t{0}, uint32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.ValueOf(kPort, kNode, 0x2070, 3), 5U);
    EXPECT_EQ(m_dcs.ValueOf(kPort, kNode, 0x2071, 2), 0x0021U);
    EXPECT_EQ(m_dcs.ValueOf(kPort, kNode, 0x2071, 3), 0xFFDFU);
    EXPECT_EQ(m_dcs.ValueOf(kPort, kNode, 0x2071, 4), 0x0020U);
}

TEST_F(LumoDriveTest, StoreRaisesTheStackTimeOutAroundTheSignatureAndPutsItBack)
{
    // The write is refused on purpose, so the last check shows that the time-out is put back after
    // a failure as well.
    m_dcs.Object(kPort, kNode, 0x1010, 1).writeError = 0x08000020;
    auto store = Run(0x10004);
    EXPECT_EQ(ErrorCodeOf(*store), 0x08000020U);
    const auto writes = m_dcs.CallsOf(CScriptedLumoDcs::kWriteObject);
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].stackTimeout, 5000U);
    // The bytes 73 61 76 65, low byte first, spell save, the signature that CiA 301 demands for
    // object 0x1010.
    EXPECT_EQ(writes[0].value, 0x65766173U);
    EXPECT_EQ(m_dcs.m_timeout, 500U);
}

TEST_F(LumoDriveTest, SendLssFrameSendsAtMostEightBytes)
{
    // Ten bytes go in, two more than a classic CAN frame can carry.
    const auto command = ExpectTheLssFrameCutToEightBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(Return<uint32_t>(*command, 0), 0U);
}

TEST_F(LumoDriveTest, TheNetworkServicesNeedNoNodeId)
{
    // An NMT command names its target in its first input, here node 5, so it works without the
    // layer's NodeId. The position read at the end has no other source for the node and must fail
    // with kBadParameter.
    m_layer.erase("NodeId");
    EXPECT_EQ(Run(0x10014, uint16_t{5}, uint16_t{0x81})->GetStatus(), CommandStatus::Successful);
    const auto nmt = m_dcs.CallsOf(CScriptedLumoDcs::kSendNmtService);
    ASSERT_EQ(nmt.size(), 1U);
    EXPECT_EQ(nmt[0].nodeId, 5U);
    EXPECT_EQ(nmt[0].value, 0x81U);
    EXPECT_EQ(ErrorCodeOf(*Run(0x90004)), ErrorCode::kBadParameter);
}
}
