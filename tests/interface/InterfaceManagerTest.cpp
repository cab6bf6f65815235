/*
 * Tests the manager of the interface layer on fake interfaces: how handles are given out, reused,
 * shared and refused, and how commands, locks, settings and reopening work through them. Opening a
 * port makes copies of the interface and port templates and registers them under a handle; later
 * calls find those copies by the handle. The drivers count opens, closes and commands and can be
 * told to fail, so a test sees both what the manager answers and what reached the driver. The
 * tests share one key, and the fixture's destructor closes what is still open.
 */
#include "FakeRoute.h"

#include "core/error/ErrorCodes.h"

#include <gtest/gtest.h>

namespace
{
// A manager with the fake interfaces "Fake" (ports P1 to P3) and "Other" (port P1).
class InterfaceManager : public testing::Test
{
protected:
    // Managers with equal keys share their handles. A test that left a port open could therefore
    // upset the fixed handle numbers others expect.
    static constexpr int32_t kKey = 0x4E20;

    InterfaceManager()
        : m_driver(std::make_shared<SFakeDriver>()),
          m_otherDriver(std::make_shared<SFakeDriver>()),
          m_manager(kKey)
    {
        m_manager.AddFakeInterface("Fake", m_driver, {"P1", "P2", "P3"});
        m_manager.AddFakeInterface("Other", m_otherDriver, {"P1"});
    }
    // Closes the ports before the members are destroyed. A test that makes closing fail has to
    // switch that off again before it ends, or this call could not clear the handles.
    ~InterfaceManager() override { m_manager.CloseAllPorts(nullptr); }

    uint32_t Open(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo = nullptr)
    {
        return m_manager.OpenInterfacePort(interfaceName, portName, errorInfo);
    }

    std::shared_ptr<SFakeDriver> m_driver;
    std::shared_ptr<SFakeDriver> m_otherDriver;
    // Declared after the drivers, so it is built last and destroyed first.
    CTestInterfaceManager m_manager;
};

uint32_t ErrorOf(const CErrorInfo& errorInfo)
{
    return errorInfo.GetErrorCode();
}
}

TEST_F(InterfaceManager, OpeningTheSamePortTwiceGivesOneHandle)
{
    const uint32_t handle = Open("Fake", "P1");
    EXPECT_EQ(handle, 0x10001u);
    // The interface name is matched without regard to case. The second open is answered with the
    // existing handle, and the counters below stay at 1.
    EXPECT_EQ(Open("fake", "P1"), handle);
    EXPECT_EQ(m_driver->portOpens, 1);
    EXPECT_EQ(m_driver->interfaceOpens, 1);
    EXPECT_EQ(Open("Fake", "P2"), 0x10002u);
}

TEST_F(InterfaceManager, TwoPortsOfOneInterfaceOpenItOnceAndTheLastCloseClosesIt)
{
    const uint32_t first = Open("Fake", "P1");
    const uint32_t second = Open("Fake", "P2");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(m_driver->interfaceOpens, 1);
    EXPECT_EQ(m_driver->portOpens, 2);

    ASSERT_TRUE(m_manager.ClosePort(first, nullptr));
    EXPECT_EQ(m_driver->portCloses, 1);
    // The second port still needs the interface, so closing the first one must not close it.
    EXPECT_EQ(m_driver->interfaceCloses, 0);
    ASSERT_TRUE(m_manager.ClosePort(second, nullptr));
    EXPECT_EQ(m_driver->portCloses, 2);
    // Closing the last port is what closes the interface.
    EXPECT_EQ(m_driver->interfaceCloses, 1);
    EXPECT_TRUE(m_manager.AreAllPortsClosed());
}

