// Identification and communication settings of the Kora4 drive gateway against the simulated
// drive: identity values, device name, node id, transfer rate, the identify function, the
// firmware set's serial number and cleanup, and the CAN bit rate of a gateway device.
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/Command_KMX_Scanning.h"
#include "kmx/Command_KMX_Firmware.h"
#include "core/platform/DvxClock.h"
#include "kmx/Command_KMX_Gateway.h"
#include "tests/family_gateways/kora4/EtherCatDcsManagerFake.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// Runs the drive gateway's identification and communication commands and checks their results,
// their error codes and what the device holds afterwards. The fixture tests talk to a simulated
// serial drive and read its objects back; the later tests use managers that record the commands
// sent, for the CANopen and EtherCAT ways and for answers the simulator does not give. In both
// groups a command gets its inputs by index, runs with the gateway attached and then yields a
// result, an error code and return values. Whether a reset took place is seen from an object that
// loses its unstored value in one.
constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint16_t kRs232Timeout = 0x2005;
// An rw object that is never stored by the tests unless they say so: a reset brings back 7.
constexpr uint16_t kScratch = 0x2201;

// 0xF0001 has no command name of its own in the catalogue.
std::unique_ptr<CCommandRoot> GetGatewaySettingCommand()
{
    // Built on the plain base class, so the return parameter must be declared by hand: index 0 has
    // to exist as a UInt32 before the gateway can answer into it.
    auto command = std::make_unique<CCommandRoot>();
    command->SetCommand("", Layer::Application, 0xF0001);
    command->AddReturnParameter(0, "CANBitRate", ParameterType::UInt32);
    return command;
}
}

class GatewayDriveToKora4IdentificationTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override { return "Object 0x2201 0 UInt32 rw 7\n"; }

    // The interface time-out the device keeps for the handle's protocol-stack time-out.
    uint16_t MatchingInterfaceTimeout()
    {
        uint32_t baudRate = 0;
        uint32_t timeout = 0;
        EXPECT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudRate, &timeout, nullptr));
        // 95 percent of the stack's time-out, cut to a whole number and kept within 50 to 0xFFFF:
        // 1000 gives 950, 40 gives 50. The upper bound also keeps the cast to 16 bits from losing
        // anything. Tests write this value beforehand when the time-out must not be a difference
        // for the command to act on.
        return static_cast<uint16_t>(std::clamp<uint32_t>(static_cast<uint32_t>(timeout * 0.95), 50, 0xFFFF));
    }

    int SetGatewaySetting(uint32_t bitRate, uint32_t* errorCode)
    {
        // The command object ends with this method, so its error code is copied out beside the
        // result.
        CCommand_KMX_Gateway command(0xF0002);
        SetInput<uint32_t>(command, 0, bitRate);
        const int result = Run(m_gateway, command);
        *errorCode = ErrorCodeOf(command);
        return result;
    }

    CGatewayDriveToKora4 m_gateway;
};

TEST_F(GatewayDriveToKora4IdentificationTest, IdentityValuesComeFromTheIdentityObjects)
{
    const struct
    {
        uint32_t id;
        uint32_t expected;
    } cases[] = {{0xD0001, 0x000000FB}, {0xD0002, 0x00020192}, {0xD0004, 0x04020001}, {0xD0005, 0x01700000},
                 {0xD0006, 0x00001234}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        CCommand_KMX_Scanning command(entry.id);
        EXPECT_EQ(Run(m_gateway, command), 1) << std::hex << ErrorCodeOf(command);
        EXPECT_EQ(Return<uint32_t>(command, 0), entry.expected);
    }

    // The same number as 0xD0006 returns above, here as a 64-bit value: the two commands differ in
    // width, so the return type must be uint64_t.
    CCommand_KMX_Firmware serial(0x70002);
    EXPECT_EQ(Run(m_gateway, serial), 1) << std::hex << ErrorCodeOf(serial);
    EXPECT_EQ(ErrorCodeOf(serial), 0u);
    EXPECT_EQ(Return<uint64_t>(serial, 0), 0x1234u);
}

