// The Brel drive table: what the translations with decisions of their own send, the mended
// current set-points and fault reset, the enable sequence, identification and the set 0x10.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/brel/GatewayDriveToBrel.h"
#include "tests/family_gateways/brel/BrelTestSupport.h"

namespace
{
using namespace TorvTest;
using namespace BrelTest;
using namespace KmxCommandId;
using D = CScriptedTorvDcs;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Drives the Brel table against a scripted lower command set: a test seeds object values in m_dcs,
// runs a KMX command through the gateway, then compares its status, error code and returns, and
// the writes that m_dcs recorded. The call log grows from command to command, so ClearCalls has to
// come between the setup and the run whose writes are compared. Many tests are tables of cases
// that share one m_dcs, which is why each pass seeds again the objects it depends on. Expected
// writes are pairs of an object key and a value, and their order counts.
class GatewayDriveToBrelTest : public CBrelScriptedTest
{
protected:
    // A command of an id no catalogue defines (set 0x10), with one return of the given width.
    std::unique_ptr<CCommandRoot> RunUncatalogued(uint32_t commandId, int returnType)
    {
        auto command = std::make_unique<CCommandRoot>();
        command->SetCommand("BrelOnly", Layer::Application, commandId);
        // With Void the command has no return parameter, so a caller can check only its status and
        // the writes; with another type the caller reads return 0.
        if (returnType != ParameterType::Void)
        {
            command->AddReturnParameter(0, "value", returnType);
        }
        RunCommand(*command);
        return command;
    }
};

// The modes -1, -2 and -3 become 7 minus the mode, so -1 gives 8 and -3 gives 10. Modes outside
// that group pass unchanged: 3 stays 3, and -6 goes out as its two's complement byte, 256 - 6 =
// 250 = 0xFA.
TEST_F(GatewayDriveToBrelTest, OperationModesBelowZeroAreTheDevicesOwn)
{
    for (const auto& [mode, written] : {std::pair<int8_t, uint32_t>{-1, 8}, {-2, 9}, {-3, 10}, {3, 3}, {-6, 0xFA}})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // Every pass starts from mode 0, so the mode written by the pass before cannot influence
        // the next one.
        m_dcs.SetValue<uint8_t>(0x6060, 0, 0);
        m_dcs.ClearCalls();
        EXPECT_EQ(Run(OperationMode::kSetOperationMode, mode)->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6060, 0), written}}));
    }
}

// The value written is current x 1000 / nominal current, rounded to the nearest: 1234 x 1000 /
// 5000 = 246.8 becomes 247. Both commands share the scale and the 16-bit limit but differ on a
// nominal current of 0.
TEST_F(GatewayDriveToBrelTest, CurrentSetPointsArePerMilleOfTheNominalCurrentInSixteenBits)
{
    // When writes is false the test expects no write at all, and written is not looked at. A code
    // of 0 together with Failed means a failure that carries no error code.
    struct SCase
    {
        uint32_t commandId;
        int64_t value;
        uint32_t nominal;
        uint16_t object;
        bool writes;
        uint16_t written;
        uint32_t code;
        int status;
    };
    const uint32_t must = OperationMode::kSetCurrentMustWithNominalCurrent;
    const uint32_t offset = OperationMode::kSetCurrentOffsetValue;
    for (const SCase& entry : {
             // A nominal current of 0 must not lead to a division: the set-point command then
             // writes 0 and succeeds, while the offset command fails with code 0 and writes
             // nothing. The offset of -200000 gives -40000 per mille, below the 16-bit minimum of
             // -32768, so the range is checked on the negative side too.
             SCase{must, 1234, 5000, 0x6071, true, 247, 0, CommandStatus::Successful},
             SCase{must, -1234, 5000, 0x6071, true, static_cast<uint16_t>(-247), 0, CommandStatus::Successful},
             SCase{must, 1234, 0, 0x6071, true, 0, 0, CommandStatus::Successful},
             // 40 x the nominal current is 40000 per mille: no 16-bit value holds it.
             SCase{must, 200000, 5000, 0x6071, false, 0, ErrorCode::kSdoValueRangeExceeded, CommandStatus::Failed},
             SCase{offset, 2500, 5000, 0x60B2, true, 500, 0, CommandStatus::Successful},
             SCase{offset, -2500, 5000, 0x60B2, true, static_cast<uint16_t>(-500), 0, CommandStatus::Successful},
             SCase{offset, 2500, 0, 0x60B2, false, 0, 0, CommandStatus::Failed},
             SCase{offset, -200000, 5000, 0x60B2, false, 0, ErrorCode::kSdoValueRangeExceeded,
                   CommandStatus::Failed},
         })
    {
        SCOPED_TRACE(entry.value);
        m_dcs.SetValue<uint16_t>(entry.object, 0, 0x5555);
        m_dcs.ClearCalls();
        // The cast keeps the two's complement bits of a negative current, so -1234 travels as
        // 0xFFFFFFFFFFFFFB2E and the gateway has to take it as signed again.
        const auto command = Run(entry.commandId, static_cast<uint64_t>(entry.value), entry.nominal);
        EXPECT_EQ(command->GetStatus(), entry.status);
        EXPECT_EQ(ErrorCodeOf(*command), entry.code);
        EXPECT_EQ(m_dcs.Writes(), (entry.writes ? Writes{{Key(entry.object, 0), entry.written}} : Writes{}));
    }
}

