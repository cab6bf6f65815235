// The KMX handle registry: numbering and reuse of handles, the registries per instance key and
// their users, and the layer settings of a handle.
#include "KmxManagerTestSupport.h"

#include "kmx/HandleRegistrationMap_KMX.h"

#include <gtest/gtest.h>

namespace
{
// The registry is a plain member here and does not come from GetRegistry, so each test starts with
// an empty list and its first handle is 0x40001.
class HandleRegistrationMap_KMXTest : public ::testing::Test
{
protected:
    // The copies made at registration are expected to carry a gateway, so the prototype needs one
    // first. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(m_prototype.CreateGateway("KORA4")); }

    uint32_t Register(uint32_t dcsHandle) { return m_registry.RegisterHandle(&m_prototype, &m_dcsManager, dcsHandle); }

    CHandleRegistrationMap_KMX m_registry;
    CTestDrive3 m_prototype;
    CDeviceCommandSetManager m_dcsManager{0x7E61};
};
}

TEST_F(HandleRegistrationMap_KMXTest, GivesTheLowestFreePositionFirst)
{
    // Zero is the answer to a missing prototype, a missing manager or a device command set handle
    // of zero. None of the three uses up a position, as the next registration still gets 0x40001.
    EXPECT_EQ(m_registry.RegisterHandle(nullptr, &m_dcsManager, 0x30001), 0u);
    EXPECT_EQ(m_registry.RegisterHandle(&m_prototype, nullptr, 0x30001), 0u);
    EXPECT_EQ(m_registry.RegisterHandle(&m_prototype, &m_dcsManager, 0), 0u);
    ASSERT_EQ(Register(0x30001), 0x40001u);
    ASSERT_EQ(Register(0x30002), 0x40002u);
    ASSERT_EQ(Register(0x30003), 0x40003u);

    // The middle handle comes back with a new copy of the virtual device in the same entry (and
    // so with the same lock).
    const auto middle = m_registry.FindEntry(0x40002);
    CHandleRegistrationMap_KMX::SRoute before;
    ASSERT_TRUE(m_registry.GetRoute(*middle, 0x40002, before));
    EXPECT_NE(before.virtualDevice.get(), &m_prototype);
    ASSERT_TRUE(m_registry.ClearEntry(0x40002));
    // Clearing is not repeatable: the handle is unknown after the first call, so the second one
    // reports false.
    EXPECT_FALSE(m_registry.ClearEntry(0x40002));
    EXPECT_EQ(m_registry.FindEntry(0x40002), nullptr);
    EXPECT_EQ(Register(0x30004), 0x40002u);
    EXPECT_EQ(m_registry.FindEntry(0x40002), middle);
    CHandleRegistrationMap_KMX::SRoute after;
    ASSERT_TRUE(m_registry.GetRoute(*middle, 0x40002, after));
    // The old route still owns its copy, so the new copy cannot lie at the same address and
    // unequal pointers do mean a new device.
    EXPECT_NE(after.virtualDevice, before.virtualDevice);
    EXPECT_EQ(after.dcsHandle, 0x30004u);

    // Free the first two: they are given again in order, then the list grows.
    ASSERT_TRUE(m_registry.ClearEntry(0x40001));
    ASSERT_TRUE(m_registry.ClearEntry(0x40002));
    EXPECT_FALSE(m_registry.IsEmpty());
    // Position 3 is still in use, so three registrations fill 1 and 2 and then add position 4 at
    // the end.
    for (const uint32_t expected : {0x40001u, 0x40002u, 0x40004u})
    {
        EXPECT_EQ(Register(0x30010), expected);
    }
    // 0x30010 now stands behind 0x40001, 0x40002 and 0x40004. The handle asked about is not
    // counted itself, which leaves 2, and for 0x40003, the sole user of 0x30003, leaves 0.
    EXPECT_EQ(m_registry.CountEntriesSharingDcsHandle(0x40001, 0x30010), 2u);
    EXPECT_EQ(m_registry.CountEntriesSharingDcsHandle(0x40003, 0x30003), 0u);
}

TEST_F(HandleRegistrationMap_KMXTest, AClearedEntryLeavesTheCopyWithWhoeverStillUsesIt)
{
    const uint32_t handle = Register(0x30001);
    CHandleRegistrationMap_KMX::SRoute route;
    ASSERT_TRUE(m_registry.GetRoute(*m_registry.FindEntry(handle), handle, route));
    ASSERT_TRUE(m_registry.ClearEntry(handle));
    EXPECT_TRUE(m_registry.IsEmpty());
    // The route taken before the close still holds a whole virtual device with its gateway.
    CStdStr name;
    ASSERT_TRUE(route.virtualDevice->GetVirtualDeviceName(&name));
    EXPECT_EQ(name, "DRIVE 3");
    EXPECT_NE(route.virtualDevice->GetGateway(), nullptr);
    // A cleared position stays in the list as a row with handle 0 and no device, even though
    // IsEmpty is true. Code that walks the routes has to expect such rows.
    const auto routes = m_registry.GetRoutes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].handle, 0u);
    EXPECT_EQ(routes[0].virtualDevice, nullptr);
}