TEST_F(GatewayDriveToKora4IdentificationTest, TheDeviceNameIsReturnedWithoutTerminator)
{
    CCommand_KMX_Scanning command(0xD0003);
    EXPECT_EQ(Run(m_gateway, command), 1) << std::hex << ErrorCodeOf(command);
    const std::vector<uint8_t> name = ReturnBytes(command, 0);
    // The string is built from the whole returned range, so a trailing zero byte would count as a
    // character and fail the comparison.
    EXPECT_EQ(std::string(name.begin(), name.end()), "Kora4 Simulator");
}

TEST_F(GatewayDriveToKora4IdentificationTest, NodeIdIsReadAndItsLowByteWritten)
{
    CCommand_KMX_Scanning read(0xD0011);
    EXPECT_EQ(Run(m_gateway, read), 1);
    EXPECT_EQ(Return<uint32_t>(read, 0), 1u);

    CCommand_KMX_Scanning write(0xD0012);
    // 0x0105 does not fit the one-byte object; only its low byte, 5, arrives there, and the
    // command still succeeds.
    SetInput<uint32_t>(write, 0, 0x0105);
    EXPECT_EQ(Run(m_gateway, write), 1) << std::hex << ErrorCodeOf(write);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x2000, 0), 5);
    EXPECT_EQ(Run(m_gateway, read), 1);
    EXPECT_EQ(Return<uint32_t>(read, 0), 5u);

    // The device's own range check reaches the command unchanged.
    SetInput<uint32_t>(write, 0, 200);
    EXPECT_EQ(Run(m_gateway, write), 0);
    EXPECT_EQ(ErrorCodeOf(write), 0x06090031u);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x2000, 0), 5);
}

TEST_F(GatewayDriveToKora4IdentificationTest, TheRs232TransferRateIsReadAndWrittenAsItsCode)
{
    CCommand_KMX_Scanning read(0xD0021);
    EXPECT_EQ(Run(m_gateway, read), 1) << std::hex << ErrorCodeOf(read);
    EXPECT_EQ(Return<uint32_t>(read, 0), 115200u);

    CCommand_KMX_Scanning write(0xD0022);
    SetInput<uint32_t>(write, 0, 19200);
    EXPECT_EQ(Run(m_gateway, write), 1) << std::hex << ErrorCodeOf(write);
    // The object holds a code and not the rate: 19200 is stored as 2, and the read command turns 2
    // back into 19200.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2002, 0), 2);
    EXPECT_EQ(Run(m_gateway, read), 1);
    EXPECT_EQ(Return<uint32_t>(read, 0), 19200u);

    // A rate without a code is refused before anything is written.
    SetInput<uint32_t>(write, 0, 4800);
    EXPECT_EQ(Run(m_gateway, write), 0);
    EXPECT_EQ(ErrorCodeOf(write), ErrorCode::kBadParameter);
    // Still the code for 19200, which shows that the refused rate did not reach the object.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2002, 0), 2);
}

TEST_F(GatewayDriveToKora4IdentificationTest, GatewaySettingAnswersTheCanBitRateOfTheCode)
{
    const struct
    {
        uint16_t code;
        // A code that stands for no rate, such as 9, is answered with 0xFFFFFFFF and still counts
        // as success, so a caller has to check the value as well as the result.
        uint32_t bitRate;
    } cases[] = {{0, 1000000}, {3, 250000}, {4, 125000}, {7, 20000}, {9, 0xFFFFFFFF}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        ASSERT_TRUE(WriteDeviceValue<uint16_t>(kCanBitRate, 0, entry.code));
        auto command = GetGatewaySettingCommand();
        EXPECT_EQ(Run(m_gateway, *command), 1) << std::hex << ErrorCodeOf(*command);
        EXPECT_EQ(Return<uint32_t>(*command, 0), entry.bitRate);
    }
}

