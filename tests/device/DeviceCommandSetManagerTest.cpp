// CDeviceCommandSetManager over a fake protocol stack manager: opening, finding and closing
// handles, running commands on them, the handle numbering after a close-all that stopped, and
// the entry lock that a segmented transfer keeps.
#include "tests/support/FakeProtocolStackManager.h"

#include "device/Command_DCS_Kora4.h"
#include "device/DeviceCommandSetManager.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace
{
constexpr const char* kV2 = "ZELTO SERIAL V2";
using Gateway = CGatewayKora4ToZeltoSerialV2;

// Lays the value out with its lowest byte first, whatever the byte order of the host: 100 becomes
// 0x64, 0, 0, 0.
std::vector<uint8_t> Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Gives each test a fresh manager that knows KORA4 with one stack, so handle numbers start over in
// every test. The fake belongs to the manager; m_fake is a plain pointer for queuing answers and
// reading what was recorded.
class DeviceCommandSetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_fake = AddDeviceWithFake("KORA4"); }

    // The order of the three calls matters. The empty stack name adds the device without any
    // stack, then the fake is put in place, and the real stack name added last lands in the fake.
    // Naming the stack in the first call would set it up before the fake was there.
    CFakeProtocolStackManager* AddDeviceWithFake(const char* device, const char* stack = kV2)
    {
        EXPECT_TRUE(m_manager.AddDeviceProtocolStack(device, "", nullptr));
        auto fake = std::make_unique<CFakeProtocolStackManager>();
        // Taken before the move, after which the unique_ptr is null. The pointer is good for as
        // long as the manager keeps the fake.
        CFakeProtocolStackManager* held = fake.get();
        EXPECT_TRUE(m_manager.AddProtocolStackManager(device, std::move(fake)));
        EXPECT_TRUE(m_manager.AddDeviceProtocolStack(device, stack, nullptr));
        return held;
    }

    uint32_t Open(const char* port, CErrorInfo* errorInfo = nullptr)
    {
        return m_manager.OpenDevice("KORA4", kV2, "RS232", port, errorInfo);
    }

    // Returns 0 if GetErrorCode writes nothing, so the value can go straight into a failure
    // message.
    static uint32_t CodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    CDeviceCommandSetManager m_manager{0x7E52};
    CFakeProtocolStackManager* m_fake = nullptr;
};
}