// Bit 3 of the statusword marks the fault. It is set in both 0x0028 and 0x0008, which differ only
// in bit 5, and both must give the same two writes.
TEST_F(GatewayDriveToBrelTest, ClearFaultResetsAFaultWhateverBitFiveSays)
{
    struct SCase
    {
        uint16_t statusword;
        Writes writes;
    };
    // A fault is reset by a rising edge of controlword bit 7, hence 0x0000 first and 0x0080 after
    // it. For the warning, bit 7 is added to the present controlword: 0x000F | 0x0080 = 0x008F.
    // With 0x0027 neither bit 3 nor bit 7 is set, so nothing is written and the command still
    // succeeds.
    for (const SCase& entry : {SCase{0x0028, {{Key(0x6040, 0), 0x0000}, {Key(0x6040, 0), 0x0080}}},
                               SCase{0x0008, {{Key(0x6040, 0), 0x0000}, {Key(0x6040, 0), 0x0080}}},
                               // A warning (bit 7) is acknowledged by setting bit 7 of the controlword.
                               SCase{0x00A7, {{Key(0x6040, 0), 0x008F}}},
                               SCase{0x0027, {}}})
    {
        SCOPED_TRACE(entry.statusword);
        m_dcs.SetValue<uint16_t>(0x6041, 0, entry.statusword);
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0x000F);
        m_dcs.ClearCalls();
        for (const uint32_t id : {StateMachine::kClearFault, ErrorHandling::kClearDeviceErrors})
        {
            // The first command may leave 0x0080 or 0x008F in the controlword. The second id has
            // to start from 0x000F again, because the expected 0x008F is built on the value found
            // there.
            m_dcs.SetValue<uint16_t>(0x6040, 0, 0x000F);
            m_dcs.ClearCalls();
            EXPECT_EQ(Run(id)->GetStatus(), CommandStatus::Successful);
            EXPECT_EQ(m_dcs.Writes(), entry.writes);
        }
    }
}

