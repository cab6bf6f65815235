// The Kora4 drive gateway itself: construction, cloning, the layer checks and trace lines of
// ProcessCommand, the dispatcher over its ids, the support probe without a device, and the
// commands that the dispatcher answers with one object access.
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/platform/DvxClock.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

namespace
{
// The ids whose handlers or answers live in the gateway's own, object access and identification
// parts.
constexpr uint32_t kOwnIds[] = {
    0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10011, 0x10012, 0x10013, 0x10014, 0x10021, 0x10022,
    0x20032, 0x20034, 0x20036, 0x20054, 0x20064, 0x20067, 0x20068, 0x40001, 0x40002, 0x70002, 0x70011,
    0x90001, 0x90002, 0x90003, 0x90004, 0x90005, 0x90006, 0x90007, 0x90008, 0xA0015, 0xA0031, 0xA0032,
    0xA0042, 0xA0051, 0xA0084, 0xA0092, 0xA0093, 0xA00A1, 0xA00A3, 0xB0011, 0xB0012, 0xD0001, 0xD0002,
    0xD0003, 0xD0004, 0xD0005, 0xD0006, 0xD0011, 0xD0012, 0xD0013, 0xD0014, 0xD0021, 0xD0022, 0xD0023,
    0xD0024, 0xD0031, 0xD0032, 0xD0033, 0xD0034, 0xF0001, 0xF0002,
};

// Ids of the served sets that this class does not serve.
constexpr uint32_t kUnservedIds[] = {0x10006, 0x10031, 0x20001, 0x30022, 0x70001, 0xA0016, 0xB0001, 0xD0041, 0xE0003};

std::unique_ptr<CCommandRoot> MakeCommand(uint32_t commandId, int layer = Layer::Application)
{
    auto command = std::make_unique<CCommandRoot>();
    command->SetCommand("Probe", layer, commandId);
    return command;
}

uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

int ExecuteWithout(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(nullptr, 0, 0);
    command.SetGateway(nullptr);
    return result;
}
}

