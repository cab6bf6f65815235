/*
 * Exercises the registry that gives a numbered handle to a protocol stack on an open port and
 * passes settings on by that handle. The fixture takes a registry by key, opens ports on a fake
 * interface manager and registers them with a test stack; the tests then compare returned numbers,
 * entry counts and entry pointers. Numbers start at 0x20001 and depend on the order of
 * registrations and removals, so statements within a test cannot be swapped freely. A registry is
 * held per user address, so a release needs the same key and address as the request.
 */
#include "core/error/ErrorCodes.h"
#include "protocol/HandleRegistrationMap_PS.h"

#include "ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Each test works under a key of its own, so the process-wide registries do not meet.
class HandleRegistrationMapPSTest : public ::testing::Test
{
protected:
    // The tests of this fixture share the key one after the other. TearDown releases the registry
    // each time, so numbering begins at 0x20001 again.
    static constexpr int32_t kKey = 7101;

    void SetUp() override
    {
        // The fixture's own address is the user identity; TearDown has to pass the same one.
        m_registry = CHandleRegistrationMap_PS::GetRegistry(kKey, this);
        m_interfaceManager = std::make_unique<CFakeInterfaceManager>(kKey);
        m_stack = std::make_unique<CTestStack>(m_record, "ZELTO SERIAL V2");
        // Registering works with a copy of the stack, so key and gateway are set before a test
        // registers it.
        m_stack->SetInstanceKey(kKey);
        m_stack->CreateGateway("RS232");
    }

    // Runs before the members are destroyed, so the registry is released while the stack and the
    // interface manager still exist.
    void TearDown() override { CHandleRegistrationMap_PS::ReleaseRegistry(kKey, this); }

    uint32_t OpenPort(const char* portName)
    {
        return m_interfaceManager->OpenInterfacePort("RS232", portName, nullptr);
    }

    std::shared_ptr<SGatewayRecord> m_record = std::make_shared<SGatewayRecord>();
    CHandleRegistrationMap_PS* m_registry = nullptr;
    std::unique_ptr<CFakeInterfaceManager> m_interfaceManager;
    std::unique_ptr<CTestStack> m_stack;
};

TEST_F(HandleRegistrationMapPSTest, NumbersHandlesByPositionAndReusesTheFirstFreeEntry)
{
    const uint32_t port0 = OpenPort("/dev/ttyS0");
    const uint32_t port1 = OpenPort("/dev/ttyS1");
    // The number is 0x20001 plus the entry's position: position 0 gives 0x20001, position 1 gives
    // 0x20002.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), port0), 0x20001u);
    EXPECT_EQ(m_registry->GetEntryCount(), 1u);
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), port1), 0x20002u);
    // The same stack on the same interface handle is the same handle.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), port0), 0x20001u);
    EXPECT_EQ(m_registry->GetEntryCount(), 2u);
    // Another stack name (case matters) on the same port is another handle.
    CTestStack otherCase(m_record, "Zelto Serial V2");
    otherCase.SetInstanceKey(kKey);
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(&otherCase, m_interfaceManager.get(), port0), 0x20003u);

    // Holding the entry across the clear keeps its address from being used for another object, so
    // the pointer comparison below really proves reuse.
    const std::shared_ptr<CHandleRegistration_PS> firstEntry = m_registry->FindEntry(0x20001);
    EXPECT_TRUE(m_registry->ClearEntry(0x20001));
    EXPECT_EQ(m_registry->FindEntry(0x20001), nullptr);
    // Only a live entry can be cleared: one already cleared, a number not given out and 0 all
    // answer false.
    EXPECT_FALSE(m_registry->ClearEntry(0x20001));
    EXPECT_FALSE(m_registry->ClearEntry(0x20009));
    EXPECT_FALSE(m_registry->ClearEntry(0));
    // With 0x20002 still in use the next registration takes the first entry and its lock.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("COM7")),
              0x20001u);
    // Still 3, because clearing keeps the entry in the list and the new port moved into it.
    EXPECT_EQ(m_registry->GetEntryCount(), 3u);
    EXPECT_EQ(m_registry->FindEntry(0x20001), firstEntry);
    EXPECT_FALSE(m_registry->IsEmpty());
    // A null stack or an interface handle of 0 is refused with 0, which therefore never stands for
    // a valid handle here.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(nullptr, m_interfaceManager.get(), port0), 0u);
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), 0), 0u);
}

// Entries taken out before live ones shift positions; a new entry must not get the number of a
// live one.
TEST_F(HandleRegistrationMapPSTest, NeverGivesOutTheNumberOfALiveEntryAfterARemoval)
{
    m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("A"));
    m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("B"));
    ASSERT_TRUE(m_registry->ClearEntry(0x20001));
    // Unlike clearing, this takes the entry out of the list: B moves from position 1 to position 0
    // but keeps its number 0x20002.
    ASSERT_TRUE(m_registry->RemoveFirstEntry());
    ASSERT_NE(m_registry->FindEntry(0x20002), nullptr);
    // The new entry stands at position 1, whose number the live entry carries.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("C")),
              0x20001u);
    // D stands at position 2, and that position's number 0x20003 is free, so no other number is
    // needed.
    EXPECT_EQ(m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("D")),
              0x20003u);
    CHandleRegistrationMap_PS::SRoute route;
    // The route of 0x20002 must still lead to port B, which shows that registering C and D did not
    // take over the live handle.
    ASSERT_TRUE(m_registry->GetRoute(*m_registry->FindEntry(0x20002), 0x20002, route));
    CStdStr portName;
    m_interfaceManager->GetPortName(route.interfaceHandle, &portName, nullptr);
    EXPECT_EQ(portName, "B");
}

