// The KMX manager over the test "DRIVE 3" kind: registering combinations, opening and closing
// handles, running commands on them, searching handles and the per-handle operations.
#include "KmxManagerTestSupport.h"

#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "device/Command_DCS_Kora4.h"

#include <gtest/gtest.h>

namespace
{
// Used here only for commands that must be refused, on handles that were not given out or are
// closed again, so no gateway call with this id is expected.
constexpr uint32_t kOtherCommandId = 0xE0001;

// GoogleTest builds a new fixture for each test, so every test starts with four registered ports,
// no open handle and an empty gateway log. Handle numbers start again too, which is why tests can
// expect 0x40001 for their first open.
class VirtualCommandSet_ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log sits behind a function that returns a reference to a shared pointer, so it would
        // outlast one test. Without a new one, calls logged by an earlier test would upset the
        // checks on the number of calls.
        TestGatewayLog() = std::make_shared<STestGatewayLog>();
        // Registering only makes a combination available for opening; no handle exists until a
        // test calls OpenTestDevice.
        for (const char* port : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"})
        {
            ASSERT_TRUE(m_manager.AddTestCombination(port));
        }
    }

    // Dereferences the front of the list unchecked, so a fake must already be there. SetUp's
    // registrations are enough for that: the first test looks at the fake before any open has
    // succeeded.
    CFakeProtocolStackManager& Fake() { return *m_manager.m_fakes.front(); }

    // Translates a manager handle into the protocol stack handle below it, which is the number the
    // fake's list of failing closes works with. A failed lookup is reported, and the test goes on
    // with 0.
    uint32_t PsHandleOf(uint32_t handle)
    {
        uint32_t psHandle = 0;
        EXPECT_TRUE(m_manager.GetProtocolStackHandle(handle, &psHandle, nullptr));
        return psHandle;
    }

    // Fetches where a handle leads: its virtual device copy, the DCS manager and the handle there.
    // The && keeps a missing entry from being dereferenced; in that case the failure is reported
    // and a route that was not filled in comes back.
    CHandleRegistrationMap_KMX::SRoute RouteOf(uint32_t handle)
    {
        CHandleRegistrationMap_KMX::SRoute route;
        const auto entry = m_manager.GetRegistry()->FindEntry(handle);
        EXPECT_TRUE(entry && m_manager.GetRegistry()->GetRoute(*entry, handle, route));
        return route;
    }

    CTestKmxManager m_manager{0x7E71};
};
}

