#include "simulator/SimDeviceFactory.h"

#include "simulator/SimKora4CommandServer.h"
#include "simulator/SimKora4Device.h"
#include "simulator/SimKoraCommandServer.h"

namespace
{
// The command set a family speaks over ZeltoSerialV2.
enum class ESimCommandSet
{
    // Opcodes 0x60 to 0x7B: Kora4, Brel, Torv and Vinto.
    Kora4,
    // Opcodes 0x0E to 0x31: Kora2 and Kora3.
    Kora
};

struct CSimFamilyEntry
{
    const char* name;
    std::unique_ptr<CSimDevice> (*create)(CSimObjectDictionary dictionary);
    ESimCommandSet commandSet;
};

std::unique_ptr<CSimDevice> CreateCiA301Device(CSimObjectDictionary dictionary)
{
    return std::make_unique<CSimDevice>(std::move(dictionary));
}

const CSimFamilyEntry kFamilies[] =
{
    {"Kora4", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKora4Device>(std::move(dictionary)); }, ESimCommandSet::Kora4},
    {"Brel", CreateCiA301Device, ESimCommandSet::Kora4},
    {"Torv", CreateCiA301Device, ESimCommandSet::Kora4},
    {"Vinto", CreateCiA301Device, ESimCommandSet::Kora4},
    {"Kora2", CreateCiA301Device, ESimCommandSet::Kora},
    {"Kora3", CreateCiA301Device, ESimCommandSet::Kora},
};

const CSimFamilyEntry* FindFamily(const CStdStr& family)
{
    for (const CSimFamilyEntry& entry : kFamilies)
    {
        if (family.CompareNoCase(entry.name) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}
} // namespace

std::unique_ptr<CSimDevice> CreateSimDevice(const CStdStr& family, CSimObjectDictionary dictionary, CStdStr& error)
{
    const CSimFamilyEntry* entry = FindFamily(family);
    if (entry == nullptr)
    {
        error = CStdStr("unknown device family \"" + family + "\"");
        return nullptr;
    }
    std::unique_ptr<CSimDevice> device = entry->create(std::move(dictionary));
    if (!device->Validate(error))
    {
        return nullptr;
    }
    return device;
}

std::unique_ptr<CSimSerialV2Commands> CreateSimSerialV2Commands(const CStdStr& family, CSimDevice& device)
{
    const CSimFamilyEntry* entry = FindFamily(family);
    if (entry != nullptr && entry->commandSet == ESimCommandSet::Kora)
    {
        return std::make_unique<CSimKoraCommandServer>(device);
    }
    return std::make_unique<CSimKora4CommandServer>(device);
}
