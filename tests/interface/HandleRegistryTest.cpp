/*
 * Checks how the registry gives out handles for pairs of interface and port name, and how settings
 * are reached through such a handle. A registry is obtained by key and held by users, which are
 * told apart by address. The fixture takes one for its own key and releases it after each test, so
 * numbering starts again at 0x10001. The last test covers this holding and releasing directly.
 */
#include "FakeRoute.h"

#include "core/error/ErrorCodes.h"
#include "interface/HandleRegistrationMap_I.h"

#include <gtest/gtest.h>

namespace
{
class HandleRegistry : public testing::Test
{
protected:
    // The driver is declared before the interface because the interface is built from it.
    // InitPorts must have run before Register is used, which takes the first port template.
    HandleRegistry()
        : m_driver(std::make_shared<SFakeDriver>()),
          m_interface("Fake", m_driver, {"P1", "P2", "P3"})
    {
        m_interface.InitPorts(nullptr);
        m_registry = CHandleRegistrationMap_I::GetRegistry(kKey, this);
    }
    // The release happens in the destructor's body, while the interface that the entries were made
    // from still exists.
    ~HandleRegistry() override { CHandleRegistrationMap_I::ReleaseRegistry(kKey, this); }

    uint32_t Register(const CStdStr& portName)
    {
        return m_registry->RegisterHandle(&m_interface, m_interface.GetPortTemplates().front().get(), portName);
    }

    // The holder test uses other keys (0x4E12 and the one after it), so the two cannot share a
    // registry.
    static constexpr int32_t kKey = 0x4E11;
    std::shared_ptr<SFakeDriver> m_driver;
    CFakeInterface m_interface;
    CHandleRegistrationMap_I* m_registry;
};
}

TEST_F(HandleRegistry, NumbersFromTheFirstHandleAndReusesTheFirstFreeEntry)
{
    EXPECT_EQ(Register("P1"), 0x10001u);
    EXPECT_EQ(Register("P2"), 0x10002u);
    EXPECT_EQ(Register("P3"), 0x10003u);
    ASSERT_TRUE(m_registry->UnregisterHandle(0x10002));
    EXPECT_FALSE(m_registry->UnregisterHandle(0x10002));
    ASSERT_TRUE(m_registry->UnregisterHandle(0x10001));
    EXPECT_EQ(m_registry->FindEntry(0x10001), nullptr);
    // Entries 0x10001 and 0x10002 are free and 0x10003 is taken. P2 gets 0x10001 although it had
    // 0x10002 before, so the number follows the free entry and not the name.
    EXPECT_EQ(Register("P2"), 0x10001u);
    EXPECT_EQ(Register("P1"), 0x10002u);
}

TEST_F(HandleRegistry, TheSameInterfaceAndPortNameKeepOneEntry)
{
    const uint32_t first = Register("P1");
    bool registeredBefore = false;
    EXPECT_EQ(m_registry->RegisterHandle(&m_interface, m_interface.GetPortTemplates().front().get(), "P1", nullptr,
                                         &registeredBefore),
              first);
    EXPECT_TRUE(registeredBefore);
    // The next new name gets the very next number, so the repeated registration of P1 used none
    // up.
    EXPECT_EQ(Register("P2"), first + 1);
}

TEST_F(HandleRegistry, RegistersUnderTheRequestedPortNameNotTheTemplatesName)
{
    CPortBase* portTemplate = m_interface.GetPortTemplates().front().get();
    const uint32_t first = Register("P1");
    // The template carries the name of another port, as after a reopen.
    portTemplate->SetPortName("P1");
    // A registry that went by the template's own name would find the entry of P1 here and return
    // its handle for P2.
    const uint32_t second = Register("P2");
    EXPECT_NE(second, first);
    EXPECT_EQ(m_registry->FindHandle(&m_interface, "P1"), first);
    EXPECT_EQ(m_registry->FindHandle(&m_interface, "P2"), second);
}

TEST_F(HandleRegistry, FindHandleComparesExactBytes)
{
    const uint32_t handle = Register("P1");
    EXPECT_EQ(m_registry->FindHandle(&m_interface, "P1"), handle);
    // A result of 0 means that no entry matches. Port names and interface names that differ just
    // in case do not match, and neither does a null interface.
    EXPECT_EQ(m_registry->FindHandle(&m_interface, "p1"), 0u);
    CFakeInterface lowerCase("fake", m_driver, {});
    EXPECT_EQ(m_registry->FindHandle(&lowerCase, "P1"), 0u);
    EXPECT_EQ(m_registry->FindHandle(nullptr, "P1"), 0u);
}