TEST_F(DeviceCommandSetManagerTest, OpensFindsAndClosesHandles)
{
    // KORA3 is a real family but was not added to this manager, so it gets the same code as an
    // invented name. A known device with a stack it was not given gets the next code.
    const struct
    {
        const char* device;
        const char* stack;
        uint32_t code;
    } refused[] = {{"KORA3", kV2, 0x10000005}, {"NOTHING", kV2, 0x10000005}, {"KORA4", "CANopen", 0x10000006}};
    for (const auto& item : refused)
    {
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager.OpenDevice(item.device, item.stack, "RS232", "/dev/ttyS0", &errorInfo), 0u);
        EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.device << " " << item.stack;
    }
    const uint32_t handle = Open("/dev/ttyS0");
    // The high word is 3, the layer number that GetLayerManager takes below, and the low word
    // counts from 1.
    EXPECT_EQ(handle, 0x30001u);
    EXPECT_EQ(Open("/dev/ttyS1"), 0x30002u);

    // After the first row, which matches in spite of its lower case, each row has one wrong name.
    // The codes tell which level failed: 0x10000005 device, 0x10000006 stack, 0x10000007
    // interface, 0x10000008 port.
    const struct
    {
        const char* device;
        const char* stack;
        const char* interfaceName;
        const char* port;
        uint32_t found;
        uint32_t code;
    } finds[] = {
        {"kora4", "zelto serial v2", "rs232", "/dev/ttyS0", 0x30001, 0},
        {"KORA4", kV2, "RS232", "/dev/ttyS9", 0, 0x10000008},
        {"KORA4", kV2, "USB", "/dev/ttyS0", 0, 0x10000007},
        {"KORA4", "CANopen", "RS232", "/dev/ttyS0", 0, 0x10000006},
        {"QUEL", kV2, "RS232", "/dev/ttyS0", 0, 0x10000005},
    };
    for (const auto& item : finds)
    {
        CErrorInfo errorInfo;
        // Starts as neither 0 nor a real handle, so the check shows that a failed search writes 0
        // rather than leaving the variable alone.
        uint32_t found = 0xFFFF;
        EXPECT_EQ(m_manager.FindHandle(item.device, item.stack, item.interfaceName, item.port, &found, &errorInfo),
                  item.found != 0);
        EXPECT_EQ(found, item.found) << item.port;
        EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.device << item.interfaceName << item.port;
    }

    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager.CloseDevice(handle, &errorInfo));
    // A second close of the same handle is refused with a code of its own, 0x10000003, and does
    // not disturb the other open handle.
    EXPECT_FALSE(m_manager.CloseDevice(handle, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000003u);
    uint32_t found = 0;
    EXPECT_TRUE(m_manager.FindHandle("KORA4", kV2, "RS232", "/dev/ttyS1", &found, nullptr));
    EXPECT_EQ(found, 0x30002u);
    // The number freed by the close is given out again, although 0x30002 is still open.
    EXPECT_EQ(Open("/dev/ttyS2"), 0x30001u);

    // Layer 3 answers the manager itself for any handle.
    CLayerManagerBase* manager = nullptr;
    uint32_t managerHandle = 0;
    EXPECT_TRUE(m_manager.GetLayerManager(0x3ABCD, 3, &manager, &managerHandle));
    EXPECT_EQ(manager, &m_manager);
    EXPECT_EQ(managerHandle, 0x3ABCDu);
}

// A handle has no node id until the host sets one, however it was opened: on a port (a family that
// declares "NodeId" or one that declares none) or on a protocol stack handle the caller holds. The
// family's declared value is no value.
TEST_F(DeviceCommandSetManagerTest, AHandleHasNoNodeIdUntilTheHostSetsOne)
{
    // SORIV is the family here that declares no "NodeId". Its fake is separate from m_fake and is
    // not needed afterwards.
    AddDeviceWithFake("SORIV");
    const uint32_t kora4 = Open("/dev/ttyS0");
    const uint32_t soriv = m_manager.OpenDevice("SORIV", kV2, "RS232", "/dev/ttyS1", nullptr);
    ASSERT_NE(kora4, 0u);
    ASSERT_NE(soriv, 0u);
    // Opened directly on the fake that belongs to KORA4, since the device handle made from it is a
    // KORA4 one too.
    const uint32_t psHandle = m_fake->OpenProtocolStackHandle(kV2, "RS232", "/dev/ttyS2", nullptr);
    const uint32_t onStack = m_manager.OpenDeviceOnProtocolStackHandle("KORA4", psHandle, nullptr);
    ASSERT_NE(onStack, 0u);
    const auto expectNoNodeId = [this](uint32_t handle)
    {
        // 0xEE stands in the buffer so that a failed read which still wrote something, such as the
        // declared default 1, would be noticed.
        uint8_t nodeId = 0xEE;
        CErrorInfo errorInfo;
        EXPECT_FALSE(m_manager.GetLayerParameter(3, handle, "NodeId", &nodeId, 1, &errorInfo)) << std::hex << handle;
        EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Cu) << std::hex << handle;
        EXPECT_EQ(nodeId, 0xEE) << std::hex << handle;
    };
    for (const uint32_t handle : {kora4, soriv, onStack})
    {
        expectNoNodeId(handle);
    }
    const uint8_t set = 5;
    ASSERT_TRUE(m_manager.SetLayerParameter(3, kora4, "NodeId", &set, 1, nullptr));
    uint8_t nodeId = 0;
    ASSERT_TRUE(m_manager.GetLayerParameter(3, kora4, "NodeId", &nodeId, 1, nullptr));
    EXPECT_EQ(nodeId, 5);
    // The next open of the device starts without one again.
    expectNoNodeId(Open("/dev/ttyS3"));
}

