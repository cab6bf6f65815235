// The simulated Kora4 reached the way the C interface reaches it: a "DRIVE 3" virtual device opened
// through the KMX manager on "KORA4" / "ZELTO SERIAL V2" / "RS232", KMX commands run on the KMX
// handle. Object access of 1 to 1000 bytes with the segmented fall-back of a refused expedited
// read, a state change, a device fault read and cleared, store and restore, node id and bit rate.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using KmxCommandId::CanOpen::kRestore;
using KmxCommandId::CanOpen::kStore;
using KmxCommandId::Scanning::kReadNodeId;
using KmxCommandId::Scanning::kReadTransferRate;
using KmxCommandId::StateMachine::kGetFaultState;
using KmxCommandId::StateMachine::kClearFault;
using KmxCommandId::StateMachine::kGetEnableState;
using KmxCommandId::StateMachine::kSetEnableState;
constexpr uint32_t kDeviceErrorOvercurrent = 0x2310;

class Kora4ThroughKmxManagerTest : public CKmxManagerTest<>
{
protected:
    // Each test may add simulator arguments (faults) before the start.
    void Start(const std::vector<std::string>& extraArguments = {})
    {
        const std::string model =
            m_simulator.WriteFile("kora4.sim", GetKora4ModelText("Object 0x2201 0 Domain rw hex: size=1000\n"));
        std::vector<std::string> arguments = {"--pty", "--register-port", "-cf:" + model};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        ASSERT_NO_FATAL_FAILURE(StartSimulator(arguments, m_port));
        ASSERT_NO_FATAL_FAILURE(OpenDevice(0x4B36, "DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "RS232", m_port));
        ASSERT_EQ(m_handle, 0x40001u);
    }

    // GetObject of size bytes, which reads all of them after success and none after a failure.
    bool GetObject(uint16_t index, uint8_t subIndex, uint32_t size, std::vector<uint8_t>& data)
    {
        uint32_t bytesRead = 0;
        uint32_t code = 0;
        const bool ok = TryGetObject(index, subIndex, size, data, &bytesRead, &code);
        EXPECT_EQ(bytesRead, ok ? size : 0u) << std::hex << code;
        return ok;
    }

    template <class TCommand>
    bool Flag(uint32_t id)
    {
        TCommand command(id);
        EXPECT_TRUE(Run(command)) << std::hex << id << " " << ErrorCodeOf(command);
        return Return<int32_t>(command, 0) != 0;
    }
};
}

TEST_F(Kora4ThroughKmxManagerTest, ObjectsOfOneToAThousandBytesTravelWhole)
{
    Start();
    for (const uint32_t size : {1u, 2u, 3u, 4u, 5u, 254u, 255u, 256u, 511u, 1000u})
    {
        std::vector<uint8_t> written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            written[i] = static_cast<uint8_t>(i * 13 + size);
        }
        ASSERT_TRUE(SetObject(0x2201, 0, written)) << size;
        std::vector<uint8_t> read;
        ASSERT_TRUE(GetObject(0x2201, 0, size, read)) << size;
        EXPECT_EQ(read, written) << size;
    }
}

TEST_F(Kora4ThroughKmxManagerTest, ARefusedExpeditedReadIsRepeatedSegmented)
{
    Start({"--fault:error@1:0x10000023"});
    std::vector<uint8_t> read;
    ASSERT_TRUE(GetObject(0x1000, 0, 4, read));
    uint32_t deviceType = 0;
    std::memcpy(&deviceType, read.data(), sizeof(deviceType));
    EXPECT_EQ(deviceType, 0x00020192u);
}

TEST_F(Kora4ThroughKmxManagerTest, StateFaultStoreRestoreNodeIdAndBitRate)
{
    Start();
    EXPECT_FALSE(Flag<CCommand_KMX_StateMachine>(kGetEnableState));
    CCommand_KMX_StateMachine enable(kSetEnableState);
    ASSERT_TRUE(Run(enable)) << std::hex << ErrorCodeOf(enable);
    EXPECT_TRUE(Flag<CCommand_KMX_StateMachine>(kGetEnableState));

    // The simulator's control object raises a device error: the drive goes to Fault.
    const uint32_t error = kDeviceErrorOvercurrent;
    ASSERT_TRUE(SetObject(0x5F00, 1, {reinterpret_cast<const uint8_t*>(&error), reinterpret_cast<const uint8_t*>(&error) + 4}));
    EXPECT_TRUE(Flag<CCommand_KMX_StateMachine>(kGetFaultState));
    CCommand_KMX_StateMachine clear(kClearFault);
    ASSERT_TRUE(Run(clear)) << std::hex << ErrorCodeOf(clear);
    EXPECT_FALSE(Flag<CCommand_KMX_StateMachine>(kGetFaultState));

    CCommand_KMX_CanOpen store(kStore);
    EXPECT_TRUE(Run(store)) << std::hex << ErrorCodeOf(store);
    {
        // The reset's pause after the restore passes on the manual clock.
        CManualClockScope clock;
        CCommand_KMX_CanOpen restore(kRestore);
        EXPECT_TRUE(Run(restore)) << std::hex << ErrorCodeOf(restore);
    }

    CCommand_KMX_Scanning nodeId(kReadNodeId);
    ASSERT_TRUE(Run(nodeId)) << std::hex << ErrorCodeOf(nodeId);
    EXPECT_EQ(Return<uint8_t>(nodeId, 0), 1);
    CCommand_KMX_Scanning rate(kReadTransferRate);
    ASSERT_TRUE(Run(rate)) << std::hex << ErrorCodeOf(rate);
    EXPECT_EQ(Return<uint32_t>(rate, 0), 115200u);
}
