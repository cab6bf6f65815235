// The communication model: its life from the first open to the close after which nothing is open,
// the default combinations, the protocol stack alias, the current device, the sub-device search
// and the events relay.
#include "KmxManagerTestSupport.h"

#include "core/command/Command_KMX_StateMachine.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr uint32_t kCommandId = 0xE0001;

// The library entry's part: the model is made by the first open and deleted after an open or a
// close when nothing is open any more.
struct SModelHolder
{
    // Makes the model on demand and hands out a plain pointer that is valid until DeleteWhenEmpty
    // or TearDown resets the holder. The result of the set-up is stored only when a model is made,
    // so later calls leave it alone.
    CTestCommunicationModel* GetModel()
    {
        if (!model)
        {
            model.reset(new CTestCommunicationModel());
            defaultsRegistered = model->CreateManagerAndDefaults(true);
        }
        return model.get();
    }

    void DeleteWhenEmpty()
    {
        // IsEmpty is also false for a model without a manager, so such a model would stay in the
        // holder.
        if (model && model->IsEmpty())
        {
            model.reset();
        }
    }

    std::unique_ptr<CTestCommunicationModel> model;
    bool defaultsRegistered = false;
};

// Tests of the model's life go through the holder; the others may make a model of their own on the
// stack. Either way the gateway log is new for each test, so the counts of logged calls start at
// zero.
class CommunicationModelTest : public ::testing::Test
{
protected:
    void SetUp() override { TestGatewayLog() = std::make_shared<STestGatewayLog>(); }
    void TearDown() override
    {
        // The holder's model goes first, so that ReleaseRetiredModels runs after the last model of
        // the test was deleted.
        m_holder.model.reset();
        CTestCommunicationModel::ReleaseRetiredModels();
    }

    // The model of the holder with the test combination on "/dev/ttyS0" and "/dev/ttyS1".
    CTestCommunicationModel& Model()
    {
        // Called once for each model, because every call adds both combinations again. The
        // reference it gives back dies with the holder's model.
        CTestCommunicationModel* model = m_holder.GetModel();
        EXPECT_TRUE(model->GetTestManager()->AddTestCombination("/dev/ttyS0"));
        EXPECT_TRUE(model->GetTestManager()->AddTestCombination("/dev/ttyS1"));
        return *model;
    }

    static size_t OpenHandleCount(const CVirtualDeviceCommunicationModelBase& model)
    {
        size_t count = 0;
        for (const auto& route : model.GetManager()->GetRegistry()->GetRoutes())
        {
            // The registry also lists routes on which nothing is open; their handle is 0 and they
            // are not counted.
            count += route.handle != 0 ? 1 : 0;
        }
        return count;
    }

    SModelHolder m_holder;
};

// Writes each event as its names joined by "/", so the text alone shows which names were passed on
// and in which order.
class CRecordingListener : public CIVirtualDeviceManagerEvents
{
public:
    void OnManagerEvent() override { Record("manager"); }
    void OnVirtualDeviceEvent(CStdStr virtualDevice) override { Record(virtualDevice); }
    void OnDeviceEvent(CStdStr virtualDevice, CStdStr device) override { Record(virtualDevice + "/" + device); }
    void OnProtocolStackEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack) override
    {
        Record(virtualDevice + "/" + device + "/" + stack);
    }
    void OnInterfaceEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack, CStdStr interfaceName) override
    {
        Record(virtualDevice + "/" + device + "/" + stack + "/" + interfaceName);
    }
    void OnPortEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack, CStdStr interfaceName,
                     CStdStr port) override
    {
        Record(virtualDevice + "/" + device + "/" + stack + "/" + interfaceName + "/" + port);
    }

    std::function<void()> m_onEvent;
    std::vector<CStdStr> m_events;

private:
    void Record(const std::string& text)
    {
        // Written down before the callback runs, so a listener that takes itself off the list in
        // m_onEvent still keeps the event that made it leave.
        m_events.emplace_back(text);
        if (m_onEvent)
        {
            m_onEvent();
        }
    }
};
}