TEST_F(GatewayDriveToBrelTest, EnableRunsTheStateMachineAndFailsFromFault)
{
    // 0x0240 is the state switch on disabled. From there the drive needs two steps, 0x0006 to
    // become ready and 0x000F to switch on and enable operation.
    AddDriveObjects(0x0240);
    EXPECT_EQ(Run(StateMachine::kSetEnableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0006}, {Key(0x6040, 0), 0x000F}}));

    // The first command left the scripted drive enabled, so enabling again succeeds without
    // touching the controlword.
    m_dcs.ClearCalls();
    EXPECT_EQ(Run(StateMachine::kSetEnableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(m_dcs.Writes().empty());

    // Bit 3 of 0x0208 reports a fault. Enabling does not clear it on its own: the command fails
    // before any controlword is written, and the fault has to be reset by a command of its own.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0208);
    m_dcs.ClearCalls();
    const auto fault = Run(StateMachine::kSetEnableState);
    EXPECT_EQ(ErrorCodeOf(*fault), ErrorCode::kCommandFailed);
    EXPECT_TRUE(m_dcs.Writes().empty());
}

TEST_F(GatewayDriveToBrelTest, DeviceStateNumbersAndQuickStop)
{
    struct SCase
    {
        uint16_t statusword;
        uint32_t number;
        uint32_t isDisabled;
    };
    // The state number comes from the low bits of the statusword: operation enabled (0x0227) is 2,
    // quick stop active (0x0207) is 3, fault and fault reaction (0x0208, 0x020F) are both 4, and
    // the remaining states here are 1. A drive counts as disabled in states 1 and 4, so a fault is
    // disabled but an active quick stop is not.
    for (const SCase& entry : {SCase{0x0240, 1, 1}, SCase{0x0221, 1, 1}, SCase{0x0227, 2, 0}, SCase{0x0207, 3, 0},
                               SCase{0x0208, 4, 1}, SCase{0x020F, 4, 1}, SCase{0x0200, 1, 1}})
    {
        SCOPED_TRACE(entry.statusword);
        m_dcs.SetValue<uint16_t>(0x6041, 0, entry.statusword);
        EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetDeviceState), 0), entry.number);
        EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kIsDeviceDisabled), 0), entry.isDisabled);
    }
    AddDriveObjects(0x0227);
    m_dcs.ClearCalls();
    // State 3 is the quick stop. From operation enabled it takes the single controlword 0x0002, in
    // which bit 2 is clear to ask for the quick stop and bit 1 stays set.
    EXPECT_EQ(Run(StateMachine::kSetDeviceState, uint32_t{3})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x0002}}));
    // 7 is none of the state numbers. The command fails, yet with error code 0, so a caller has to
    // look at the status and not at the code alone.
    const auto unknown = Run(StateMachine::kSetDeviceState, uint32_t{7});
    EXPECT_EQ(unknown->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*unknown), 0u);
}

TEST_F(GatewayDriveToBrelTest, NmtPreoperationalIsBitNineClear)
{
    // Only bit 9 (0x0200) decides: 0x0027 and 0x0227 differ in nothing else and give opposite
    // answers, and the fault in 0x0208 does not matter.
    for (const auto& [statusword, answer] : {std::pair<uint16_t, uint32_t>{0x0027, 1}, {0x0227, 0}, {0x0208, 0}})
    {
        m_dcs.SetValue<uint16_t>(0x6041, 0, statusword);
        EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kIsDeviceNmtPreoperational), 0), answer) << statusword;
    }
}

TEST_F(GatewayDriveToBrelTest, MoveWithVelocityLeavesQuickStopFirst)
{
    AddDriveObjects(0x0207);
    m_dcs.SetValue<uint32_t>(0x60FF, 0, 0);
    // Without an effect the statusword stays at 0x0207, quick stop active, whatever is written, so
    // the expected controlwords do not depend on a drive that moves on in between.
    m_dcs.m_controlwordEffect = nullptr;
    EXPECT_EQ(Run(OperationMode::kMoveWithVelocity, int32_t{-300})->GetStatus(), CommandStatus::Successful);
    // The target velocity goes out before the first controlword, so the drive already has the new
    // value when it leaves the quick stop. -300 is 0xFFFFFED4 in 32 bits.
    EXPECT_EQ(m_dcs.Writes(),
              (Writes{{Key(0x60FF, 0), 0xFFFFFED4}, {Key(0x6040, 0), 0x000F}, {Key(0x6040, 0), 0x000F}}));
}