TEST_F(InterfaceManager, OpenAndCloseOrdersKeepHandlesAndTemplatesUsable)
{
    // Open A, B; close A; open A again (reuses the first entry); close B; open B; close in
    // reverse. Every step must find the templates with their port names although each copy
    // empties its template's name.
    const uint32_t a = Open("Fake", "P1");
    const uint32_t b = Open("Fake", "P2");
    ASSERT_TRUE(m_manager.ClosePort(a, nullptr));
    // The entry freed by the close is used again together with its number, 0x10001.
    EXPECT_EQ(Open("Fake", "P1"), a);
    ASSERT_TRUE(m_manager.ClosePort(b, nullptr));
    // P3 now gets the number P2 had before: a number belongs to an entry and not to a port, so an
    // old handle may later stand for another port.
    const uint32_t c = Open("Fake", "P3");
    EXPECT_EQ(c, b);
    // No closed entry is left, so a new one is added behind 0x10001 and 0x10002.
    EXPECT_EQ(Open("Fake", "P2"), 0x10003u);
    CStdStr name;
    // Reading the names back shows that the reused entry carries the new port and that its
    // neighbour was not disturbed.
    ASSERT_TRUE(m_manager.GetPortName(c, &name, nullptr));
    EXPECT_EQ(name, "P3");
    ASSERT_TRUE(m_manager.GetPortName(a, &name, nullptr));
    EXPECT_EQ(name, "P1");
    ASSERT_TRUE(m_manager.ClosePort(0x10003, nullptr));
    ASSERT_TRUE(m_manager.ClosePort(c, nullptr));
    ASSERT_TRUE(m_manager.ClosePort(a, nullptr));
    // One handle stayed open all along, so the interface was opened and closed once.
    EXPECT_EQ(m_driver->interfaceOpens, 1);
    EXPECT_EQ(m_driver->interfaceCloses, 1);
    EXPECT_EQ(m_driver->portOpens, m_driver->portCloses);
}

TEST_F(InterfaceManager, UnknownNamesGiveTheirErrors)
{
    struct SCase
    {
        const char* interfaceName;
        const char* portName;
        uint32_t code;
    };
    // "p1" is refused although P1 exists, because the port name has to match exactly when opening.
    // GetHandle is more lenient, as its own test shows.
    const SCase cases[] = {
        {"Missing", "P1", ErrorCode::kBadInterfaceName},
        {"Fake", "P9", ErrorCode::kBadPortName},
        {"Fake", "p1", ErrorCode::kBadPortName},
    };
    for (const SCase& testCase : cases)
    {
        CErrorInfo errorInfo;
        EXPECT_EQ(Open(testCase.interfaceName, testCase.portName, &errorInfo), 0u) << testCase.portName;
        EXPECT_EQ(ErrorOf(errorInfo), testCase.code) << testCase.interfaceName << " " << testCase.portName;
        // The manager names itself as the producer of these errors, and not the interface that was
        // asked.
        EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "InterfaceManager");
    }
    CErrorInfo portNames;
    std::vector<CStdStr> names;
    EXPECT_FALSE(m_manager.GetPortNames("Missing", &names, &portNames));
    EXPECT_EQ(ErrorOf(portNames), ErrorCode::kBadInterfaceName);
    CErrorInfo modes;
    EXPECT_FALSE(m_manager.GetPortModes("Fake", "P9", &names, &modes));
    EXPECT_EQ(ErrorOf(modes), ErrorCode::kBadPortName);
    CErrorInfo defaults;
    EXPECT_FALSE(m_manager.SetDefaultPortSettings("Fake", "P9", 9600, 100, &defaults));
    EXPECT_EQ(ErrorOf(defaults), ErrorCode::kBadPortName);
    CErrorInfo nullList;
    EXPECT_FALSE(m_manager.GetInterfaceNames(nullptr, &nullList));
    EXPECT_EQ(ErrorOf(nullList), ErrorCode::kNullPointer);
    // Interfaces the manager does not hold take no settings and report nothing.
    CErrorInfo untouched;
    EXPECT_TRUE(m_manager.SetBaudrateSelection("Missing", {9600}, &untouched));
    EXPECT_TRUE(m_manager.InitPortSettings("Missing", 9600, 100, &untouched));
    EXPECT_EQ(ErrorOf(untouched), 0u);
}