TEST_F(GatewayDriveToKora4IdentificationTest, SetGatewaySettingWithNothingToChangeWritesNothingAndDoesNotReset)
{
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(kCanBitRate, 0, 3));
    // The command looks after the interface time-out as well as the bit rate. Both must already
    // match, or the test would not be one with nothing to change.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(kRs232Timeout, 0, MatchingInterfaceTimeout()));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(kScratch, 0, 99));

    uint32_t errorCode = 0;
    EXPECT_EQ(SetGatewaySetting(250000, &errorCode), 1) << std::hex << errorCode;
    EXPECT_EQ(ReadDeviceValue<uint16_t>(kCanBitRate, 0), 3);
    // No reset: the value that was never stored is still there.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(kScratch, 0), 99u);
}

TEST_F(GatewayDriveToKora4IdentificationTest, SetGatewaySettingWritesStoresAndResets)
{
    // With the time-out already matching, the bit rate is the only setting left to change.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(kRs232Timeout, 0, MatchingInterfaceTimeout()));
    // The reset's pause passes on the manual clock: 2 s of it, no real time.
    CManualClockScope clock;
    const uint64_t start = clock.Now();
    uint32_t errorCode = 0;
    // 250000 is code 3 while the simulated drive starts with code 0, so the command has something
    // to write.
    EXPECT_EQ(SetGatewaySetting(250000, &errorCode), 1) << std::hex << errorCode;
    EXPECT_GE(clock.Now() - start, 2000u);
    // Stored before the reset, so the new code survives it.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(kCanBitRate, 0), 3);
}

TEST_F(GatewayDriveToKora4IdentificationTest, SetGatewaySettingRefusesARateWithoutCode)
{
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(kScratch, 0, 99));
    for (const uint32_t bitRate : {100000u, 10000u, 0u})
    {
        SCOPED_TRACE(bitRate);
        uint32_t errorCode = 0;
        EXPECT_EQ(SetGatewaySetting(bitRate, &errorCode), 0);
        EXPECT_EQ(errorCode, ErrorCode::kBadParameter);
        // 0 is the code the drive starts with. It stands for 1000000, so a rate without a code
        // must not fall through to it unnoticed; that is why the result and the error code are
        // checked too.
        EXPECT_EQ(ReadDeviceValue<uint16_t>(kCanBitRate, 0), 0);
    }
    // Checked once after the loop: a reset in any of the three passes would have brought back 7.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(kScratch, 0), 99u);
}

TEST_F(GatewayDriveToKora4IdentificationTest, IsIdentifySupportedAnswersByModeStackAndRevision)
{
    const struct
    {
        // Mode 2 asks for the LSS way, mode 3 for the object way and mode 1 accepts either. This
        // serial stack has no LSS, so mode 1 here depends on the object way alone.
        uint8_t mode;
        // The object way starts at revision 0x01700000, and 0x016FFFFF is the last value below it.
        // Both sides of the limit are tested with mode 3.
        uint32_t revision;
        // An unsupported way is a valid answer: result 1 with supported 0. Only an unknown mode
        // such as 7 makes the command itself fail.
        int result;
        uint8_t supported;
    } cases[] = {
        {1, 0x01650000, 1, 0},  // LSS would do, but not over this stack
        {1, 0x01700000, 1, 1},  {2, 0x01700000, 1, 0}, {3, 0x016FFFFF, 1, 0},
        {3, 0x01700000, 1, 1},  {7, 0x01700000, 0, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(entry.mode) << " " << std::hex << entry.revision);
        CCommand_KMX_Scanning command(0xD0031);
        SetInput<uint8_t>(command, 0, entry.mode);
        SetInput<uint32_t>(command, 1, entry.revision);
        EXPECT_EQ(Run(m_gateway, command), entry.result);
        EXPECT_EQ(ErrorCodeOf(command), entry.result ? 0u : ErrorCode::kBadParameter);
        EXPECT_EQ(Return<uint8_t>(command, 0), entry.supported);
    }
}

