// The virtual device base: registering devices into one device command set manager, finding the
// manager of a device, the name selections through it, adding and removing managers from outside,
// and forwarding the managers' events to the sinks of the KMX manager's events source.
#include "VirtualDeviceTestSupport.h"

#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualDeviceKinds.h"
#include "kmx/VirtualDeviceManagerEvents.h"
#include "protocol/ProtocolStackManager.h"

#include <gtest/gtest.h>

using namespace vdtest;

namespace
{
// Each test starts with a fresh DRIVE 3 virtual device from the factory and checks what the public
// calls leave in its list of device managers. Registrations go in through the virtual device; the
// results are read back through its own selections or straight from a manager, so that the two
// routes can be compared. The event test runs the other way: it fires on a manager's events source
// and follows the call through the virtual device to recording sinks. The virtual device owns its
// managers until RemoveDeviceManager hands one back, so the raw manager pointers used here are
// borrowed.
constexpr const char* kV2 = "ZELTO SERIAL V2";

// Vectors of different element types cannot be compared with each other, so the names are copied
// into plain strings before they meet an expected list.
std::vector<std::string> Texts(const std::vector<CStdStr>& names)
{
    return {names.begin(), names.end()};
}

class VirtualDeviceBaseTest : public ::testing::Test
{
protected:
    // A name the factory refuses would leave the pointer null, which is why the first test asserts
    // on it before use.
    void SetUp() override { CreateVirtualDevice("DRIVE 3", m_virtualDevice); }

    // A wrong count is recorded without stopping the test, and the front manager is still
    // returned. Null comes back only for an empty list, so callers assert on the result before
    // they dereference it.
    CDeviceCommandSetManager* OnlyManager() const
    {
        EXPECT_EQ(m_virtualDevice->GetDeviceManagers().size(), 1u);
        return m_virtualDevice->GetDeviceManagers().empty() ? nullptr
                                                            : m_virtualDevice->GetDeviceManagers().front().get();
    }

    // The result is a reference, so the fallback has to be static: a local empty string would be
    // gone when the caller reads it. An error without a producer thus reads as an empty name.
    static const CStdStr& ProducerOf(const CErrorInfo& errorInfo)
    {
        static const CStdStr none;
        return errorInfo.GetProducer() != nullptr ? errorInfo.GetProducer()->GetProducerName() : none;
    }

    // Members are built in the order of declaration and destroyed in reverse, so the registry root
    // exists before the virtual device and outlives it.
    CRegistryRoot m_registryRoot;
    std::unique_ptr<CVirtualDeviceBase> m_virtualDevice;
};
} // namespace