TEST_F(VirtualCommandSet_ManagerTest, OpensOnlyRegisteredCombinations)
{
    // The error code tells which name was the first without a match: 0x10000004 for the virtual
    // device, 0x10000005 for the device, 0x10000006 for the stack. "AXIS" is a kind the manager
    // supports, but nothing was registered for it, so it fails just like the unknown "DRIVE 9".
    const struct
    {
        const char* virtualDevice;
        const char* device;
        const char* stack;
        uint32_t code;
    } refused[] = {
        {"DRIVE 9", "KORA4", kTestStack, 0x10000004},
        {"AXIS", "KORA4", kTestStack, 0x10000004},
        {"DRIVE 3", "KORA3", kTestStack, 0x10000005},
        {"DRIVE 3", "KORA4", "CANopen", 0x10000006},
    };
    for (const auto& item : refused)
    {
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager.OpenDevice(item.virtualDevice, item.device, item.stack, "RS232", "/dev/ttyS0",
                                       &errorInfo),
                  0u);
        EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.virtualDevice << " " << item.device;
    }
    // A refused open must leave nothing behind, neither an entry that counts as open nor a handle
    // in the protocol stack below.
    EXPECT_TRUE(m_manager.IsEmpty());
    EXPECT_TRUE(Fake().m_handles.empty());

    // The virtual device and device names match without regard to case, while the getters below
    // answer the registered spelling.
    EXPECT_EQ(m_manager.OpenDevice("drive 3", "kora4", kTestStack, "RS232", "/dev/ttyS0", nullptr), 0x40001u);
    EXPECT_FALSE(m_manager.IsEmpty());
    EXPECT_EQ(m_manager.OpenTestDevice("/dev/ttyS1"), 0x40002u);

    // The five getters share one signature, so a table of member pointers runs each of them on an
    // open handle and on one that was not given out. The handle asked for is the second one, so a
    // getter that answered for the first would show up in the port name, ttyS0 instead of ttyS1.
    const struct
    {
        bool (CVirtualCommandSet_Manager::*nameOf)(uint32_t, CStdStr*, CErrorInfo*);
        const char* expected;
    } names[] = {
        {&CVirtualCommandSet_Manager::GetVirtualDeviceName, "DRIVE 3"},
        {&CVirtualCommandSet_Manager::GetDeviceName, "KORA4"},
        {&CVirtualCommandSet_Manager::GetProtocolStackName, kTestStack},
        {&CVirtualCommandSet_Manager::GetInterfaceName, "RS232"},
        {&CVirtualCommandSet_Manager::GetPortName, "/dev/ttyS1"},
    };
    for (const auto& item : names)
    {
        CStdStr name;
        EXPECT_TRUE((m_manager.*item.nameOf)(0x40002, &name, nullptr));
        EXPECT_EQ(name, item.expected);
        CErrorInfo errorInfo;
        EXPECT_FALSE((m_manager.*item.nameOf)(0x40009, &name, &errorInfo));
        EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000003u);
        // The assertion ends the test on a null producer, because the next line dereferences it.
        ASSERT_NE(errorInfo.GetProducer(), nullptr);
        EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "VirtualCommandSetManager");
    }

    ASSERT_TRUE(m_manager.CloseDevice(0x40001, nullptr));
    ASSERT_TRUE(m_manager.CloseDevice(0x40002, nullptr));
    CErrorInfo errorInfo;
    // The entry of a closed handle is still in the registry, so this second close has to be
    // refused because the entry was freed, not because it is missing.
    EXPECT_FALSE(m_manager.CloseDevice(0x40002, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000003u);
    // The freed entries stay in the registry and do not count.
    EXPECT_EQ(m_manager.GetRegistry()->GetEntryCount(), 2u);
    EXPECT_TRUE(m_manager.IsEmpty());
    EXPECT_TRUE(Fake().m_handles.empty());
}