TEST(GatewayDriveToKora4Test, ConstructionGivesLayersProducerHistoryAndFourRecorderChannels)
{
    CGatewayDriveToKora4 gateway;
    EXPECT_EQ(gateway.GetUpperLayer(), Layer::Application);
    EXPECT_EQ(gateway.GetLowerLayer(), Layer::Device);
    CStdStr producer;
    ASSERT_TRUE(gateway.GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayDriveToKora4");
    ASSERT_NE(gateway.GetDiagnosisHistory(), nullptr);
    ASSERT_NE(gateway.GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(gateway.GetRecorderChannelObjects()->GetChannelCount(), 4);

    // InitErrorHandling stamps the producer into a fresh error handling; without one it fails.
    EXPECT_TRUE(gateway.InitErrorHandling());
    ASSERT_TRUE(gateway.DeleteErrorHandling());
    EXPECT_FALSE(gateway.InitErrorHandling());
}

TEST(GatewayDriveToKora4Test, AcloneKeepsTheSettingsButStartsWithEmptyHistoryAndChannels)
{
    CGatewayDriveToKora4 gateway;
    ASSERT_TRUE(gateway.AddParameterText("AxisId", "1"));
    ASSERT_TRUE(gateway.SetParameterText("AxisId", "3"));
    gateway.GetDiagnosisHistory()->m_maxMessages = 5;
    gateway.GetDiagnosisHistory()->m_messages.push_back({0x1234, 0x0001});
    ASSERT_TRUE(gateway.GetRecorderChannelObjects()->SetChannel(0, 0x6064, 0, 4));

    const std::unique_ptr<CGateway> clone = gateway.Clone();
    auto* kora4 = dynamic_cast<CGatewayDriveToKora4*>(clone.get());
    ASSERT_NE(kora4, nullptr);
    EXPECT_EQ(kora4->GetUpperLayer(), Layer::Application);
    EXPECT_EQ(kora4->GetLowerLayer(), Layer::Device);
    CStdStr axis;
    ASSERT_TRUE(kora4->GetParameterText("AxisId", axis));
    EXPECT_EQ(axis, "3");
    ASSERT_NE(kora4->GetDiagnosisHistory(), gateway.GetDiagnosisHistory());
    EXPECT_EQ(kora4->GetDiagnosisHistory()->m_maxMessages, 0);
    EXPECT_TRUE(kora4->GetDiagnosisHistory()->m_messages.empty());
    ASSERT_NE(kora4->GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(kora4->GetRecorderChannelObjects()->GetChannelCount(), 4);
    EXPECT_EQ(kora4->GetRecorderChannelObjects()->GetNbOfActiveChannels(), 0);
    CStdStr producer;
    ASSERT_TRUE(kora4->GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayDriveToKora4");
}

TEST(GatewayDriveToKora4Test, ACommandOfAnotherLayerIsRefusedUntouchedAndUntraced)
{
    CGatewayDriveToKora4 gateway;
    auto deviceCommand = MakeCommand(0x10001, Layer::Device);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gateway.ProcessCommand(deviceCommand.get(), nullptr, 0, 0), 0);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(deviceCommand->GetStatus(), CommandStatus::Idle);
    EXPECT_TRUE(KmxTraceLines(output, "IN").empty()) << output;
    EXPECT_TRUE(KmxTraceLines(output, "OUT").empty()) << output;

    EXPECT_EQ(gateway.ProcessCommand(nullptr, nullptr, 0, 0), 0);

    // The same id on layer 4 is served and traced once in each direction.
    auto command = MakeCommand(0x10001);
    ::testing::internal::CaptureStdout();
    gateway.ProcessCommand(command.get(), nullptr, 0, 0);
    output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
    ASSERT_EQ(KmxTraceLines(output, "IN").size(), 1u) << output;
    EXPECT_NE(KmxTraceLines(output, "IN")[0].find("CGatewayDriveToKora4"), std::string::npos);
    EXPECT_EQ(KmxTraceLines(output, "OUT").size(), 1u) << output;
}

TEST(GatewayDriveToKora4Test, AnIdOutsideTheTableStaysIdleAndExecuteReportsNotSupported)
{
    CGatewayDriveToKora4 gateway;
    for (const uint32_t id : kUnservedIds)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        auto command = MakeCommand(id);
        EXPECT_EQ(gateway.DispatchCommand(command.get(), nullptr, 0, 0), 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);
        EXPECT_EQ(command->GetResultErrorInfo(), nullptr);

        EXPECT_EQ(ExecuteWithout(gateway, *command), 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported);
    }
}

// The support probe of a command description offers each command without any lower layer: every
// id of the table must be taken (status no longer Idle, so that Execute does not turn it into
// "Function not supported"), fail for want of a device, and neither sleep nor wait.
TEST(GatewayDriveToKora4Test, TheSupportProbeTakesEveryOwnIdWithoutDeviceOrSleep)
{
    CManualClockScope clock;
    const uint64_t start = clock.Now();
    CGatewayDriveToKora4 gateway;
    for (const uint32_t id : kOwnIds)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        auto command = MakeCommand(id);
        EXPECT_EQ(gateway.ProcessCommand(command.get(), nullptr, 0, 0), 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    }
    EXPECT_EQ(clock.Now(), start);
}

TEST(GatewayDriveToKora4Test, ObjectAnswersWithoutDeviceFailWithInternalError)
{
    CGatewayDriveToKora4 gateway;
    for (const uint32_t id : {0x20032u, 0x90001u, 0xA0032u, 0xA0084u, 0x10001u})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        auto command = MakeCommand(id);
        EXPECT_EQ(gateway.DispatchCommand(command.get(), nullptr, 0, 0), 0);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kInternal);
    }
}

// The answers of the dispatcher against the simulated drive.
class GatewayDriveToKora4AnswerTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override
    {
        return "Object 0x30D1 1 Int32 ro -7\n"
               "Object 0x30D1 2 Int32 ro -5\n"
               "Object 0x6064 0 Int32 ro -123456\n"
               "Object 0x607A 0 Int32 rw 4096\n"
               "Object 0x301A 1 UInt16 rw 0x0010\n"
               "Object 0x3161 1 UInt8 rw 8\n"
               "Object 0x3161 2 UInt8 rw 9\n"
               "Object 0x3000 1 UInt32 rw 0x00000001\n"
               "Object 0x3000 2 UInt32 rw 0x00010000\n"
               "Object 0x3010 2 UInt16 rw 0x0001\n";
    }

    std::unique_ptr<CCommandRoot> Command(uint32_t id)
    {
        std::unique_ptr<CCommandRoot> command;
        switch (id >> 16)
        {
        case 0x2:
            command = std::make_unique<CCommand_KMX_Configuration>(id);
            break;
        case 0x9:
            command = std::make_unique<CCommand_KMX_Motion>(id);
            break;
        default:
            command = std::make_unique<CCommand_KMX_OperationMode>(id);
            break;
        }
        EXPECT_EQ(command->GetCommandId(), id);
        return command;
    }

    CGatewayDriveToKora4 m_gateway;
};

