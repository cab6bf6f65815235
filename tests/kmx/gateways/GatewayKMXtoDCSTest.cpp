// The KMX gateway base: what a bare KMX gateway answers, the recorder channels, and the trace lines
// that only the outermost level of a gateway chain writes.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "device/Command_DCS_Kora4.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

namespace
{
using KmxCommandId::CanOpen::kGetObject;

// Starts from 0, so 0 comes back when GetErrorCode writes nothing.
uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

// A two-level chain in the way every KMX gateway serves a command: the outer level traces, finds
// nothing of its own and hands the command to the inner level, which traces and serves it.
class CTwoLevelGateway : public CGatewayKMXtoDCS
{
public:
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override
    {
        if (!IsAccepted(command, lowerLayer) || command == nullptr)
        {
            return 0;
        }
        // Each level reads the flag before its own TraceCommandBegin and hands that same value to
        // its TraceCommandEnd. The inner level reads it only after the outer begin, and apart from
        // the level's name the flag is the only argument in which the calls of the two levels
        // differ.
        const int flag = command->GetTraceFlag();
        TraceCommandBegin(command, flag, "COuterLevel");
        const int result = InnerLevel(command, lowerLayerHandle, transactionHandle);
        // Has to follow InnerLevel, because the OUT line shows the command's status: traced any
        // earlier, it could not say "OK", which comes from the SetResult inside.
        TraceCommandEnd(command, flag, "COuterLevel");
        return result;
    }

private:
    // The handle and the transaction stay unnamed because this level serves the command without a
    // lower layer; the test passes null and zeros.
    int InnerLevel(CCommandRoot* command, uint32_t, uintptr_t)
    {
        const int flag = command->GetTraceFlag();
        TraceCommandBegin(command, flag, "CInnerLevel");
        command->SetResult(1, nullptr);
        TraceCommandEnd(command, flag, "CInnerLevel");
        return 1;
    }
};
}

// Clone gives null here, so a gateway class that is to be copied needs an override of its own.
// Execute turns the 0 of a gateway that served nothing into the status Failed and the code
// kFunctionNotSupported.
TEST(GatewayKMXtoDCSTest, ABareGatewayServesNothingAndExecuteReportsNotSupported)
{
    CGatewayKMXtoDCS gateway;
    EXPECT_EQ(gateway.GetUpperLayer(), Layer::Application);
    EXPECT_EQ(gateway.GetLowerLayer(), Layer::Device);
    EXPECT_EQ(gateway.Clone(), nullptr);
    EXPECT_EQ(gateway.WriteIfDifferent(nullptr, 1, 0, 7), 0);

    CCommand_KMX_CanOpen command(kGetObject);
    // The command is handed a plain pointer to the local gateway; declared first, the gateway is
    // destroyed after the command.
    command.SetGateway(&gateway);
    EXPECT_EQ(command.Execute(nullptr, 0, 0), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(command), ErrorCode::kFunctionNotSupported);
}