// The steps share one virtual device and depend on their order: all checks that expect no manager
// come before the first registration that succeeds.
TEST_F(VirtualDeviceBaseTest, RegistrationsOfTheDevicesGoIntoOneManager)
{
    ASSERT_NE(m_virtualDevice, nullptr);
    // The key is set while no manager exists yet; the manager made later is expected to carry the
    // same 0x1234.
    m_virtualDevice->SetInstanceKey(0x1234);

    // An empty device name does nothing, and FindDeviceManager on a fresh virtual device finds
    // nothing and leaves a null out value.
    EXPECT_TRUE(m_virtualDevice->AddSupportedDevice("", nullptr));
    EXPECT_TRUE(m_virtualDevice->AddDevicePort("", kV2, "RS232", "/dev/ttyS0", nullptr));
    EXPECT_TRUE(m_virtualDevice->GetDeviceManagers().empty());
    // This address is only compared, never dereferenced. It tells a written null from an untouched
    // out value: with no managers at all the search writes null, while a search through an
    // existing manager that lacks the device leaves 0x10 in place.
    auto* sentinel = reinterpret_cast<CDeviceCommandSetManager*>(0x10);
    CDeviceCommandSetManager* manager = sentinel;
    EXPECT_FALSE(m_virtualDevice->FindDeviceManager("KORA4", &manager));
    EXPECT_EQ(manager, nullptr);
    // A null out pointer is accepted, and the answer is still false because there is nothing to
    // find.
    EXPECT_FALSE(m_virtualDevice->FindDeviceManager("KORA4", nullptr));

    // A device the kind does not support, and a registration the device command set layer
    // refuses, leave no manager behind.
    // (The refusal of the device command set layer is its own; only the virtual device's code is
    // looked at.)
    const struct
    {
        const char* device;
        const char* stack;
        // Zero means that neither the code nor the producer is compared for that row, only the
        // refusal and the empty manager list.
        uint32_t code;
        const char* producer;
    } refused[] = {
        {"KORA", kV2, 0x10000005, "DRIVE 3"},
        {"PRAX", kV2, 0x10000005, "DRIVE 3"},
        {"KORA4", "NO SUCH STACK", 0, ""},
    };
    for (const auto& item : refused)
    {
        // A new error object for each row keeps a code left by the row before from satisfying the
        // check.
        CErrorInfo errorInfo;
        EXPECT_FALSE(m_virtualDevice->AddDevicePort(item.device, item.stack, "RS232", "/dev/ttyS0", &errorInfo))
            << item.device;
        if (item.code != 0)
        {
            EXPECT_EQ(errorInfo.GetErrorCode(), item.code) << item.device;
            EXPECT_EQ(ProducerOf(errorInfo), item.producer);
        }
        EXPECT_TRUE(m_virtualDevice->GetDeviceManagers().empty()) << item.device;
    }

    CErrorInfo errorInfo;
    // Three different calls register three devices: with a port, with an interface and by name
    // alone. The first one creates the manager, and the other two have to reuse it, or the count
    // of one below fails.
    ASSERT_TRUE(m_virtualDevice->AddDevicePort("kora4", kV2, "RS232", "/dev/ttyS0", &errorInfo))
        << errorInfo.GetErrorCode();
    ASSERT_TRUE(m_virtualDevice->AddDeviceInterface("Quel", kV2, "RS232", &errorInfo)) << errorInfo.GetErrorCode();
    ASSERT_TRUE(m_virtualDevice->AddSupportedDevice("PRAX2", &errorInfo)) << errorInfo.GetErrorCode();
    CDeviceCommandSetManager* only = OnlyManager();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetInstanceKey(), 0x1234);
    // The spellings differ in case from the registered ones, so the search has to ignore case.
    for (const char* device : {"KORA4", "quel", "Prax2"})
    {
        CDeviceCommandSetManager* found = nullptr;
        EXPECT_TRUE(m_virtualDevice->FindDeviceManager(device, &found)) << device;
        EXPECT_EQ(found, only) << device;
    }
    // A supported device that was never registered is not found, and the out value stays.
    manager = sentinel;
    EXPECT_FALSE(m_virtualDevice->FindDeviceManager("TORV", &manager));
    EXPECT_EQ(manager, sentinel);

    // A failure in the existing manager is not undone and keeps the manager.
    EXPECT_FALSE(m_virtualDevice->AddDevicePort("TORV", "NO SUCH STACK", "RS232", "/dev/ttyS0", nullptr));
    EXPECT_EQ(OnlyManager(), only);

    std::vector<CStdStr> names;
    ASSERT_TRUE(m_virtualDevice->GetDeviceNameSelection(&names, nullptr));
    // The names come in the order of registration and in the kind's own spelling, so "kora4" reads
    // back as "KORA4". TORV is absent although its registration was tried.
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"KORA4", "QUEL", "PRAX2"}));
}