TEST_F(GatewayDriveToBrelTest, SensorTypeFromTheArrangementAndItsSelector)
{
    struct SCase
    {
        uint32_t arrangement;
        uint32_t selectors;
        bool succeeds;
        uint16_t type;
    };
    // These five objects keep their values through all cases, so the type found varies only with
    // the arrangement and the selectors.
    m_dcs.SetValue<uint16_t>(0x3010, 2, 0x0002);
    m_dcs.SetValue<uint16_t>(0x3012, 3, 0x0000);
    m_dcs.SetValue<uint16_t>(0x3013, 3, 0xFFFF);
    m_dcs.SetValue<uint16_t>(0x3019, 2, 0x0000);
    m_dcs.SetValue<uint16_t>(0x3020, 2, 0x0001);
    // Each arrangement looks at its own byte of the selectors: 0x10000 at the lowest, 0x20000 at
    // the second and 0x30000 at the third. With 0x20000, for example, the selector 0x0300 has 3 in
    // the second byte and gives type 4. Selector values without a type (0x20, 0x0700) and the
    // arrangement 0x40000 fail. Type 0 is also a valid answer, so only the status tells it from a
    // failure.
    for (const SCase& entry : {SCase{0x10000, 0x00, true, 0}, SCase{0x10000, 0x10, true, 3},
                               SCase{0x10000, 0x20, false, 0}, SCase{0x20000, 0x0100, true, 1},
                               SCase{0x20000, 0x0300, true, 4}, SCase{0x20000, 0x0600, true, 12},
                               SCase{0x20000, 0x0900, true, 11}, SCase{0x20000, 0x0700, false, 0},
                               SCase{0x30000, 0x010000, true, 6}, SCase{0x40000, 0, false, 0}})
    {
        SCOPED_TRACE(entry.arrangement | entry.selectors);
        m_dcs.SetValue<uint32_t>(0x3000, 2, entry.arrangement);
        m_dcs.SetValue<uint32_t>(0x3000, 1, entry.selectors);
        const auto command = Run(Configuration::kGetSensorType);
        EXPECT_EQ(command->GetStatus(), entry.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        EXPECT_EQ(Return<uint16_t>(*command, 0), entry.type);
    }
}

TEST_F(GatewayDriveToBrelTest, MainSensorResolutionFallsBackToTheSensorsOwnObjects)
{
    // Arrangement 0x10000 with selector 0x10 is sensor type 3. Its resolution is then six times
    // the value in 0x3001:3, here 6 x 7 = 42.
    m_dcs.SetValue<uint32_t>(0x3000, 2, 0x10000);
    m_dcs.SetValue<uint32_t>(0x3000, 1, 0x10);
    m_dcs.SetValue<uint8_t>(0x3001, 3, 7);
    const auto command = Run(Configuration::kGetMainSensorResolution);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 42u);

    // A resolution in 0x3000:5 goes before the one worked out from the sensor's own objects, which
    // are still in place here.
    m_dcs.SetValue<uint32_t>(0x3000, 5, 2048);
    EXPECT_EQ(Return<uint32_t>(*Run(Configuration::kGetMainSensorResolution), 0), 2048u);
}