TEST(GatewayKMXtoDCSTest, RecorderChannelsAreReplacedWhole)
{
    CGatewayKMXtoDCS gateway;
    // Null means that no list was ever made, unlike a list of zero channels, which is an object
    // with the count 0.
    EXPECT_EQ(gateway.GetRecorderChannelObjects(), nullptr);
    gateway.CreateRecorderChannels(20);
    ASSERT_NE(gateway.GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(gateway.GetRecorderChannelObjects()->GetChannelCount(), 20);
    gateway.CreateRecorderChannels(4);
    // Read anew after the call, since CreateRecorderChannels puts a new list in the place of the
    // one with 20 channels.
    const CRecorderChannelObjects* channels = gateway.GetRecorderChannelObjects();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetChannelCount(), 4);
    EXPECT_EQ(channels->GetNbOfActiveChannels(), 0);
    for (uint16_t channel = 0; channel < 4; ++channel)
    {
        EXPECT_FALSE(channels->IsChannelActive(channel));
    }
    gateway.CreateRecorderChannels(0);
    ASSERT_NE(gateway.GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(gateway.GetRecorderChannelObjects()->GetChannelCount(), 0);
}

// The channel list keeps each channel's object size and the trigger type beside the objects; a
// new list starts without either.
TEST(GatewayKMXtoDCSTest, RecorderChannelsKeepTheirSizesAndTheTriggerType)
{
    CGatewayKMXtoDCS gateway;
    gateway.CreateRecorderChannels(4);
    CRecorderChannelObjects* channels = gateway.GetRecorderChannelObjects();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetTriggerType(), 0);
    const uint8_t sizes[] = {1, 4, 3, 8};
    for (uint16_t channel = 0; channel < 4; ++channel)
    {
        // SetChannel also accepts the size 3 and keeps it; the channel merely does not count as
        // active.
        ASSERT_TRUE(channels->SetChannel(channel, 0x6064, 0, sizes[channel]));
        EXPECT_EQ(channels->GetChannelSize(channel), sizes[channel]);
    }
    EXPECT_EQ(channels->GetChannelSize(4), 0) << "a channel outside the list";
    EXPECT_FALSE(channels->IsChannelActive(2)) << "3 bytes is no sample size";
    // Sizes are rounded up to words of two bytes: 1 byte takes 1 word, 4 bytes take 2 and 8 bytes
    // take 4. The inactive channel of 3 bytes adds nothing, which makes 7.
    EXPECT_EQ(channels->GetSampleSizeInWords(), 1 + 2 + 4);
    EXPECT_EQ(CRecorderChannelObjects::WordsOfSize(2), 1);
    EXPECT_EQ(CRecorderChannelObjects::WordsOfSize(0), 0);
    channels->SetTriggerType(8);
    EXPECT_EQ(channels->GetTriggerType(), 8);

    // The same count still makes a new list: the trigger type falls from 8 to 0 and the size of
    // channel 3 from 8 to 0.
    gateway.CreateRecorderChannels(4);
    EXPECT_EQ(gateway.GetRecorderChannelObjects()->GetTriggerType(), 0);
    EXPECT_EQ(gateway.GetRecorderChannelObjects()->GetChannelSize(3), 0);
}

TEST(GatewayKMXtoDCSTest, OnlyTheOutermostLevelWritesOneInAndOneOutLine)
{
    CTwoLevelGateway gateway;
    CCommand_KMX_CanOpen command(kGetObject);
    command.SetGateway(&gateway);
    // The second run uses the same command, so it would lose its lines if the first had left the
    // flag changed.
    for (int run = 0; run < 2; ++run)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(command.Execute(nullptr, 0, 0), 1);
        const std::string output = ::testing::internal::GetCapturedStdout();
        const auto in = KmxTraceLines(output, "IN");
        const auto out = KmxTraceLines(output, "OUT");
        // An assertion that ends the test, because in[0] and out[0] are read below.
        ASSERT_EQ(in.size(), 1u) << output;
        ASSERT_EQ(out.size(), 1u) << output;
        // The second run expects "Idle" as well, although the first one ended with "OK": the
        // status is back at its start before the gateway traces the command.
        EXPECT_NE(in[0].find("Cmd;IN;Idle;COuterLevel;GetObject"), std::string::npos) << in[0];
        EXPECT_NE(out[0].find("Cmd;OUT;OK;COuterLevel;GetObject"), std::string::npos) << out[0];
        // The flag is set again for the command's next run.
        EXPECT_EQ(command.GetTraceFlag(), 1);
    }
}

// IsAccepted stands before the first TraceCommandBegin, so a refused command leaves ProcessCommand
// with 0 and without an IN line. Execute then reports it like any command that nobody served.
TEST(GatewayKMXtoDCSTest, ACommandOfAnotherLayerIsNeitherTracedNorServed)
{
    CTwoLevelGateway gateway;
    CCommand_DCS_Kora4 command(0x70010);
    command.SetGateway(&gateway);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(command.Execute(nullptr, 0, 0), 0);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(KmxTraceLines(output, "IN").empty()) << output;
    EXPECT_EQ(ErrorCodeOf(command), ErrorCode::kFunctionNotSupported);
}

// The flag is 1, the value a command carries before a traced run, so only the null command can be
// the reason for the false.
TEST(GatewayKMXtoDCSTest, TracingANullCommandFails)
{
    EXPECT_FALSE(CGatewayKMXtoDCS::TraceCommandBegin(nullptr, 1, "C"));
    EXPECT_FALSE(CGatewayKMXtoDCS::TraceCommandEnd(nullptr, 1, "C"));
}
