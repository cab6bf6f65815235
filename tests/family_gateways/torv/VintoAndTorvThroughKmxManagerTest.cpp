// The simulated Torv and Vinto drives reached through the KMX manager on "DRIVE 2", "DRIVE 3",
// "CONTROLLER" and "AXIS" over "ZELTO SERIAL V2" / "RS232": objects of any size, the state machine
// and a profile move, the Drive 2 table (position compare, IPM buffer), parameter sets, and the one
// drive id that only Torv answers.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/KmxRouteFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

class VintoAndTorvThroughKmxManagerTest : public CKmxRouteTest
{
protected:
    // Every test starts its own simulator, with the model chosen by the route's device name, so
    // objects written in one test do not reach the next.
    void SetUp() override
    {
        StartOnSerialPort(SimulatorModelText(std::string(GetParam().device) == "TORV" ? "torv.sim" : "vinto.sim"));
    }

    bool IsVinto() const { return std::string(GetParam().device) == "VINTO"; }
};

}

TEST_P(VintoAndTorvThroughKmxManagerTest, ObjectsOfAnySizeTravelWhole)
{
    uint32_t read = 0;
    EXPECT_EQ(GetObject(0x6041, 0, 2, &read).size(), 2u);
    EXPECT_EQ(read, 2u);
    // 20 bytes asked of a shorter name: 20 bytes, the name's length read, zeros after it.
    const std::string expected = IsVinto() ? "Vinto Simulator" : "Torv Simulator";
    Bytes name = GetObject(0x1008, 0, 20, &read);
    EXPECT_EQ(read, expected.size());
    ASSERT_EQ(name.size(), 20u);
    Bytes padded(expected.begin(), expected.end());
    padded.resize(20, 0);
    EXPECT_EQ(name, padded);
    // The sizes step across two edges: 4 to 5 bytes, where CANopen data no longer fits an
    // expedited transfer, and 255 to 256, where a length no longer fits one byte.
    for (const uint32_t size : {1u, 4u, 5u, 255u, 256u, 300u})
    {
        Bytes written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            // Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so lost
            // or shifted data shows. Adding the size also changes every position from one pass to
            // the next: size 300 starts with 44, 51, 58, while size 256 started with 0, 7, 14.
            // Data left from the previous pass therefore cannot match.
            written[i] = static_cast<uint8_t>(i * 7 + size);
        }
        ASSERT_TRUE(SetObject(0x2201, 0, written)) << size;
        EXPECT_EQ(GetObject(0x2201, 0, size, &read), written) << size;
    }
}

TEST_P(VintoAndTorvThroughKmxManagerTest, EnablesTheDriveAndMovesTheAxis)
{
    // Confirms the starting state, so that the enabled state read below is the effect of the
    // command.
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);

    // 1000 relative and immediately, at the profile velocity of 1000 per second.
    const auto move = Run(OperationMode::kMoveToPosition, int32_t{1000}, uint32_t{0}, uint32_t{1});
    ASSERT_TRUE(Succeeded(*move)) << std::hex << KmxErrorCode(*move);
    int32_t position = 0;
    // Polls every 100 ms and stops as soon as the target is reached. The limit of 60 tries allows
    // about 6 seconds for a move that takes roughly one second plus its ramps.
    for (int attempt = 0; attempt < 60 && position != 1000; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        position = KmxReturn<int32_t>(*Run(Motion::kGetPositionIs), 0);
    }
    EXPECT_EQ(position, 1000);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Motion::kGetMovementState), 0), 1u);
}

