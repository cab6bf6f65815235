// The device classes of the fourteen families on their shared frame (CDeviceFamily and
// CDeviceBase): identity, stacks, default settings, gateways and their settings, clones, command
// information and the forwarding of notifications.
#include "tests/support/FakeProtocolStackManager.h"

#include "device/DeviceFactory.h"
#include "device/DeviceFamilies.h"
#include "device/DeviceManagerEvents.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include <gtest/gtest.h>

namespace
{
// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed
// creation the caller gets a null pointer.
std::unique_ptr<CDeviceBase> MakeDevice(const char* name)
{
    std::unique_ptr<CDeviceBase> device;
    EXPECT_TRUE(CDeviceFactory::CreateDeviceByName(name, device)) << name;
    return device;
}

// The device takes ownership; the returned pointer is good for looking into the fake while the
// device keeps it.
CFakeProtocolStackManager* GiveFakeManager(CDeviceBase& device)
{
    auto manager = std::make_unique<CFakeProtocolStackManager>();
    CFakeProtocolStackManager* held = manager.get();
    EXPECT_TRUE(device.AddProtocolStackManager(std::move(manager)));
    return held;
}

// A device without a producer gives "none", so a missing one shows up as a text mismatch instead
// of a null access.
CStdStr ProducerOf(const CDeviceBase& device)
{
    const CErrorProducer* producer = device.GetErrorHandling()->GetProducer();
    return producer != nullptr ? producer->GetProducerName() : "none";
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t CountOf(const CStdStr& text, const char* part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != CStdStr::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}

// Writes each notification as one text with its names joined by "/", in order of arrival.
// Comparing the one vector thus checks the names, the order and that nothing extra came in.
class CRecordingSink : public CIDeviceManagerEvents
{
public:
    void OnDeviceManagerEvent() override { m_events.push_back("manager"); }
    void OnDeviceEvent(CStdStr device) override { m_events.push_back("device " + device); }
    void OnDeviceStackEvent(CStdStr device, CStdStr stack) override { m_events.push_back(device + "/" + stack); }
    void OnDeviceInterfaceEvent(CStdStr device, CStdStr stack, CStdStr interfaceName) override
    {
        m_events.push_back(device + "/" + stack + "/" + interfaceName);
    }
    void OnDevicePortEvent(CStdStr device, CStdStr stack, CStdStr interfaceName, CStdStr port) override
    {
        m_events.push_back(device + "/" + stack + "/" + interfaceName + "/" + port);
    }
    std::vector<CStdStr> m_events;
};
}

TEST(DeviceFamily, ProducersAndStacksOfEveryFamily)
{
    // The stacks are compared as ordered lists. QUEL reports the producer and stacks of KORA4, and
    // PRAX2 those of BREL, so neither property tells these pairs apart.
    const struct
    {
        const char* device;
        const char* producer;
        std::vector<CStdStr> stacks;
    } cases[] = {
        {"KORA", "DeviceKora", {"ZELTO_RS232", "CANopen"}},
        {"KORA2", "Device_Kora2", {"ZELTO_RS232", "ZELTO SERIAL V2", "CANopen"}},
        {"KORA3", "Device_Kora3", {"EtherCAT-CoE", "ZELTO SERIAL V2"}},
        {"KORA4", "Device_Kora4", {"ZELTO SERIAL V2", "CANopen", "EtherCAT-CoE"}},
        {"QUEL", "Device_Kora4", {"ZELTO SERIAL V2", "CANopen", "EtherCAT-CoE"}},
        {"KORA P", "DeviceLumo", {"CANopen", "INFOTEAM SERIAL"}},
        {"KORA2 P", "DeviceLumo2", {"CANopen", "ZELTO SERIAL V2"}},
        {"PRAX", "DevicePrax", {"ZELTO SERIAL V2"}},
        {"SORIV", "Device_Soriv", {"EtherCAT-CoE", "ZELTO SERIAL V2"}},
        {"TORV", "Device_Torv", {"CANopen", "ZELTO SERIAL V2"}},
        {"VINTO", "Device_Vinto", {"CANopen", "ZELTO SERIAL V2"}},
        {"BREL", "Device_Brel", {"ZELTO SERIAL V2", "CANopen"}},
        {"PRAX2", "Device_Brel", {"ZELTO SERIAL V2", "CANopen"}},
        {"DEKT", "Device_Dekt", {"ZELTO SERIAL V2"}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.device);
        auto device = MakeDevice(item.device);
        EXPECT_EQ(ProducerOf(*device), item.producer);
        // The old entry must be gone afterwards, since the call replaces the list.
        std::vector<CStdStr> stacks{"old"};
        ASSERT_TRUE(device->GetSupportedProtocolStackNames(&stacks, nullptr));
        EXPECT_EQ(stacks, item.stacks);
        EXPECT_FALSE(device->GetSupportedProtocolStackNames(nullptr, nullptr));
    }
    // The support check ignores case. KORA is refused because it has "ZELTO_RS232" but not the V2
    // stack.
    EXPECT_TRUE(MakeDevice("BREL")->IsProtocolStackSupported("zelto serial v2"));
    EXPECT_FALSE(MakeDevice("KORA")->IsProtocolStackSupported("zelto serial v2"));
}

TEST(DeviceFamily, DefaultSettingsFollowTheFamilysRulesWithExactNames)
{
    // A rate of 0 marks a combination for which the family has no rule: the call must answer false
    // and pass nothing on. PRAX, for example, has a rule for USB but none for RS232. Unlike the
    // support check, the rules compare names exactly, so "canopen" finds none where "CANopen"
    // gives 1000000.
    const struct
    {
        const char* device;
        const char* stack;
        const char* interfaceName;
        uint32_t rate;
    } cases[] = {
        {"KORA", "ZELTO_RS232", "RS232", 38400},   {"KORA2", "ZELTO SERIAL V2", "RS232", 115200},
        {"BREL", "ZELTO SERIAL V2", "RS232", 0},   {"PRAX2", "ZELTO SERIAL V2", "RS232", 0},
        {"PRAX", "ZELTO SERIAL V2", "RS232", 0},   {"PRAX", "ZELTO SERIAL V2", "USB", 1000000},
        {"KORA P", "INFOTEAM SERIAL", "RS232", 115200}, {"KORA P", "CANopen", "IXXAT", 0},
        {"KORA4", "ZELTO SERIAL V2", "IPC", 0},    {"KORA4", "EtherCAT-CoE", "Socket", 100000000},
        {"KORA4", "canopen", "IXXAT", 0},          {"KORA4", "CANopen", "IXXAT", 1000000},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.device) + " " + item.stack + " " + item.interfaceName);
        auto device = MakeDevice(item.device);
        // The manager is handed in directly and not added to the device. A new one for each row
        // keeps the count of recorded settings at one.
        CFakeProtocolStackManager manager;
        EXPECT_EQ(device->SetDefaultProtocolStackSettings(&manager, item.stack, item.interfaceName), item.rate != 0);
        if (item.rate == 0)
        {
            EXPECT_TRUE(manager.m_defaultSettings.empty());
        }
        else
        {
            ASSERT_EQ(manager.m_defaultSettings.size(), 1u);
            // Element 2 of the recorded tuple is the rate and element 3 is 500 under every rule in
            // the table; element 1, used further down, is the interface name.
            EXPECT_EQ(std::get<2>(manager.m_defaultSettings[0]), item.rate);
            EXPECT_EQ(std::get<3>(manager.m_defaultSettings[0]), 500u);
        }
    }
    // A null manager is refused even for a combination that has a rule.
    EXPECT_FALSE(MakeDevice("KORA4")->SetDefaultProtocolStackSettings(nullptr, "CANopen", "IXXAT"));
}