TEST_F(GatewayDriveToBrelTest, IdentifyByObjectOrLssDependsOnTheStackAndTheObject)
{
    // The four 32-bit arguments are the identity in the order in which LSS selects by it: vendor,
    // product code, revision and serial number.
    const auto startIdentify = [&](uint8_t mode) {
        return Run(Scanning::kStartIdentify, mode, uint32_t{0xFB}, uint32_t{0x02000001}, uint32_t{0x01000000},
                   uint32_t{0x4321}, uint16_t{50});
    };
    // Serial stack, no identify object.
    m_dcs.m_stackName = "ZELTO SERIAL V2";
    // Mode 1 is known but cannot be carried out on this stack, while mode 7 is no mode at all. The
    // bad mode takes precedence over the missing support, hence the two different codes.
    EXPECT_EQ(ErrorCodeOf(*startIdentify(1)), ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(ErrorCodeOf(*startIdentify(7)), ErrorCode::kBadParameter);

    // CANopen, no identify object: the LSS sequence; the device answers 0x44.
    m_dcs.m_stackName = "CANopen";
    m_dcs.ClearCalls();
    int lssReads = 0;
    std::vector<std::vector<uint8_t>> frames;
    // Returning false hands the command on to the handling of m_dcs itself; returning true ends it
    // with the result set here.
    m_dcs.m_intercept = [&](CCommandRoot& command) {
        if (command.GetCommandId() == kSendLssFrame)
        {
            std::vector<uint8_t> frame(command.GetParameterLength(0));
            command.GetParameterData(0, frame.data(), static_cast<uint32_t>(frame.size()));
            frames.push_back(frame);
            return false;
        }
        if (command.GetCommandId() != kReadLssFrame)
        {
            return false;
        }
        // The first read finds the bus empty; the answer comes after the four selections.
        const uint8_t answer[8] = {0x44, 0, 0, 0, 0, 0, 0, 0};
        if (lssReads++ == 0)
        {
            command.SetResult(0, nullptr);
            return true;
        }
        command.SetReturnParameterData(1, answer, sizeof(answer));
        command.SetResult(1, nullptr);
        return true;
    };
    EXPECT_EQ(startIdentify(1)->GetStatus(), CommandStatus::Successful);
    // Each frame has its command byte, then the value with its low byte first, then three zero
    // bytes: 0x02000001 becomes 01 00 00 02 and the serial number 0x4321 becomes 21 43 00 00. The
    // order 0x40 to 0x43 is fixed, as a node answers only after the last of the four has matched.
    EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{{0x40, 0xFB, 0, 0, 0, 0, 0, 0},
                                                         {0x41, 0x01, 0, 0, 0x02, 0, 0, 0},
                                                         {0x42, 0, 0, 0, 0x01, 0, 0, 0},
                                                         {0x43, 0x21, 0x43, 0, 0, 0, 0, 0}}));
    // In the log of an NMT call, size holds the service. 0x02 stops the nodes, and it is sent once
    // for the whole sequence.
    const auto nmt = m_dcs.CallsOf(kSendNmtService);
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(nmt[0].size, 0x02u);

    // With the identify object, mode 4 of StopIdentify writes 0 to it and sends no LSS frame.
    m_dcs.SetValue<uint8_t>(0x2EC1, 2, 1);
    m_dcs.ClearCalls();
    EXPECT_EQ(Run(Scanning::kStopIdentify, uint8_t{4})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x2EC1, 2), 0}}));
    EXPECT_TRUE(m_dcs.CallsOf(kSendLssFrame).empty());
    // Mode 2 is refused by IsIdentifying as a bad parameter, even though the identify object is
    // there.
    EXPECT_EQ(ErrorCodeOf(*Run(Scanning::kIsIdentifying, uint8_t{2})), ErrorCode::kBadParameter);
}

TEST_F(GatewayDriveToBrelTest, IsIdentifySupportedTellsEachWay)
{
    struct SCase
    {
        const char* stack;
        bool object;
        uint8_t mode;
        uint8_t supported;
    };
    // Mode 1 is supported on CANopen without the object, and on the serial stack only with it. A
    // mode that is not supported is an answer of 0 and not an error, so the command succeeds in
    // every case.
    for (const SCase& entry : {SCase{"CANopen", false, 1, 1}, SCase{"CANopen", false, 3, 0},
                               SCase{"ZELTO SERIAL V2", true, 1, 1}, SCase{"ZELTO SERIAL V2", true, 2, 0},
                               SCase{"ZELTO SERIAL V2", false, 1, 0}})
    {
        SCOPED_TRACE(std::string(entry.stack) + " " + std::to_string(entry.mode));
        m_dcs.m_stackName = entry.stack;
        // 0x06020000 is the SDO abort code for an object that does not exist. The object's value
        // is 0 in all cases, so its presence decides and not what it holds.
        m_dcs.Object(0x2EC1, 2).readError = entry.object ? 0 : 0x06020000;
        m_dcs.SetObject(0x2EC1, 2, {0});
        const auto command = Run(Scanning::kIsIdentifySupported, entry.mode);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(Return<uint8_t>(*command, 0), entry.supported);
    }
}

