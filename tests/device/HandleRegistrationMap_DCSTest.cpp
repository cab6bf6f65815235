// CHandleRegistrationMap_DCS: handle numbering and reuse, sharing by instance key, shared PS
// handles and the layer settings of a handle.
#include "tests/support/FakeProtocolStackManager.h"

#include "device/DeviceFactory.h"
#include "device/HandleRegistrationMap_DCS.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
// The fixture registers under this key, and the first test also takes kKey + 1 (0x7E52), so both
// values have to stay unused by other tests that run in the same process.
constexpr int32_t kKey = 0x7E51;

// The fixture's own address serves as its user token for the registry. Googletest builds a new
// fixture object for each test, so device, manager and token last for one test.
class HandleRegistrationMap_DCSTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, but googletest still calls TearDown.
        // ReleaseInstance can therefore run for a key that this fixture never acquired.
        ASSERT_TRUE(CDeviceFactory::CreateDeviceByName("KORA4", m_device));
        ASSERT_TRUE(m_device->InitGateway("ZELTO SERIAL V2"));
        m_registry = CHandleRegistrationMap_DCS::GetInstance(kKey, this);
        ASSERT_NE(m_registry, nullptr);
    }
    // Has to name the same key and user as the GetInstance call in SetUp. It runs before the
    // fixture's members are destroyed, so the device and the manager still exist while the
    // registry is released.
    void TearDown() override { CHandleRegistrationMap_DCS::ReleaseInstance(kKey, this); }

    std::unique_ptr<CDeviceBase> m_device;
    CFakeProtocolStackManager m_manager;
    CHandleRegistrationMap_DCS* m_registry = nullptr;
};
}

TEST_F(HandleRegistrationMap_DCSTest, HandlesCountFromTheFirstAndFreedOnesComeBack)
{
    EXPECT_EQ(m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20001), 0x30001u);
    EXPECT_EQ(m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20002), 0x30002u);
    // Freeing 0x30001 works once. The second attempt returns false, yet the entry count stays at
    // 2, so it includes the freed entry. The next registration gets 0x30001 again instead of
    // 0x30003.
    EXPECT_TRUE(m_registry->UnregisterHandle(0x30001));
    EXPECT_FALSE(m_registry->UnregisterHandle(0x30001));
    EXPECT_EQ(m_registry->GetEntryCount(), 2u);
    EXPECT_EQ(m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20003), 0x30001u);
    EXPECT_EQ(m_registry->GetHandles(), (std::vector<uint32_t>{0x30001, 0x30002}));
    // A null device is refused with 0, which is thus the failure value and not a handle.
    EXPECT_EQ(m_registry->RegisterHandle(nullptr, &m_manager, 0x20003), 0u);

    // Another user of the key sees the same registry; another key a registry of its own.
    const int other = 0;
    // The address of the local variable is a second user token, distinct from the fixture's.
    EXPECT_EQ(CHandleRegistrationMap_DCS::GetInstance(kKey, &other), m_registry);
    EXPECT_NE(CHandleRegistrationMap_DCS::GetInstance(kKey + 1, &other), m_registry);
    // Both instances taken with &other are given back with the same token. The fixture's own use
    // of kKey lasts until TearDown.
    CHandleRegistrationMap_DCS::ReleaseInstance(kKey, &other);
    CHandleRegistrationMap_DCS::ReleaseInstance(kKey + 1, &other);
}

TEST_F(HandleRegistrationMap_DCSTest, SharedProtocolStackHandles)
{
    const uint32_t first = m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20001);
    const uint32_t second = m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20001);
    // Both handles were registered on 0x20001, so neither has it to itself. Once the first is
    // unregistered, the second is its sole user and the answer turns to true.
    EXPECT_FALSE(m_registry->IsProtocolStackHandleUnshared(first, 0x20001));
    EXPECT_FALSE(m_registry->IsProtocolStackHandleUnshared(second, 0x20001));
    ASSERT_TRUE(m_registry->UnregisterHandle(first));
    EXPECT_TRUE(m_registry->IsProtocolStackHandleUnshared(second, 0x20001));
}

TEST_F(HandleRegistrationMap_DCSTest, DeviceLayerSettingsLiveOnTheClonesGateway)
{
    const uint32_t handle = m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20001);
    const uint8_t node = 12;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_registry->SetLayerParameter(3, handle, "NodeId", &node, 1, &errorInfo));
    uint8_t value = 0;
    // Reading with another spelling, "nodeid" for "NodeId", shows that parameter names are matched
    // without regard to case.
    ASSERT_TRUE(m_registry->GetLayerParameter(3, handle, "nodeid", &value, 1, &errorInfo));
    EXPECT_EQ(value, node);
    // The prototype's gateway is not the handle's.
    EXPECT_FALSE(m_device->GetGateway()->GetParameterValue("NodeId", &value, 1, nullptr));

    // An unknown parameter name on a valid layer and handle fails with a filled error info,
    // including the registry as producer.
    EXPECT_FALSE(m_registry->GetLayerParameter(3, handle, "AxisId", &value, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Cu);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "HandleRegistrationMap_DCS");

    // A fresh object is needed because errorInfo still holds the error from above. A wrong layer
    // (4) or an unregistered handle (0x3FFFF) returns false without reporting any error.
    CErrorInfo untouched;
    EXPECT_FALSE(m_registry->GetLayerParameter(4, handle, "NodeId", &value, 1, &untouched));
    EXPECT_FALSE(m_registry->GetLayerParameter(3, 0x3FFFF, "NodeId", &value, 1, &untouched));
    EXPECT_EQ(untouched.GetError(), nullptr);
}

// A thread that keeps the entry lock (inside a segmented transfer) still keeps it after a
// setting of the handle was written.
TEST_F(HandleRegistrationMap_DCSTest, SettingsLeaveAHoldOfTheCallingThreadAsItWas)
{
    const uint32_t handle = m_registry->RegisterHandle(m_device.get(), &m_manager, 0x20001);
    const std::shared_ptr<CHandleRegistration_DCS> entry = m_registry->FindEntry(handle);
    ASSERT_TRUE(entry->LockHandle(0));
    const uint8_t node = 3;
    // The write happens while this thread already holds the entry, so it must neither block on
    // that hold nor drop it.
    ASSERT_TRUE(m_registry->SetLayerParameter(3, handle, "NodeId", &node, 1, nullptr));
    EXPECT_TRUE(entry->IsLockedBy(0));
    // A single unlock has to free the entry. If the write had left a further hold behind,
    // IsLockedBy would still be true afterwards.
    EXPECT_TRUE(entry->UnlockHandle(0));
    EXPECT_FALSE(entry->IsLockedBy(0));
}