TEST(DeviceFamily, InitGatewayMakesTheStacksGatewayWithFreshSettings)
{
    auto device = MakeDevice("KORA4");
    // The command group is reached through CDeviceFamily, hence the cast from the base class.
    auto* family = dynamic_cast<CDeviceFamily*>(device.get());
    // The stack name is matched without regard to case here, unlike in the default settings.
    ASSERT_TRUE(device->InitGateway("zelto serial v2"));
    auto* gateway = dynamic_cast<CGatewayKora4ToZeltoSerialV2*>(device->GetGateway());
    ASSERT_NE(gateway, nullptr);
    const CParameterSet* settings = gateway->GetParameterSet();
    ASSERT_EQ(settings->GetEntryCount(), 4u);
    const char* names[] = {"NodeId", "GatewayNodeId", "StationId", "PositionAddr"};
    for (size_t position = 0; position < 4; ++position)
    {
        EXPECT_EQ(settings->GetEntry(position)->GetName(), names[position]);
        // An entry keeps its value apart from its default. A new gateway has the default 1 for
        // "NodeId" and still no value.
        EXPECT_TRUE(settings->GetEntry(position)->GetValue().empty());
    }
    EXPECT_EQ(settings->GetEntry(0)->GetDefaultValue(), (std::vector<uint8_t>{1}));
    // The command group's commands run on the new gateway.
    EXPECT_EQ(family->GetCommandGroup()->GetCommandSets()[0]->GetCommands()[0]->GetGateway(), gateway);

    // Sets a value to see it vanish: the second InitGateway makes a new gateway, in which "NodeId"
    // is unset again. The earlier pointer belongs to the first gateway, so the read goes through
    // GetGateway().
    const uint8_t node = 7;
    ASSERT_TRUE(gateway->SetParameterValue("NodeId", &node, 1));
    ASSERT_TRUE(device->InitGateway("ZELTO SERIAL V2"));
    uint8_t value = 0;
    EXPECT_FALSE(device->GetGateway()->GetParameterValue("NodeId", &value, 1, nullptr));

    // No gateway for the stack: the device is left without one and its commands know it.
    EXPECT_FALSE(device->InitGateway("ZELTO_RS232"));
    EXPECT_EQ(device->GetGateway(), nullptr);
    EXPECT_EQ(family->GetCommandGroup()->GetCommandSets()[0]->GetCommands()[0]->GetGateway(), nullptr);
}