TEST_F(VirtualDeviceBaseTest, InitSupportedDevicesRegistersEveryDeviceOfTheKind)
{
    // The kinds differ in size: DRIVE 3 lists nine devices, PLC and SERVO one each. The count of
    // one manager must hold for both.
    for (const char* kind : {"DRIVE 3", "PLC", "SERVO"})
    {
        std::unique_ptr<CVirtualDeviceBase> virtualDevice;
        ASSERT_TRUE(CreateVirtualDevice(kind, virtualDevice));
        CErrorInfo errorInfo;
        ASSERT_TRUE(virtualDevice->InitSupportedDevices(&errorInfo)) << kind << " " << errorInfo.GetErrorCode();
        std::vector<CStdStr> offered;
        std::vector<CStdStr> registered;
        // The first list is what the kind offers, the second what its manager holds after the
        // registration. Comparing them whole also checks the order.
        ASSERT_TRUE(virtualDevice->GetSupportedDeviceNames(&offered));
        ASSERT_TRUE(virtualDevice->GetDeviceNameSelection(&registered, nullptr));
        EXPECT_EQ(Texts(registered), Texts(offered)) << kind;
        EXPECT_EQ(virtualDevice->GetDeviceManagers().size(), 1u) << kind;
    }
}

TEST_F(VirtualDeviceBaseTest, SelectionsComeFromTheManagerThatKnowsTheDevice)
{
    ASSERT_TRUE(m_virtualDevice->AddDevicePort("KORA4", kV2, "RS232", "/dev/ttyS7", nullptr));
    CDeviceCommandSetManager* manager = OnlyManager();
    ASSERT_NE(manager, nullptr);

    // The answers are the manager's own for the same arguments.
    std::vector<CStdStr> names;
    std::vector<CStdStr> direct;
    ASSERT_TRUE(m_virtualDevice->GetProtocolStackNameSelection("kora4", &names, nullptr));
    ASSERT_TRUE(manager->GetProtocolStackNameSelection("kora4", &direct, nullptr));
    EXPECT_EQ(Texts(names), Texts(direct));
    // Without this check two empty lists would pass as equal.
    EXPECT_NE(std::find(names.begin(), names.end(), CStdStr(kV2)), names.end());
    // The return values are compared as well as the lists, so the test demands only that both
    // routes agree and not that this selection succeeds.
    EXPECT_EQ(m_virtualDevice->GetInterfaceNameSelection("KORA4", kV2, &names, nullptr),
              manager->GetInterfaceNameSelection("KORA4", kV2, &direct, nullptr));
    EXPECT_EQ(Texts(names), Texts(direct));
    EXPECT_EQ(m_virtualDevice->GetPortNameSelection("KORA4", kV2, "RS232", &names, nullptr),
              manager->GetPortNameSelection("KORA4", kV2, "RS232", &direct, nullptr));
    EXPECT_EQ(Texts(names), Texts(direct));
    std::vector<int32_t> baudrates;
    std::vector<int32_t> directBaudrates;
    EXPECT_EQ(m_virtualDevice->GetBaudrateSelection("KORA4", kV2, "RS232", "/dev/ttyS7", &baudrates, nullptr),
              manager->GetBaudrateSelection("KORA4", kV2, "RS232", "/dev/ttyS7", &directBaudrates, nullptr));
    EXPECT_EQ(baudrates, directBaudrates);

    // Errors of the manager come through unchanged.
    CErrorInfo stackError;
    EXPECT_FALSE(m_virtualDevice->GetInterfaceNameSelection("KORA4", "NO SUCH STACK", &names, &stackError));
    // The code belongs to the manager, so the test only demands that some error arrived.
    EXPECT_NE(stackError.GetErrorCode(), 0u);

    // A device no manager knows is an internal error of the virtual device's own.
    const std::function<bool(CErrorInfo*)> unknownDevice[] = {
        [&](CErrorInfo* info) { return m_virtualDevice->GetProtocolStackNameSelection("TORV", &names, info); },
        [&](CErrorInfo* info) { return m_virtualDevice->GetInterfaceNameSelection("TORV", kV2, &names, info); },
        [&](CErrorInfo* info)
        { return m_virtualDevice->GetPortNameSelection("TORV", kV2, "RS232", &names, info); },
        [&](CErrorInfo* info)
        { return m_virtualDevice->GetBaudrateSelection("TORV", kV2, "RS232", "/dev/ttyS7", &baudrates, info); },
        [&](CErrorInfo* info) { return m_virtualDevice->UpdateInterface("TORV", kV2, "RS232", info); },
    };
    for (const auto& call : unknownDevice)
    {
        CErrorInfo unknownError;
        EXPECT_FALSE(call(&unknownError));
        EXPECT_EQ(unknownError.GetErrorCode(), 0x10000001u);
        EXPECT_EQ(ProducerOf(unknownError), "DRIVE 3");
        EXPECT_FALSE(call(nullptr));
    }

    CErrorInfo nullError;
    EXPECT_FALSE(m_virtualDevice->GetDeviceNameSelection(nullptr, &nullError));
    EXPECT_EQ(nullError.GetErrorCode(), 0x10000002u);

    // Settings go to every manager; without managers there is nothing to refuse.
    EXPECT_TRUE(m_virtualDevice->SetProtocolStackSettings("KORA4", kV2, "RS232", 115200, 500));
    std::unique_ptr<CVirtualDeviceBase> empty;
    ASSERT_TRUE(CreateVirtualDevice("AXIS", empty));
    // With no managers there is no one to pass the settings to, and the call still answers true.
    EXPECT_TRUE(empty->SetProtocolStackSettings("KORA4", kV2, "RS232", 115200, 500));
    EXPECT_TRUE(empty->SetProtocolStackSetting("KORA4", kV2, "RS232", {115200}));
}