TEST_F(GatewayDriveToKora4IdentificationTest, TheObjectWayOfIdentifyStartsReportsAndStops)
{
    // One helper for three commands: 0xD0032 starts, 0xD0033 stops and 0xD0034 reads the state. It
    // hands out the error code because the command object is gone when it returns.
    auto identify = [&](uint32_t id, uint8_t mode, uint32_t revision, uint32_t* errorCode) {
        CCommand_KMX_Scanning command(id);
        SetInput<uint8_t>(command, 0, mode);
        // StopIdentify takes the revision as input 2, the others as input 3.
        SetInput<uint32_t>(command, id == 0xD0033 ? 2 : 3, revision);
        if (id != 0xD0033)
        {
            SetInput<uint16_t>(command, 5, 500);
        }
        const int result = Run(m_gateway, command);
        *errorCode = ErrorCodeOf(command);
        // The state is returned plus 10 so that "off" and "failed" stay apart: 10 is off, 11 is on
        // and 0 is a failed command. Start and stop return the plain result.
        return id == 0xD0034 ? (result ? static_cast<int>(Return<uint32_t>(command, 0)) + 10 : 0) : result;
    };
    uint32_t errorCode = 0;

    // Firmware too old for the object way, and no LSS over this stack.
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}, uint8_t{3}})
    {
        EXPECT_EQ(identify(0xD0032, mode, 0x016FFFFF, &errorCode), 0);
        EXPECT_EQ(errorCode, ErrorCode::kFunctionNotSupported);
    }
    // Subindex 8 is what the object way switches: 1 after a start, 0 after a stop. Here it shows
    // that the refused starts did not touch it.
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x2EC0, 8), 0);

    EXPECT_EQ(identify(0xD0032, 3, 0x01700000, &errorCode), 1) << std::hex << errorCode;
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x2EC0, 8), 1);
    EXPECT_EQ(identify(0xD0034, 1, 0, &errorCode), 11);
    // Asking for the state in mode 2 is a bad parameter, while modes 1 and 3 answer. The state
    // comes from the object way, so there is none to read for LSS.
    EXPECT_EQ(identify(0xD0034, 2, 0, &errorCode), 0);
    EXPECT_EQ(errorCode, ErrorCode::kBadParameter);

    // Stopping accepts mode 4 and refuses 9 below, so its range of modes is wider than 1 to 3, the
    // modes used for starting.
    EXPECT_EQ(identify(0xD0033, 4, 0x01700000, &errorCode), 1) << std::hex << errorCode;
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x2EC0, 8), 0);
    EXPECT_EQ(identify(0xD0034, 3, 0, &errorCode), 10);
    EXPECT_EQ(identify(0xD0033, 9, 0x01700000, &errorCode), 0);
    EXPECT_EQ(errorCode, ErrorCode::kBadParameter);
}

TEST_F(GatewayDriveToKora4IdentificationTest, CleanupThroughAGatewayDeviceKeepsTheNodeId)
{
    const uint8_t gatewayNodeId = 1;
    const uint8_t nodeId = 5;
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "GatewayNodeId", &gatewayNodeId, 1,
                                                nullptr));
    // The handle's node id, 5, differs from the gateway device's, 1. If the cleanup switched the
    // handle to the gateway node and left it there, the last check would read 1.
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "NodeId", &nodeId, 1, nullptr));
    CCommand_KMX_Firmware command(0x70011);
    SetInput<uint32_t>(command, 0, 1);
    EXPECT_EQ(Run(m_gateway, command), 1) << std::hex << ErrorCodeOf(command);
    uint8_t nodeIdAfter = 0;
    ASSERT_TRUE(GetManager()->GetLayerParameter(Layer::Device, GetHandle(), "NodeId", &nodeIdAfter, 1, nullptr));
    EXPECT_EQ(nodeIdAfter, nodeId);
}

// The bit-rate write of SetGatewaySetting refused by the device (request 1 reads 0x2001, request
// 2 writes it).
class GatewayDriveToKora4RefusedBitRateTest : public GatewayDriveToKora4IdentificationTest
{
protected:
    // The refusal counts requests, so it meets the bit-rate write only while the command sends its
    // requests in this order.
    std::vector<std::string> ExtraSimulatorArguments() const override { return {"--fault:error@2:0x08000020"}; }
};

