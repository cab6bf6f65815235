/*
 * Checks the protocol stacks through their public calls: which interface names they accept, how
 * names reach an interface manager, how gateways are made, what a copy carries and which events
 * are passed on. A typical test builds a CTestStack or a concrete stack, gives it a fake interface
 * manager through AttachFake, makes the calls and then reads back what the fake or a shared
 * SGatewayRecord has noted. The stack owns the fake, so the raw pointer a test holds is good while
 * the stack keeps that manager. Tests that cover several stacks loop over a local table of cases,
 * so no stack is shared between tests.
 */
#include "core/error/ErrorCodes.h"
#include "protocol/GatewayInfoteamSerialToRS232.h"
#include "protocol/GatewayZeltoSerialV1ToRS232.h"
#include "protocol/GatewayZeltoSerialV2ToRS232.h"
#include "protocol/InterfacePlugInManager.h"
#include "protocol/ProtocolStackManagerEvents.h"
#include "protocol/ProtocolStack_CANopen.h"
#include "protocol/ProtocolStack_EtherCAT.h"
#include "protocol/ProtocolStack_InfoteamSerial.h"
#include "protocol/ProtocolStack_ZeltoSerialV1.h"
#include "protocol/ProtocolStack_ZeltoSerialV2.h"

#include "ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Shares its name with the scope that holds the error constants. Name lookup before :: ignores
// functions, so ErrorCode::kNullPointer still finds the constant while ErrorCode(errorInfo) calls
// this helper.
uint32_t ErrorCode(const CErrorInfo& errorInfo)
{
    return errorInfo.GetErrorCode();
}

// Gives the stack a fake interface manager that knows the names; answers the fake.
CFakeInterfaceManager* AttachFake(CProtocolStackBase& stack, std::vector<CStdStr> interfaceNames = {"RS232"})
{
    auto manager = std::make_unique<CFakeInterfaceManager>(0, std::move(interfaceNames));
    // Taken before the move, because the unique_ptr is empty once the stack has become the owner.
    CFakeInterfaceManager* fake = manager.get();
    stack.AddInterfaceManager(std::move(manager));
    return fake;
}

TEST(ProtocolStackBase, InitInterfaceMakesAnInterfaceManagerOnlyForAcceptedNames)
{
    CProtocolStack_ZeltoSerialV2 stack;
    // An empty name counts as success but makes no interface manager.
    EXPECT_TRUE(stack.InitInterface("", nullptr));
    EXPECT_EQ(stack.GetInterfaceManagerCount(), 0u);
    CErrorInfo errorInfo;
    // A refused name is reported by the return value alone: the error info stays at 0, so a caller
    // cannot rely on the code to notice it.
    EXPECT_FALSE(stack.InitInterface("CANopen_Adapter", &errorInfo));
    EXPECT_EQ(stack.GetInterfaceManagerCount(), 0u);
    EXPECT_EQ(ErrorCode(errorInfo), 0u);
}

TEST(ProtocolStackBase, FurtherInterfacesGoToTheManagerThatKnowsThemElseToTheLast)
{
    CTestStack stack(std::make_shared<SGatewayRecord>());
    // The order of attaching matters: the second fake is the last one and so takes the names that
    // neither knows.
    CFakeInterfaceManager* first = AttachFake(stack, {"RS232"});
    CFakeInterfaceManager* last = AttachFake(stack, {"IPC"});
    // Matches "RS232" without regard to case, and the manager receives the name in the caller's
    // spelling, here "rs232".
    EXPECT_TRUE(stack.InitInterface("rs232", nullptr));
    EXPECT_TRUE(stack.InitInterface("USB", nullptr));
    // InitPort hands over the interface as well as the port, so "Socket" shows up among the added
    // interfaces of the last manager and "eth0" among its ports.
    EXPECT_TRUE(stack.InitPort("Socket", "eth0", nullptr));
    EXPECT_EQ(stack.GetInterfaceManagerCount(), 2u);
    EXPECT_EQ(first->Read(first->m_addedInterfaces), std::vector<CStdStr>{"rs232"});
    EXPECT_EQ(last->Read(last->m_addedInterfaces), (std::vector<CStdStr>{"USB", "Socket"}));
    EXPECT_EQ(last->Read(last->m_addedPorts), std::vector<CStdStr>{"eth0"});

    // A failure of the interface manager is its error, not the stack's.
    last->m_addInterfaceError = 0x20000001;
    CErrorInfo errorInfo;
    // The call returns true although the manager failed, so a caller that cares has to look at the
    // error info too.
    EXPECT_TRUE(stack.InitInterface("TwinCAT", &errorInfo));
    EXPECT_EQ(ErrorCode(errorInfo), 0x20000001u);
}