TEST_F(DeviceCommandSetManagerTest, AProtocolStackHandleClosesWithItsLastDeviceHandle)
{
    // Two opens of the same port give two device handles over one protocol stack handle.
    const uint32_t first = Open("/dev/ttyS0");
    const uint32_t second = Open("/dev/ttyS0");
    uint32_t firstPs = 0;
    uint32_t secondPs = 0;
    ASSERT_TRUE(m_manager.GetProtocolStackHandle(first, &firstPs, nullptr));
    ASSERT_TRUE(m_manager.GetProtocolStackHandle(second, &secondPs, nullptr));
    EXPECT_EQ(firstPs, secondPs);
    ASSERT_TRUE(m_manager.CloseDevice(first, nullptr));
    // The second device handle still uses the protocol stack handle, so closing the first must not
    // reach the fake.
    EXPECT_TRUE(m_fake->m_closed.empty());
    ASSERT_TRUE(m_manager.CloseDevice(second, nullptr));
    EXPECT_EQ(m_fake->m_closed, (std::vector<uint32_t>{firstPs}));
}

// A close-all that stops at a failing close leaves entries whose handles keep their numbers; the
// next open must not give out one of them again.
TEST_F(DeviceCommandSetManagerTest, HandlesStayUniqueAfterAStoppedCloseAll)
{
    const uint32_t handles[] = {Open("/dev/ttyS0"), Open("/dev/ttyS1"), Open("/dev/ttyS2")};
    uint32_t secondPs = 0;
    ASSERT_TRUE(m_manager.GetProtocolStackHandle(handles[1], &secondPs, nullptr));
    // The close-all releases handles[0], fails at handles[1] and stops there, so handles[2] stays
    // open without having been tried.
    m_fake->m_failingCloses = {secondPs};
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_manager.CloseAllDevices(&errorInfo));
    EXPECT_EQ(m_manager.GetRegistry()->GetHandles(), (std::vector<uint32_t>{handles[1], handles[2]}));

    const uint32_t opened = Open("/dev/ttyS3");
    ASSERT_NE(opened, 0u);
    // Numbering by the count of entries would go wrong here: two entries are left, and 2 + 1 = 3
    // is the number that handles[2] still has.
    EXPECT_NE(opened, handles[1]);
    EXPECT_NE(opened, handles[2]);
    CStdStr port;
    // The port names confirm that the new handle and an old one lead to different entries, which
    // comparing the numbers alone would not show.
    ASSERT_TRUE(m_manager.GetPortName(opened, &port, nullptr));
    EXPECT_EQ(port, "/dev/ttyS3");
    ASSERT_TRUE(m_manager.GetPortName(handles[2], &port, nullptr));
    EXPECT_EQ(port, "/dev/ttyS2");

    m_fake->m_failingCloses.clear();
    EXPECT_TRUE(m_manager.CloseAllDevices(&errorInfo));
    EXPECT_EQ(m_manager.GetRegistry()->GetEntryCount(), 0u);
    // With no entry left the numbering starts again at 1.
    EXPECT_EQ(Open("/dev/ttyS0"), 0x30001u);
}