TEST(DeviceFamily, EachFamilyDeclaresItsGatewaySettingsWithTheirSizesAndDefaults)
{
    using Bytes = std::vector<uint8_t>;
    // The default is given as bytes, so its length checks the size of the setting as well: {0} is
    // a one-byte entry, {0, 0} a two-byte one.
    struct SEntry
    {
        const char* name;
        Bytes defaultValue;
    };
    const SEntry node = {"NodeId", {1}};
    // SORIV is the one row without "NodeId"; the other rows begin with it. The order of the
    // entries is part of the expectation.
    const struct
    {
        const char* device;
        const char* stack;
        std::vector<SEntry> entries;
    } cases[] = {
        {"KORA", "ZELTO_RS232", {node}},
        {"KORA2", "ZELTO SERIAL V2", {node, {"GatewayNodeId", {0}}}},
        {"KORA3", "EtherCAT-CoE", {node, {"StationId", {0, 0}}, {"PositionAddr", {0, 0}}}},
        {"KORA4", "CANopen", {node, {"GatewayNodeId", {0}}, {"StationId", {0, 0}}, {"PositionAddr", {0, 0}}}},
        {"KORA P", "CANopen", {node, {"PortNumber", {1}}}},
        {"KORA2 P", "CANopen", {node, {"RemoteNetworkId", {0, 0}}, {"RemoteNodeId", {0}}}},
        {"TORV", "CANopen", {node}},
        {"VINTO", "CANopen", {node}},
        {"PRAX", "ZELTO SERIAL V2", {node}},
        {"SORIV", "ZELTO SERIAL V2", {{"StationId", {0, 0}}, {"PositionAddr", {0, 0}}}},
        {"BREL", "ZELTO SERIAL V2", {node}},
        // The axis is a 2-byte number whose default is axis 1.
        {"DEKT", "ZELTO SERIAL V2", {node, {"AxisId", {1, 0}}, {"EncoderId", {0}}}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.device);
        auto device = MakeDevice(item.device);
        ASSERT_TRUE(device->InitGateway(item.stack));
        const CParameterSet* settings = device->GetGateway()->GetParameterSet();
        // Has to stop the test on a mismatch, because the loop below reads the settings at every
        // expected position.
        ASSERT_EQ(settings->GetEntryCount(), item.entries.size());
        for (size_t position = 0; position < item.entries.size(); ++position)
        {
            SCOPED_TRACE(item.entries[position].name);
            EXPECT_EQ(settings->GetEntry(position)->GetName(), item.entries[position].name);
            EXPECT_EQ(settings->GetEntry(position)->GetDefaultValue(), item.entries[position].defaultValue);
            EXPECT_TRUE(settings->GetEntry(position)->GetValue().empty());
        }
    }
}