TEST_P(VintoAndTorvThroughKmxManagerTest, Drive2TableReachesTheDevice)
{
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kSetPositionCompareParameter, uint8_t{1}, uint8_t{2}, uint8_t{3},
                               uint16_t{10}, uint16_t{20}, uint16_t{30})));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kEnablePositionCompare)));
    const auto parameters = Run(InputsOutputs::kGetPositionCompareParameter);
    // Returns are numbered like the inputs above, so indices 0, 2 and 4 must give back 1, 3 and
    // 20. The type read must match the width of the value sent.
    EXPECT_EQ(KmxReturn<uint8_t>(*parameters, 0), 1);
    EXPECT_EQ(KmxReturn<uint8_t>(*parameters, 2), 3);
    EXPECT_EQ(KmxReturn<uint16_t>(*parameters, 4), 20);

    ASSERT_TRUE(Succeeded(*Run(OperationMode::kClearIpmBuffer)));
    // Taken after the clear as a baseline, so the check below needs no fixed buffer size: one
    // added entry must use exactly one place.
    const uint32_t free = KmxReturn<uint32_t>(*Run(OperationMode::kGetFreeIpmBufferSize), 0);
    // The input is unsigned, so the velocity -2 travels as its two's complement bit pattern,
    // 0xFFFFFFFE.
    const auto add = Run(OperationMode::kAddPvtValueToIpmBuffer, uint32_t{0x1000}, static_cast<uint32_t>(-2), uint8_t{10});
    ASSERT_TRUE(Succeeded(*add)) << std::hex << KmxErrorCode(*add);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(OperationMode::kGetFreeIpmBufferSize), 0), free - 1);

    // Codes above the device's limit are refused: the release goes down to the first one taken.
    uint32_t read = 0;
    // Sets the limit to 11, low byte first. After the release, the object at 0x3151 must hold that
    // same 11.
    ASSERT_TRUE(SetObject(0x5F10, 0, {11, 0}));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kActivatePositionCompare, uint16_t{1}, uint32_t{1})));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kDeactivatePositionCompare, uint16_t{1})));
    EXPECT_EQ(GetObject(0x3151, 1, 2, &read), (Bytes{11, 0}));
    EXPECT_EQ(GetObject(0x2078, 2, 2, &read), (Bytes{0, 0}));
}

TEST_P(VintoAndTorvThroughKmxManagerTest, StoreAsAndLoadUseParameterSetZero)
{
    uint32_t read = 0;
    ASSERT_TRUE(SetObject(0x6081, 0, {7, 0, 0, 0}));
    const auto storeAs = Run(CanOpen::kStoreAs);
    ASSERT_TRUE(Succeeded(*storeAs)) << std::hex << KmxErrorCode(*storeAs);
    // Overwrites the stored 7 with 9, so that reading 7 after the load proves that the value came
    // from the stored set and not from the first write.
    ASSERT_TRUE(SetObject(0x6081, 0, {9, 0, 0, 0}));
    const auto load = Run(CanOpen::kLoad);
    ASSERT_TRUE(Succeeded(*load)) << std::hex << KmxErrorCode(*load);
    EXPECT_EQ(GetObject(0x6081, 0, 4, &read), (Bytes{7, 0, 0, 0}));
    // Braces make this one byte of value zero; parentheses would make an empty vector.
    EXPECT_EQ(GetObject(0x2110, 3, 1, &read), Bytes{0});
}

TEST_P(VintoAndTorvThroughKmxManagerTest, AveragedVelocityIsTorvsOnly)
{
    // Both outcomes are checked: Vinto must refuse the id as unsupported, not fail with a device
    // error, while Torv must answer it.
    const auto command = Run(Motion::kGetVelocityIsAveraged);
    if (IsVinto())
    {
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(KmxErrorCode(*command), ErrorCode::kFunctionNotSupported);
    }
    else
    {
        EXPECT_TRUE(Succeeded(*command)) << std::hex << KmxErrorCode(*command);
    }
    // Runs for both devices, and on Vinto right after the refusal, so it also shows that the route
    // still works after an unsupported command.
    const auto serial = Run(Firmware::kGetSerialNumber);
    EXPECT_TRUE(Succeeded(*serial)) << std::hex << KmxErrorCode(*serial);
    EXPECT_EQ(KmxReturn<uint64_t>(*serial, 0), 0x4321u);
}

// Four gateway names times two devices give eight routes, and with five tests 40 runs.
INSTANTIATE_TEST_SUITE_P(Routes, VintoAndTorvThroughKmxManagerTest,
                         ::testing::Values(SKmxRoute{"DRIVE 2", "TORV"}, SKmxRoute{"DRIVE 2", "VINTO"},
                                           SKmxRoute{"DRIVE 3", "TORV"}, SKmxRoute{"DRIVE 3", "VINTO"},
                                           SKmxRoute{"CONTROLLER", "TORV"}, SKmxRoute{"CONTROLLER", "VINTO"},
                                           SKmxRoute{"AXIS", "TORV"}, SKmxRoute{"AXIS", "VINTO"}),
                         KmxRouteName);