TEST(ProtocolStackBase, SerialStacksGiveTheirInterfacesTheirPortDefaults)
{
    struct SCase
    {
        std::unique_ptr<CProtocolStackBase> stack;
        std::vector<int32_t> baudrates;
        // False means that the stack sets nothing, so the fake must hold no entry for the
        // interface, not an empty one.
        bool hasDefaults;
    };
    SCase cases[] = {
        {std::make_unique<CProtocolStack_ZeltoSerialV1>(), {9600, 14400, 19200, 38400, 57600, 115200}, true},
        {std::make_unique<CProtocolStack_InfoteamSerial>(), {115200}, true},
        {std::make_unique<CProtocolStack_ZeltoSerialV2>(), {}, false},
    };
    // By reference, since a case owns its stack through a unique_ptr and cannot be copied.
    for (SCase& test : cases)
    {
        CFakeInterfaceManager* fake = AttachFake(*test.stack);
        EXPECT_TRUE(test.stack->InitInterface("RS232", nullptr));
        const auto selections = fake->Read(fake->m_baudrateSelections);
        // A copy of the state before InitPort, kept for the size comparison at the end of the
        // loop.
        const auto defaults = fake->Read(fake->m_portDefaults);
        // Has to stop the test on a mismatch, as the at() calls below would throw on a missing
        // key.
        ASSERT_EQ(selections.count("RS232"), test.hasDefaults ? 1u : 0u) << test.stack->GetStackName();
        if (test.hasDefaults)
        {
            EXPECT_EQ(selections.at("RS232"), test.baudrates);
            // The default of 115200 is itself one of the selectable baud rates in both lists.
            EXPECT_EQ(defaults.at("RS232"), std::make_pair(115200u, 500u));
        }
        // A port added by itself gets no defaults.
        EXPECT_TRUE(test.stack->InitPort("RS232", "/dev/ttyS1", nullptr));
        // For ZeltoSerialV2 both sizes are 0, so an entry made by InitPort would show here.
        EXPECT_EQ(fake->Read(fake->m_portDefaults).size(), defaults.size());
    }
}

TEST(ProtocolStackBase, NamesAcceptedInterfacesAndProducersOfTheFiveStacks)
{
    struct SCase
    {
        std::unique_ptr<CProtocolStackBase> stack;
        const char* name;
        const char* producer;
        std::vector<const char*> accepted;
        std::vector<const char*> refused;
    };
    // The names are picked for the matching rule of the stack. "usb" passes for ZeltoSerialV2
    // because case is ignored, while "RS2320" fails because the whole name must match. CANopen
    // takes any text, even an empty one, and so has nothing to refuse. EtherCAT compares exactly:
    // "Socket" passes, "socket" and "Socket0" do not.
    SCase cases[] = {
        {std::make_unique<CProtocolStack_ZeltoSerialV2>(), "ZELTO SERIAL V2", "ProtocolStack_ZeltoSerialV2",
         {"RS232", "usb", "IPC"}, {"Socket", "RS2320"}},
        {std::make_unique<CProtocolStack_ZeltoSerialV1>(), "ZELTO_RS232", "ProtocolStack_ZeltoSerialV1",
         {"rs232"}, {"USB", "IPC"}},
        {std::make_unique<CProtocolStack_InfoteamSerial>(), "INFOTEAM SERIAL", "ProtocolStack_InfoteamSerial",
         {"RS232"}, {"USB"}},
        {std::make_unique<CProtocolStack_CANopen>(), "CANopen", "ProtocolStack_CANopen",
         {"IXXAT_USB-to-CAN", "anything", ""}, {}},
        {std::make_unique<CProtocolStack_EtherCAT>(), "EtherCAT-CoE", "ProtocolStack_EtherCAT",
         {"Socket", "TwinCAT"}, {"socket", "TWINCAT", "Socket0"}},
    };
    for (const SCase& test : cases)
    {
        CStdStr name;
        ASSERT_TRUE(test.stack->GetName(&name));
        EXPECT_EQ(name, test.name);
        // Stops the test before the producer is dereferenced in the next checks.
        ASSERT_NE(test.stack->GetErrorHandling()->GetProducer(), nullptr);
        EXPECT_EQ(test.stack->GetErrorHandling()->GetProducer()->GetProducerName(), test.producer);
        EXPECT_EQ(test.stack->GetErrorHandling()->GetProducer()->GetLayer(), Layer::Protocol);
        for (const char* accepted : test.accepted)
        {
            EXPECT_TRUE(test.stack->IsInterfaceSupported(accepted)) << name << " " << accepted;
        }
        for (const char* refused : test.refused)
        {
            EXPECT_FALSE(test.stack->IsInterfaceSupported(refused)) << name << " " << refused;
        }
        // The copy carries the same name and producer.
        const std::unique_ptr<CProtocolStackBase> copy = test.stack->Clone();
        ASSERT_TRUE(copy);
        // Equality covers the name and the instance key, so this also shows that the copy took
        // over both.
        EXPECT_TRUE(copy->IsEqual(test.stack.get()));
        EXPECT_EQ(copy->GetErrorHandling()->GetProducer()->GetProducerName(), test.producer);
    }
}