// Each read answer returns what the device holds in its object, cut to the command's width.
TEST_F(GatewayDriveToKora4AnswerTest, ReadAnswersReturnTheObjectInTheCommandsWidth)
{
    const struct
    {
        uint32_t id;
        uint16_t index;
        uint8_t subIndex;
        uint32_t width;
    } cases[] = {
        {0x20032, 0x6065, 0, 4}, {0x20034, 0x607F, 0, 4}, {0x20036, 0x60C5, 0, 4}, {0x20054, 0x6402, 0, 2},
        {0x90002, 0x30D1, 2, 2}, {0x90003, 0x30D1, 1, 2}, {0x90004, 0x6064, 0, 4}, {0x90005, 0x606C, 0, 4},
        {0x90006, 0x30D3, 1, 4}, {0x90007, 0x30D1, 2, 4}, {0x90008, 0x30D1, 1, 4}, {0xA0031, 0x60FF, 0, 4},
        {0xA0051, 0x607A, 0, 4}, {0xA0092, 0x607A, 0, 4}, {0xA00A1, 0x60FF, 0, 4},
    };
    ASSERT_TRUE(WriteDeviceValue<int32_t>(0x60FF, 0, -2500));
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        const auto device = static_cast<uint32_t>(entry.width == 2 ? ReadDeviceValue<uint16_t>(entry.index, entry.subIndex)
                                                                   : ReadDeviceValue<uint32_t>(entry.index, entry.subIndex));
        auto command = Command(entry.id);
        EXPECT_EQ(Run(m_gateway, *command), 1);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        ASSERT_EQ(command->GetReturnParameterLength(0), entry.width);
        EXPECT_EQ(entry.width == 2 ? Return<uint16_t>(*command, 0) : Return<uint32_t>(*command, 0), device);
    }

    // A current of -5 comes back as -5 in both widths.
    auto current = Command(0x90002);
    EXPECT_EQ(Run(m_gateway, *current), 1);
    EXPECT_EQ(Return<int16_t>(*current, 0), -5);
    auto currentEx = Command(0x90007);
    EXPECT_EQ(Run(m_gateway, *currentEx), 1);
    EXPECT_EQ(Return<int32_t>(*currentEx, 0), -5);

    // Bits: target reached (bit 10 of the statusword) and the Hall sensor polarity (bit 0).
    const struct
    {
        uint32_t id;
        uint16_t index;
        uint8_t subIndex;
        int bit;
    } bits[] = {{0x90001, 0x6041, 0, 10}, {0x20068, 0x301A, 1, 0}};
    for (const auto& entry : bits)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        const uint32_t expected = (ReadDeviceValue<uint16_t>(entry.index, entry.subIndex) >> entry.bit) & 1U;
        auto command = Command(entry.id);
        EXPECT_EQ(Run(m_gateway, *command), 1);
        ASSERT_EQ(command->GetReturnParameterLength(0), 4u);
        EXPECT_EQ(Return<uint32_t>(*command, 0), expected);
    }

    // The main sensor in slot 1 is an incremental encoder with index: type 1.
    auto sensor = Command(0x20064);
    EXPECT_EQ(Run(m_gateway, *sensor), 1);
    EXPECT_EQ(Return<uint16_t>(*sensor, 0), 1);
}

