/*
 * Runs commands through a CGatewayPlc2ToLumo2 on top of a scripted device and checks both what a
 * command returns and which transfers it caused. A test puts object values into m_dcs, changes the
 * addressing in m_layer if the default node does not suit it, and starts a command by its id
 * through Run. The device logs the calls it receives, so a test that compares the log of a later
 * command calls ClearCalls first. Intercepts and error codes set on the device stand for failures,
 * and the tests then check that transfers are aborted, refused or stopped early.
 */
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace LumoTest;

constexpr uint16_t kNetwork = 0;
constexpr uint8_t kNode = 3;

class Lumo2PlcTest : public CLumoScriptedTest<CGatewayPlc2ToLumo2>
{
protected:
    // Names the node but no network. Such a command goes to network 0, which is why the tests
    // store their objects under kNetwork.
    void SetUp() override { m_layer = {{"NodeId", Byte(kNode)}}; }
    std::unique_ptr<CCommandRoot> GetObject(uint16_t index, uint8_t subIndex, uint32_t length)
    {
        return Run(0x10001, index, subIndex, length);
    }
};

TEST_F(Lumo2PlcTest, EveryIdOfTheTableReachesItsHandlerAndNoOtherDoes)
{
    // Pins the table size, so adding or removing an id has to be reflected here as well.
    ASSERT_EQ(CGatewayPlcToLumo2::Rows().size(), 62U);
    for (const CGatewayPlcToLumo2::SRow& row : CGatewayPlcToLumo2::Rows())
    {
        // The support probe: no lower layer, so nothing reaches a device.
        auto command = MakeKmxCommand(row.commandId);
        // The command gets its gateway by hand because this probe passes no lower layer. A status
        // that has left Idle shows that the row was dispatched, whatever error its handler then
        // reports.
        command->SetGateway(&m_gateway);
        command->Execute(nullptr, 0, 0);
        EXPECT_NE(command->GetStatus(), CommandStatus::Idle) << std::hex << row.commandId;
        EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << row.commandId;
    }
    // Ids without a row must be refused with kFunctionNotSupported before any transfer. 0xE0008 is
    // a useful sample because the CGatewayPlcToLumo table does serve it.
    for (uint32_t commandId : {0x20001U, 0x90001U, 0xE0008U, 0x10006U})
    {
        EXPECT_EQ(ErrorCodeOf(*Run(commandId)), ErrorCode::kFunctionNotSupported) << std::hex << commandId;
    }
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Lumo2PlcTest, OneTracePairNamesThePlc2Gateway)
{
    m_dcs.SetValue<uint32_t>(kNetwork, kNode, 0x1000, 0, 0x12345678);
    ::testing::internal::CaptureStdout();
    auto command = Run(0x40002);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Return<uint32_t>(*command, 0), 0x12345678U);
    const auto in = KmxTraceLines(output, "IN");
    const auto out = KmxTraceLines(output, "OUT");
    // Exactly one line for each direction: a command traced twice on its way through the gateway
    // would fail here even if both lines were correct.
    ASSERT_EQ(in.size(), 1U) << output;
    ASSERT_EQ(out.size(), 1U) << output;
    EXPECT_NE(in[0].find("Cmd;IN;Idle;CGatewayPlc2ToLumo2;GetDeviceType"), std::string::npos) << in[0];
    EXPECT_NE(out[0].find("Cmd;OUT;OK;CGatewayPlc2ToLumo2;GetDeviceType"), std::string::npos) << out[0];
}