TEST(ProtocolStackBase, TheCANopenKindIsTheTextBeforeTheFirstUnderscore)
{
    // The prefix is compared without regard to case and answered in the stack's own spelling:
    // "kvaser_Leaf Light" gives "Kvaser". Later underscores do not matter, as in
    // "Vector_VN1610_1". The answer is empty when there is no underscore, nothing before it, or a
    // prefix that is not a known kind, such as "Peak".
    const std::pair<const char*, const char*> cases[] = {
        {"IXXAT_USB-to-CAN V2", "IXXAT"}, {"kvaser_Leaf Light", "Kvaser"}, {"NI_CAN0", "NI"},
        {"Vector_VN1610_1", "Vector"},    {"CANopen_x", "CANopen"},        {"IXXAT", ""},
        {"_IXXAT", ""},                    {"Peak_USB", ""},                {"", ""},
    };
    for (const auto& [interfaceName, kind] : cases)
    {
        EXPECT_EQ(CProtocolStack_CANopen::GetInterfaceKind(interfaceName), kind) << interfaceName;
    }
    std::vector<CStdStr> kinds;
    CProtocolStack_CANopen::GetInterfaceKindNames(&kinds);
    // The comparison includes the order, so a reordered list fails as well.
    EXPECT_EQ(kinds, (std::vector<CStdStr>{"CANopen", "NI", "IXXAT", "Vector", "Kvaser"}));
}

TEST(ProtocolStackBase, EtherCATTriesBothDefaultInterfacesAndKeepsTheMailboxLayoutInCopies)
{
    CProtocolStack_EtherCAT stack;
    // With a manager that knows neither, both go to it; a refused first name does not stop the
    // second.
    CFakeInterfaceManager* fake = AttachFake(stack, {});
    fake->m_addInterfaceError = 0x10000010;
    // True even though the fake refuses both names, in line with InitInterface, which leaves a
    // manager's failure to the error info.
    EXPECT_TRUE(stack.InitInterfaces(nullptr));
    EXPECT_EQ(fake->Read(fake->m_addedInterfaces), (std::vector<CStdStr>{"Socket", "TwinCAT"}));

    stack.SetMailboxSettings(CProtocolStack_EtherCAT::kDefaultMailboxStarts,
                             CProtocolStack_EtherCAT::kDefaultMailboxLengths);
    const std::unique_ptr<CProtocolStackBase> copy = stack.Clone();
    // Clone answers a base pointer, and the mailbox getters belong to the EtherCAT class. The cast
    // also proves that the copy kept its concrete type.
    const auto* etherCatCopy = dynamic_cast<const CProtocolStack_EtherCAT*>(copy.get());
    ASSERT_NE(etherCatCopy, nullptr);
    // Written as literals instead of the kDefault constants, so that a changed default fails here
    // just as a lost setting does.
    EXPECT_EQ(etherCatCopy->GetMailboxStarts(), 0x10001400u);
    EXPECT_EQ(etherCatCopy->GetMailboxLengths(), 0x04000400u);
}