TEST_F(VirtualCommandSet_ManagerTest, KmxCommandsRunThroughTheHandlesOwnGateway)
{
    const uint32_t first = m_manager.OpenTestDevice("/dev/ttyS0");
    const uint32_t second = m_manager.OpenTestDevice("/dev/ttyS1");
    CDeviceCommandSetManager* dcsManager = nullptr;
    // Both handles were opened on the same "KORA4" device, so this one DCS manager lies below
    // them; it is fetched to compare it with the lower layer that the gateway call reports.
    ASSERT_TRUE(m_manager.GetDeviceManager("DRIVE 3", "KORA4", &dcsManager));

    CCommand_KMX_Device command(kHeldCommandId + 1);
    ASSERT_TRUE(m_manager.ExecuteCommand(&command, first, 0));
    EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    // The gateway is attached to the command only while it runs. With it detached again, the same
    // command object can run on the second handle, and the log below shows that it then used the
    // second handle's gateway.
    EXPECT_EQ(command.GetGateway(), nullptr);
    ASSERT_TRUE(m_manager.ExecuteCommand(&command, second, 0));
    const auto calls = TestGatewayLog()->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].dcsHandle, RouteOf(first).dcsHandle);
    EXPECT_EQ(calls[1].dcsHandle, RouteOf(second).dcsHandle);
    EXPECT_EQ(calls[0].lowerLayer, dcsManager);
    EXPECT_EQ(calls[0].gateway, RouteOf(first).virtualDevice->GetGateway());
    EXPECT_EQ(calls[1].gateway, RouteOf(second).virtualDevice->GetGateway());
    // Each open handle has its own copy of the virtual device and so its own gateway, even where
    // the DCS manager below is the same.
    EXPECT_NE(calls[0].gateway, calls[1].gateway);

    // A device command on the same handle goes to the DCS manager and never reaches the gateway.
    CCommand_DCS_Kora4 read(0x70010);
    // The answer has to be queued before the command runs, because the fake stack takes its
    // replies from this list.
    Fake().m_answers.push_back({0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(m_manager.ExecuteCommand(&read, first, 0)) << std::hex << ResultCode(read);
    EXPECT_EQ(Fake().m_executed, (std::vector<uint32_t>{0x30001}));
    EXPECT_EQ(TestGatewayLog()->Calls().size(), 2u);
}

TEST_F(VirtualCommandSet_ManagerTest, ACommandOnAHandleThatIsNotOpenFails)
{
    const uint32_t handle = m_manager.OpenTestDevice("/dev/ttyS0");
    // A null command is refused even though the handle is open.
    EXPECT_FALSE(m_manager.ExecuteCommand(nullptr, handle, 0));
    // Four ways to be wrong: zero, an error code taken for a handle, the next number that has not
    // been given out, and an open handle shifted by 0x100. With 0x40001 open the last one is
    // 0x40101, which has the same low byte, so a lookup that compared only that byte would wrongly
    // accept it.
    for (const uint32_t invalid : {0u, 0x10000003u, 0x40002u, handle + 0x100u})
    {
        CCommand_KMX_StateMachine command(kOtherCommandId);
        EXPECT_FALSE(m_manager.ExecuteCommand(&command, invalid, 0));
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ResultCode(command), 0x10000003u) << std::hex << invalid;
    }
    ASSERT_TRUE(m_manager.CloseDevice(handle, nullptr));
    CCommand_KMX_StateMachine command(kOtherCommandId);
    EXPECT_FALSE(m_manager.ExecuteCommand(&command, handle, 0));
    EXPECT_EQ(ResultCode(command), 0x10000003u);
    // Covers all six refused attempts above: the null command, the four invalid handles and the
    // closed one.
    EXPECT_TRUE(TestGatewayLog()->Calls().empty());
}

TEST_F(VirtualCommandSet_ManagerTest, AFailedCloseKeepsTheHandleOpenAndItsLockFree)
{
    const uint32_t handle = m_manager.OpenTestDevice("/dev/ttyS0");
    // Makes the close fail in the layer below, after the manager has found a valid handle. The
    // error is therefore 0x10000001 and not the "Handle not valid" code 0x10000003.
    Fake().m_failClose = true;
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_manager.CloseDevice(handle, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000001u);
    // The close must give the entry lock back on its failure path as well. A lock left held would
    // block the next command or close that another thread starts on this handle.
    EXPECT_FALSE(m_manager.GetRegistry()->FindEntry(handle)->IsLockedBy(0));
    CStdStr port;
    // The port name can still be read, so the entry was not freed, and the close can be repeated
    // once the stack allows it.
    EXPECT_TRUE(m_manager.GetPortName(handle, &port, nullptr));
    Fake().m_failClose = false;
    EXPECT_TRUE(m_manager.CloseDevice(handle, nullptr));
}

TEST_F(VirtualCommandSet_ManagerTest, ADcsHandleThatAnotherEntryHoldsStaysOpen)
{
    const uint32_t handle = m_manager.OpenTestDevice("/dev/ttyS0");
    const CHandleRegistrationMap_KMX::SRoute route = RouteOf(handle);
    // Registers a second entry directly in the registry, with the same virtual device, DCS manager
    // and DCS handle, so that two KMX handles lead to one DCS handle without a second open.
    const uint32_t sharing = m_manager.GetRegistry()->RegisterHandle(route.virtualDevice.get(), route.dcsManager,
                                                                     route.dcsHandle);
    ASSERT_NE(sharing, 0u);
    ASSERT_TRUE(m_manager.CloseDevice(handle, nullptr));
    // The first close frees only its own entry, since the other one still needs the DCS handle.
    // The second close finds no other holder and closes the stack handle, exactly once.
    EXPECT_TRUE(Fake().m_closed.empty());
    ASSERT_TRUE(m_manager.CloseDevice(sharing, nullptr));
    EXPECT_EQ(Fake().m_closed.size(), 1u);
}

