// CDeviceFactory: the fourteen names in their order and the device class each name makes.
#include "device/DeviceFactory.h"
#include "device/DeviceFamilies.h"

#include <gtest/gtest.h>

TEST(DeviceFactory, NamesTheFourteenDevicesInOrder)
{
    // The list starts with a foreign name to show that GetDeviceNames replaces the content instead
    // of adding to it.
    std::vector<CStdStr> names{"OTHER"};
    ASSERT_TRUE(CDeviceFactory::GetDeviceNames(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"KORA", "KORA2", "KORA3", "KORA4", "QUEL", "KORA P", "KORA2 P", "PRAX",
                                           "SORIV", "TORV", "VINTO", "BREL", "PRAX2", "DEKT"}));
    EXPECT_FALSE(CDeviceFactory::GetDeviceNames(nullptr));
}

TEST(DeviceFactory, MakesTheFamilyClassUnderTheListedName)
{
    // The name asked for may differ in case, but the device reports the listed spelling: "kora p"
    // makes a CDevice_Lumo called "KORA P". The lambdas capture nothing, so they convert to the
    // plain function pointer in the table.
    const struct
    {
        const char* asked;
        const char* name;
        bool (*isClass)(const CDeviceBase*);
    } cases[] = {
        {"kora p", "KORA P", [](const CDeviceBase* d) { return dynamic_cast<const CDevice_Lumo*>(d) != nullptr; }},
        {"Kora4", "KORA4", [](const CDeviceBase* d) { return dynamic_cast<const CDevice_Kora4*>(d) != nullptr; }},
        {"quel", "QUEL", [](const CDeviceBase* d) { return dynamic_cast<const CDevice_Quel*>(d) != nullptr; }},
        {"PRAX2", "PRAX2", [](const CDeviceBase* d) { return dynamic_cast<const CDevice_Prax2*>(d) != nullptr; }},
        {"DEKT", "DEKT", [](const CDeviceBase* d) { return dynamic_cast<const CDevice_Dekt*>(d) != nullptr; }},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.asked);
        std::unique_ptr<CDeviceBase> device;
        ASSERT_TRUE(CDeviceFactory::CreateDeviceByName(item.asked, device));
        EXPECT_TRUE(item.isClass(device.get()));
        CStdStr name;
        device->GetDeviceName(&name);
        EXPECT_EQ(name, item.name);
        // A new device has no instance key, no gateway and no stack managers; those are given to
        // it later by its user.
        EXPECT_EQ(device->GetInstanceKey(), 0);
        EXPECT_EQ(device->GetGateway(), nullptr);
        EXPECT_TRUE(device->GetProtocolStackManagers().empty());
    }
    // Case is ignored but blanks count, so a missing or doubled blank in "KORA P" makes the name
    // unknown. The pointer then stays null.
    for (const char* unknown : {"KORAP", "KORA  P", "", "DRIVE 3"})
    {
        std::unique_ptr<CDeviceBase> device;
        EXPECT_FALSE(CDeviceFactory::CreateDeviceByName(unknown, device)) << unknown;
        EXPECT_EQ(device, nullptr);
    }
}