TEST_F(DeviceCommandSetManagerTest, CommandsRunOnTheDeviceOrStraightOnTheProtocolStack)
{
    const uint32_t handle = Open("/dev/ttyS0");
    CCommand_DCS_Kora4 read(Gateway::kReadObject);
    // A zero handle, a null command and a handle that was never opened are refused before anything
    // reaches the protocol stack.
    EXPECT_FALSE(m_manager.ExecuteCommand(&read, 0, 0));
    EXPECT_FALSE(m_manager.ExecuteCommand(nullptr, handle, 0));
    EXPECT_FALSE(m_manager.ExecuteCommand(&read, 0x3FFFF, 0));
    EXPECT_TRUE(m_fake->m_executed.empty());

    // Queued before the call, because the whole exchange takes place inside ExecuteCommand.
    m_fake->m_answers.push_back({0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(m_manager.ExecuteCommand(&read, handle, 0)) << std::hex << CodeOf(read);
    // The fake records the ids of the protocol commands it runs. The gateway has turned the device
    // command into one of them; that the id equals the first device handle is a coincidence.
    EXPECT_EQ(m_fake->m_executed, (std::vector<uint32_t>{0x30001}));

    // A protocol command given with a device handle skips the translation by the gateway and
    // arrives at the fake under its own id, 0x30002.
    CCommand_PS_ZeltoSerialV2 protocolCommand(CCommand_PS_ZeltoSerialV2::kAbortProtocol);
    ASSERT_TRUE(m_manager.ExecuteCommand(&protocolCommand, handle, 0));
    EXPECT_EQ(m_fake->m_executed.back(), 0x30002u);
}

// While one thread runs a segmented transfer on a handle, another waits; handle operations of the
// first thread in between leave its hold on the handle as it was.
TEST(DeviceCommandSetManagerConcurrency, OtherThreadWaitsUntilTheTransferEnds)
{
    CDeviceCommandSetManager manager(0x7E53);
    ASSERT_TRUE(manager.AddDeviceProtocolStack("KORA4", "", nullptr));
    auto fake = std::make_unique<CFakeProtocolStackManager>();
    CFakeProtocolStackManager* held = fake.get();
    ASSERT_TRUE(manager.AddProtocolStackManager("KORA4", std::move(fake)));
    ASSERT_TRUE(manager.AddDeviceProtocolStack("KORA4", kV2, nullptr));
    const uint32_t handle = manager.OpenDevice("KORA4", kV2, "RS232", "/dev/ttyS0", nullptr);
    ASSERT_NE(handle, 0u);

    // An object of 100 bytes of which the initiate answer carries none yet.
    held->m_answers.push_back([] {
        // The answer has nine bytes: four zero bytes, the size 100 as 0x64, 0, 0, 0, and one
        // closing zero byte.
        std::vector<uint8_t> answer = Le32(0);
        const std::vector<uint8_t> size = Le32(100);
        answer.insert(answer.end(), size.begin(), size.end());
        answer.push_back(0);
        return answer;
    }());
    CCommand_DCS_Kora4 initiate(Gateway::kInitiateSegmentedRead);
    // The call returns with the transfer still open, so this thread goes on holding the handle.
    ASSERT_TRUE(manager.ExecuteCommand(&initiate, handle, 0));

    // These calls use the same handle from the thread that holds it. If one of them gave up the
    // hold on its way out, the other thread would get through below. The result of the last call
    // is not checked, since its effect on the hold is what counts.
    CStdStr name;
    ASSERT_TRUE(manager.GetProtocolStackName(handle, &name, nullptr));
    const uint8_t node = 1;
    ASSERT_TRUE(manager.SetLayerParameter(3, handle, "NodeId", &node, 1, nullptr));
    uint32_t rate = 0;
    manager.GetProtocolStackSettings(handle, &rate, nullptr, nullptr);

    std::promise<void> started;
    // The lambda uses manager, handle and started by reference. They are declared before the
    // future, whose destructor waits for the thread, so they outlive it.
    auto other = std::async(std::launch::async, [&] {
        // Signalled from inside the thread, so that the 300 ms below measure the wait for the
        // handle and not a slow thread start.
        started.set_value();
        CCommand_DCS_Kora4 read(Gateway::kReadObject);
        return manager.ExecuteCommand(&read, handle, 0);
    });
    started.get_future().wait();
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    // Queued before the abort, because the waiting thread can run its read as soon as the abort
    // lets go of the handle.
    held->m_answers.push_back({0, 0, 0, 0, 1, 2, 3, 4});
    CCommand_DCS_Kora4 abort(Gateway::kAbortTransfer);
    manager.ExecuteCommand(&abort, handle, 0);
    // Gives the read up to 10 seconds to finish before get(), which has no time limit of its own.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}