TEST(ProtocolStackBase, ExecuteCommandPutsTheStackTimeOutInAndBack)
{
    auto record = std::make_shared<SGatewayRecord>();
    CTestStack stack(record);
    stack.SetTimeout(500);
    ASSERT_TRUE(stack.CreateGateway("RS232"));
    // A null command is answered with 0 and leaves no entry in the record, which is why two
    // time-outs are expected below and not three.
    EXPECT_EQ(stack.ExecuteCommand(nullptr, nullptr, 0, 0), 0);

    const std::unique_ptr<CCommand_PS> withoutTimeout = MakeKeepLockCommand(0x30001, 0);
    EXPECT_EQ(withoutTimeout->GetTimeout(), CCommandRoot::kNoTimeout);
    EXPECT_EQ(stack.ExecuteCommand(withoutTimeout.get(), nullptr, 0, 0), 1);
    // The stack's 500 applies during the call only. Afterwards the command is back at kNoTimeout,
    // so it can be run again on a stack with another time-out.
    EXPECT_EQ(withoutTimeout->GetTimeout(), CCommandRoot::kNoTimeout);
    EXPECT_EQ(withoutTimeout->GetStatus(), CommandStatus::Successful);
    // The command does not keep a pointer to the gateway after the call, so it may outlive the
    // stack.
    EXPECT_EQ(withoutTimeout->GetGateway(), nullptr);

    const std::unique_ptr<CCommand_PS> withTimeout = MakeKeepLockCommand(0x30001, 0);
    withTimeout->SetTimeout(40);
    stack.ExecuteCommand(withTimeout.get(), nullptr, 0, 0);
    EXPECT_EQ(withTimeout->GetTimeout(), 40u);
    // What the gateway saw while executing: 500 from the stack for the first command, and 40 for
    // the second, whose own time-out takes precedence.
    EXPECT_EQ(record->timeouts, (std::vector<uint32_t>{500, 40}));

    // A stack without a gateway leaves the command as it came: nothing carries it out.
    CTestStack bare(record);
    const std::unique_ptr<CCommand_PS> unhandled = MakeKeepLockCommand(0x30001, 0);
    // The result 0 tells this case from the 1 of a command that was carried out, and the untouched
    // Idle status confirms it.
    EXPECT_EQ(bare.ExecuteCommand(unhandled.get(), nullptr, 0, 0), 0);
    EXPECT_EQ(unhandled->GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(unhandled->GetTimeout(), CCommandRoot::kNoTimeout);
}

TEST(ProtocolStackBase, IsEqualComparesTheNameByteForByteAndTheInstanceKey)
{
    auto record = std::make_shared<SGatewayRecord>();
    CTestStack stack(record, "ZELTO SERIAL V2");
    // Differs in case alone. Stack names are compared exactly, unlike the interface names with
    // which a stack looks up its managers.
    CTestStack otherCase(record, "Zelto Serial V2");
    CTestStack otherKey(record, "ZELTO SERIAL V2");
    otherKey.SetInstanceKey(7);
    EXPECT_TRUE(stack.IsEqual(&stack));
    EXPECT_FALSE(stack.IsEqual(&otherCase));
    EXPECT_FALSE(stack.IsEqual(&otherKey));
    EXPECT_FALSE(stack.IsEqual(nullptr));
}

TEST(ProtocolStackBase, ACopyHasNoRouteNoWorkerAndNoSemaphore)
{
    auto record = std::make_shared<SGatewayRecord>();
    CTestStack stack(record);
    AttachFake(stack);
    // Gives the original a worker, a manager and a gateway, so that their absence or renewal in
    // the copy is a result of Clone and not of an empty original.
    stack.InitPlugInManager();
    stack.SetTimeout(321);
    stack.SetBaudrate(57600);
    stack.SetInstanceKey(4);
    stack.CreateGateway("RS232");
    const std::unique_ptr<CProtocolStackBase> copy = stack.Clone();
    EXPECT_EQ(copy->GetInterfaceManagerCount(), 0u);
    EXPECT_EQ(copy->GetPlugInManager(), nullptr);
    EXPECT_FALSE(copy->HasPortSemaphore());
    EXPECT_EQ(copy->GetTimeout(), 321u);
    EXPECT_EQ(copy->GetBaudrate(), 57600u);
    EXPECT_EQ(copy->GetInstanceKey(), 4);
    // Needed before the next check, which a missing gateway would also pass.
    ASSERT_NE(copy->GetGateway(), nullptr);
    // The copy has a gateway object of its own, so the two stacks do not share one.
    EXPECT_NE(copy->GetGateway(), stack.GetGateway());

    // One call that needs an interface manager, with a name for the failure message. The lambdas
    // give calls with different parameters a common signature.
    struct SForward
    {
        const char* name;
        std::function<bool(CProtocolStackBase&, CErrorInfo*)> call;
    };
    const SForward forwards[] = {
        {"UpdateInterface", [](CProtocolStackBase& s, CErrorInfo* e) { return s.UpdateInterface("RS232", e); }},
        {"InitInterfaceOnly", [](CProtocolStackBase& s, CErrorInfo* e) { return s.InitInterfaceOnly("RS232", e); }},
        {"InitInterfacePortOnly",
         [](CProtocolStackBase& s, CErrorInfo* e) { return s.InitInterfacePortOnly("RS232", "COM1", e); }},
        {"GetPortNames",
         [](CProtocolStackBase& s, CErrorInfo* e) {
             std::vector<CStdStr> names;
             return s.GetPortNames("RS232", &names, e);
         }},
        {"SetDefaultInterfaceSettings",
         [](CProtocolStackBase& s, CErrorInfo* e) { return s.SetDefaultInterfaceSettings("RS232", 9600, 10, e); }},
    };
    for (const SForward& forward : forwards)
    {
        CErrorInfo errorInfo;
        EXPECT_FALSE(forward.call(*copy, &errorInfo)) << forward.name;
        // Without a manager even a well-formed name such as "RS232" is reported as a bad interface
        // name, so this code does not prove that the spelling is wrong.
        EXPECT_EQ(ErrorCode(errorInfo), ErrorCode::kBadInterfaceName) << forward.name;
    }
    // A new look at the ports without an interface manager is no error.
    EXPECT_FALSE(copy->UpdatePorts("RS232", 0));
}

TEST(ProtocolStackBase, OnlyInfoteamCopiesOwnAWorkerThatNeverStarts)
{
    CProtocolStack_InfoteamSerial infoteam;
    const std::unique_ptr<CProtocolStackBase> infoteamCopy = infoteam.Clone();
    // The original was never given InitPlugInManager here, so the copy's worker comes from the
    // Infoteam stack's own cloning.
    ASSERT_NE(infoteamCopy->GetPlugInManager(), nullptr);
    EXPECT_EQ(infoteamCopy->GetPlugInManager()->GetSettleTime(), 5000u);
    EXPECT_EQ(infoteamCopy->GetPlugInManager()->GetEntryCount(), 0u);
    EXPECT_FALSE(infoteamCopy->GetPlugInManager()->IsMonitoring());

    CProtocolStack_ZeltoSerialV2 v2;
    // The opposite case: the original has a worker, yet its copy has none.
    v2.InitPlugInManager();
    EXPECT_EQ(v2.Clone()->GetPlugInManager(), nullptr);
}

TEST(ProtocolStackBase, InterfaceNamesAreTheUnionAfterTheWorkersUpdate)
{
    CTestStack stack(std::make_shared<SGatewayRecord>());
    CFakeInterfaceManager* first = AttachFake(stack, {"RS232", "USB"});
    CFakeInterfaceManager* second = AttachFake(stack, {"usb", "IPC"});
    stack.InitPlugInManager();
    stack.InitInterface("RS232", nullptr);
    // With monitoring stopped, the updates checked below come from the GetInterfaceNames calls and
    // not from a background round.
    stack.GetPlugInManager()->StopMonitoring();

    CErrorInfo errorInfo;
    EXPECT_FALSE(stack.GetInterfaceNames(nullptr, &errorInfo));
    EXPECT_EQ(ErrorCode(errorInfo), ErrorCode::kNullPointer);
    // The null target is rejected before the worker is asked to update, so a failed call has no
    // side effect.
    EXPECT_TRUE(stack.GetUpdates().empty());

    // The old entry shows that the list is replaced, not extended.
    std::vector<CStdStr> names{"stale"};
    EXPECT_TRUE(stack.GetInterfaceNames(&names, nullptr));
    // Names follow the order of the managers, and duplicates are found without regard to case.
    // "usb" of the second manager is dropped since "USB" of the first is already there, and the
    // first spelling stays.
    EXPECT_EQ(names, (std::vector<CStdStr>{"RS232", "USB", "IPC"}));
    // The update covers RS232, the interface added through InitInterface, and not the other names
    // the managers know. The change is passed to the manager that knows it, so the second one
    // hears nothing.
    EXPECT_EQ(stack.GetUpdates(), std::vector<CStdStr>{"RS232"});
    EXPECT_EQ(first->Read(first->m_changedInterfaces), std::vector<CStdStr>{"RS232"});
    EXPECT_TRUE(second->Read(second->m_changedInterfaces).empty());
}

// Turns an event into one line of text made of its kind and its names, so that comparing a single
// vector checks the kind, the arguments and the order of arrival together.
class CRecordingSink : public CIProtocolStackManagerEvents
{
public:
    void OnStackEvent(CStdStr stackName) override { m_events.push_back("stack " + stackName); }
    void OnInterfaceEvent(CStdStr stackName, CStdStr interfaceName) override
    {
        m_events.push_back("interface " + stackName + " " + interfaceName);
    }
    void OnPortEvent(CStdStr stackName, CStdStr interfaceName, CStdStr portName) override
    {
        m_events.push_back("port " + stackName + " " + interfaceName + " " + portName);
    }

    std::vector<CStdStr> m_events;
};

TEST(ProtocolStackBase, PassesInterfaceEventsOnWithItsName)
{
    CProtocolStack_ZeltoSerialV2 stack;
    // Without an event source nothing happens.
    stack.OnInterfaceManagerEvent();

    CProtocolStackManagerEvents source;
    CRecordingSink sink;
    source.Advise(&sink);
    // Events take two steps: the stack adds its name and passes them to the source, which calls
    // the advised sinks. Both links must be in place before the calls below.
    stack.SetEventSource(&source);
    stack.OnInterfaceManagerEvent();
    stack.OnInterfaceEvent("USB");
    stack.OnPortEvent("USB", "USB0");
    EXPECT_EQ(sink.m_events, (std::vector<CStdStr>{"stack ZELTO SERIAL V2", "interface ZELTO SERIAL V2 USB",
                                                    "port ZELTO SERIAL V2 USB USB0"}));
}

TEST(ProtocolStackBase, SubscribesToTheInterfaceManagersItTakesAndHandsThemBack)
{
    CTestStack stack(std::make_shared<SGatewayRecord>());
    EXPECT_FALSE(stack.AddInterfaceManager(nullptr));
    CFakeInterfaceManager* fake = AttachFake(stack);
    const std::vector<CIEventsBase*> sinks = fake->GetEventsSource()->GetSinks();
    ASSERT_EQ(sinks.size(), 1u);
    // The sink list holds CIEventsBase pointers, so the stack's address is converted to that base
    // before comparing.
    EXPECT_EQ(sinks[0], static_cast<CIEventsBase*>(&stack));
    CInterfaceManager* found = nullptr;
    EXPECT_TRUE(stack.FindInterfaceManager("rs232", &found));
    EXPECT_EQ(found, fake);

    // Ownership returns to the test, which keeps the fake alive for the checks that follow.
    std::unique_ptr<CInterfaceManager> removed = stack.RemoveInterfaceManager(fake);
    EXPECT_EQ(removed.get(), fake);
    // The stack must unsubscribe here, or a manager that outlives it would call into a destroyed
    // object.
    EXPECT_TRUE(removed->GetEventsSource()->GetSinks().empty());
    EXPECT_EQ(stack.GetInterfaceManagerCount(), 0u);
    // A manager the stack no longer holds is answered with null, so removing twice is harmless.
    EXPECT_EQ(stack.RemoveInterfaceManager(fake), nullptr);
}

// The values of the "CommandId" attributes in the order they stand in the text.
std::vector<uint32_t> CommandIdsOf(const CStdStr& text)
{
    std::vector<uint32_t> ids;
    // Matches decimal digits, so an ID listed as 0x30001 must stand in the text as 196609. The
    // regex needs a name of its own because the iterator keeps a pointer to it.
    const std::regex attribute("CommandId=\"([0-9]+)\"");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), attribute); match != std::sregex_iterator();
         ++match)
    {
        // Group 1 is the digits without the attribute name and quotes.
        ids.push_back(static_cast<uint32_t>(std::stoul((*match)[1].str())));
    }
    return ids;
}

