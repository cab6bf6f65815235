/*
 * Covers the manager that sets up protocol stacks by name, opens ports as numbered handles and
 * runs commands on them. One fixture goes through the manager's own set-up and open calls with a
 * fake interface manager below it. The other registers a test stack straight into the manager's
 * registry, so that its commands reach a gateway that records ids and time-outs. Commands run
 * under the lock of the handle's entry and the semaphore of its port, which the threaded tests
 * check by making a command wait. The fixtures use different keys, because managers of one key
 * share a registry.
 */
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxProcessSemaphore.h"
#include "protocol/InterfacePlugInManager.h"
#include "protocol/ProtocolStackManager.h"
#include "protocol/ProtocolStack_EtherCAT.h"

#include "ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <unistd.h>

namespace
{
constexpr const char* kV2 = "ZELTO SERIAL V2";

TEST(ProtocolStackManagerFactory, MakesTheFiveStacksByNameWithTheirWorkers)
{
    struct SCase
    {
        const char* askedName;
        const char* name;
        // 0 means here that the stack has no plug-in worker at all, not that it has one that
        // settles at once.
        uint32_t settleTime;
    };
    const SCase cases[] = {
        {"zelto_rs232", "ZELTO_RS232", 500},       {"Zelto Serial V2", "ZELTO SERIAL V2", 500},
        {"canopen", "CANopen", 0},                 {"infoteam serial", "INFOTEAM SERIAL", 5000},
        {"ETHERCAT-COE", "EtherCAT-CoE", 0},
    };
    for (const SCase& test : cases)
    {
        std::unique_ptr<CProtocolStackBase> stack;
        ASSERT_TRUE(CProtocolStackManager::CreateProtocolStack(test.askedName, stack)) << test.askedName;
        EXPECT_EQ(stack->GetStackName(), test.name);
        if (test.settleTime == 0)
        {
            EXPECT_EQ(stack->GetPlugInManager(), nullptr) << test.name;
        }
        else
        {
            ASSERT_NE(stack->GetPlugInManager(), nullptr) << test.name;
            EXPECT_EQ(stack->GetPlugInManager()->GetSettleTime(), test.settleTime);
            // The worker needs its stack as owner, because a worker with watched interfaces but no
            // owner fails its updates.
            EXPECT_EQ(stack->GetPlugInManager()->GetOwner(), stack.get());
        }
    }
    std::unique_ptr<CProtocolStackBase> stack;
    ASSERT_TRUE(CProtocolStackManager::CreateProtocolStack("EtherCAT-CoE", stack));
    const auto* etherCat = dynamic_cast<CProtocolStack_EtherCAT*>(stack.get());
    ASSERT_NE(etherCat, nullptr);
    EXPECT_EQ(etherCat->GetMailboxStarts(), 0x10001400u);
    EXPECT_EQ(etherCat->GetMailboxLengths(), 0x04000400u);
    // A failed request also empties the pointer passed in. The stack made above is gone after this
    // call, so etherCat must not be used any more.
    EXPECT_FALSE(CProtocolStackManager::CreateProtocolStack("ZELTO SERIAL V3", stack));
    EXPECT_EQ(stack, nullptr);

    std::vector<CStdStr> names;
    CProtocolStackManager::GetProtocolStackNames(&names);
    // The list gives the stored spelling in a fixed order, whatever case the callers ask with.
    EXPECT_EQ(names, (std::vector<CStdStr>{"ZELTO_RS232", "ZELTO SERIAL V2", "CANopen", "INFOTEAM SERIAL",
                                           "EtherCAT-CoE"}));
}

// A manager of its own key whose "ZELTO SERIAL V2" stack runs on a fake interface manager.
class ProtocolStackManagerTest : public ::testing::Test
{
protected:
    static constexpr int32_t kKey = 7201;

    void SetUp() override
    {
        // The manager comes first because the key decides which registry its handles live in.
        m_manager = std::make_unique<CProtocolStackManager>(kKey);
        // An empty interface name sets up the stack without an interface manager of its own.
        ASSERT_TRUE(m_manager->AddProtocolStackInterface(kV2, "", nullptr));
        // The fake goes in before "RS232" is added, so that the interface is set up on the fake.
        auto fake = std::make_unique<CFakeInterfaceManager>(kKey, std::vector<CStdStr>{"RS232"});
        // Taken before the ownership moves to the manager; the pointer is valid until TearDown
        // resets the manager.
        m_fake = fake.get();
        ASSERT_TRUE(m_manager->AddInterfaceManager(kV2, std::move(fake)));
        ASSERT_TRUE(m_manager->AddProtocolStackInterface(kV2, "RS232", nullptr));
    }