TEST_F(InterfaceManager, AFailedOpenLeavesNoEntry)
{
    m_driver->failPortOpen = true;
    CErrorInfo errorInfo;
    // A failed open returns 0, which is never a valid handle here, and the driver's failure
    // reaches the caller as an error code.
    EXPECT_EQ(Open("Fake", "P1", &errorInfo), 0u);
    EXPECT_EQ(ErrorOf(errorInfo), 0x20000004u);
    EXPECT_TRUE(m_manager.AreAllPortsClosed());
    m_driver->failPortOpen = false;
    // The second failure happens one level up, when the interface itself is opened, and must be
    // undone just as completely.
    m_driver->failInterfaceOpen = true;
    EXPECT_EQ(Open("Fake", "P1"), 0u);
    m_driver->failInterfaceOpen = false;
    // Neither failed attempt used up a number, so the first successful open still gets the first
    // handle.
    EXPECT_EQ(Open("Fake", "P1"), 0x10001u);
}

TEST_F(InterfaceManager, CloseOfAHandleThatIsNotOpenIsRefused)
{
    // With nothing open, both 0 and the number the first open would get have to be refused.
    for (uint32_t handle : {0u, 0x10001u})
    {
        CErrorInfo errorInfo;
        EXPECT_FALSE(m_manager.ClosePort(handle, &errorInfo));
        EXPECT_EQ(ErrorOf(errorInfo), ErrorCode::kHandleNotValid);
    }
    const uint32_t handle = Open("Fake", "P1");
    ASSERT_TRUE(m_manager.ClosePort(handle, nullptr));
    CErrorInfo again;
    EXPECT_FALSE(m_manager.ClosePort(handle, &again));
    EXPECT_EQ(ErrorOf(again), ErrorCode::kHandleNotValid);

    // A refused close keeps the handle.
    const uint32_t kept = Open("Fake", "P2");
    // The driver now refuses to close. The entry must then stay, since the port is still open and
    // would otherwise be out of reach.
    m_driver->failPortClose = true;
    CErrorInfo refused;
    EXPECT_FALSE(m_manager.ClosePort(kept, &refused));
    EXPECT_EQ(ErrorOf(refused), 0x20000005u);
    uint32_t found = 0;
    EXPECT_TRUE(m_manager.GetHandle("Fake", "P2", &found, nullptr));
    EXPECT_EQ(found, kept);
    // Lets the fixture's destructor close the port that was kept.
    m_driver->failPortClose = false;
}

TEST_F(InterfaceManager, GetHandleFindsOpenPortsWithoutRegardToCase)
{
    const uint32_t first = Open("Fake", "P1");
    const uint32_t second = Open("Fake", "P2");
    // Leaves a closed entry in front of the one looked for, so the search has to go past it.
    ASSERT_TRUE(m_manager.ClosePort(first, nullptr));
    uint32_t handle = 0;
    // Here the port name may differ in case too, unlike when opening.
    EXPECT_TRUE(m_manager.GetHandle("FAKE", "p2", &handle, nullptr));
    EXPECT_EQ(handle, second);

    CErrorInfo otherPort;
    // "Fake" has an open port, but not this one, so the port name is at fault. The handle is set
    // to 0 on failure and does not keep its old value.
    EXPECT_FALSE(m_manager.GetHandle("Fake", "P1", &handle, &otherPort));
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(ErrorOf(otherPort), ErrorCode::kBadPortName);
    CErrorInfo noPortOpen;
    // "Other" is known to the manager but has no open port. The search looks only at open handles,
    // so the interface name is what counts as wrong.
    EXPECT_FALSE(m_manager.GetHandle("Other", "P1", &handle, &noPortOpen));
    EXPECT_EQ(ErrorOf(noPortOpen), ErrorCode::kBadInterfaceName);
}

TEST_F(InterfaceManager, TwoManagersOfOneKeyShareTheHandles)
{
    // A driver of its own shows which of the two managers really opened something.
    auto driver = std::make_shared<SFakeDriver>();
    CTestInterfaceManager second(kKey);
    second.AddFakeInterface("Fake", driver, {"P1", "P2", "P3"});
    EXPECT_EQ(second.GetRegistry(), m_manager.GetRegistry());

    const uint32_t handle = Open("Fake", "P1");
    uint32_t found = 0;
    ASSERT_TRUE(second.GetHandle("Fake", "P1", &found, nullptr));
    EXPECT_EQ(found, handle);
    // The second manager's open of the same port finds the handle; its next port gets the next.
    EXPECT_EQ(second.OpenInterfacePort("Fake", "P1", nullptr), handle);
    EXPECT_EQ(second.OpenInterfacePort("Fake", "P2", nullptr), handle + 1);
    // The interface was already open through the first manager, so opening P2 here adds only a
    // port.
    EXPECT_EQ(driver->interfaceOpens, 0);

    // Another key means another set of handles, so the port opened above cannot be found there.
    CTestInterfaceManager otherKey(kKey + 1);
    EXPECT_NE(otherKey.GetRegistry(), m_manager.GetRegistry());
    CErrorInfo errorInfo;
    EXPECT_FALSE(otherKey.GetHandle("Fake", "P1", &found, &errorInfo));
}