TEST(DeviceFamily, CloneHasItsOwnGatewayAndGroupButNoStackManagers)
{
    // Both names report the same producer, so the typeid comparison is what shows that a clone
    // keeps the class of its own device.
    for (const char* name : {"KORA4", "QUEL"})
    {
        SCOPED_TRACE(name);
        auto device = MakeDevice(name);
        // The source gets a manager so that the empty list of the clone means something; without
        // one both lists would be empty anyway.
        GiveFakeManager(*device);
        device->SetInstanceKey(42);
        ASSERT_TRUE(device->InitGateway("ZELTO SERIAL V2"));
        const uint8_t node = 9;
        ASSERT_TRUE(device->GetGateway()->SetParameterValue("NodeId", &node, 1));

        const std::unique_ptr<CDeviceBase> clone = device->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*device));
        // Equality does not depend on the stack managers, since the clone has none and still
        // compares equal.
        EXPECT_TRUE(clone->IsEqual(device.get()));
        EXPECT_TRUE(clone->GetProtocolStackManagers().empty());
        EXPECT_EQ(device->GetProtocolStackManagers().size(), 1u);
        ASSERT_NE(clone->GetGateway(), nullptr);
        EXPECT_NE(clone->GetGateway(), device->GetGateway());
        uint8_t value = 0;
        // The clone has a gateway of its own but takes over the value 9, in contrast to
        // InitGateway, which starts with unset entries.
        EXPECT_TRUE(clone->GetGateway()->GetParameterValue("NodeId", &value, 1, nullptr));
        EXPECT_EQ(value, node);
        auto* family = dynamic_cast<CDeviceFamily*>(clone.get());
        // The copied commands must point to the clone's gateway. If they kept the source's, they
        // would be left with a dangling pointer once the source was gone.
        EXPECT_EQ(family->GetCommandGroup()->GetCommandSets()[0]->GetCommands()[0]->GetGateway(), clone->GetGateway());
        EXPECT_EQ(ProducerOf(*clone), "Device_Kora4");
    }
    // Two devices made separately are equal when they are of the same kind, and the case of the
    // name asked for plays no part.
    EXPECT_TRUE(MakeDevice("KORA")->IsEqual(MakeDevice("kora").get()));
    EXPECT_FALSE(MakeDevice("KORA")->IsEqual(MakeDevice("KORA2").get()));
}

TEST(DeviceFamily, CommandInformationHoldsTheGroupsSets)
{
    const struct
    {
        const char* device;
        size_t sets;
        const char* firstCommand;
    } cases[] = {{"PRAX", 1, "0x40010"}, {"KORA4", 4, "0x20010"}, {"QUEL", 4, "0x20010"}, {"KORA P", 5, "0x10010"},
                 {"DEKT", 3, "0x70010"}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.device);
        CStdStr text;
        ASSERT_TRUE(MakeDevice(item.device)->GetCommandInfo(&text));
        // Searching backwards from position 0 can match at the very start alone, so this tests the
        // prefix without scanning the text.
        EXPECT_EQ(text.rfind("<CommandInfo", 0), 0u) << text.substr(0, 80);
        EXPECT_EQ(CountOf(text, "<CommandGroup"), 1u);
        // The blank after the tag name keeps longer tag names with the same beginning out of the
        // count.
        EXPECT_EQ(CountOf(text, "<CommandSet "), item.sets);
        EXPECT_NE(text.find("Name=\"Standard\""), CStdStr::npos);
    }
    EXPECT_FALSE(MakeDevice("PRAX")->GetCommandInfo(nullptr));
}

TEST(DeviceFamily, InitProtocolStacksStopsOrGoesOnByFamily)
{
    // Both families try "ZELTO SERIAL V2" first, and it is made to fail. KORA4 gives up there,
    // while KORA3 goes on to "EtherCAT-CoE". KORA3 thus starts its stacks in another order than
    // the one in which it lists them.
    const struct
    {
        const char* device;
        std::vector<CStdStr> attempts;
    } cases[] = {{"KORA4", {"ZELTO SERIAL V2"}}, {"KORA3", {"ZELTO SERIAL V2", "EtherCAT-CoE"}}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.device);
        auto device = MakeDevice(item.device);
        CFakeProtocolStackManager* manager = GiveFakeManager(*device);
        manager->m_failingStacks = {"ZELTO SERIAL V2"};
        // The answer is false in both cases, even though KORA3 gets a further stack tried after
        // the failure.
        EXPECT_FALSE(device->InitProtocolStacks(nullptr));
        EXPECT_EQ(manager->m_addAttempts, item.attempts);
    }
}