TEST_F(GatewayDriveToKora4AnswerTest, WriteAnswersWriteExactlyTheirValues)
{
    auto stopHoming = Command(0xA0084);
    EXPECT_EQ(Run(m_gateway, *stopHoming), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6040, 0), 0x011F);
    for (const uint32_t halt : {0xA0093u, 0xA00A3u})
    {
        ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x6040, 0, 0));
        auto command = Command(halt);
        EXPECT_EQ(Run(m_gateway, *command), 1);
        EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6040, 0), 0x010F);
    }

    auto setVelocity = Command(0xA0032);
    SetInput<int32_t>(*setVelocity, 0, -2500);
    EXPECT_EQ(Run(m_gateway, *setVelocity), 1);
    auto getVelocity = Command(0xA0031);
    EXPECT_EQ(Run(m_gateway, *getVelocity), 1);
    EXPECT_EQ(Return<int32_t>(*getVelocity, 0), -2500);

    // Both deactivations select "no function" for the input they name.
    const struct
    {
        uint32_t id;
        uint8_t subIndex;
    } deactivations[] = {{0xA0015, 1}, {0xA0042, 2}};
    for (const auto& entry : deactivations)
    {
        auto command = Command(entry.id);
        SetInput<uint16_t>(*command, 0, entry.subIndex);
        EXPECT_EQ(Run(m_gateway, *command), 1);
        EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3161, entry.subIndex), 0xFF);
    }
    // An input number beyond the subindex range reaches no other input.
    auto beyond = Command(0xA0015);
    SetInput<uint16_t>(*beyond, 0, 0x0101);
    EXPECT_EQ(Run(m_gateway, *beyond), 0);
    EXPECT_EQ(ErrorCodeOf(*beyond), 0x06090011u);
}

TEST_F(GatewayDriveToKora4AnswerTest, HallSensorPolarityChangesOnlyBitZero)
{
    auto set = Command(0x20067);
    SetInput<uint32_t>(*set, 0, 1);
    EXPECT_EQ(Run(m_gateway, *set), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x301A, 1), 0x0011);
    auto get = Command(0x20068);
    EXPECT_EQ(Run(m_gateway, *get), 1);
    EXPECT_EQ(Return<uint32_t>(*get, 0), 1u);

    SetInput<uint32_t>(*set, 0, 0);
    EXPECT_EQ(Run(m_gateway, *set), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x301A, 1), 0x0010);
}

// A limit object that the device does not let the host read.
class GatewayDriveToKora4UnreadableObjectTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override { return "Object 0x6065 0 UInt32 wo 2000\n"; }

    CGatewayDriveToKora4 m_gateway;
};

TEST_F(GatewayDriveToKora4UnreadableObjectTest, AFailedReadPassesTheDevicesCodeAndReturnsZero)
{
    // The catalogue presets 2000; after the failed read the return holds 0.
    CCommand_KMX_Configuration command(0x20032);
    EXPECT_EQ(Run(m_gateway, command), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(command), 0x06010001u);
    EXPECT_EQ(Return<uint32_t>(command, 0), 0u);
}

// A device that answers the expedited read of a small object with a segmented transfer: the
// read is repeated the segmented way and reports what that delivered.
class GatewayDriveToKora4SegmentedFallbackTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override { return "Object 0x6065 0 UInt16 rw 0x1234\n"; }
    std::vector<std::string> ExtraSimulatorArguments() const override { return {"--fault:error@1:0x10000023"}; }

    CGatewayDriveToKora4 m_gateway;
};

// The device sends 2 bytes of what is a 4-byte value: they are not the value, and the read fails.
TEST_F(GatewayDriveToKora4SegmentedFallbackTest, GetMaxFollowingErrorOfTwoBytesFailsOnTheSize)
{
    CCommand_KMX_Configuration command(0x20032);
    EXPECT_EQ(Run(m_gateway, command), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(command), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(Return<uint32_t>(command, 0), 0u);
}

TEST_F(GatewayDriveToKora4SegmentedFallbackTest, GetObjectReportsTheBytesTheSegmentedReadDelivered)
{
    CCommand_KMX_CanOpen command(0x10001);
    SetInput<uint16_t>(command, 0, 0x6065);
    SetInput<uint8_t>(command, 1, 0);
    SetInput<uint32_t>(command, 2, 4);
    EXPECT_EQ(Run(m_gateway, command), 1);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(command, 1), 2u);
    EXPECT_EQ(ReturnBytes(command, 0), (std::vector<uint8_t>{0x34, 0x12, 0x00, 0x00}));
}