// These registries are static and outlive a test, so each user registered here is also released
// here. The key differs from the fixture's 0x7E61.
TEST(HandleRegistrationMap_KMXRegistry, OneRegistryPerKeyForAsLongAsItHasUsers)
{
    // Only the addresses of these two serve, as the identities of two users; their values play no
    // part.
    int first = 0;
    int second = 0;
    constexpr int32_t kKey = 0x7E62;
    EXPECT_FALSE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &first));

    CHandleRegistrationMap_KMX* registry = CHandleRegistrationMap_KMX::GetRegistry(kKey, &first);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(CHandleRegistrationMap_KMX::GetRegistry(kKey, &first), registry);
    EXPECT_EQ(CHandleRegistrationMap_KMX::GetRegistry(kKey, &second), registry);
    EXPECT_NE(CHandleRegistrationMap_KMX::GetRegistry(kKey + 1, &first), registry);
    EXPECT_TRUE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey + 1, &first));

    // The first user counted once: one release lets go of it, the registry stays with the second.
    CTestDrive3 prototype;
    CDeviceCommandSetManager dcsManager(kKey);
    ASSERT_TRUE(prototype.CreateGateway("KORA4"));
    // This handle is left registered on purpose, to show below whether the registry survives a
    // release and whether a later one starts empty.
    const uint32_t handle = registry->RegisterHandle(&prototype, &dcsManager, 0x30001);
    EXPECT_TRUE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &first));
    EXPECT_FALSE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &first));
    EXPECT_NE(registry->FindEntry(handle), nullptr);
    // The registry goes with its last user, so the pointer must not be used after this line.
    EXPECT_TRUE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &second));
    EXPECT_FALSE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &second));

    // A new registry for the key starts again from 0x40001.
    CHandleRegistrationMap_KMX* fresh = CHandleRegistrationMap_KMX::GetRegistry(kKey, &first);
    // Had the old registry survived, 0x40001 would still be taken and the answer would be 0x40002.
    EXPECT_EQ(fresh->RegisterHandle(&prototype, &dcsManager, 0x30001), 0x40001u);
    EXPECT_TRUE(CHandleRegistrationMap_KMX::ReleaseRegistry(kKey, &first));
}

TEST_F(HandleRegistrationMap_KMXTest, Layer4SettingsAreTheGatewaySettingsOfTheHandlesCopy)
{
    const uint32_t handle = Register(0x30001);
    uint16_t axis = 0;
    // "AxisId" has no value until the host sets one.
    EXPECT_FALSE(m_registry.GetLayerParameter(4, handle, "AxisId", &axis, sizeof(axis), nullptr));
    const uint16_t three = 3;
    // Set as "axisid" and read back as "AxisId": the name is matched without regard to case.
    ASSERT_TRUE(m_registry.SetLayerParameter(4, handle, "axisid", &three, sizeof(three), nullptr));
    ASSERT_TRUE(m_registry.GetLayerParameter(4, handle, "AxisId", &axis, sizeof(axis), nullptr));
    EXPECT_EQ(axis, 3);
    // The prototype's own gateway keeps its settings.
    EXPECT_FALSE(m_prototype.GetGateway()->GetParameterValue("AxisId", &axis, sizeof(axis), nullptr));

    // An unknown name on layer 4 is refused with an error code. A wrong layer (5 or 0) or an
    // unregistered handle (0 or 0x40009) is refused with the code left at 0, so there the caller
    // has just the false return to go by.
    const struct
    {
        int layer;
        uint32_t handle;
        const char* name;
        uint32_t size;
        uint32_t code;
    } refused[] = {
        {4, handle, "NodeId", 2, 0x1000000C},
        {5, handle, "AxisId", 2, 0},
        {0, handle, "AxisId", 2, 0},
        {4, 0, "AxisId", 2, 0},
        {4, 0x40009, "AxisId", 2, 0},
    };
    for (const auto& item : refused)
    {
        CErrorInfo setError;
        uint32_t value = 1;
        EXPECT_FALSE(m_registry.SetLayerParameter(item.layer, item.handle, item.name, &value, item.size, &setError));
        EXPECT_EQ(setError.GetErrorCode(), item.code) << item.layer << " " << item.name << " " << item.size;
        CErrorInfo getError;
        EXPECT_FALSE(m_registry.GetLayerParameter(item.layer, item.handle, item.name, &value, item.size, &getError));
        EXPECT_EQ(getError.GetErrorCode(), item.code);
        // Just the row with a code has a producer to look at; the assertion guards the calls
        // through that pointer.
        if (item.code != 0)
        {
            ASSERT_NE(setError.GetProducer(), nullptr);
            EXPECT_EQ(setError.GetProducer()->GetProducerName(), "HandleRegistrationMap_KMX");
            EXPECT_EQ(setError.GetProducer()->GetLayer(), 4);
        }
    }
}

TEST_F(HandleRegistrationMap_KMXTest, SettingsInsideACommandChainLeaveItsHoldAsItWas)
{
    const uint32_t handle = Register(0x30001);
    const auto entry = m_registry.FindEntry(handle);
    // The hold is taken under 0. The two calls that follow must neither wait for it nor give it
    // up, so IsLockedBy(0) stays true and a single Unlock ends it.
    ASSERT_TRUE(entry->Lock(0));
    const uint16_t two = 2;
    uint16_t axis = 0;
    EXPECT_TRUE(m_registry.SetLayerParameter(4, handle, "AxisId", &two, sizeof(two), nullptr));
    EXPECT_TRUE(m_registry.GetLayerParameter(4, handle, "AxisId", &axis, sizeof(axis), nullptr));
    EXPECT_EQ(axis, 2);
    EXPECT_TRUE(entry->IsLockedBy(0));
    EXPECT_TRUE(entry->Unlock(0));
    // Without a hold of the caller the lock is taken and released again.
    EXPECT_TRUE(m_registry.GetLayerParameter(4, handle, "AxisId", &axis, sizeof(axis), nullptr));
    EXPECT_FALSE(entry->IsLockedBy(0));
}