TEST(ProtocolStackBase, StacksDescribeTheirCommandsInCatalogueOrder)
{
    struct SCase
    {
        std::unique_ptr<CProtocolStackBase> stack;
        // The expected result of GetCommandInfo for a null target, which differs between the
        // stacks: two of them answer true, the others false.
        bool answerWithoutText;
        std::vector<uint32_t> commandIds;
    };
    SCase cases[] = {
        {std::make_unique<CProtocolStack_ZeltoSerialV2>(), false, {0x30001, 0x30002}},
        {std::make_unique<CProtocolStack_ZeltoSerialV1>(), true, {0x10001, 0x10002, 0x10003}},
        {std::make_unique<CProtocolStack_InfoteamSerial>(), true, {0x20001, 0x20002, 0x20003, 0x20004, 0x20005}},
        {std::make_unique<CProtocolStack_EtherCAT>(), false,
         {0x40010, 0x40011, 0x40012, 0x40013, 0x40015, 0x40016, 0x40017, 0x40018, 0x40019, 0x40020, 0x40021,
          0x40022, 0x40023}},
        {std::make_unique<CProtocolStack_CANopen>(), false, {1, 2, 3, 4, 5, 6, 16, 32, 33, 48, 49}},
    };
    for (SCase& test : cases)
    {
        EXPECT_EQ(test.stack->GetCommandInfo(nullptr), test.answerWithoutText) << test.stack->GetStackName();
        const std::unique_ptr<CProtocolStackBase> copy = test.stack->Clone();
        // The copy must describe the same commands as the original. The raw pointers are good for
        // this loop, as test and copy remain the owners.
        for (CProtocolStackBase* stack : {test.stack.get(), copy.get()})
        {
            CStdStr text;
            ASSERT_TRUE(stack->GetCommandInfo(&text)) << test.stack->GetStackName();
            // The closing quote is part of the search text, so a longer group name that merely
            // starts with the stack name does not match.
            EXPECT_NE(text.find("<CommandGroup Name=\"" + test.stack->GetStackName() + "\""), CStdStr::npos) << text;
            // Compares the full sequence, so a missing, additional or reordered command fails.
            EXPECT_EQ(CommandIdsOf(text), test.commandIds) << text;
        }
    }
}