TEST_F(VirtualDeviceBaseTest, ManagersAddedFromOutsideAreMergedAndGivenBack)
{
    ASSERT_TRUE(m_virtualDevice->AddSupportedDevice("KORA4", nullptr));
    auto outside = std::make_unique<CDeviceCommandSetManager>(0);
    ASSERT_TRUE(outside->AddDevice("KORA4", nullptr));
    ASSERT_TRUE(outside->AddDevice("SORIV", nullptr));
    // The unique_ptr gives up the manager at release() below, so this borrowed pointer is the
    // test's only way to name it afterwards.
    CDeviceCommandSetManager* second = outside.get();

    EXPECT_FALSE(m_virtualDevice->AddDeviceManager(nullptr));
    ASSERT_TRUE(m_virtualDevice->AddDeviceManager(outside.release()));
    // The same manager once more is owned once only.
    ASSERT_TRUE(m_virtualDevice->AddDeviceManager(second));
    ASSERT_EQ(m_virtualDevice->GetDeviceManagers().size(), 2u);

    // The old entry shows that the selection replaces the content of the list and does not append
    // to it. KORA4 is known to both managers but appears once in the merged result.
    std::vector<CStdStr> names{"left over"};
    ASSERT_TRUE(m_virtualDevice->GetDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"KORA4", "SORIV"}));
    CDeviceCommandSetManager* found = nullptr;
    ASSERT_TRUE(m_virtualDevice->FindDeviceManager("SORIV", &found));
    EXPECT_EQ(found, second);
    // Both managers know KORA4, and the search returns the one that was there first.
    ASSERT_TRUE(m_virtualDevice->FindDeviceManager("KORA4", &found));
    EXPECT_NE(found, second);

    // A registration goes into the manager that knows the device.
    ASSERT_TRUE(m_virtualDevice->AddDevicePort("SORIV", kV2, "RS232", "/dev/ttyS3", nullptr));
    // The front manager still does not know SORIV, which shows that the port went into the second
    // manager and that none was created for it.
    EXPECT_FALSE(m_virtualDevice->GetDeviceManagers().front()->IsDeviceName("SORIV"));
    EXPECT_EQ(m_virtualDevice->GetDeviceManagers().size(), 2u);

    const auto sinks = second->GetDeviceManagerEvents()->GetSinks();
    // The virtual device is a sink of the manager exactly once, although the manager was added
    // twice; a double entry would forward each event twice.
    EXPECT_EQ(std::count(sinks.begin(), sinks.end(), m_virtualDevice.get()), 1);

    EXPECT_FALSE(m_virtualDevice->RemoveDeviceManager(nullptr));
    ASSERT_TRUE(m_virtualDevice->RemoveDeviceManager(second));
    // Removal passes ownership back to the caller, so the pointer is taken over at once. This also
    // keeps the manager alive for the checks that follow.
    std::unique_ptr<CDeviceCommandSetManager> givenBack(second);
    EXPECT_EQ(m_virtualDevice->GetDeviceManagers().size(), 1u);
    // The virtual device has to leave the manager's sinks, or a manager that outlives it would
    // call a destroyed object.
    EXPECT_TRUE(second->GetDeviceManagerEvents()->GetSinks().empty());
    EXPECT_FALSE(m_virtualDevice->FindDeviceManager("SORIV", &found));
}