TEST_F(InterfaceManager, CloseAllPortsStartsNumberingAgain)
{
    // Having nothing to close counts as success.
    EXPECT_TRUE(m_manager.CloseAllPorts(nullptr));
    Open("Fake", "P1");
    Open("Fake", "P2");
    Open("Other", "P1");
    EXPECT_FALSE(m_manager.AreAllPortsClosed());
    ASSERT_TRUE(m_manager.CloseAllPorts(nullptr));
    EXPECT_TRUE(m_manager.AreAllPortsClosed());
    // Two ports of "Fake" were open, yet its interface is closed just once.
    EXPECT_EQ(m_driver->interfaceCloses, 1);
    EXPECT_EQ(m_otherDriver->interfaceCloses, 1);
    // After a complete close, numbering starts at the beginning, whichever interface comes first.
    EXPECT_EQ(Open("Other", "P1"), 0x10001u);
}

TEST_F(InterfaceManager, HandlesStayUniqueAfterAPartialCloseAll)
{
    const uint32_t first = Open("Fake", "P1");
    const uint32_t kept = Open("Other", "P1");
    const uint32_t third = Open("Fake", "P2");
    ASSERT_EQ(kept, 0x10002u);
    ASSERT_EQ(third, 0x10003u);
    // Only the middle one of the three handles refuses to close, which leaves the set partly
    // closed.
    m_otherDriver->failPortClose = true;
    EXPECT_FALSE(m_manager.CloseAllPorts(nullptr));
    // The first entry is gone, the kept one sits first and keeps 0x10002.
    uint32_t found = 0;
    ASSERT_TRUE(m_manager.GetHandle("Other", "P1", &found, nullptr));
    EXPECT_EQ(found, kept);
    EXPECT_FALSE(m_manager.GetHandle("Fake", "P1", &found, nullptr));
    // The close stopped at the refusal, so the handle behind it was not reached and is still
    // valid.
    ASSERT_TRUE(m_manager.GetHandle("Fake", "P2", &found, nullptr));
    EXPECT_EQ(found, third);
    (void)first;

    // Two entries are left, so a number taken from their count would be 0x10003 for the next one,
    // which is still in use. New handles must avoid both kept numbers.
    std::vector<uint32_t> handles{kept, third};
    for (const char* port : {"P1", "P3"})
    {
        const uint32_t handle = Open("Fake", port);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(std::count(handles.begin(), handles.end(), handle), 0) << port;
        handles.push_back(handle);
    }
    // Lets the fixture's destructor close the remaining ports.
    m_otherDriver->failPortClose = false;
}

TEST_F(InterfaceManager, ExecuteCommandRunsOnlyInterfaceCommandsOfRegisteredHandles)
{
    const uint32_t handle = Open("Fake", "P1");
    CFakeCommand command;
    EXPECT_TRUE(m_manager.ExecuteCommand(&command, handle, 0));
    EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_driver->commands, 1);

    CFakeCommand otherLayer;
    // A command of another layer is turned away before it starts, so its status stays idle and the
    // driver does not see it.
    otherLayer.SetLayer(Layer::Protocol);
    EXPECT_FALSE(m_manager.ExecuteCommand(&otherLayer, handle, 0));
    EXPECT_EQ(otherLayer.GetStatus(), CommandStatus::Idle);
    EXPECT_FALSE(m_manager.ExecuteCommand(&command, 0x10099, 0));
    EXPECT_FALSE(m_manager.ExecuteCommand(nullptr, handle, 0));
    // None of the three refused calls reached the driver, so the count is still that of the first
    // command.
    EXPECT_EQ(m_driver->commands, 1);
    // Neither the finished command nor the refused ones may leave the handle locked, or the next
    // owner would wait for nothing.
    EXPECT_FALSE(m_manager.GetRegistry()->FindEntry(handle)->IsLockedBy(0));
}

