// The Kora3 Drive 3 gateway on the simulated Kora3 device over "ZELTO SERIAL V2" / "RS232": object
// access of any size through the real serial stack, identity, the state machine and the axis, the
// device error list and the maker's store and reset commands.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora3/GatewayDrive3ToKora3.h"
#include "tests/family_gateways/SimulatorFixture.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <chrono>
#include <thread>

namespace
{
using namespace Kora3Test;
using namespace KmxCommandId;

// Runs the gateway's commands against a simulated drive that keeps state, so the tests check
// effects and not single writes: data comes back whole, the axis arrives, a fault appears and goes
// away, a stored value survives a reset. The steps within a test build on each other, which is why
// the preparing ones use ASSERT and stop the test. Movement takes real time, so the axis test
// polls or sleeps before it looks at the result.
class Kora3OnSimulatorTest : public CGatewayOnSimulatorTest<CGatewayDrive3ToKora3, CSimulatorFixture>
{
protected:
    std::string ModelName() const override { return "Kora3"; }
    std::string DeviceName() const override { return "KORA3"; }

    // Polls the position until it is the target, for at most 5 s.
    bool ReachesPosition(int32_t target)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            // The position is read before the first sleep, so an axis already at its target
            // returns at once.
            if (Return<int32_t>(*Run(Motion::kGetPositionIs), 0) == target)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(Kora3OnSimulatorTest, ObjectsOfEverySizeGoThereAndBack)
{
    // An ASSERT inside the helper leaves only the helper; the wrapper ends this test as well.
    ASSERT_NO_FATAL_FAILURE(ExpectObjectsTravelWhole(0x2201, 0, {1u, 3u, 4u, 5u, 8u, 63u, 64u, 300u, 1000u}));
    // Shorter than asked: zeros after its bytes.
    ASSERT_EQ(SetObject(0x2201, 0, {1, 2, 3, 4, 5, 6})->GetStatus(), CommandStatus::Successful);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{10});
    EXPECT_EQ(ReturnBytes(*read, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(Return<uint32_t>(*read, 1), 6u);
}

TEST_F(Kora3OnSimulatorTest, IdentityVersionsAndName)
{
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    EXPECT_EQ(Return<uint64_t>(*Run(Firmware::kGetSerialNumber), 0), 0x4321u);
    // On this serial stack the version comes from the device's objects, and it must agree with the
    // second value of kGetVersion below.
    EXPECT_EQ(Return<uint16_t>(*Run(EtherCat::kReadSoftwareVersion), 0), 0x2126);
    const auto version = Run(Device::kGetVersion);
    EXPECT_EQ(Return<uint16_t>(*version, 0), 0x6220);
    EXPECT_EQ(Return<uint16_t>(*version, 1), 0x2126);
    const auto name = ReturnBytes(*Run(Scanning::kReadDeviceName), 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Kora3 Simulator");
    // The register commands are EtherCAT's only.
    const auto station = Run(Scanning::kReadStationId);
    EXPECT_EQ(station->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*station), ErrorCode::kFunctionNotSupported);
}

TEST_F(Kora3OnSimulatorTest, EnabledAxisMovesToItsTarget)
{
    // Mode 1 is profile position, which the move below needs. It is chosen while the axis is still
    // disabled.
    ASSERT_EQ(Run(OperationMode::kSetOperationMode, int8_t{1})->GetStatus(), CommandStatus::Successful);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*enable);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    // The inputs are the target 500, absolute, and not immediate.
    const auto move = Run(OperationMode::kMoveToPosition, int32_t{500}, uint32_t{1}, uint32_t{0});
    ASSERT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*move);
    EXPECT_TRUE(ReachesPosition(500));
    EXPECT_EQ(Return<uint32_t>(*Run(Motion::kGetMovementState), 0), 1u);

    // Mode 3 is profile velocity, in which the drive follows a speed and has no target position to
    // stop at.
    ASSERT_EQ(Run(OperationMode::kSetOperationMode, int8_t{3})->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(Run(OperationMode::kMoveWithVelocity, int32_t{1000})->GetStatus(), CommandStatus::Successful);
    // Gives the axis time to get up to speed, since the check below expects exactly 1000.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Return<int32_t>(*Run(Motion::kGetVelocityIs), 0), 1000);
    EXPECT_EQ(Run(StateMachine::kSetDisableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
}

TEST_F(Kora3OnSimulatorTest, DeviceErrorIsListedAndCleared)
{
    // The simulator's control object raises a device error.
    ASSERT_EQ(SetObject(0x5F00, 1, {0x20, 0x73, 0, 0})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetFaultState), 0), 1u);
    EXPECT_EQ(Return<uint8_t>(*Run(ErrorHandling::kGetNbOfDeviceErrors), 0), 1u);
    // The bytes 0x20 and 0x73 written above are read low byte first, which gives 0x7320. The first
    // error is number 1, not 0.
    EXPECT_EQ(Return<uint32_t>(*Run(ErrorHandling::kGetDeviceErrorCode, uint8_t{1}), 0), 0x7320u);
    // Number 0 is accepted as well but is not an error entry: it answers 4 while the list holds
    // one error.
    EXPECT_EQ(Return<uint32_t>(*Run(ErrorHandling::kGetDeviceErrorCode, uint8_t{0}), 0), 4u);
    EXPECT_EQ(Run(StateMachine::kClearFault)->GetStatus(), CommandStatus::Successful);
    // Clearing has to end the fault state and empty the list; the two are read by separate
    // commands.
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetFaultState), 0), 0u);
    EXPECT_EQ(Return<uint8_t>(*Run(ErrorHandling::kGetNbOfDeviceErrors), 0), 0u);
}

TEST_F(Kora3OnSimulatorTest, StoredValuesOutliveTheResetAndRestoreBringsBackTheConfiguredOnes)
{
    // 1234 differs from the configured 2000, so the two reads below tell a stored value from a
    // restored one.
    ASSERT_EQ(Run(Configuration::kSetMaxFollowingError, uint32_t{1234})->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(Run(CanOpen::kStore)->GetStatus(), CommandStatus::Successful);
    // The reset comes after the store; a value that was only set and not stored could not be
    // expected to survive it.
    const auto reset = Run(ErrorHandling::kResetDevice, uint32_t{1});
    ASSERT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*reset);
    EXPECT_EQ(Return<uint32_t>(*Run(Configuration::kGetMaxFollowingError), 0), 1234u);
    ASSERT_EQ(Run(CanOpen::kRestore)->GetStatus(), CommandStatus::Successful);
    // Restored values take effect with the next reset, so the value is read only after this one.
    ASSERT_EQ(Run(ErrorHandling::kResetDevice, uint32_t{1})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(Configuration::kGetMaxFollowingError), 0), 2000u);
}
}