TEST(HandleRegistrationMapPS, IsSharedByTheUsersOfAKeyAndGoesWithTheLast)
{
    // Only the addresses of these two variables matter; they act as two separate users.
    int firstUser = 0;
    int secondUser = 0;
    CHandleRegistrationMap_PS* first = CHandleRegistrationMap_PS::GetRegistry(7102, &firstUser);
    EXPECT_EQ(CHandleRegistrationMap_PS::GetRegistry(7102, &secondUser), first);
    // Asking again as the same user adds no second hold, so one release per user is enough below.
    EXPECT_EQ(CHandleRegistrationMap_PS::GetRegistry(7102, &firstUser), first);
    CHandleRegistrationMap_PS* otherKey = CHandleRegistrationMap_PS::GetRegistry(7103, &firstUser);
    EXPECT_NE(otherKey, first);

    auto record = std::make_shared<SGatewayRecord>();
    CFakeInterfaceManager interfaceManager(7102);
    CTestStack stack(record);
    const uint32_t port = interfaceManager.OpenInterfacePort("RS232", "COM1", nullptr);
    EXPECT_EQ(first->RegisterInterfaceHandle(&stack, &interfaceManager, port), 0x20001u);
    // Each key numbers for itself, so the same handle number can exist in two registries at once.
    EXPECT_EQ(otherKey->RegisterInterfaceHandle(&stack, &interfaceManager, port), 0x20001u);

    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseRegistry(7102, &firstUser));
    EXPECT_FALSE(CHandleRegistrationMap_PS::ReleaseRegistry(7102, &firstUser));
    // The second user still sees the registry with its handle.
    EXPECT_NE(first->FindEntry(0x20001), nullptr);
    // This ends the last hold on key 7102, so nothing below uses the pointer from the first
    // request.
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseRegistry(7102, &secondUser));
    EXPECT_FALSE(CHandleRegistrationMap_PS::ReleaseRegistry(7102, &secondUser));
    EXPECT_TRUE(CHandleRegistrationMap_PS::ReleaseRegistry(7103, &firstUser));
}

TEST_F(HandleRegistrationMapPSTest, ForwardsLayerSettingsToTheGatewayOrTheInterfaceLayer)
{
    const uint32_t handle =
        m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("COM1"));
    ASSERT_NE(handle, 0u);

    // Layer 2: the stack copy's gateway.
    EXPECT_TRUE(m_registry->SetLayerParameterText(Layer::Protocol, handle, "setting", "5", nullptr));
    CStdStr text;
    // Written as "setting" and read as "Setting": the name is matched without regard to case.
    EXPECT_TRUE(m_registry->GetLayerParameterText(Layer::Protocol, handle, "Setting", &text, nullptr));
    EXPECT_EQ(text, "5");
    CErrorInfo errorInfo;
    const uint8_t value = 1;
    EXPECT_FALSE(m_registry->SetLayerParameter(Layer::Protocol, handle, "NoSuchSetting", &value, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "HandleRegistrationMap_PS");

    // Layer 1: the interface handle's settings.
    EXPECT_TRUE(m_registry->SetLayerParameter(Layer::Interface, handle, "Mode", &value, 1, nullptr));
    // A single recorded access also shows that the protocol-layer calls above did not reach the
    // interface manager.
    const auto accesses = m_interfaceManager->Read(m_interfaceManager->m_parameterAccesses);
    ASSERT_EQ(accesses.size(), 1u);
    EXPECT_EQ(accesses[0].kind, Layer::Interface);
    EXPECT_EQ(accesses[0].name, "Mode");

    // Above the layer the text getter answers nothing; a handle that is not registered neither.
    CErrorInfo untouched;
    EXPECT_FALSE(m_registry->GetLayerParameterText(Layer::Device, handle, "NodeId", &text, &untouched));
    EXPECT_FALSE(m_registry->SetLayerParameterText(Layer::Protocol, 0x20099, "Setting", "1", &untouched));
    // Both failures leave the error code at 0, so a caller has to look at the return value.
    EXPECT_EQ(untouched.GetErrorCode(), 0u);
}

// A holder of the entry lock keeps it across the getters and setters it calls itself.
TEST_F(HandleRegistrationMapPSTest, SettingsInsideATransferLeaveTheHoldAsItWas)
{
    const uint32_t handle =
        m_registry->RegisterInterfaceHandle(m_stack.get(), m_interfaceManager.get(), OpenPort("COM1"));
    const std::shared_ptr<CHandleRegistration_PS> entry = m_registry->FindEntry(handle);
    ASSERT_TRUE(entry->Lock(0));
    CStdStr text;
    EXPECT_TRUE(m_registry->GetLayerParameterText(Layer::Protocol, handle, "Setting", &text, nullptr));
    EXPECT_TRUE(m_registry->SetLayerParameterText(Layer::Protocol, handle, "Setting", "2", nullptr));
    // The calls found the lock already held by this owner and must not release it, or another
    // owner could get in halfway through a transfer.
    EXPECT_TRUE(entry->IsLockedBy(0));
    EXPECT_TRUE(entry->Unlock(0));
    // Taken here, released here.
    EXPECT_TRUE(m_registry->SetLayerParameterText(Layer::Protocol, handle, "Setting", "3", nullptr));
    EXPECT_FALSE(entry->IsLockedBy(0));
}
}
