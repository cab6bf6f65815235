// The simulated two-axis Dekt device reached the way the C interface reaches it: a "DRIVE 3"
// virtual device opened through the KMX manager on "DEKT" / "ZELTO SERIAL V2" / "RS232". Object
// access of 1 to 1000 bytes addresses the object named whatever the axis, and both axes are
// enabled and moved to their own targets.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/family_gateways/dekt/DektTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs against a simulator process that is started anew for each test, so no object values carry
// over between tests.
class DektThroughKmxManagerTest : public CKmxManagerTest<>
{
protected:
    // The order matters: starting the simulator fills in the port name that opening the device
    // needs. A fatal failure in either step ends the set-up there.
    void SetUp() override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/dekt.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("dekt.sim", text.str());
        ASSERT_NO_FATAL_FAILURE(StartSimulator({"--pty", "--register-port", "-cf:" + model}, m_port));
        ASSERT_NO_FATAL_FAILURE(OpenDevice(0x4B36, "DRIVE 3", "DEKT", "ZELTO SERIAL V2", "RS232", "RS232", m_port));
    }

    // The outcome is taken from the status the command carries after the run, not from the
    // manager's return value.
    bool Run(CCommandRoot& command, int axis)
    {
        SetCommandAxis(command, static_cast<uint8_t>(axis));
        m_manager->ExecuteCommand(&command, m_handle, 0);
        return command.GetStatus() == CommandStatus::Successful;
    }
};
}

TEST_F(DektThroughKmxManagerTest, ObjectsOfOneToAThousandBytesTravelWholeWhateverTheAxis)
{
    int axis = 0;
    // The sizes lie on both sides of 4 bytes and of 255, the largest length one byte can hold.
    for (const uint32_t size : {1u, 2u, 4u, 5u, 255u, 256u, 1000u})
    {
        std::vector<uint8_t> written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            // The start value depends on the size: 5 bytes are 5, 12, 19, 26, 33, while 4 bytes
            // start with 4. Data left over from the previous, shorter write therefore cannot pass
            // as the new data.
            written[i] = static_cast<uint8_t>(i * 7 + size);
        }
        const uint16_t index = 0x2201;
        const uint8_t subIndex = 0;
        CCommand_KMX_CanOpen set(KmxCommandId::CanOpen::kSetObject);
        SetInputValue(set, 0, index);
        SetInputValue(set, 1, subIndex);
        set.SetParameterData(2, written.data(), size);
        SetInputValue(set, 3, size);
        ASSERT_TRUE(Run(set, axis)) << size << std::hex << " " << ErrorCodeOf(set);
        CCommand_KMX_CanOpen get(KmxCommandId::CanOpen::kGetObject);
        SetInputValue(get, 0, index);
        SetInputValue(get, 1, subIndex);
        SetInputValue(get, 2, size);
        // The read names the other axis than the write did. If the axis offset were applied, one
        // of the two would go to 0x2A01 instead of 0x2201 and the comparison would fail.
        ASSERT_TRUE(Run(get, 1 - axis)) << size << std::hex << " " << ErrorCodeOf(get);
        std::vector<uint8_t> read(size);
        get.GetReturnParameterData(0, read.data(), size);
        EXPECT_EQ(read, written) << size;
        EXPECT_EQ(ReturnValue<uint32_t>(get, 1), size);
        axis = 1 - axis;
    }
}

TEST_F(DektThroughKmxManagerTest, BothAxesAreEnabledAndReachTheirTargets)
{
    CManualClockScope clock;
    for (int axis : {0, 1})
    {
        CCommand_KMX_StateMachine enable(KmxCommandId::StateMachine::kSetEnableState);
        ASSERT_TRUE(Run(enable, axis)) << std::hex << ErrorCodeOf(enable);
        CCommand_KMX_OperationMode move(KmxCommandId::OperationMode::kMoveToPosition);
        // Axis 0 goes to 4000 and axis 1 to 5000, so a move sent to the wrong axis shows up in the
        // positions.
        SetInputValue<int32_t>(move, 0, 4000 + axis * 1000);
        SetInputValue<uint32_t>(move, 1, 1);
        SetInputValue<uint32_t>(move, 2, 1);
        ASSERT_TRUE(Run(move, axis)) << std::hex << ErrorCodeOf(move);
    }
    // The positions are read after both moves, which also shows that moving axis 1 left axis 0 at
    // its target.
    for (int axis : {0, 1})
    {
        CCommand_KMX_CanOpen get(KmxCommandId::CanOpen::kGetObject);
        // Object access adds no axis offset, so the test names the axis's own object: 0x6064 for
        // axis 0, 0x6864 for axis 1.
        SetInputValue<uint16_t>(get, 0, static_cast<uint16_t>(0x6064 + 0x800 * axis));
        SetInputValue<uint8_t>(get, 1, 0);
        SetInputValue<uint32_t>(get, 2, 4);
        ASSERT_TRUE(Run(get, axis));
        EXPECT_EQ(ReturnValue<int32_t>(get, 0), 4000 + axis * 1000) << axis;
        CCommand_KMX_StateMachine state(KmxCommandId::StateMachine::kGetDeviceState);
        ASSERT_TRUE(Run(state, axis));
        // Device state 2 is the enabled state, so the axis is still enabled after its move.
        EXPECT_EQ(ReturnValue<int32_t>(state, 0), 2) << axis;
    }
}