// A close-all that stops at a failing close leaves entries whose handles keep their numbers; the
// next open must not give out one of them again.
TEST_F(VirtualCommandSet_ManagerTest, HandlesStayUniqueAfterAStoppedCloseAll)
{
    const uint32_t handles[] = {m_manager.OpenTestDevice("/dev/ttyS0"), m_manager.OpenTestDevice("/dev/ttyS1"),
                                m_manager.OpenTestDevice("/dev/ttyS2")};
    // Only the second of three closes fails, chosen by its stack handle. The first entry is closed
    // and removed, then the run stops, which leaves the second and third entries, hence the count
    // of 2.
    Fake().m_failingCloses = {PsHandleOf(handles[1])};
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_manager.CloseAllDevices(&errorInfo));
    EXPECT_EQ(m_manager.GetRegistry()->GetEntryCount(), 2u);

    const uint32_t opened = m_manager.OpenTestDevice("/dev/ttyS3");
    // The first handle's number is free again and is reused. A number taken from the entry count
    // would be 0x40003 with two entries left, and the third handle already has that one.
    EXPECT_EQ(opened, 0x40001u);
    // Each open handle must still lead to its own port. If two entries shared a number, one of
    // them would answer with the other's port.
    for (const auto& [handle, port] : {std::pair{opened, "/dev/ttyS3"}, std::pair{handles[1], "/dev/ttyS1"},
                                       std::pair{handles[2], "/dev/ttyS2"}})
    {
        CStdStr name;
        ASSERT_TRUE(m_manager.GetPortName(handle, &name, nullptr));
        EXPECT_EQ(name, port);
    }

    Fake().m_failingCloses.clear();
    EXPECT_TRUE(m_manager.CloseAllDevices(&errorInfo));
    // Unlike CloseDevice, which keeps freed entries in the registry, a complete close-all removes
    // them, so numbering starts over at 0x40001.
    EXPECT_EQ(m_manager.GetRegistry()->GetEntryCount(), 0u);
    EXPECT_TRUE(Fake().m_handles.empty());
    EXPECT_EQ(m_manager.OpenTestDevice("/dev/ttyS0"), 0x40001u);
}