// The device types encode the address that was reached: 25 is network 2, node 5, and 79 is network
// 7, node 9. A complete remote pair in the layer wins over NodeId, and NodeId wins over the pair
// in the handle parameters. The third case has half a pair, which is not completed from the
// handle: the answer is 79 from node 9, not something from node 5 on network 7.
TEST_F(Lumo2PlcTest, TheRemotePairOrTheNodeIdChoosesTheNode)
{
    m_dcs.SetValue<uint32_t>(2, 5, 0x1000, 0, 25);
    m_dcs.SetValue<uint32_t>(0, 3, 0x1000, 0, 3);
    m_dcs.SetValue<uint32_t>(7, 9, 0x1000, 0, 79);
    m_dcs.m_handleParameters = {{"RemoteNodeId", Byte(9)}, {"RemoteNetworkId", Word(7)}};
    const struct
    {
        SLayerParameters layer;
        uint32_t deviceType;
    } cases[] = {
        {{{"RemoteNodeId", Byte(5)}, {"RemoteNetworkId", Word(2)}, {"NodeId", Byte(3)}}, 25},
        {{{"NodeId", Byte(3)}}, 3},
        {{{"RemoteNodeId", Byte(5)}}, 79},
        {{}, 79},
    };
    for (const auto& addressing : cases)
    {
        m_layer = addressing.layer;
        auto command = Run(0x40002);
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        EXPECT_EQ(Return<uint32_t>(*command, 0), addressing.deviceType);
    }
    // With neither the layer nor the handle naming a node, an object read has no target and is
    // refused.
    m_dcs.m_handleParameters.clear();
    m_layer.clear();
    EXPECT_EQ(ErrorCodeOf(*Run(0x40002)), ErrorCode::kBadParameter);
    // The CAN services need the network only, 0 when none is named.
    EXPECT_EQ(Run(0x10012, uint16_t{0x181}, uint16_t{2})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSendCanFrame).at(0).address, 0U);
}

TEST_F(Lumo2PlcTest, AShortReadOfALongerObjectAbortsWithAGeneralErrorAndFails)
{
    m_dcs.SetObject(kNetwork, kNode, 0x2100, 1, std::vector<uint8_t>(20, 9));
    // The object holds 20 bytes but 2 are asked for. The surplus cannot be delivered, so the
    // transfer must be closed with an abort naming the object, besides the error given to the
    // caller.
    auto command = GetObject(0x2100, 1, 2);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);
    const auto aborts = m_dcs.CallsOf(CScriptedLumoDcs::kAbortTransfer);
    ASSERT_EQ(aborts.size(), 1U);
    EXPECT_EQ(aborts[0].value, 0x08000000U);
    EXPECT_EQ(aborts[0].index, 0x2100U);
}

// Length 0 means that the caller does not know the size. The result carries the data in return
// parameter 0 and the size found, here 12, in return parameter 1, without a segmented read being
// started.
TEST_F(Lumo2PlcTest, AReadOfNoLengthTakesTheObjectsSize)
{
    std::vector<uint8_t> object(12);
    for (size_t position = 0; position < object.size(); ++position)
    {
        object[position] = static_cast<uint8_t>(0x40 + position);
    }
    m_dcs.SetObject(kNetwork, kNode, 0x2100, 2, object);
    auto command = GetObject(0x2100, 2, 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 12U);
    EXPECT_EQ(ReturnBytes(*command, 0), object);
    EXPECT_TRUE(m_dcs.CallsOf(CScriptedLumoDcs::kInitiateSegmentedRead).empty());

    // An announced length beyond what a read takes in is refused before anything is allocated.
    m_dcs.m_intercept = [](CCommandRoot& read, const CScriptedLumoDcs::SCall& call) {
        if ((call.commandId & 0xFFFF) != CScriptedLumoDcs::kReadObject)
        {
            return false;
        }
        const uint32_t huge = 0x7FFFFFFF;
        read.SetReturnParameterData(1, &huge, 4);
        CErrorInfo error;
        error.SetError(CScriptedLumoDcs::kSegmentedTransferRequired);
        read.SetResult(false, &error);
        return true;
    };
    EXPECT_EQ(ErrorCodeOf(*GetObject(0x2100, 2, 0)), ErrorCode::kBadDataSizeReceived);
}