TEST_F(GatewayDriveToKora4RefusedBitRateTest, AFailedBitRateWriteFailsTheCommandBeforeStoreAndReset)
{
    uint32_t errorCode = 0;
    // 500000 differs from the drive's starting rate, so the second request really is a write.
    // Device access added before this call would shift the count and let the error hit another
    // request.
    EXPECT_EQ(SetGatewaySetting(500000, &errorCode), 0);
    EXPECT_EQ(errorCode, 0x08000020u);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(kCanBitRate, 0), 0);
}

TEST(GatewayDriveToKora4IdentificationWithoutDeviceTest, SetGatewaySettingNeedsASerialStack)
{
    CGatewayDriveToKora4 gateway;
    CCommand_KMX_Gateway command(0xF0002);
    // Dispatched straight to the gateway with no manager and handle 0. The command must be refused
    // for want of a serial stack before it reaches for the device.
    EXPECT_EQ(gateway.DispatchCommand(&command, nullptr, 0, 0), 0);
    uint32_t code = 0;
    command.GetErrorCode(&code);
    EXPECT_EQ(code, ErrorCode::kFunctionNotSupported);
}

// The ways that the simulated serial drive does not offer: LSS over "CANopen", the SII EEPROM and
// ESC registers over "EtherCAT-CoE", and the device-name fall-back.
namespace
{
int RunOn(CGateway& gateway, CCommandRoot& command, CDeviceCommandSetManager& manager, uint32_t handle)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(&manager, handle, 0);
    // Detached again after the run, so that a command which a test keeps and runs a second time
    // holds no gateway pointer in between.
    command.SetGateway(nullptr);
    return result;
}

uint32_t CodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

template <class TValue>
void Input(CCommandRoot& command, int index, TValue value)
{
    // The size comes from TValue, so callers name the type explicitly; a bare literal would be
    // passed as a four-byte int. A failed ASSERT here leaves only this helper and the test goes
    // on.
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value)));
}
}