TEST_F(InterfaceManager, ACommandThatKeepsTheGatewayLockKeepsTheEntryLock)
{
    const uint32_t handle = Open("Fake", "P1");
    CHandleRegistration_I* entry = m_manager.GetRegistry()->FindEntry(handle);
    // With 1 the lock outlasts the command, so that a sequence of commands can run without another
    // owner getting in between.
    CFakeCommand keep(1);
    ASSERT_TRUE(m_manager.ExecuteCommand(&keep, handle, 0));
    EXPECT_TRUE(entry->IsLockedBy(0));
    // The owner that holds the lock may run further commands and does not wait for itself.
    ASSERT_TRUE(m_manager.ExecuteCommand(&keep, handle, 0));
    EXPECT_TRUE(entry->IsLockedBy(0));
    CFakeCommand release(0);
    // Two commands kept the lock, and this single one frees it: the lock is held or free, and is
    // not counted.
    ASSERT_TRUE(m_manager.ExecuteCommand(&release, handle, 0));
    EXPECT_FALSE(entry->IsLockedBy(0));
}

TEST_F(InterfaceManager, HandleOperationsReportUnknownHandles)
{
    struct SCase
    {
        const char* what;
        std::function<bool(uint32_t, CErrorInfo*)> call;
    };
    // The lambdas capture these outputs by reference, so they have to live as long as the table.
    uint16_t mode = 0;
    uint32_t baudrate = 0;
    CStdStr text;
    // Wrapping the calls in one signature lets the loop check that they all report an unknown
    // handle in the same way.
    const SCase cases[] = {
        {"GetPortMode", [&](uint32_t h, CErrorInfo* e) { return m_manager.GetPortMode(h, &mode, e); }},
        {"SetPortMode", [&](uint32_t h, CErrorInfo* e) { return m_manager.SetPortMode(h, 1, e); }},
        {"GetPortSettings", [&](uint32_t h, CErrorInfo* e) { return m_manager.GetPortSettings(h, &baudrate, nullptr, e); }},
        {"ResetPort", [&](uint32_t h, CErrorInfo* e) { return m_manager.ResetPort(h, e); }},
        {"GetPortName", [&](uint32_t h, CErrorInfo* e) { return m_manager.GetPortName(h, &text, e); }},
        {"StartTrace", [&](uint32_t h, CErrorInfo* e) { return m_manager.StartTrace(h, "trace.txt", e); }},
        {"StopTrace", [&](uint32_t h, CErrorInfo* e) { return m_manager.StopTrace(h, e); }},
    };
    Open("Fake", "P1");
    for (const SCase& testCase : cases)
    {
        // Only 0x10001 is open, so 0x10002 is the first number behind the valid ones.
        for (uint32_t handle : {0u, 0x10002u})
        {
            CErrorInfo errorInfo;
            EXPECT_FALSE(testCase.call(handle, &errorInfo)) << testCase.what;
            EXPECT_EQ(ErrorOf(errorInfo), ErrorCode::kHandleNotValid) << testCase.what;
        }
    }
    // The failed calls must not have locked the one handle that does exist.
    EXPECT_FALSE(m_manager.GetRegistry()->FindEntry(0x10001)->IsLockedBy(0));
}

TEST_F(InterfaceManager, HandleOperationsWorkOnTheHandlesCopies)
{
    const uint32_t handle = Open("Fake", "P2");
    // The values are read back by handle below, so both calls have to work on the copy that
    // belongs to the handle.
    ASSERT_TRUE(m_manager.SetPortSettings(handle, 38400, 250, false, nullptr));
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_manager.GetPortSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 38400u);
    EXPECT_EQ(timeout, 250u);
    // The two bytes differ, so a value that was cut or swapped would be noticed.
    ASSERT_TRUE(m_manager.SetOptionWord(handle, 0x1234, nullptr));
    uint16_t option = 0;
    ASSERT_TRUE(m_manager.GetOptionWord(handle, &option, nullptr));
    EXPECT_EQ(option, 0x1234);
    CStdStr name;
    ASSERT_TRUE(m_manager.GetInterfaceName(handle, &name, nullptr));
    EXPECT_EQ(name, "Fake");
    CErrorInfo nullOut;
    // The handle is valid and only the output is null. The expected code is kInternal, whereas
    // GetInterfaceNames reports a null list as kNullPointer.
    EXPECT_FALSE(m_manager.GetInterfaceName(handle, nullptr, &nullOut));
    EXPECT_EQ(ErrorOf(nullOut), ErrorCode::kInternal);
    // The fake gateway has no port modes: the base answer, without an error of the manager's.
    uint16_t mode = 0;
    EXPECT_FALSE(m_manager.GetPortMode(handle, &mode, nullptr));
}