TEST_F(GatewayDriveToBrelTest, BrelOnlyCommandsOfSet0x10)
{
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    // The second id finds 0x001F left by the first, yet 0x000F has to go out again: bit 4 takes
    // effect on its rising edge, so it must fall before it is set.
    for (const uint32_t id : {0x100011u, 0x100021u})
    {
        m_dcs.ClearCalls();
        EXPECT_EQ(RunUncatalogued(id, ParameterType::Void)->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.Writes(), (Writes{{Key(0x6040, 0), 0x000F}, {Key(0x6040, 0), 0x001F}}));
    }
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x1237);
    EXPECT_EQ(Return<uint32_t>(*RunUncatalogued(0x100023, ParameterType::UInt32), 0), 1u);
    // The arrangement 0x20 has no code. It fails and leaves the return at 0 instead of giving the
    // code of a neighbour.
    for (const auto& [arrangement, code, status] :
         {std::tuple<uint32_t, uint8_t, int>{0x10, 0x01, CommandStatus::Successful},
          {0x80, 0x21, CommandStatus::Successful},
          {0x20, 0x00, CommandStatus::Failed}})
    {
        m_dcs.SetValue<uint32_t>(0x3000, 2, arrangement);
        const auto command = RunUncatalogued(0x100002, ParameterType::UInt8);
        EXPECT_EQ(command->GetStatus(), status);
        EXPECT_EQ(Return<uint8_t>(*command, 0), code);
    }
}

TEST_F(GatewayDriveToBrelTest, IdsOfOtherTablesAreNotServed)
{
    // The log is not cleared in the loop, so the empty call list proves for all ids so far that
    // the refusal came without asking the device.
    for (const uint32_t id : {StateMachine::kGetQuickStopState, CanOpen::kLoad, CanOpen::kRequestCANFrame})
    {
        const auto command = MakeKmxCommand(id);
        RunCommand(*command);
        EXPECT_EQ(ErrorCodeOf(*command), kErrorFunctionNotSupported) << std::hex << id;
        EXPECT_TRUE(m_dcs.Calls().empty());
    }
    // The number of rows is fixed here on purpose of comparison: a row added to the table or taken
    // from it needs this count changed as well.
    EXPECT_EQ(CGatewayDriveToBrel::Rows().size(), 71u);
}

TEST_F(GatewayDriveToBrelTest, Prax2IsTracedAndReportedUnderTheBrelNames)
{
    // A failure the gateway raises itself names the Drive 2 producer.
    m_dcs.m_stackName = "CANopen";
    // 12345 is no bit rate with a code, so the gateway itself refuses it and its own producer name
    // ends up in the error.
    const auto bad = Run(Scanning::kWriteTransferRate, uint32_t{12345});
    CErrorInfo badInfo;
    bad->GetErrorInfo(&badInfo);
    EXPECT_EQ(badInfo.GetErrorCode(), ErrorCode::kBadParameter);
    ASSERT_NE(badInfo.GetProducer(), nullptr);
    EXPECT_EQ(badInfo.GetProducer()->GetProducerName(), "GatewayDrive2ToBrel");
    CStdStr producer;
    ASSERT_TRUE(m_gateway.GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayDrive2ToBrel");
    const auto clone = m_gateway.Clone();
    // The producer name is the Brel one and cannot show which class was cloned, so the type is
    // checked: the clone has to remain a Prax2 gateway.
    EXPECT_NE(dynamic_cast<CGatewayDrive2ToPrax2*>(clone.get()), nullptr);
}
}