TEST_F(Lumo2PlcTest, ASegmentedWriteTogglesAndFlagsTheLastSegment)
{
    std::vector<uint8_t> data(600);
    for (size_t position = 0; position < data.size(); ++position)
    {
        // Multiplying by 3 modulo 256 repeats after 256 bytes, not after 255, so swapped or
        // repeated full segments would show in the comparison of the stored bytes.
        data[position] = static_cast<uint8_t>(position * 3);
    }
    auto command = SetObject(0x2200, 0, data);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 600U);
    const auto segments = m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite);
    ASSERT_EQ(segments.size(), 3U);
    // 600 bytes split into 255 + 255 + 90. Bit 0 of the control byte toggles from segment to
    // segment (0, 1, 0) and bit 1 marks the last one, which gives 0x00, 0x01 and 0x02.
    const uint32_t sizes[] = {255, 255, 90};
    const uint8_t controlBytes[] = {0x00, 0x01, 0x02};
    for (size_t position = 0; position < 3; ++position)
    {
        EXPECT_EQ(segments[position].value, sizes[position]);
        EXPECT_EQ(segments[position].controlByte, controlBytes[position]);
    }
    EXPECT_EQ(m_dcs.BytesOf(kNetwork, kNode, 0x2200, 0), data);

    m_dcs.ClearCalls();
    // Exactly one full segment: it must already carry the last flag, with no empty segment sent
    // after it.
    SetObject(0x2201, 0, std::vector<uint8_t>(255, 1));
    ASSERT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite)[0].controlByte, 0x02);
}

TEST_F(Lumo2PlcTest, ASegmentTheDeviceTakesOnlyInPartSetsTheNextSize)
{
    // The device takes 100 bytes of each segment. The write offers 255, learns that 100 were
    // taken, and continues from offset 100 with segments of 100. At offset 200 the remaining 100
    // bytes fit, so the third segment is flagged as the last.
    m_dcs.m_segmentAcceptCounts = {100, 100, 100};
    auto command = SetObject(0x2200, 0, std::vector<uint8_t>(300, 5));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const auto segments = m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite);
    ASSERT_EQ(segments.size(), 3U);
    EXPECT_EQ(segments[0].value, 255U);
    EXPECT_EQ(segments[1].value, 100U);
    EXPECT_EQ(segments[2].value, 100U);
    EXPECT_EQ(segments[2].controlByte, 0x02);

    m_dcs.ClearCalls();
    // A device that takes nothing makes no progress possible. The write must abort after one
    // segment, as repeating it could go on forever.
    m_dcs.m_segmentAcceptCounts = {0};
    auto stalled = SetObject(0x2201, 0, std::vector<uint8_t>(300, 5));
    EXPECT_EQ(ErrorCodeOf(*stalled), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentWrite).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kAbortTransfer).size(), 1U);
}

TEST_F(Lumo2PlcTest, AnEmptySegmentThatIsNotTheLastEndsTheRead)
{
    m_dcs.SetObject(kNetwork, kNode, 0x2100, 3, std::vector<uint8_t>(40, 1));
    // Far more empty answers are queued than should be used, so a read that keeps asking shows up
    // as a segment count above 1.
    for (int repeat = 0; repeat < 50; ++repeat)
    {
        m_dcs.m_segmentAnswers.push_back({0, {}, false});
    }
    EXPECT_EQ(ErrorCodeOf(*GetObject(0x2100, 3, 40)), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSegmentRead).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kAbortTransfer).size(), 1U);
}