TEST_F(InterfaceManager, CommandInfoAndModeNeedARegisteredHandle)
{
    const uint32_t handle = Open("Fake", "P1");
    CStdStr text;
    ASSERT_TRUE(m_manager.GetCommandInfo(handle, Layer::Interface, &text));
    EXPECT_EQ(text, "Fake command info of P1");
    CStdStr untouched = "as it was";
    // A layer other than the manager's own is no error: the call answers true and leaves the text
    // alone.
    EXPECT_TRUE(m_manager.GetCommandInfo(handle, Layer::Protocol, &untouched));
    EXPECT_EQ(untouched, "as it was");
    EXPECT_FALSE(m_manager.GetCommandInfo(0x10002, Layer::Interface, &text));

    CHandleRegistration_I* entry = m_manager.GetRegistry()->FindEntry(handle);
    // The mode is kept in the handle's entry, so it applies to this handle and can be looked up
    // there directly.
    ASSERT_TRUE(m_manager.SetGatewayLockingMode(handle, 1));
    EXPECT_TRUE(entry->GetLockFlag());
    ASSERT_TRUE(m_manager.SetGatewayLockingMode(handle, 0));
    EXPECT_FALSE(entry->GetLockFlag());
    EXPECT_FALSE(m_manager.SetGatewayLockingMode(0, 1));
}

TEST_F(InterfaceManager, SettingsByHandleReachTheChosenGateway)
{
    const uint32_t handle = Open("Fake", "P1");
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    CHandleRegistrationMap_I* registry = m_manager.GetRegistry();
    // These are the objects the handle works on, not the templates. The parameters added below
    // therefore exist only for this handle.
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(handle), handle, &interfaceCopy, &portCopy));
    // Each gateway gets a parameter the other does not have, so a value that went to the wrong one
    // would be noticed.
    portCopy->GetGateway()->AddParameterText("PortSetting", "0");
    interfaceCopy->GetInterfaceGateway()->AddParameterText("InterfaceSetting", "0");
    ASSERT_TRUE(m_manager.SetLayerParameterText(CInterfaceManager::kPortGatewaySettings, handle, "PortSetting", "1",
                                                nullptr));
    ASSERT_TRUE(m_manager.SetLayerParameterText(CInterfaceManager::kInterfaceGatewaySettings, handle,
                                                "InterfaceSetting", "2", nullptr));

    CStdStr text;
    EXPECT_TRUE(m_manager.GetLayerParameterText(CInterfaceManager::kPortGatewaySettings, handle, "PortSetting", &text,
                                                nullptr));
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(m_manager.GetLayerParameterText(CInterfaceManager::kInterfaceGatewaySettings, handle,
                                                "InterfaceSetting", &text, nullptr));
    EXPECT_EQ(text, "2");
    CErrorInfo errorInfo;
    // The port's parameter is asked for at the interface gateway, which does not know it; there is
    // no falling back to the other gateway.
    EXPECT_FALSE(m_manager.GetLayerParameterText(CInterfaceManager::kInterfaceGatewaySettings, handle, "PortSetting",
                                                 &text, &errorInfo));
    EXPECT_EQ(ErrorOf(errorInfo), ErrorCode::kBadParameter);
}