TEST_F(VirtualCommandSet_ManagerTest, FindsHandlesByNamesAndByNodeId)
{
    const uint32_t first = m_manager.OpenTestDevice("/dev/ttyS0");
    const uint32_t second = m_manager.OpenTestDevice("/dev/ttyS1");
    // A row with found 0 expects the search to fail with the given code. Each failing row has one
    // wrong name: 0x10000008 for the port, 0x10000007 for the interface, 0x10000006 for the stack,
    // 0x10000005 for the device and 0x10000004 for the virtual device. The first row shows that
    // case does not matter.
    const struct
    {
        const char* virtualDevice;
        const char* device;
        const char* stack;
        const char* interfaceName;
        const char* port;
        uint32_t found;
        uint32_t code;
    } searches[] = {
        {"drive 3", "kora4", "zelto serial v2", "rs232", "/dev/ttyS1", second, 0},
        {"DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS9", 0, 0x10000008},
        {"DRIVE 3", "KORA4", kTestStack, "USB", "/dev/ttyS0", 0, 0x10000007},
        {"DRIVE 3", "KORA4", "CANopen", "RS232", "/dev/ttyS0", 0, 0x10000006},
        {"DRIVE 3", "QUEL", kTestStack, "RS232", "/dev/ttyS0", 0, 0x10000005},
        {"AXIS", "KORA4", kTestStack, "RS232", "/dev/ttyS0", 0, 0x10000004},
    };
    for (const auto& item : searches)
    {
        CErrorInfo errorInfo;
        // Starts at a value that no row expects, so a failed search has to write 0 itself rather
        // than leave the argument as it was.
        uint32_t found = 0xFFFF;
        EXPECT_EQ(m_manager.FindHandleByNames(item.virtualDevice, item.device, item.stack, item.interfaceName,
                                              item.port, &found, &errorInfo),
                  item.found != 0);
        EXPECT_EQ(found, item.found) << item.port;
        EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.device << " " << item.interfaceName;
    }

    const uint8_t nodeId = 5;
    // Only the second handle gets node id 5, so the search below has to go past the first handle
    // to find it.
    ASSERT_TRUE(m_manager.SetLayerParameter(3, second, "NodeId", &nodeId, 1, nullptr));
    const struct
    {
        const char* device;
        uint8_t nodeId;
        uint32_t found;
        uint32_t code;
    } byNodeId[] = {{"kora4", 5, second, 0}, {"KORA4", 6, 0, 0x10000017}, {"QUEL", 5, 0, 0x10000005}};
    for (const auto& item : byNodeId)
    {
        // The search takes its criterion as a parameter stack. The set must have its layer, entry
        // and value before it is moved into the stack, because the local pointer is null
        // afterwards.
        CLayerParameterStack stack;
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(3);
        set->AddEntry("NodeId", &item.nodeId, 1);
        set->SetValue("NodeId", &item.nodeId, 1);
        stack.AddLayerParameterSet(std::move(set));
        CErrorInfo errorInfo;
        uint32_t found = 0xFFFF;
        EXPECT_EQ(m_manager.FindHandleByNodeId("DRIVE 3", item.device, &stack, &found, &errorInfo), item.found != 0);
        EXPECT_EQ(found, item.found);
        EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.device << " " << int(item.nodeId);
    }

    // A closed handle in front of an open one stops the search.
    ASSERT_TRUE(m_manager.CloseDevice(first, nullptr));
    CErrorInfo errorInfo;
    uint32_t found = 0xFFFF;
    // The same port was found in the table above while the first handle was open, and the second
    // handle is still open now. The search ends at the closed one with 0x10000001 and sets the
    // result to 0.
    EXPECT_FALSE(
        m_manager.FindHandleByNames("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS1", &found, &errorInfo));
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000001u);
}

TEST_F(VirtualCommandSet_ManagerTest, HandleSettingsReachTheirLayer)
{
    const uint32_t handle = m_manager.OpenTestDevice("/dev/ttyS0");
    const CHandleRegistrationMap_KMX::SRoute route = RouteOf(handle);

    // Layer 4: the copy's gateway settings; layer 3: the device below.
    const uint16_t axis = 2;
    EXPECT_TRUE(m_manager.SetLayerParameter(4, handle, "AxisId", &axis, sizeof(axis), nullptr));
    uint16_t readAxis = 0;
    EXPECT_TRUE(m_manager.GetLayerParameter(4, handle, "AxisId", &readAxis, sizeof(readAxis), nullptr));
    EXPECT_EQ(readAxis, 2);
    const uint8_t nodeId = 7;
    uint8_t readNodeId = 0;
    EXPECT_TRUE(m_manager.SetLayerParameter(3, handle, "NodeId", &nodeId, 1, nullptr));
    // Reads the node id back from the DCS manager with the route's own handle, which shows that
    // the value arrived in the layer below and was not just kept in this manager.
    EXPECT_TRUE(route.dcsManager->GetLayerParameter(3, route.dcsHandle, "NodeId", &readNodeId, 1, nullptr));
    EXPECT_EQ(readNodeId, 7);

    // Layer 4 answers this manager for any handle; layer 3 the DCS manager and handle.
    CLayerManagerBase* manager = nullptr;
    uint32_t managerHandle = 0;
    EXPECT_TRUE(m_manager.GetLayerManager(0x4ABCD, 4, &manager, &managerHandle));
    EXPECT_EQ(manager, &m_manager);
    EXPECT_EQ(managerHandle, 0x4ABCDu);
    EXPECT_TRUE(m_manager.GetLayerManager(handle, 3, &manager, &managerHandle));
    EXPECT_EQ(manager, route.dcsManager);
    EXPECT_EQ(managerHandle, route.dcsHandle);
    // The number that layer 4 handed back without a lookup fails for layer 3, which needs the
    // route of an open handle.
    EXPECT_FALSE(m_manager.GetLayerManager(0x4ABCD, 3, &manager, &managerHandle));

    // The locking mode reaches the copy's gateway only, then the DCS handle (whose fake stack
    // has the last word).
    EXPECT_EQ(m_manager.SetGatewayLockingMode(handle, 1), route.dcsManager->SetGatewayLockingMode(route.dcsHandle, 1));
    EXPECT_EQ(route.virtualDevice->GetGateway()->GetMode(), 1);
    CVirtualDeviceBase* prototype = nullptr;
    ASSERT_TRUE(m_manager.FindVirtualDevice("DRIVE 3", &prototype));
    // The registered prototype keeps mode 0. If the handle used the prototype's gateway instead of
    // a copy, this would read 1.
    EXPECT_EQ(prototype->GetGateway()->GetMode(), 0);
    EXPECT_FALSE(m_manager.SetGatewayLockingMode(0, 1));

    // A new time-out is offered to the handle's gateway before the stack takes it.
    m_manager.SetProtocolStackSettings(handle, 115200, 750, false, nullptr);
    auto* gateway = dynamic_cast<CTestFamilyGateway*>(route.virtualDevice->GetGateway());
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->m_writtenTimeouts, std::vector<uint32_t>{750});
}