TEST_F(Lumo2PlcTest, TransferRatesGoThroughTheirCodeTables)
{
    m_dcs.m_stackName = "CANopen";
    const struct
    {
        uint16_t code;
        // Codes 8 and 0 both read as 1000000, while writing 1000000 yields 0, so a code need not
        // survive a round trip. Code 9 pairs with 0xFFFFFFFF, and code 5 reads as rate 0.
        uint32_t rate;
    } reads[] = {{8, 1000000}, {0, 1000000}, {2, 500000}, {9, 0xFFFFFFFF}, {5, 0}};
    for (const auto& entry : reads)
    {
        m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2001, 0, entry.code);
        EXPECT_EQ(Return<uint32_t>(*Run(0xD0021), 0), entry.rate) << entry.code;
    }
    const struct
    {
        uint32_t rate;
        uint16_t code;
    } writes[] = {{1000000, 0}, {0, 0}, {20000, 7}, {0xFFFFFFFF, 9}};
    for (const auto& entry : writes)
    {
        EXPECT_EQ(Run(0xD0022, entry.rate)->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.ValueOf(kNetwork, kNode, 0x2001, 0), entry.code) << entry.rate;
    }
    // The stack name selects the object and the table: the same command now reads 0x2002, where
    // code 3 means 38400.
    m_dcs.m_stackName = "ZELTO SERIAL V2";
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2002, 0, 3);
    EXPECT_EQ(Return<uint32_t>(*Run(0xD0021), 0), 38400U);
    m_dcs.m_interfaceName = "USB";
    // This failure carries error code 0, so a caller has to look at the status to notice it.
    auto usb = Run(0xD0021);
    EXPECT_EQ(usb->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*usb), 0U);
}

TEST_F(Lumo2PlcTest, RestoreRaisesTheDeviceTimeOutAndPutsItBack)
{
    m_dcs.m_stackName = "CANopen";
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2007, 0, 300);
    EXPECT_EQ(Run(0x10003)->GetStatus(), CommandStatus::Successful);
    // Writes pair index and sub-index in one number with the value: 0x101101 is object 0x1011,
    // sub-index 1. The device's old time-out of 300 is written back last, and the stack's own
    // time-out is 5000 during the restore write and 500 again afterwards.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x200700, 5000}, {0x101101, 0x64616F6C}, {0x200700, 300}};
    EXPECT_EQ(m_dcs.Writes(), expected);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kWriteObject)[1].stackTimeout, 5000U);
    EXPECT_EQ(m_dcs.m_timeout, 500U);

    m_dcs.ClearCalls();
    EXPECT_EQ(Run(0xB0013)->GetStatus(), CommandStatus::Successful);
    // This command also raises the time-out but expects no third write, so the device keeps 5000.
    expected = {{0x200700, 5000}, {0x101104, 0x64616F6C}};
    EXPECT_EQ(m_dcs.Writes(), expected);

    // A time-out that cannot be read is not overwritten.
    m_dcs.ClearCalls();
    m_dcs.Object(kNetwork, kNode, 0x2007, 0).readError = 0x06020000;
    EXPECT_EQ(Run(0xB0012)->GetStatus(), CommandStatus::Successful);
    expected = {{0x101101, 0x64616F6C}};
    EXPECT_EQ(m_dcs.Writes(), expected);
}

TEST_F(Lumo2PlcTest, ValuesThatDoNotFitTheirByteAreRefused)
{
    // Cut to one byte, 0x105 would become node 5 and the service would reach the wrong node. It
    // has to be refused before anything is sent.
    auto nmt = Run(0x10014, uint16_t{0x105}, uint16_t{0x81});
    EXPECT_EQ(ErrorCodeOf(*nmt), 0x06090030U);
    EXPECT_TRUE(m_dcs.CallsOf(CScriptedLumoDcs::kSendNmtService).empty());
    EXPECT_EQ(Run(0x10014, uint16_t{0x05}, uint16_t{0x81})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.CallsOf(CScriptedLumoDcs::kSendNmtService).at(0).nodeId, 5U);

    EXPECT_EQ(ErrorCodeOf(*Run(0xD0012, uint32_t{0x1FF})), 0x06090030U);
    EXPECT_TRUE(m_dcs.CallsOf(CScriptedLumoDcs::kWriteObject).empty());
    m_dcs.SetObject(kNetwork, kNode, 0x2000, 0, {0x7F});
    EXPECT_EQ(Return<uint32_t>(*Run(0xD0011), 0), 127U);
}