TEST_F(CommunicationModelTest, TheSetUpRegistersTheFiveDefaultCombinations)
{
    CTestCommunicationModel model;
    ASSERT_TRUE(model.CreateManagerAndDefaults(false));
    EXPECT_EQ(model.GetManager()->GetInstanceKey(), model.GetInstanceKey());
    // The key is the model's address cut to 32 bits. It therefore differs between two models only
    // while they lie at different addresses.
    EXPECT_EQ(model.GetInstanceKey(), static_cast<int32_t>(reinterpret_cast<uintptr_t>(&model)));

    std::vector<CStdStr> names;
    ASSERT_TRUE(model.GetVirtualDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"DRIVE 3"});
    ASSERT_TRUE(model.GetDeviceNameSelection("DRIVE 3", &names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"PRAX2"});
    // Which interfaces and ports are offered depends on the hardware of the machine.
    ASSERT_TRUE(model.GetProtocolStackNameSelection("DRIVE 3", "PRAX2", &names, nullptr));
    // The extra parentheses keep the comma of the list from splitting the macro's arguments.
    EXPECT_EQ(names, (std::vector<CStdStr>{"ZELTO SERIAL V2", "CANopen"}));
    // Registered combinations do not count as open: a model is empty until a device is opened on
    // it.
    EXPECT_TRUE(model.IsEmpty());
}