    void TearDown() override
    {
        // This also runs after tests that opened nothing or closed everything, so closing with no
        // open handle has to succeed.
        EXPECT_TRUE(m_manager->CloseAllProtocolStackHandles(nullptr));
        m_manager.reset();
    }

    uint32_t Open(const char* portName, CErrorInfo* errorInfo = nullptr)
    {
        return m_manager->OpenProtocolStackHandle(kV2, "RS232", portName, errorInfo);
    }

    std::unique_ptr<CProtocolStackManager> m_manager;
    CFakeInterfaceManager* m_fake = nullptr;
};

TEST_F(ProtocolStackManagerTest, OpensHandlesFrom0x20001AndGivesAClosedNumberBack)
{
    EXPECT_TRUE(m_manager->IsEmpty());
    EXPECT_EQ(Open("/dev/ttyS0"), 0x20001u);
    EXPECT_EQ(Open("/dev/ttyS1"), 0x20002u);
    // The same stack, interface and port: the same handle, no new entry.
    EXPECT_EQ(m_manager->OpenProtocolStackHandle("zelto serial v2", "rs232", "/dev/ttyS0", nullptr), 0x20001u);
    EXPECT_EQ(m_manager->GetRegistry()->GetEntryCount(), 2u);

    EXPECT_TRUE(m_manager->CloseProtocolStackHandle(0x20001, nullptr));
    // Closing the handle closed its port as well: of two open ports one is left. It also shows
    // that the repeated open above left no extra port behind.
    EXPECT_EQ(m_fake->Read(m_fake->m_ports).size(), 1u);
    CErrorInfo errorInfo;
    // A second close finds a free entry and fails with the same error as handle 0.
    EXPECT_FALSE(m_manager->CloseProtocolStackHandle(0x20001, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kHandleNotValid);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "ProtocolStackManager");
    CErrorInfo zeroHandle;
    EXPECT_FALSE(m_manager->CloseProtocolStackHandle(0, &zeroHandle));
    EXPECT_EQ(zeroHandle.GetErrorCode(), ErrorCode::kHandleNotValid);

    // The freed number now stands for another port, so a caller that kept the closed 0x20001 would
    // reach /dev/ttyS2.
    EXPECT_EQ(Open("/dev/ttyS2"), 0x20001u);
    EXPECT_TRUE(m_manager->CloseProtocolStackHandle(0x20001, nullptr));
    EXPECT_TRUE(m_manager->CloseProtocolStackHandle(0x20002, nullptr));
    // Free entries stay, but no handle is open.
    EXPECT_EQ(m_manager->GetRegistry()->GetEntryCount(), 2u);
    EXPECT_TRUE(m_manager->IsEmpty());
}

TEST_F(ProtocolStackManagerTest, OpenReportsUnknownNamesAndTakesThePortSettings)
{
    struct SCase
    {
        const char* stack;
        const char* interfaceName;
        uint32_t error;
    };
    // "CANopen" is a name the manager can create, but this fixture has not added that stack, so
    // opening on it fails as an unknown name.
    const SCase cases[] = {
        {"CANopen", "RS232", ErrorCode::kBadProtocolStackName},
        {kV2, "USB", ErrorCode::kBadInterfaceName},
    };
    for (const SCase& test : cases)
    {
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager->OpenProtocolStackHandle(test.stack, test.interfaceName, "COM1", &errorInfo), 0u);
        EXPECT_EQ(errorInfo.GetErrorCode(), test.error) << test.stack << " " << test.interfaceName;
    }
    // A refused open must not leave an entry behind.
    EXPECT_EQ(m_manager->GetRegistry()->GetEntryCount(), 0u);