TEST_F(Lumo2PlcTest, GotoSafeStateSucceedsOnADeviceThatIsNotThere)
{
    m_dcs.m_silentCode = 0x34000007;
    m_layer.clear();
    // With the layer cleared no node can be found, and a transfer would fail with the silent code.
    // Success together with an empty log shows that the command does neither.
    EXPECT_EQ(Run(0x50021)->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Lumo2PlcTest, GetVersionStopsAtTheFirstFailedRead)
{
    // Sub-index 2 is read first, so its error ends the command before sub-index 1 is touched, and
    // return parameter 1 stays 0 despite the stored 0x1234.
    m_dcs.Object(kNetwork, kNode, 0x2003, 2).readError = 0x06020000;
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2003, 1, 0x1234);
    auto command = Run(0x40001);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06020000U);
    EXPECT_EQ(Journal(m_dcs.Calls()), "R2003.2");
    EXPECT_EQ(Return<uint16_t>(*command, 1), 0U);
}

TEST_F(Lumo2PlcTest, DigitalInputConfigurationUpdatesTheBitOfTheFunction)
{
    m_dcs.SetObject(kNetwork, kNode, 0x2070, 3, {0, 0});
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2071, 2, 1);
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2071, 3, 0x8000);
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x2071, 4, 0);
    // Function 15 selects bit 15 in three words, which take the last three arguments 1, 0 and 1.
    // Sub-index 2 goes from 1 to 0x8001 and keeps its bit 0, sub-index 3 from 0x8000 to 0, and
    // sub-index 4 from 0 to 0x8000.
    auto command = Run(0x80001, uint16_t{3}, uint16_t{15}, uint32_t{1}, uint32_t{0}, uint32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x207003, 15}, {0x207102, 0x8001}, {0x207103, 0}, {0x207104, 0x8000}};
    EXPECT_EQ(m_dcs.Writes(), expected);

    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(kNetwork, kNode, 0x207C, 2, 77);
    // The sub-index is the low byte of the argument: 0x0102 reads sub-index 2.
    EXPECT_EQ(Return<uint16_t>(*Run(0x80007, uint16_t{0x0102}), 0), 77U);
    EXPECT_EQ(Journal(m_dcs.Calls()), "R207C.2");
    m_dcs.ClearCalls();
    Run(0x8000B, uint16_t{2}, uint16_t{500});
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x207E00, 500}}));
}

TEST_F(Lumo2PlcTest, SendLssFrameSendsAtMostTheEightBytesOfOneFrame)
{
    const std::vector<uint8_t> frame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Lengths 10 and 9 are cut to 8, while 8 and 3 go out whole.
    for (const uint32_t length : {10U, 9U, 8U, 3U})
    {
        SCOPED_TRACE(length);
        m_dcs.ClearCalls();
        auto command = MakeKmxCommand(0x10021);
        command->SetParameterData(0, frame.data(), length);
        EXPECT_TRUE(RunCommand(*command));
        const auto sent = m_dcs.CallsOf(CScriptedLumoDcs::kSendLssFrame);
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].data, std::vector<uint8_t>(frame.begin(), frame.begin() + std::min(length, 8U)));
    }
}

TEST_F(Lumo2PlcTest, AHandleMadeAfterAnotherLoadedItsVariablesStartsWithoutThem)
{
    CErrorInfo none;
    auto command = MakeKmxCommand(0xC0030);
    const std::string path = "/nonexistent-lumo-project";
    SetInput<uint16_t>(*command, 0, static_cast<uint16_t>(path.size()));
    command->SetParameterData(1, path.data(), static_cast<uint32_t>(path.size()));
    // The result is ignored because the path does not exist; what matters is that the attempt
    // leaves a variable file on the gateway, which the clone must not share.
    RunCommand(*command);
    EXPECT_NE(m_gateway.GetVariableFile(), nullptr);
    const std::unique_ptr<CGateway> clone = m_gateway.Clone();
    auto* plc2 = dynamic_cast<CGatewayPlc2ToLumo2*>(clone.get());
    ASSERT_NE(plc2, nullptr);
    EXPECT_EQ(plc2->GetVariableFile(), nullptr);
    CStdStr producer;
    ASSERT_TRUE(plc2->GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayPlc2ToLumo2");
}
}