TEST(GatewayDriveToKora4LssIdentifyTest, StartIdentifySelectsTheIdentityAndNeedsTheAnswer0x44)
{
    CManualClockScope clock;
    CScriptedKora4Dcs dcs;
    dcs.m_stackName = "CANopen";
    dcs.m_pendingLssFrames = 3;  // answers left over from an earlier exchange
    bool answer = true;
    dcs.m_intercept = [&](CCommandRoot& command) {
        uint8_t first = 0;
        // The answer is put in place only when the fourth frame, 0x43, goes out. If the gateway
        // drained old frames after that point it would throw the real answer away, and if it never
        // drained them it would read an old one first.
        if (command.GetCommandId() == 0x70040 && command.GetParameterData(0, &first, 1) && first == 0x43 && answer)
        {
            dcs.m_pendingLssFrames = 1;
        }
        // False in both cases: the frame is still sent and recorded, the hook only adds the answer
        // to it.
        return false;
    };
    CGatewayDriveToKora4 gateway;
    CCommand_KMX_Scanning start(0xD0032);
    Input<uint8_t>(start, 0, 2);
    Input<uint32_t>(start, 1, 0x000000FB);
    Input<uint32_t>(start, 2, 0x04020001);
    // The lowest revision that gets the LSS way; 0x015FFFFF at the end of the test is one below
    // it. It is also below 0x01700000, so the object way cannot step in.
    Input<uint32_t>(start, 3, 0x01600000);
    Input<uint32_t>(start, 4, 0x00001234);
    Input<uint16_t>(start, 5, 100);
    EXPECT_EQ(RunOn(gateway, start, dcs, CScriptedKora4Dcs::kHandle), 1) << std::hex << CodeOf(start);

    // All nodes stopped first, the old answers drained, then the four selective frames in order.
    const auto nmt = dcs.CallsOf(0x70020);
    ASSERT_FALSE(nmt.empty());
    // For NMT the recorded call carries the node id in index and the command in size: node 0
    // addresses all nodes, and 2 stops them.
    EXPECT_EQ(nmt[0].index, 0);
    EXPECT_EQ(nmt[0].size, 2u);
    const auto frames = dcs.CallsOf(0x70040);
    ASSERT_EQ(frames.size(), 4u);
    // Each frame is a command byte, one 32-bit identity value with the lowest byte first, and
    // zeros up to 8 bytes. The product code 0x04020001 becomes 01 00 02 04 behind 0x41. Inputs 1
    // to 4 map to the frames 0x40 to 0x43 in that order.
    const std::vector<uint8_t> expected[4] = {{0x40, 0xFB, 0, 0, 0, 0, 0, 0},
                                              {0x41, 0x01, 0x00, 0x02, 0x04, 0, 0, 0},
                                              {0x42, 0x00, 0x00, 0x60, 0x01, 0, 0, 0},
                                              {0x43, 0x34, 0x12, 0x00, 0x00, 0, 0, 0}};
    for (int frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(frames[frame].data, expected[frame]) << frame;
    }

    // Without an answer the identification fails.
    answer = false;
    // The hook stays installed and sees the frames of this second run too, but with the flag off
    // it no longer queues an answer.
    dcs.ClearCalls();
    EXPECT_EQ(RunOn(gateway, start, dcs, CScriptedKora4Dcs::kHandle), 0);
    EXPECT_EQ(start.GetStatus(), CommandStatus::Failed);

    // Stopping sends "switch state global waiting", then NMT enter pre-operational to all nodes.
    CCommand_KMX_Scanning stop(0xD0033);
    Input<uint8_t>(stop, 0, 2);
    // The revision sits at input 2 here, not at 3 as for the start.
    Input<uint32_t>(stop, 2, 0x01600000);
    dcs.ClearCalls();
    EXPECT_EQ(RunOn(gateway, stop, dcs, CScriptedKora4Dcs::kHandle), 1) << std::hex << CodeOf(stop);
    ASSERT_EQ(dcs.CallsOf(0x70040).size(), 1u);
    EXPECT_EQ(dcs.CallsOf(0x70040)[0].data, (std::vector<uint8_t>{0x04, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(dcs.CallsOf(0x70020).size(), 1u);
    EXPECT_EQ(dcs.CallsOf(0x70020)[0].index, 0);
    EXPECT_EQ(dcs.CallsOf(0x70020)[0].size, 0x80u);

    // A revision below the LSS firmware gets neither way.
    Input<uint32_t>(start, 3, 0x015FFFFF);
    dcs.ClearCalls();
    EXPECT_EQ(RunOn(gateway, start, dcs, CScriptedKora4Dcs::kHandle), 0);
    EXPECT_EQ(CodeOf(start), ErrorCode::kFunctionNotSupported);
    // Refused before anything is sent. This matters because a start begins by stopping all nodes,
    // and a late refusal would leave them stopped.
    EXPECT_TRUE(dcs.Calls().empty());
}

TEST(GatewayDriveToKora4DeviceNameTest, TheNameIsAsLongAsItIsOnBothWays)
{
    CScriptedKora4Dcs dcs;
    CGatewayDriveToKora4 gateway;
    dcs.SetObject(0x1008, 0, {'A', 'b', 'c'});
    CCommand_KMX_Scanning command(0xD0003);
    EXPECT_EQ(RunOn(gateway, command, dcs, CScriptedKora4Dcs::kHandle), 1) << std::hex << CodeOf(command);
    EXPECT_EQ(command.GetReturnParameterLength(0), 3u);

    // A device that refuses the segmented read gives its name the expedited way.
    dcs.SetObject(0x1008, 0, {'W', 'x', 'y', 'z'});
    dcs.m_intercept = [](CCommandRoot& command) {
        if (command.GetCommandId() != 0x70011)
        {
            return false;
        }
        CErrorInfo errorInfo;
        errorInfo.SetError(0x06010001);
        // Refuses only the segmented read, with an SDO abort code of the device. The other reads
        // pass through the hook, so the name can still be fetched with the expedited command.
        command.SetResult(0, &errorInfo);
        return true;
    };
    EXPECT_EQ(RunOn(gateway, command, dcs, CScriptedKora4Dcs::kHandle), 1) << std::hex << CodeOf(command);
    std::vector<uint8_t> name(command.GetReturnParameterLength(0));
    // An ASSERT because the next line copies four bytes into this buffer, which is only as long as
    // the returned name.
    ASSERT_EQ(name.size(), 4u);
    command.GetReturnParameterData(0, name.data(), 4);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Wxyz");
}

// The serial number is all 8 bytes of its object or none: an object of fewer bytes fails the
// command and hands out no part of it.
TEST(GatewayDriveToKora4SerialNumberTest, OnlyAllEightBytesAreASerialNumber)
{
    const struct
    {
        std::vector<uint8_t> object;
        int result;
        uint32_t code;
        // The object holds the number with its lowest byte first: the bytes 1 to 8 read as
        // 0x0807060504030201. For the short objects 0 is expected, not the part that did arrive,
        // which would be 0x04030201 for four bytes.
        uint64_t serialNumber;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 0, 0x0807060504030201},
        {{1, 2, 3, 4, 5, 6}, 0, ErrorCode::kBadDataSizeReceived, 0},
        {{1, 2, 3, 4}, 0, ErrorCode::kBadDataSizeReceived, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.object.size());
        CScriptedKora4Dcs dcs;
        CGatewayDriveToKora4 gateway;
        dcs.SetObject(0x2100, 1, entry.object);
        CCommand_KMX_Firmware command(0x70002);
        EXPECT_EQ(RunOn(gateway, command, dcs, CScriptedKora4Dcs::kHandle), entry.result);
        EXPECT_EQ(CodeOf(command), entry.code);
        // Neither 0 nor the full number, so a return value that is never copied out cannot pass
        // for a right answer.
        uint64_t serialNumber = 0xFFFF;
        command.GetReturnParameterData(0, &serialNumber, sizeof(serialNumber));
        EXPECT_EQ(serialNumber, entry.serialNumber);
    }
}

TEST(GatewayDriveToKora4CleanupTest, ADirectNodeGetsTheProtocolStacksCleanupWithTheFlagUnchanged)
{
    CScriptedKora4Dcs dcs;
    CGatewayDriveToKora4 gateway;
    int layer = 0;
    // Starts at 0 while the command is given 1, so the last check also fails if the protocol
    // stack's command is never sent.
    uint32_t flag = 0;
    CStdStr name;
    dcs.m_intercept = [&](CCommandRoot& command) {
        // 64 is the id of the protocol stack's own cleanup, a different command from the 0x70011
        // that the test runs. The hook notes what it carries and lets it go on.
        if (command.GetCommandId() == 64)
        {
            layer = command.GetLayer();
            name = command.GetName();
            command.GetParameterData(0, &flag, sizeof(flag));
        }
        return false;
    };
    CCommand_KMX_Firmware cleanup(0x70011);
    Input<uint32_t>(cleanup, 0, 1);
    EXPECT_EQ(RunOn(gateway, cleanup, dcs, CScriptedKora4Dcs::kHandle), 1) << std::hex << CodeOf(cleanup);
    EXPECT_EQ(layer, Layer::Protocol);
    EXPECT_EQ(name, "Cleanup Communication");
    EXPECT_EQ(flag, 1u);
}

TEST(GatewayDriveToKora4EtherCatTest, IdentityComesFromTheSiiEepromAndNeverFromObjects)
{
    CEtherCatDcsManagerFake dcs;
    // The word holds the size in Kibit less one: 1 means 2 Kibit, which is 256 bytes.
    dcs.SetSiiWord(0x3E, 1);  // 256 bytes of EEPROM
    dcs.SetSiiWord(8, 0x00FB);
    // The identity values take two words each with the low word first: 0x0001 and 0x0402 make
    // 0x04020001. For the values at words 8 and 14 only the low word is set, so their upper halves
    // are expected to be 0.
    dcs.SetSiiWord(10, 0x0001);
    dcs.SetSiiWord(11, 0x0402);
    dcs.SetSiiWord(12, 0x0000);
    dcs.SetSiiWord(13, 0x0170);
    dcs.SetSiiWord(14, 0x5678);
    // Strings category (one string, "Drive"), then the general category naming string 1.
    dcs.SetSiiWord(0x40, 10);
    // A category is a type word, a length in words and the data. Four words are the 8 bytes below:
    // the count 1, the length 5, five letters and one filler byte. The next category therefore
    // starts at 0x42 + 4 = 0x46.
    dcs.SetSiiWord(0x41, 4);
    const uint8_t strings[] = {1, 5, 'D', 'r', 'i', 'v', 'e', 0};
    // The array is indexed in bytes while SII addresses count words, hence the factor 2.
    std::memcpy(&dcs.m_sii[0x42 * 2], strings, sizeof(strings));
    dcs.SetSiiWord(0x46, 30);
    dcs.SetSiiWord(0x47, 16);
    // Byte 2 of the category's data holds the number of the string, counted from 1.
    dcs.m_sii[0x48 * 2 + 2] = 1;
    // The end mark sits where the next type word would be: 0x48 plus the 16 words of the general
    // category is 0x58. A search through the categories stops here.
    dcs.SetSiiWord(0x58, 0xFFFF);
    CGatewayDriveToKora4 gateway;

    const struct
    {
        uint32_t id;
        uint32_t expected;
    } cases[] = {{0xD0001, 0x000000FB}, {0xD0004, 0x04020001}, {0xD0005, 0x01700000}, {0xD0006, 0x00005678}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << entry.id);
        CCommand_KMX_Scanning command(entry.id);
        EXPECT_EQ(RunOn(gateway, command, dcs, 1), 1) << std::hex << CodeOf(command);
        uint32_t value = 0;
        command.GetReturnParameterData(0, &value, sizeof(value));
        EXPECT_EQ(value, entry.expected);
    }

    CCommand_KMX_Scanning name(0xD0003);
    EXPECT_EQ(RunOn(gateway, name, dcs, 1), 1) << std::hex << CodeOf(name);
    std::vector<uint8_t> text(name.GetReturnParameterLength(0));
    // With an empty name data() may be null, so the copy is skipped and the comparison below
    // reports the missing name.
    if (!text.empty())
    {
        name.GetReturnParameterData(0, text.data(), static_cast<uint32_t>(text.size()));
    }
    EXPECT_EQ(std::string(text.begin(), text.end()), "Drive");

    // No device type over EtherCAT: a failure without a code and without any device access.
    const size_t before = dcs.m_commandIds.size();
    CCommand_KMX_Scanning deviceType(0xD0002);
    EXPECT_EQ(RunOn(gateway, deviceType, dcs, 1), 0);
    EXPECT_EQ(deviceType.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CodeOf(deviceType), 0u);
    // Equal counts mean that the refusal sent no command at all, not even a read of the EEPROM.
    EXPECT_EQ(dcs.m_commandIds.size(), before);
    // Counted over the whole test, so this covers the identity values and the name above as well:
    // none of them came from an object read.
    EXPECT_EQ(dcs.CountCommands(0x70010), 0u);
    EXPECT_EQ(dcs.CountCommands(0x70011), 0u);
}

TEST(GatewayDriveToKora4EtherCatTest, TheStationAddressIsTheEscRegister0x0010)
{
    CEtherCatDcsManagerFake dcs;
    // Registers hold the lowest byte first. Both addresses have two different bytes, so a swap
    // would show: 34 12 must read as 0x1234, and 0x1001 must be written as 01 10.
    dcs.m_registers[0x0010] = {0x34, 0x12};
    CGatewayDriveToKora4 gateway;
    CCommand_KMX_Scanning read(0xD0013);
    EXPECT_EQ(RunOn(gateway, read, dcs, 1), 1) << std::hex << CodeOf(read);
    uint16_t stationId = 0;
    read.GetReturnParameterData(0, &stationId, sizeof(stationId));
    EXPECT_EQ(stationId, 0x1234);

    CCommand_KMX_Scanning write(0xD0014);
    Input<uint16_t>(write, 0, 0x1001);
    EXPECT_EQ(RunOn(gateway, write, dcs, 1), 1) << std::hex << CodeOf(write);
    ASSERT_FALSE(dcs.m_registerWrites.empty());
    EXPECT_EQ(dcs.m_registerWrites.back().address, 0x0010);
    EXPECT_EQ(dcs.m_registerWrites.back().data, (std::vector<uint8_t>{0x01, 0x10}));
}