TEST_F(VirtualDeviceBaseTest, AskingForTheStacksOfADeviceRegistersNothing)
{
    std::vector<CStdStr> stacks;
    ASSERT_TRUE(m_virtualDevice->GetSupportedProtocolStackNames("kora4", &stacks, nullptr));
    EXPECT_NE(std::find(stacks.begin(), stacks.end(), CStdStr(kV2)), stacks.end());
    EXPECT_TRUE(m_virtualDevice->GetDeviceManagers().empty());
    CErrorInfo errorInfo;
    // An unknown device answers false but writes no error, so a caller has to look at the return
    // value and not at the code.
    EXPECT_FALSE(m_virtualDevice->GetSupportedProtocolStackNames("NOTHING", &stacks, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
}

TEST_F(VirtualDeviceBaseTest, AGatewayStackRegistrationKeepsItsManagerOnlyOnSuccess)
{
    CErrorInfo errorInfo;
    // A stack the family does not speak.
    EXPECT_FALSE(m_virtualDevice->AddGatewayProtocolStack("KORA4", "NO STACK", "KORA4", kV2, &errorInfo));
    // The device itself is known and only the stack is refused; a manager started for the call
    // must not remain.
    EXPECT_TRUE(m_virtualDevice->GetDeviceManagers().empty());

    ASSERT_TRUE(m_virtualDevice->AddGatewayProtocolStack("KORA4", "CANopen", "KORA4", kV2, &errorInfo));
    ASSERT_EQ(m_virtualDevice->GetDeviceManagers().size(), 1u);
    CProtocolStackManager* stackManager = nullptr;
    // The stack manager is fetched from the device manager directly, so the registered gateway
    // stack is seen where it is stored.
    ASSERT_TRUE(m_virtualDevice->GetDeviceManagers().front()->FindProtocolStackManager("KORA4", "CANopen",
                                                                                       &stackManager));
    std::vector<CStdStr> gatewayStacks;
    ASSERT_TRUE(stackManager->GetGatewayProtocolStackNameSelection(&gatewayStacks, nullptr));
    EXPECT_EQ(gatewayStacks, std::vector<CStdStr>{"CANopen"});
    // An empty device name succeeds, as it does in the other registration calls.
    EXPECT_TRUE(m_virtualDevice->AddGatewayProtocolStack("", "CANopen", "KORA4", kV2, nullptr));
}

TEST_F(VirtualDeviceBaseTest, EqualityIsNameAndInstanceKey)
{
    std::unique_ptr<CVirtualDeviceBase> other;
    // The two spellings are equal because both objects carry the kind's own name "DRIVE 3", and
    // both keys still have their initial 0.
    ASSERT_TRUE(CreateVirtualDevice("drive 3", other));
    EXPECT_TRUE(m_virtualDevice->IsEqual(other.get()));
    EXPECT_FALSE(m_virtualDevice->IsEqual(nullptr));
    other->SetInstanceKey(9);
    EXPECT_FALSE(m_virtualDevice->IsEqual(other.get()));
    // The new object starts again with key 0, so this time only the name differs.
    ASSERT_TRUE(CreateVirtualDevice("AXIS", other));
    EXPECT_FALSE(m_virtualDevice->IsEqual(other.get()));
}

TEST_F(VirtualDeviceBaseTest, EventsOfTheManagersReachTheSinksWithTheVirtualDeviceInFront)
{
    ASSERT_TRUE(m_virtualDevice->AddSupportedDevice("KORA4", nullptr));
    CDeviceManagerEvents* managerEvents = OnlyManager()->GetDeviceManagerEvents();
    // One event for each level, from the whole manager down to a port. The virtual device gets
    // them as a sink of the manager and adds its own name in front.
    auto fireAll = [managerEvents] {
        managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceManagerEvent(); });
        managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceEvent("KORA4"); });
        managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceStackEvent("KORA4", kV2); });
        managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceInterfaceEvent("KORA4", kV2, "RS232"); });
        managerEvents->Fire([](CIDeviceManagerEvents& sink)
                            { sink.OnDevicePortEvent("KORA4", kV2, "RS232", "/dev/ttyS0"); });
    };

    // No events source: dropped silently.
    fireAll();

    CVirtualDeviceManagerEvents events;
    CRecordingSink first;
    CRecordingSink second;
    EXPECT_FALSE(events.AddSink(nullptr));
    ASSERT_TRUE(events.AddSink(&first));
    ASSERT_TRUE(events.AddSink(&second));
    // Adding a sink again succeeds without a second entry, so the count stays at two and each
    // event reaches it once.
    ASSERT_TRUE(events.AddSink(&first));
    EXPECT_EQ(events.GetSinkCount(), 2u);
    m_virtualDevice->SetVirtualDeviceManagerEvents(&events);
    fireAll();

    const std::vector<std::string> expected = {
        "VirtualDevice|DRIVE 3",
        "Device|DRIVE 3|KORA4",
        "ProtocolStack|DRIVE 3|KORA4|ZELTO SERIAL V2",
        "Interface|DRIVE 3|KORA4|ZELTO SERIAL V2|RS232",
        "Port|DRIVE 3|KORA4|ZELTO SERIAL V2|RS232|/dev/ttyS0",
    };
    EXPECT_EQ(first.m_events, expected);
    EXPECT_EQ(second.m_events, expected);

    // A sink that leaves the list during an event still gets that event once, the sinks after it
    // get it too, and it gets no later event.
    first.m_events.clear();
    second.m_events.clear();
    // The sink removes itself from inside the callback, while the events source is still going
    // through its sinks. The second sink comes after it and would be skipped if the removal
    // shifted the running loop.
    first.m_onEvent = [&] { events.RemoveSink(&first); };
    managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceEvent("KORA4"); });
    managerEvents->Fire([](CIDeviceManagerEvents& sink) { sink.OnDeviceEvent("QUEL"); });
    EXPECT_EQ(first.m_events, (std::vector<std::string>{"Device|DRIVE 3|KORA4"}));
    EXPECT_EQ(second.m_events, (std::vector<std::string>{"Device|DRIVE 3|KORA4", "Device|DRIVE 3|QUEL"}));
    first.m_onEvent = [&] { events.RemoveSink(&first); };
    // The sink now joins behind the second one, so this time the last in the list removes itself
    // during the event.
    events.AddSink(&first);
    first.m_events.clear();
    // Fired directly on the source, the event carries the name given as argument, so "AXIS"
    // appears although the attached virtual device is DRIVE 3.
    events.FirePortEvent("AXIS", "KORA4", kV2, "RS232", "/dev/ttyS1");
    EXPECT_EQ(first.m_events, (std::vector<std::string>{"Port|AXIS|KORA4|ZELTO SERIAL V2|RS232|/dev/ttyS1"}));
    EXPECT_TRUE(events.RemoveSink(&second));
    EXPECT_FALSE(events.RemoveSink(nullptr));
    // The first sink left in its callback and the second was removed just now, so none remains.
    EXPECT_EQ(events.GetSinkCount(), 0u);
    // The events source is a local that is destroyed before the fixture's virtual device, so the
    // pointer to it is taken back first.
    m_virtualDevice->SetVirtualDeviceManagerEvents(nullptr);
}
