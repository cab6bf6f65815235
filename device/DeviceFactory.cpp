/*
 * Turns device names into new device objects through one constant table. Both functions walk it
 * from top to bottom: the list of names takes its order from the rows, and the look-up calls the
 * maker of the row it matches. A new device needs a row here.
 */
#include "device/DeviceFactory.h"

#include "device/DeviceFamilies.h"

#include <iterator>

namespace
{
template <class TDevice>
std::unique_ptr<CDeviceBase> MakeDevice()
{
    return std::make_unique<TDevice>();
}

struct SDeviceName
{
    const char* name;
    // A plain function pointer rather than an object, so that the table can be constexpr.
    std::unique_ptr<CDeviceBase> (*make)();
};

constexpr SDeviceName kDevices[] = {
    {"KORA", MakeDevice<CDevice_Kora>},      {"KORA2", MakeDevice<CDevice_Kora2>},
    {"KORA3", MakeDevice<CDevice_Kora3>},    {"KORA4", MakeDevice<CDevice_Kora4>},
    {"QUEL", MakeDevice<CDevice_Quel>},      {"KORA P", MakeDevice<CDevice_Lumo>},
    {"KORA2 P", MakeDevice<CDevice_Lumo2>},  {"PRAX", MakeDevice<CDevice_Prax>},
    {"SORIV", MakeDevice<CDevice_Soriv>},    {"TORV", MakeDevice<CDevice_Torv>},
    {"VINTO", MakeDevice<CDevice_Vinto>},    {"BREL", MakeDevice<CDevice_Brel>},
    {"PRAX2", MakeDevice<CDevice_Prax2>},    {"DEKT", MakeDevice<CDevice_Dekt>},
};
}

bool CDeviceFactory::GetDeviceNames(std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const SDeviceName& device : kDevices)
    {
        names->push_back(device.name);
    }
    return true;
}

bool CDeviceFactory::CreateDeviceByName(const CStdStr& name, std::unique_ptr<CDeviceBase>& device)
{
    // Cleared before the search, so that an unknown name does not leave the caller's earlier
    // device in place.
    device.reset();
    for (const SDeviceName& known : kDevices)
    {
        if (name.CompareNoCase(known.name) == 0)
        {
            device = known.make();
            return device != nullptr;
        }
    }
    return false;
}