TEST_F(CommunicationModelTest, ANewModelWithANewKeyFollowsTheOneDeletedWhenNothingWasOpen)
{
    CTestCommunicationModel& first = Model();
    EXPECT_TRUE(m_holder.defaultsRegistered);
    // Copied as a value, because the model behind the reference is deleted before the keys are
    // compared.
    const int32_t firstKey = first.GetInstanceKey();
    uint32_t handle = 0;
    CErrorInfo errorInfo;
    // The alias opens the device on "ZELTO SERIAL V2".
    ASSERT_TRUE(first.OpenDevice("DRIVE 3", "KORA4", "KORA2_USB", "RS232", "/dev/ttyS0", &handle, &errorInfo));
    EXPECT_EQ(handle, 0x40001u);
    uint32_t second = 0;
    // A second open device, which must keep the model alive when the first one is closed.
    ASSERT_TRUE(first.OpenDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS1", &second, nullptr));
    CCommand_KMX_StateMachine command(kCommandId);
    EXPECT_TRUE(first.ExecuteCommand(&command, handle, 0));
    EXPECT_EQ(TestGatewayLog()->Calls().size(), 1u);

    ASSERT_TRUE(first.CloseDevice(handle, nullptr));
    m_holder.DeleteWhenEmpty();
    // One of the two devices is still open, so IsEmpty was false and the holder kept the same
    // object.
    ASSERT_EQ(m_holder.model.get(), &first);
    ASSERT_TRUE(first.CloseDevice(second, nullptr));
    m_holder.DeleteWhenEmpty();
    // From here on the reference to the first model must not be used any more.
    EXPECT_EQ(m_holder.model, nullptr);

    // The next open makes a new model with a key, a registry and handles of its own.
    CTestCommunicationModel& next = Model();
    // As the key comes from the address, this holds only if the new model does not take over the
    // memory of the deleted one.
    EXPECT_NE(next.GetInstanceKey(), firstKey);
    EXPECT_EQ(next.GetManager()->GetInstanceKey(), next.GetInstanceKey());
    CCommand_KMX_StateMachine stale(kCommandId);
    // The variable still holds 0x40001 from the deleted model. The new registry has opened nothing
    // yet, so it refuses the number and the command carries 0x10000003, whose text is "Handle not
    // valid".
    EXPECT_FALSE(next.ExecuteCommand(&stale, handle, 0));
    EXPECT_EQ(ResultCode(stale), 0x10000003u);
    ASSERT_TRUE(next.OpenDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS0", &handle, nullptr));
    // Handles are numbered from the start again, so the same 0x40001 now stands for a device of
    // the new model. A handle is only good together with the model that gave it.
    EXPECT_EQ(handle, 0x40001u);
}

TEST_F(CommunicationModelTest, OpensOnlyWhereItCanGiveTheHandleBack)
{
    CTestCommunicationModel& model = Model();
    // A value that no open gives here, so the check below can tell that a failed open leaves the
    // caller's variable untouched.
    uint32_t handle = 0x1234;
    CErrorInfo errorInfo;
    // Only the exact spelling of the alias stands for "ZELTO SERIAL V2".
    EXPECT_FALSE(model.OpenDevice("DRIVE 3", "KORA4", "kora2_usb", "RS232", "/dev/ttyS0", &handle, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000006u);
    EXPECT_EQ(handle, 0x1234u);
    // Without a place for the handle nobody could close the device later, so both ways of opening
    // refuse before anything is opened; the empty handle list of the fake at the end shows it.
    EXPECT_FALSE(model.OpenDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS0", nullptr, nullptr));
    EXPECT_FALSE(model.OpenDeviceOnProtocolStack("DRIVE 3", "KORA4", 0x20001, nullptr, nullptr));
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_TRUE(model.GetTestManager()->m_fakes.front()->m_handles.empty());
}

TEST_F(CommunicationModelTest, WithoutManagerEveryOperationAnswersNothing)
{
    // CreateManagerAndDefaults is left out on purpose, so there is no manager behind the calls
    // below.
    CTestCommunicationModel model;
    CErrorInfo errorInfo;
    uint32_t handle = 0;
    CStdStr name;
    std::vector<CStdStr> names;
    CCommand_KMX_StateMachine command(kCommandId);
    // The calls are kept as functions and run in the loop; all capture the same locals by
    // reference, so the checks after the loop see what any of them left behind. IsEmpty is among
    // them: without a manager the answer is false, not "empty".
    const std::function<bool()> operations[] = {
        [&] { return model.OpenDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS0", &handle, &errorInfo); },
        [&] { return model.CloseDevice(0x40001, &errorInfo); },
        [&] { return model.CloseAllDevices(&errorInfo); },
        [&] { return model.IsEmpty(); },
        [&] { return model.ExecuteCommand(&command, 0x40001, 0); },
        [&] { return model.GetDeviceName(0x40001, &name, &errorInfo); },
        [&] { return model.GetVirtualDeviceNames(&names); },
        [&] { return model.SetLayerParameter(3, 0x40001, "NodeId", &handle, 1, &errorInfo); },
        [&] { return model.SearchSubCommunication(0x40001, "", &handle, nullptr, 0, &errorInfo); },
        [&] { return model.SearchDevice(&handle, nullptr, "", "DRIVE 3", "KORA4", kTestStack, 3); },
        [&] { return model.SearchCommunication(&handle, &command, "", "DRIVE 3", "KORA4", kTestStack, 3); },
        [&] { return model.ExecuteCommandInTransaction(&command, 0x40001, 0); },
        [&] { return model.OpenCurrentDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS0", &errorInfo); },
        [&] { return model.CloseCurrentDevice(&errorInfo); },
    };
    for (const auto& operation : operations)
    {
        EXPECT_FALSE(operation());
    }
    // The false is the whole answer: no code is entered in the error info, and the command stays
    // Idle as if it had never been executed.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    // Error texts do not need the manager, so a caller can look up a code at any time.
    ASSERT_TRUE(model.GetErrorText(0x10000003, &name));
    EXPECT_EQ(name, "Handle not valid");
}

TEST_F(CommunicationModelTest, TheCurrentDeviceIsForgottenOnlyByItsOwnCloses)
{
    CTestCommunicationModel& model = Model();
    ASSERT_TRUE(model.OpenCurrentDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS0", nullptr));
    uint32_t current = 0;
    ASSERT_TRUE(model.GetCurrentDeviceHandle(&current));
    EXPECT_EQ(current, 0x40001u);
    // Only one device can be current. The second open is refused even though its port is free, and
    // the port name below is still that of the first.
    EXPECT_FALSE(model.OpenCurrentDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS1", nullptr));
    CStdStr port;
    ASSERT_TRUE(model.GetCurrentPortName(&port, nullptr));
    EXPECT_EQ(port, "/dev/ttyS0");
    CCommand_KMX_StateMachine command(kCommandId);
    EXPECT_TRUE(model.ExecuteCommandOnCurrentDevice(&command, 0));

    // The locking mode of the current device reaches its gateway copy.
    model.SetCurrentGatewayLockingMode(1);
    const auto routes = model.GetManager()->GetRegistry()->GetRoutes();
    EXPECT_EQ(routes.front().virtualDevice->GetGateway()->GetMode(), 1);

    // A close through the handle leaves the current handle as it was.
    ASSERT_TRUE(model.CloseDevice(current, nullptr));
    // IsCurrentDeviceOpen tells only that a current handle is kept, not that its device is still
    // open. After a close through the handle, CloseCurrentDevice fails on the closed handle and
    // keeps it too, so the handle must be set to 0 before OpenCurrentDevice works again.
    EXPECT_TRUE(model.IsCurrentDeviceOpen());
    EXPECT_FALSE(model.CloseCurrentDevice(nullptr));
    ASSERT_TRUE(model.SetCurrentDeviceHandle(0));
    ASSERT_TRUE(model.OpenCurrentDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS1", nullptr));
    ASSERT_TRUE(model.CloseCurrentDevice(nullptr));
    EXPECT_FALSE(model.IsCurrentDeviceOpen());

    ASSERT_TRUE(model.OpenCurrentDevice("DRIVE 3", "KORA4", kTestStack, "RS232", "/dev/ttyS1", nullptr));
    // Closing all devices also forgets the current handle, so no reset to 0 is needed after it.
    ASSERT_TRUE(model.CloseAllDevices(nullptr));
    EXPECT_FALSE(model.IsCurrentDeviceOpen());
}

// The sub-device search hands back exactly the handle it opened for the node found and closes
// every other handle it opened.
TEST_F(CommunicationModelTest, TheSubDeviceSearchLeavesOnlyTheHandleItGivesBack)
{
    // The last column counts the attempts to open a sub-device, failed ones included. With "QUEL"
    // failing there are two, the probe and the node; with "KORA2" failing the probe is the only
    // one. Without a place for the node id the probe is still opened, but the node is not.
    const struct
    {
        const char* name;
        bool finds;
        bool wantsNodeId;
        const char* failingDevice;
        bool answer;
        size_t opens;
    } cases[] = {
        {"node found", true, true, "", true, 2},
        {"nothing found", false, true, "", false, 1},
        {"no place for the node id", true, false, "", false, 1},
        {"no CANopen behind the gateway", true, true, "KORA2", false, 1},
        {"the node cannot be opened", true, true, "QUEL", false, 2},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        // A model for each case, so that the recorded opens and the open handles start from
        // nothing.
        CTestCommunicationModel model;
        ASSERT_TRUE(model.CreateManagerAndDefaults(true));
        CTestKmxManager& manager = *model.GetTestManager();
        ASSERT_TRUE(manager.AddTestCombination("/dev/ttyS0"));
        // This handle stays open through the whole case and is the one that remains when the
        // search fails.
        const uint32_t gateway = manager.OpenTestDevice("/dev/ttyS0");
        manager.m_failingSubDevices = {item.failingDevice};
        // The search itself is replaced by these members: they decide whether a node is found, and
        // that it is node 9 with the device name "QUEL".
        model.m_searchFinds = item.finds;
        model.m_searchNodeId = 9;
        model.m_searchDeviceName = "QUEL";

        uint32_t handle = 0;
        uint8_t nodeId = 0;
        EXPECT_EQ(model.SearchSubCommunication(gateway, "Searching", &handle, item.wantsNodeId ? &nodeId : nullptr, 0,
                                               nullptr),
                  item.answer);
        // Ends the test on a wrong count, because the entries are read by index below.
        ASSERT_EQ(manager.m_subDeviceOpens.size(), item.opens);
        // The gateway's device is "KORA4", so the probe opens "KORA2" over "CANopen".
        EXPECT_EQ(manager.m_subDeviceOpens[0],
                  (std::vector<CStdStr>{"DRIVE 3", "KORA2", "CANopen", CStdStr(std::to_string(gateway))}));
        if (item.opens > 1)
        {
            EXPECT_EQ(manager.m_subDeviceOpens[1][1], "QUEL");
        }
        // On success two handles are open, the gateway's and the node's; otherwise just the
        // gateway's. The probe's handle is missing from both counts, so it was closed in either
        // case.
        EXPECT_EQ(OpenHandleCount(model), item.answer ? 2u : 1u);
        if (item.answer)
        {
            EXPECT_EQ(nodeId, 9);
            CStdStr port;
            ASSERT_TRUE(model.GetPortName(handle, &port, nullptr));
            // The port belongs to "QUEL", which shows that the handle given back is the node's and
            // not that of the "KORA2" probe.
            EXPECT_EQ(port, "/dev/sub-QUEL");
        }
        else
        {
            // A failed search leaves no handle with the caller, even in the case where the probe
            // had been opened before.
            EXPECT_EQ(handle, 0u);
        }
    }
}

TEST_F(CommunicationModelTest, TheEventsRelayDeliversToTheListenersOfTheMomentOnce)
{
    CTestCommunicationModel model;
    CVirtualDeviceCommunicationModelEvents& relay = *model.GetEventsRelay();
    // An event without any listener must pass without effect.
    relay.OnManagerEvent();

    CRecordingListener first;
    CRecordingListener leaving;
    CRecordingListener last;
    EXPECT_TRUE(model.AdviseEvents(&first));
    // A second advise of the same listener and an advise of null both answer true but add nothing,
    // so five calls leave three listeners.
    EXPECT_TRUE(model.AdviseEvents(&first));
    EXPECT_TRUE(model.AdviseEvents(nullptr));
    EXPECT_TRUE(model.AdviseEvents(&leaving));
    EXPECT_TRUE(model.AdviseEvents(&last));
    EXPECT_EQ(relay.GetListeners().size(), 3u);
    // Takes itself off the list while the relay is still delivering the event. It stands between
    // the other two, so a delivery that stumbled over the changed list would show in what the last
    // listener receives.
    leaving.m_onEvent = [&] { model.UnadviseEvents(&leaving); };

    relay.OnPortEvent("DRIVE 3", "KORA4", "CANopen", "IXXAT", "0");
    relay.OnVirtualDeviceEvent("DRIVE 3");
    relay.OnDeviceEvent("DRIVE 3", "KORA4");
    relay.OnProtocolStackEvent("DRIVE 3", "KORA4", "CANopen");
    relay.OnInterfaceEvent("DRIVE 3", "KORA4", "CANopen", "IXXAT");
    const std::vector<CStdStr> all = {"DRIVE 3/KORA4/CANopen/IXXAT/0", "DRIVE 3", "DRIVE 3/KORA4",
                                      "DRIVE 3/KORA4/CANopen", "DRIVE 3/KORA4/CANopen/IXXAT"};
    EXPECT_EQ(first.m_events, all);
    // It got the port event during which it left, and none of the four that followed.
    EXPECT_EQ(leaving.m_events, std::vector<CStdStr>{all.front()});
    EXPECT_EQ(last.m_events, all);

    EXPECT_TRUE(model.UnadviseEvents(&first));
    relay.OnManagerEvent();
    // The count is still five, so the manager event no longer reached the first listener, while
    // the last one has it as its newest entry.
    EXPECT_EQ(first.m_events.size(), all.size());
    EXPECT_EQ(last.m_events.back(), "manager");
}