    // Set before the open, because the new handle is expected to report the port's own values,
    // 57600 and 750.
    m_fake->m_timeout = 750;
    m_fake->m_baudrate = 57600;
    const uint32_t handle = Open("COM1");
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    EXPECT_TRUE(m_manager->GetProtocolStackSettings(handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 57600u);
    EXPECT_EQ(timeout, 750u);
    // Opening looked at the interface's ports first.
    EXPECT_EQ(m_fake->Read(m_fake->m_changedInterfaces), std::vector<CStdStr>{"RS232"});

    CStdStr name;
    EXPECT_TRUE(m_manager->GetProtocolStackName(handle, &name, nullptr));
    EXPECT_EQ(name, kV2);
    EXPECT_TRUE(m_manager->GetPortName(handle, &name, nullptr));
    EXPECT_EQ(name, "COM1");
    CErrorInfo errorInfo;
    // 0x20077 was never given out; the lookup fails with the same error as a close of an invalid
    // handle.
    EXPECT_FALSE(m_manager->GetInterfaceName(0x20077, &name, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kHandleNotValid);
}

TEST_F(ProtocolStackManagerTest, FindsAHandleByNamesAndTellsWhichNameMissed)
{
    const uint32_t first = Open("COM1");
    const uint32_t second = Open("COM2");
    // Leaves a free entry at the front that the search has to step over.
    ASSERT_TRUE(m_manager->CloseProtocolStackHandle(first, nullptr));
    uint32_t handle = 1;
    // Found behind a free entry, names without regard to case.
    EXPECT_TRUE(m_manager->FindProtocolStackHandle("Zelto Serial V2", "rs232", "com2", &handle, nullptr));
    EXPECT_EQ(handle, second);
    struct SCase
    {
        const char* stack;
        const char* interfaceName;
        const char* port;
        uint32_t error;
    };
    // Each row has one wrong name and two right ones, so the error code can be tied to the name
    // that missed.
    const SCase cases[] = {
        {"CANopen", "RS232", "COM2", ErrorCode::kBadProtocolStackName},
        {kV2, "USB", "COM2", ErrorCode::kBadInterfaceName},
        {kV2, "RS232", "COM9", ErrorCode::kBadPortName},
    };
    for (const SCase& test : cases)
    {
        CErrorInfo errorInfo;
        // Set to a value other than 0 again, so the check below proves that a failed search writes
        // 0 itself.
        handle = 1;
        EXPECT_FALSE(m_manager->FindProtocolStackHandle(test.stack, test.interfaceName, test.port, &handle,
                                                        &errorInfo));
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(errorInfo.GetErrorCode(), test.error) << test.stack << " " << test.port;
    }
}

TEST_F(ProtocolStackManagerTest, CommandsOfOtherLayersGoToTheInterfaceHandle)
{
    const uint32_t handle = Open("COM1");
    CCommandRoot interfaceCommand;
    // The command is marked for the interface layer, so the manager has to hand it down instead of
    // giving it to the stack.
    interfaceCommand.SetCommand("RS232 WriteData", Layer::Interface, 1);
    EXPECT_TRUE(m_manager->ExecuteCommand(&interfaceCommand, handle, 0));
    // The fake sees its own interface handle 0x10001, not the protocol handle 0x20001 that the
    // caller passed.
    EXPECT_EQ(m_fake->Read(m_fake->m_executedHandles), std::vector<uint32_t>{0x10001});
    // The lock taken for the command has been released, although the command was not one of the
    // protocol layer.
    EXPECT_FALSE(m_manager->GetRegistry()->FindEntry(handle)->IsLockedBy(0));

    // A handle that is not registered: nothing happens to the command.
    const std::unique_ptr<CCommand_PS> command = MakeKeepLockCommand(0x30001, 0);
    EXPECT_FALSE(m_manager->ExecuteCommand(command.get(), 0x20042, 0));
    // The command stays idle and carries no failure, so only the return value tells the caller
    // that it did not run.
    EXPECT_EQ(command->GetStatus(), CommandStatus::Idle);
    EXPECT_FALSE(m_manager->ExecuteCommand(nullptr, handle, 0));
}

TEST_F(ProtocolStackManagerTest, NameSelectionsAndSetUpErrors)
{
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_manager->GetProtocolStackNameSelection(nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kNullPointer);

    // Added in lower case, but listed below with the stored spelling "CANopen".
    EXPECT_TRUE(m_manager->AddProtocolStackInterface("canopen", "", nullptr));
    std::vector<CStdStr> names;
    EXPECT_TRUE(m_manager->GetProtocolStackNameSelection(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{kV2, "CANopen"}));
    EXPECT_TRUE(m_manager->HasProtocolStack("CANOPEN"));
    EXPECT_FALSE(m_manager->HasProtocolStack("INFOTEAM SERIAL"));

    CErrorInfo badName;
    EXPECT_FALSE(m_manager->AddProtocolStack("ZELTO SERIAL V9", &badName));
    EXPECT_EQ(badName.GetErrorCode(), ErrorCode::kBadProtocolStackName);
    EXPECT_FALSE(m_manager->AddProtocolStackInterface("", "RS232", nullptr));
    // A refused interface leaves no new stack behind.
    EXPECT_FALSE(m_manager->AddProtocolStackInterface("ZELTO_RS232", "USB", nullptr));
    EXPECT_FALSE(m_manager->HasProtocolStack("ZELTO_RS232"));

    // This stack is not set up, as checked above, yet the call succeeds; only the list for the
    // stack on the fake can be read back below.
    EXPECT_TRUE(m_manager->SetBaudRateList("INFOTEAM SERIAL", "RS232", {9600}, nullptr));
    EXPECT_TRUE(m_manager->SetBaudRateList(kV2, "RS232", {9600}, nullptr));
    EXPECT_EQ(m_fake->Read(m_fake->m_baudrateSelections).at("RS232"), std::vector<int32_t>{9600});

    CErrorInfo unknownStack;
    EXPECT_FALSE(m_manager->GetInterfaceNameSelection("EtherCAT-CoE", &names, &unknownStack));
    EXPECT_EQ(unknownStack.GetErrorCode(), ErrorCode::kBadProtocolStackName);
    EXPECT_TRUE(m_manager->GetInterfaceNameSelection(kV2, &names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"RS232"});
    CErrorInfo unknownInterface;
    EXPECT_FALSE(m_manager->GetPortNameSelection(kV2, "USB", &names, &unknownInterface));
    EXPECT_EQ(unknownInterface.GetErrorCode(), ErrorCode::kBadInterfaceName);

    CLayerManagerBase* layerManager = nullptr;
    uint32_t layerHandle = 0;
    // At its own layer the manager answers with itself and the unchanged handle, even for 0x20055,
    // which is not registered. The interface layer needs a registered handle to find the one
    // below, so the same number fails there.
    EXPECT_TRUE(m_manager->GetLayerManager(0x20055, Layer::Protocol, &layerManager, &layerHandle));
    EXPECT_EQ(layerManager, m_manager.get());
    EXPECT_EQ(layerHandle, 0x20055u);
    EXPECT_FALSE(m_manager->GetLayerManager(0x20055, Layer::Interface, &layerManager, &layerHandle));
}

TEST(ProtocolStackManager, ManagersOfAKeyShareTheHandles)
{
    CProtocolStackManager first(7202);
    CProtocolStackManager second(7202);
    CProtocolStackManager otherKey(7203);
    EXPECT_EQ(first.GetRegistry(), second.GetRegistry());
    EXPECT_NE(first.GetRegistry(), otherKey.GetRegistry());
    EXPECT_EQ(first.GetClassName(), "CProtocolStackManager");
    EXPECT_EQ(first.GetLayerNumber(), Layer::Protocol);
    const std::unique_ptr<CProtocolStackManager> instance = first.CreateInstance();
    // A new instance starts with key 0 instead of taking over 7202, so it does not join the
    // managers that share handles above.
    EXPECT_EQ(instance->GetInstanceKey(), 0);
}

// A test stack registered straight into the registry of the manager's key, with a gateway that
// keeps its lock while "KeepLock" is set.
class ProtocolStackManagerCommandTest : public ::testing::Test
{
protected:
    static constexpr int32_t kKey = 7204;

    void SetUp() override
    {
        m_manager = std::make_unique<CProtocolStackManager>(kKey);
        m_stack = std::make_unique<CTestStack>(m_record);
        // Key, gateway and time-out must be complete before the registration, which works on a
        // copy: the 500 set here is what the first command runs with.
        m_stack->SetInstanceKey(kKey);
        m_stack->CreateGateway("RS232");
        m_stack->SetTimeout(500);
        m_handle = m_manager->GetRegistry()->RegisterInterfaceHandle(
            m_stack.get(), &m_interfaceManager, m_interfaceManager.OpenInterfacePort("RS232", "/dev/ttyFAKE0", nullptr));
        ASSERT_EQ(m_handle, 0x20001u);
    }

    void TearDown() override { EXPECT_TRUE(m_manager->CloseAllProtocolStackHandles(nullptr)); }

    // Runs a command on the handle; answers whether it succeeded and the time-out it left with.
    bool Run(uint32_t commandId, uint8_t keepLock, uint32_t timeout = CCommandRoot::kNoTimeout,
             uint32_t* timeoutAfter = nullptr)
    {
        const std::unique_ptr<CCommand_PS> command = MakeKeepLockCommand(commandId, keepLock);
        // With kNoTimeout the command brings no time-out of its own and the stack's value applies.
        command->SetTimeout(timeout);
        const bool result = m_manager->ExecuteCommand(command.get(), m_handle, 0);
        // Read after the run, so a test can see whether the time-out lent by the stack was taken
        // off again.
        if (timeoutAfter != nullptr)
        {
            *timeoutAfter = command->GetTimeout();
        }
        // Success needs both the manager's answer and the status that the command itself ended
        // with.
        return result && command->GetStatus() == CommandStatus::Successful;
    }

    std::shared_ptr<SGatewayRecord> m_record = std::make_shared<SGatewayRecord>();
    // Declared before the manager and so destroyed after it, since the registration was given this
    // object's address.
    CFakeInterfaceManager m_interfaceManager{kKey};
    std::unique_ptr<CProtocolStackManager> m_manager;
    std::unique_ptr<CTestStack> m_stack;
    uint32_t m_handle = 0;
};

TEST_F(ProtocolStackManagerCommandTest, RunsWithTheStackTimeOutAndPutsNoneBack)
{
    uint32_t timeoutAfter = 0;
    EXPECT_TRUE(Run(1, 0, CCommandRoot::kNoTimeout, &timeoutAfter));
    EXPECT_EQ(timeoutAfter, CCommandRoot::kNoTimeout);
    // The command's own 25 goes before the stack's 500 and is still there afterwards.
    EXPECT_TRUE(Run(2, 0, 25, &timeoutAfter));
    EXPECT_EQ(timeoutAfter, 25u);
    // The handle's copy follows the port's settings, the template does not reach it.
    m_stack->SetTimeout(9999);
    EXPECT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 80, false, nullptr));
    EXPECT_TRUE(Run(3, 0));
    // One value for each command so far: the stack's 500, the command's own 25, then the handle's
    // new 80. The 9999 given to the template does not appear.
    EXPECT_EQ(m_record->timeouts, (std::vector<uint32_t>{500, 25, 80}));
    EXPECT_FALSE(m_manager->GetRegistry()->FindEntry(m_handle)->IsLockedBy(0));