TEST_F(InterfaceManager, LayerManagerOfTheInterfaceLayerIsTheManager)
{
    CLayerManagerBase* manager = nullptr;
    uint32_t handle = 0;
    // Nothing is open under 0x10005. The call only compares the layer and passes the handle on
    // unchanged, so success says nothing about the handle being valid.
    ASSERT_TRUE(m_manager.GetLayerManager(0x10005, Layer::Interface, &manager, &handle));
    EXPECT_EQ(manager, &m_manager);
    EXPECT_EQ(handle, 0x10005u);
    EXPECT_FALSE(m_manager.GetLayerManager(0x10005, Layer::Protocol, &manager, &handle));
    EXPECT_EQ(m_manager.GetLayerNumber(), Layer::Interface);
    // A new instance starts with key 0 and does not take over the fixture's key.
    EXPECT_EQ(m_manager.CreateInstance()->GetInstanceKey(), 0);
}

TEST_F(InterfaceManager, ReopenPortsReplacesOnlyFlaggedCopiesUnderTheirHandles)
{
    // A change is looked at for the interfaces whose name holds a kind name.
    auto driver = std::make_shared<SFakeDriver>();
    // The name contains the kind name "IPC"; without that, the change reported below would be
    // passed over.
    m_manager.AddFakeInterface("Fake_IPC", driver, {"P1", "P2"});
    const uint32_t flagged = Open("Fake_IPC", "P1");
    const uint32_t unflagged = Open("Fake_IPC", "P2");
    CHandleRegistrationMap_I* registry = m_manager.GetRegistry();
    CPortBase* portCopy = nullptr;
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(flagged), flagged, nullptr, &portCopy));
    // An unusual timeout that can only come from the old copy if it turns up in the reopened port.
    ASSERT_TRUE(m_manager.SetPortSettings(flagged, 9600, 321, false, nullptr));
    // Only the first port is marked, so the second shows what happens to ports that are not.
    portCopy->SetReopenFlag();
    CPortBase* unflaggedCopy = nullptr;
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(unflagged), unflagged, nullptr, &unflaggedCopy));

    m_manager.OnInterfaceChanged("Fake_IPC");
    // Two opens from above and one reopen make three, and the single close is that of the replaced
    // copy.
    EXPECT_EQ(driver->portOpens, 3);
    EXPECT_EQ(driver->portCloses, 1);
    // The old pointer must not be used after the change, because the copy behind it was replaced;
    // the new one has to be fetched by handle.
    CPortBase* reopened = nullptr;
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(flagged), flagged, nullptr, &reopened));
    // The new copy starts without the flag, so the next change does not reopen it again.
    EXPECT_EQ(reopened->GetReopenFlag(), 0);
    CStdStr name;
    reopened->GetPortName(&name);
    EXPECT_EQ(name, "P1");
    uint32_t timeout = 0;
    ASSERT_TRUE(m_manager.GetPortSettings(flagged, nullptr, &timeout, nullptr));
    EXPECT_EQ(timeout, 321u);
    CPortBase* stillThere = nullptr;
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(unflagged), unflagged, nullptr, &stillThere));
    // The same address as before means that the unmarked port was left alone and not replaced by
    // an equal one.
    EXPECT_EQ(stillThere, unflaggedCopy);
    // Both handles still name their own ports, and the template that was named after the
    // reopened port does not hand its handle to another port.
    uint32_t found = 0;
    ASSERT_TRUE(m_manager.GetHandle("Fake_IPC", "P2", &found, nullptr));
    EXPECT_EQ(found, unflagged);
    EXPECT_EQ(Open("Fake_IPC", "P1"), flagged);
}

TEST_F(InterfaceManager, ReopenOfAUsbPortWaitsForItsDevice)
{
    auto driver = std::make_shared<SFakeDriver>();
    m_manager.AddFakeInterface("USB", driver, {"USB0"});
    const uint32_t handle = Open("USB", "USB0");
    CHandleRegistrationMap_I* registry = m_manager.GetRegistry();
    CPortBase* portCopy = nullptr;
    ASSERT_TRUE(registry->GetCopies(registry->FindEntry(handle), handle, nullptr, &portCopy));
    portCopy->SetReopenFlag();
    // The name matches a kind and the port is marked, so only the absence of its device holds the
    // reopen back.
    m_manager.OnInterfaceChanged("USB");
    // Still just the first open. The flag stays set, so the request is not lost, and the copy was
    // not replaced, so its pointer may still be used.
    EXPECT_EQ(driver->portOpens, 1);
    EXPECT_EQ(portCopy->GetReopenFlag(), 1);
}