TEST_F(VirtualCommandSet_ManagerTest, CombinationsKeepOnlyTheVirtualDevicesThatRegistered)
{
    CErrorInfo errorInfo;
    // An empty virtual device name is turned down without an error code, so this check has to come
    // before the calls that write one into the same error info.
    EXPECT_FALSE(m_manager.AddDevicePort("", "KORA4", kTestStack, "RS232", "/dev/ttyS0", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    EXPECT_FALSE(m_manager.AddDevicePort("DRIVE 9", "KORA4", kTestStack, "RS232", "/dev/ttyS0", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000004u);
    // "SERVO" is a supported kind, but this combination is refused for it, and the selection below
    // must not list it afterwards.
    EXPECT_FALSE(m_manager.AddDeviceInterface("SERVO", "KORA4", kTestStack, "RS232", &errorInfo));

    std::vector<CStdStr> names;
    ASSERT_TRUE(m_manager.GetVirtualDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"DRIVE 3"});
    EXPECT_FALSE(m_manager.GetVirtualDeviceNameSelection(nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000002u);
    // The vector still holds "DRIVE 3" from the call before, so the expected single name also
    // shows that the list is replaced and not added to.
    ASSERT_TRUE(m_manager.GetDeviceNameSelection("drive 3", &names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"KORA4"});
    EXPECT_FALSE(m_manager.GetDeviceNameSelection("SERVO", &names, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000001u);

    // What a kind supports is answered without keeping the kind.
    ASSERT_TRUE(m_manager.GetVirtualDeviceNames(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"DRIVE", "DRIVE 2", "DRIVE 3", "CONTROLLER", "AXIS", "PLC", "PLC 2",
                                           "SERVO"}));
    ASSERT_TRUE(m_manager.GetSupportedDeviceNames("plc 2", &names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"KORA2 P"});
    ASSERT_TRUE(m_manager.GetVirtualDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"DRIVE 3"});

    // Settings of a virtual device the manager does not hold change nothing.
    EXPECT_TRUE(m_manager.SetProtocolStackSettingsByName("AXIS", "KORA4", kTestStack, "RS232", 9600, 100, nullptr));
    EXPECT_TRUE(m_manager.SetProtocolStackSetting("AXIS", "KORA4", kTestStack, "RS232", {9600}, nullptr));

    auto instance = m_manager.CreateInstance();
    ASSERT_NE(instance, nullptr);
    // The new manager does not take over this one's key 0x7E71; it starts with key 0.
    EXPECT_EQ(instance->GetInstanceKey(), 0);
    EXPECT_EQ(instance->GetLayerNumber(), 4);
}
