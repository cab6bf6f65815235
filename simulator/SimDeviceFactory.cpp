#include "simulator/SimDeviceFactory.h"

#include "simulator/SimKora4Device.h"

namespace
{
struct CSimFamilyEntry
{
    const char* name;
    std::unique_ptr<CSimDevice> (*create)(CSimObjectDictionary dictionary);
};

const CSimFamilyEntry kFamilies[] =
{
    {"Kora4", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKora4Device>(std::move(dictionary)); }},
};
} // namespace

std::unique_ptr<CSimDevice> CreateSimDevice(const CStdStr& family, CSimObjectDictionary dictionary, CStdStr& error)
{
    for (const CSimFamilyEntry& entry : kFamilies)
    {
        if (family.CompareNoCase(entry.name) == 0)
        {
            std::unique_ptr<CSimDevice> device = entry.create(std::move(dictionary));
            if (!device->Validate(error))
            {
                return nullptr;
            }
            return device;
        }
    }
    error = CStdStr("unknown device family \"" + family + "\"");
    return nullptr;
}