    // A time-out beyond the largest is refused and changes nothing; the largest is taken.
    for (const uint32_t refused : {CProtocolStackManager::kMaxTimeout + 1, 0xFFFFFFFFu})
    {
        CErrorInfo errorInfo;
        EXPECT_FALSE(m_manager->SetProtocolStackSettings(m_handle, 115200, refused, false, &errorInfo));
        EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Cu);
    }
    EXPECT_TRUE(Run(4, 0));
    // Still the 80 from before the two refused calls.
    EXPECT_EQ(m_record->timeouts.back(), 80u);
    EXPECT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, CProtocolStackManager::kMaxTimeout, false,
                                                    nullptr));
    EXPECT_TRUE(Run(5, 0));
    EXPECT_EQ(m_record->timeouts.back(), CProtocolStackManager::kMaxTimeout);
}

TEST_F(ProtocolStackManagerCommandTest, KeepLockHoldsTheEntryForItsOwnerOnly)
{
    const std::shared_ptr<CHandleRegistration_PS> entry = m_manager->GetRegistry()->FindEntry(m_handle);
    // The command is finished, but with "KeepLock" set the entry stays locked for the owner's next
    // command.
    EXPECT_TRUE(Run(1, 1));
    EXPECT_TRUE(entry->IsLockedBy(0));
    // The same owner passes, also its own settings calls, which leave the hold in place.
    EXPECT_TRUE(Run(2, 1));
    EXPECT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 9600, 100, false, nullptr));
    EXPECT_TRUE(m_manager->SetLayerParameterText(Layer::Protocol, m_handle, "Setting", "2", nullptr));
    EXPECT_TRUE(entry->IsLockedBy(0));
    // One command without "KeepLock" ends the hold, although two commands before it asked to keep
    // it.
    EXPECT_TRUE(Run(3, 0));
    EXPECT_FALSE(entry->IsLockedBy(0));
}