TEST(ProtocolStackBase, SerialStacksMakeTheGatewayOfTheInterfaceAndDropItForOthers)
{
    struct SCase
    {
        std::unique_ptr<CProtocolStackBase> stack;
        const char* interfaceName;
        // A dynamic_cast of null gives null, so a stack without a gateway fails this test too.
        std::function<bool(CGateway*)> isExpectedClass;
    };
    SCase cases[] = {
        {std::make_unique<CProtocolStack_ZeltoSerialV2>(), "rs232",
         [](CGateway* gateway) { return dynamic_cast<CGatewayZeltoSerialV2ToRS232*>(gateway) != nullptr; }},
        {std::make_unique<CProtocolStack_ZeltoSerialV1>(), "RS232",
         [](CGateway* gateway) { return dynamic_cast<CGatewayZeltoSerialV1ToRS232*>(gateway) != nullptr; }},
        {std::make_unique<CProtocolStack_InfoteamSerial>(), "RS232",
         [](CGateway* gateway) { return dynamic_cast<CGatewayInfoteamSerialToRS232*>(gateway) != nullptr; }},
    };
    for (SCase& test : cases)
    {
        ASSERT_TRUE(test.stack->CreateGateway(test.interfaceName)) << test.stack->GetStackName();
        EXPECT_TRUE(test.isExpectedClass(test.stack->GetGateway())) << test.stack->GetStackName();
        // Cloned while the gateway exists, because the call below removes it from the original.
        const std::unique_ptr<CProtocolStackBase> copy = test.stack->Clone();
        EXPECT_TRUE(test.isExpectedClass(copy->GetGateway())) << test.stack->GetStackName();
        // A name the stack does not accept leaves it without a gateway.
        EXPECT_FALSE(test.stack->CreateGateway("Socket"));
        // A failed call does not keep the earlier gateway: the one made for RS232 is gone from the
        // stack.
        EXPECT_EQ(test.stack->GetGateway(), nullptr);
    }
}
}