TEST(DeviceBase, AddingStacksUsesOneManagerAndAppliesDefaultSettings)
{
    // An empty name succeeds without adding anything, and a stack the family does not support is
    // refused. Neither may leave a manager behind.
    auto device = MakeDevice("KORA4");
    EXPECT_TRUE(device->AddProtocolStack("", nullptr));
    EXPECT_TRUE(device->GetProtocolStackManagers().empty());
    EXPECT_FALSE(device->AddProtocolStack("INFOTEAM SERIAL", nullptr));
    EXPECT_TRUE(device->GetProtocolStackManagers().empty());

    // With a manager already present, both additions go to it and no second one is made.
    CFakeProtocolStackManager* manager = GiveFakeManager(*device);
    ASSERT_TRUE(device->AddProtocolStack("ZELTO SERIAL V2", nullptr));
    ASSERT_TRUE(device->AddProtocolStackInterface("CANopen", "IXXAT", nullptr));
    EXPECT_EQ(device->GetProtocolStackManagers().size(), 1u);
    EXPECT_EQ(manager->m_stacks, (std::vector<CStdStr>{"ZELTO SERIAL V2", "CANopen"}));
    // The whole stack: each of its interfaces; one interface: that one.
    ASSERT_EQ(manager->m_defaultSettings.size(), 3u);
    // The first two records come from the interfaces of "ZELTO SERIAL V2" and the third from the
    // single interface "IXXAT", so 2 + 1 = 3.
    EXPECT_EQ(std::get<1>(manager->m_defaultSettings[0]), "RS232");
    EXPECT_EQ(std::get<2>(manager->m_defaultSettings[0]), 115200u);
    EXPECT_EQ(std::get<1>(manager->m_defaultSettings[2]), "IXXAT");

    // Two managers that both hold "CANopen" list it once, whatever its case.
    auto second = std::make_unique<CFakeProtocolStackManager>();
    // Filled before the move, while the pointer is still at hand. The name "canopen" repeats a
    // stack of the first manager in another case.
    second->m_stacks = {"canopen", "EtherCAT-CoE"};
    ASSERT_TRUE(device->AddProtocolStackManager(std::move(second)));
    std::vector<CStdStr> names;
    ASSERT_TRUE(device->GetProtocolStackNameSelection(&names, nullptr));
    // The names follow the order of the managers, and the spelling met first is kept: "CANopen"
    // from the first manager, not "canopen".
    EXPECT_EQ(names, (std::vector<CStdStr>{"ZELTO SERIAL V2", "CANopen", "EtherCAT-CoE"}));
    CErrorInfo errorInfo;
    // KORA4 has no such stack, which gives the same code 0x10000006 as an unknown stack in the
    // device command set manager.
    EXPECT_FALSE(device->GetInterfaceNameSelection("ZELTO_RS232", &names, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x10000006u);

    CProtocolStackManager* found = nullptr;
    // A device that was given no manager finds none, even for a stack its family supports.
    auto bare = MakeDevice("KORA4");
    EXPECT_FALSE(bare->FindProtocolStackManager("CANopen", &found));
    EXPECT_EQ(found, nullptr);
}

TEST(DeviceBase, NotificationsGoUpWithTheDeviceNameInFront)
{
    CDeviceManagerEvents events;
    CRecordingSink sink;
    events.Advise(&sink);
    auto device = MakeDevice("KORA4");
    // Without an events object the notification is dropped quietly, so a device can be used before
    // it is connected.
    device->OnStackEvent("CANopen");
    EXPECT_TRUE(sink.m_events.empty());
    device->SetDeviceManagerEvents(&events);
    // This notification carries no names of its own, so it goes up as a plain device event,
    // "device KORA4". The calls after it add the stack, the interface and the port in turn.
    device->OnStackManagerEvent();
    device->OnStackEvent("CANopen");
    device->OnInterfaceEvent("CANopen", "IXXAT");
    device->OnPortEvent("CANopen", "IXXAT", "Port 1");
    EXPECT_EQ(sink.m_events, (std::vector<CStdStr>{"device KORA4", "KORA4/CANopen", "KORA4/CANopen/IXXAT",
                                                   "KORA4/CANopen/IXXAT/Port 1"}));
}