// Counts only the beginnings of commands, which is enough to tell whether a command reached the
// journal.
class CCountingJournal : public CCommandJournal
{
public:
    void BeginCommand(CJournalTime*) override { ++m_begun; }
    void EndCommand(CJournalTime*) override {}
    void RecordApplicationLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordDeviceLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordProtocolLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordInterfaceLayerCommand(uintptr_t, CCommandRoot*) override {}

    int m_begun = 0;
};

TEST_F(ProtocolStackManagerCommandTest, AHandlesJournalReachesItsCommandsUntilItIsReset)
{
    CCountingJournal journal;
    EXPECT_TRUE(m_manager->SetHandleJournal(m_handle, &journal));
    EXPECT_TRUE(Run(1, 0));
    EXPECT_EQ(journal.m_begun, 1);
    // The journal is a local object of this test, so the handle has to let go of it before the
    // test returns; TearDown still works with the handle afterwards.
    EXPECT_TRUE(m_manager->ResetHandleJournal(m_handle));
    EXPECT_TRUE(Run(2, 0));
    EXPECT_EQ(journal.m_begun, 1);
    EXPECT_FALSE(m_manager->SetHandleJournal(0x20099, &journal));
}

// Adds nothing to the fixture; it gives the threaded tests a suite name of their own, which a test
// filter can select.
class ProtocolStackManagerConcurrency : public ProtocolStackManagerCommandTest
{
};