TEST_F(HandleRegistry, SettingsByHandleLockAsTheirKindSays)
{
    const uint32_t handle = Register("P1");
    CHandleRegistration_I* entry = m_registry->FindEntry(handle);
    ASSERT_NE(entry, nullptr);
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    ASSERT_TRUE(m_registry->GetCopies(entry, handle, &interfaceCopy, &portCopy));
    // The setting is added to the gateway of the entry's port, where the calls by handle below
    // look it up.
    portCopy->GetGateway()->AddParameterText("Setting", "1");

    ASSERT_TRUE(m_registry->SetParameterText(0, handle, "Setting", "42", nullptr));
    CStdStr text;
    // Unlike port names, the name of a setting is found regardless of case.
    ASSERT_TRUE(m_registry->GetParameterText(0, handle, "setting", &text, nullptr));
    EXPECT_EQ(text, "42");

    // A get inside a held sequence leaves the hold; a set releases it.
    ASSERT_TRUE(entry->Lock(0));
    ASSERT_TRUE(m_registry->GetParameterText(0, handle, "Setting", &text, nullptr));
    EXPECT_TRUE(entry->IsLockedBy(0));
    ASSERT_TRUE(m_registry->SetParameterText(0, handle, "Setting", "43", nullptr));
    EXPECT_FALSE(entry->IsLockedBy(0));

    CErrorInfo badName;
    EXPECT_FALSE(m_registry->GetParameterText(0, handle, "Missing", &text, &badName));
    EXPECT_EQ(badName.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(badName.GetProducer()->GetProducerName(), "HandleRegistrationMap_I");
    // An unknown kind and an unregistered handle both return false without setting an error code,
    // whereas an unknown setting name reports kBadParameter. Callers must therefore check the
    // return value and not the code alone.
    CErrorInfo badKind;
    EXPECT_FALSE(m_registry->SetParameterText(2, handle, "Setting", "1", &badKind));
    EXPECT_EQ(badKind.GetErrorCode(), 0u);
    CErrorInfo unregistered;
    EXPECT_FALSE(m_registry->SetParameterText(0, 0x10099, "Setting", "1", &unregistered));
    EXPECT_EQ(unregistered.GetErrorCode(), 0u);
    EXPECT_FALSE(entry->IsLockedBy(0));
}

TEST(HandleRegistryHolder, ReleasingTheLastUserDropsTheKeysRegistry)
{
    constexpr int32_t kKey = 0x4E12;
    // A user is just an address to the registry, so two local integers will do.
    int firstUser = 0;
    int secondUser = 0;
    CHandleRegistrationMap_I* registry = CHandleRegistrationMap_I::GetRegistry(kKey, &firstUser);
    EXPECT_EQ(CHandleRegistrationMap_I::GetRegistry(kKey, &secondUser), registry);
    // Asking again as the same user does not count twice: one release below is enough for the
    // second user, and the next one returns false.
    EXPECT_EQ(CHandleRegistrationMap_I::GetRegistry(kKey, &secondUser), registry);
    EXPECT_NE(CHandleRegistrationMap_I::GetRegistry(kKey + 1, &firstUser), registry);

    auto driver = std::make_shared<SFakeDriver>();
    CFakeInterface fake("Fake", driver, {"P1", "P2"});
    fake.InitPorts(nullptr);
    registry->RegisterHandle(&fake, fake.GetPortTemplates().front().get(), "P1");
    // Handle 0x10002 shows that this registry already holds an entry, in contrast to the fresh one
    // further down.
    EXPECT_EQ(registry->RegisterHandle(&fake, fake.GetPortTemplates().front().get(), "P2"), 0x10002u);

    EXPECT_TRUE(CHandleRegistrationMap_I::ReleaseRegistry(kKey, &firstUser));
    EXPECT_FALSE(CHandleRegistrationMap_I::ReleaseRegistry(kKey, &firstUser));
    EXPECT_TRUE(CHandleRegistrationMap_I::ReleaseRegistry(kKey, &secondUser));
    EXPECT_FALSE(CHandleRegistrationMap_I::ReleaseRegistry(kKey, &secondUser));
    EXPECT_TRUE(CHandleRegistrationMap_I::ReleaseRegistry(kKey + 1, &firstUser));

    CHandleRegistrationMap_I* fresh = CHandleRegistrationMap_I::GetRegistry(kKey, &firstUser);
    // The numbering tells that the registry is new, as P2 now gets the first handle. Comparing
    // pointers would prove nothing, since a new object may lie at the old address.
    EXPECT_EQ(fresh->RegisterHandle(&fake, fake.GetPortTemplates().front().get(), "P2"), 0x10001u);
    CHandleRegistrationMap_I::ReleaseRegistry(kKey, &firstUser);
}