// Two threads on one handle: the first keeps the lock across its commands and keeps the second
// out until its last command without "KeepLock".
TEST_F(ProtocolStackManagerConcurrency, KeepLockKeepsOtherOwnersOut)
{
    std::promise<void> firstHolds;
    std::promise<void> releaseFirst;
    // Both threads pass the same 0 to ExecuteCommand, so it is the calling thread that tells the
    // two holders apart. The commands 1, 2 and 3 therefore have to run on one thread.
    std::thread first([&] {
        EXPECT_TRUE(Run(1, 1));
        firstHolds.set_value();
        // The wait is bounded, so the thread goes on and ends even if the signal does not come.
        releaseFirst.get_future().wait_for(std::chrono::seconds(10));
        EXPECT_TRUE(Run(2, 1));
        EXPECT_TRUE(Run(3, 0));
    });
    ASSERT_EQ(firstHolds.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto second = std::async(std::launch::async, [&] { return Run(10, 0); });
    // Command 10 still waits after 200 ms, which shows that the lock outlives the command that
    // took it.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    releaseFirst.set_value();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(second.get());
    // Both threads are done before the record is read, so nothing writes to it during the
    // comparison.
    first.join();
    // Command 10 was started while the first thread held the lock, yet it comes last, after the 3
    // that gave the lock up.
    EXPECT_EQ(m_record->commandIds, (std::vector<uint32_t>{1, 2, 3, 10}));
}

// The handle's copy waits for the semaphore of its port, named from the process id, the
// interface name and the port name.
TEST_F(ProtocolStackManagerConcurrency, CommandsWaitForThePortSemaphore)
{
    CStdStr name;
    // The text has to match the handle's semaphore name exactly, including eight hex digits:
    // process id 4242 gives "Process-0x00001092_RS232_/dev/ttyFAKE0". The port is the one opened
    // in SetUp.
    name.Format("Process-0x%.8X_%s_%s", static_cast<unsigned int>(getpid()), "RS232", "/dev/ttyFAKE0");
    CDvxProcessSemaphore otherUser(name);
    // Must be held before the command starts, or the command could run through without waiting.
    ASSERT_TRUE(otherUser.Lock(1000));
    auto command = std::async(std::launch::async, [&] { return Run(1, 0); });
    // The result is only noted here and checked after the unlock, so the command is not held up
    // longer than needed.
    const bool waited = command.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    otherUser.Unlock();
    EXPECT_TRUE(waited);
    ASSERT_EQ(command.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(command.get());
}
}
