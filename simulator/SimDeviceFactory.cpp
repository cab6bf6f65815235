/*
 * Looks up a device family by name in one table and from its row makes the device, picks the wire
 * and makes the command server. A row ties together the creating function, the command set, the
 * wires and whether the family has network nodes. A caller gets the device from CreateSimDevice
 * first and then passes it to CreateSimSerialCommands with the same family name, since the server
 * is chosen by that name and not by the device's type.
 */
#include "simulator/SimDeviceFactory.h"

#include "simulator/SimAddressedCommandServer.h"
#include "simulator/SimBrelDevice.h"
#include "simulator/SimDektCommandServer.h"
#include "simulator/SimKora2Device.h"
#include "simulator/SimKora3Device.h"
#include "simulator/SimSorivDevice.h"
#include "simulator/SimKora4CommandServer.h"
#include "simulator/SimKora4Device.h"
#include "simulator/SimKoraCommandServer.h"
#include "simulator/SimKoraDevice.h"
#include "simulator/SimKoraWordTransferServer.h"
#include "simulator/SimLumo2Device.h"
#include "simulator/SimLumoDevice.h"
#include "simulator/SimPraxDevice.h"
#include "simulator/SimTorvDevice.h"

namespace
{
// The command set a family speaks over ZeltoSerialV2 (and V1).
enum class ESimCommandSet
{
    // Opcodes 0x60 to 0x7B: Kora4, Brel, Torv and Vinto.
    Kora4,
    // Opcodes 0x0E to 0x31: Kora2 and Kora3.
    Kora,
    // The Kora family's: those and the word transfers 0x0A to 0x0D.
    KoraWithWordTransfers,
    // An address before index and subindex, length and flags in segments.
    Soriv,
    // Prax and Lumo2 share the server class of Soriv and differ in the command set description
    // handed to it.
    Prax,
    Lumo2,
    // Over InfoteamSerial only (CSimLumoCommandServer).
    Lumo,
    // The Kora4 command set with scripted answers (CSimDektCommandServer).
    Dekt
};

// wires has room for two, and wireCount says how many are filled. An unfilled place is
// zero-initialised and is no wire of the family, so loops must stop at wireCount.
struct CSimFamilyEntry
{
    const char* name;
    std::unique_ptr<CSimDevice> (*create)(CSimObjectDictionary dictionary);
    ESimCommandSet commandSet;
    // The family's own wire first.
    ESimWire wires[2];
    size_t wireCount;
    bool hasNodes;
};

// A named function because two rows of the table, Torv and Vinto, use it.
std::unique_ptr<CSimDevice> CreateTorvDevice(CSimObjectDictionary dictionary)
{
    return std::make_unique<CSimTorvDevice>(std::move(dictionary));
}

constexpr ESimWire kV2 = ESimWire::ZeltoSerialV2;
constexpr ESimWire kV1 = ESimWire::ZeltoSerialV1;

// A new family needs a row here, and a new command set also needs a case in
// CreateSimSerialCommands. The lambdas capture nothing, which lets them convert to the plain
// function pointer in the row.
const CSimFamilyEntry kFamilies[] =
{
    {"Kora4", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKora4Device>(std::move(dictionary)); }, ESimCommandSet::Kora4, {kV2}, 1, false},
    {"Brel", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimBrelDevice>(std::move(dictionary)); }, ESimCommandSet::Kora4, {kV2}, 1, false},
    {"Torv", CreateTorvDevice, ESimCommandSet::Kora4, {kV2}, 1, false},
    {"Vinto", CreateTorvDevice, ESimCommandSet::Kora4, {kV2}, 1, false},
    {"Kora2", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKora2Device>(std::move(dictionary)); }, ESimCommandSet::Kora, {kV2, kV1}, 2, false},
    {"Kora3", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKora3Device>(std::move(dictionary)); }, ESimCommandSet::Kora, {kV2}, 1, false},
    {"Kora", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimKoraDevice>(std::move(dictionary)); }, ESimCommandSet::KoraWithWordTransfers, {kV1}, 1,
     false},
    {"Soriv", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimSorivDevice>(std::move(dictionary)); }, ESimCommandSet::Soriv, {kV2}, 1, false},
    {"Prax", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimPraxDevice>(std::move(dictionary)); }, ESimCommandSet::Prax, {kV2}, 1, false},
    {"Lumo2", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimLumo2Device>(std::move(dictionary)); }, ESimCommandSet::Lumo2, {kV2}, 1, true},
    {"Lumo", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimLumoDevice>(std::move(dictionary)); }, ESimCommandSet::Lumo,
     {ESimWire::InfoteamSerial}, 1, true},
    {"Dekt", [](CSimObjectDictionary dictionary) -> std::unique_ptr<CSimDevice>
     { return std::make_unique<CSimDektDevice>(std::move(dictionary)); }, ESimCommandSet::Dekt, {kV2}, 1, false},
};

// A wire without an entry here cannot be chosen by name, just as a family's default.
const struct
{
    const char* name;
    ESimWire wire;
} kWireNames[] = {{"ZeltoSerialV2", kV2}, {"ZeltoSerialV1", kV1}, {"InfoteamSerial", ESimWire::InfoteamSerial}};

// The comparison ignores case, so "kora2" finds Kora2. The pointer refers to the static table and
// stays valid; null means an unknown family.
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

// Null comes with the reason in error, either the unknown name or what Validate found. A device
// that fails Validate is destroyed here, so callers do not meet one with unchecked objects.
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

// An unknown family answers false, the same as a known one without nodes.
bool HasSimNetworkNodes(const CStdStr& family)
{
    const CSimFamilyEntry* entry = FindFamily(family);
    return entry != nullptr && entry->hasNodes;
}

bool GetSimWire(const CStdStr& family, const std::string& name, ESimWire& wire, CStdStr& error)
{
    const CSimFamilyEntry* entry = FindFamily(family);
    if (entry == nullptr)
    {
        error = CStdStr("unknown device family \"" + family + "\"");
        return false;
    }
    // No name means the family's own wire, which is why the order within wires matters.
    if (name.empty())
    {
        wire = entry->wires[0];
        return true;
    }
    for (const auto& wireName : kWireNames)
    {
        // The name must be known and the wire must belong to the family: "ZeltoSerialV1" is found
        // at position 1 for Kora2, but Kora4 has a wireCount of 1 and refuses it. On failure wire
        // is left unchanged.
        for (size_t position = 0; position < entry->wireCount; ++position)
        {
            // Unlike the family name, the wire name must match in case.
            if (entry->wires[position] == wireName.wire && name == wireName.name)
            {
                wire = wireName.wire;
                return true;
            }
        }
    }
    error = CStdStr("the family \"" + family + "\" speaks no wire \"" + CStdStr(name) + "\"");
    return false;
}

std::unique_ptr<CSimSerialV2Commands> CreateSimSerialCommands(const CStdStr& family, CSimDevice& device,
                                                              const CSimNetworkNodes& nodes, CSimCanSdoClient* canSide)
{
    const CSimFamilyEntry* entry = FindFamily(family);
    // An unknown family gets the Kora4 command set instead of an error, so a caller that cares has
    // to check the name beforehand.
    switch (entry != nullptr ? entry->commandSet : ESimCommandSet::Kora4)
    {
    case ESimCommandSet::Kora:
        return std::make_unique<CSimKoraCommandServer>(device, canSide);
    case ESimCommandSet::KoraWithWordTransfers:
        return std::make_unique<CSimKoraWordTransferServer>(device, canSide);
    case ESimCommandSet::Soriv:
        // The addressed servers also get the network nodes. Of the three, Lumo2 alone is passed
        // the CAN side.
        return std::make_unique<CSimAddressedCommandServer>(device, nodes, SSimAddressedCommandSet::kSoriv);
    case ESimCommandSet::Prax:
        return std::make_unique<CSimAddressedCommandServer>(device, nodes, SSimAddressedCommandSet::kPrax);
    case ESimCommandSet::Lumo2:
        return std::make_unique<CSimAddressedCommandServer>(device, nodes, SSimAddressedCommandSet::kLumo2, canSide);
    // The cast is not checked at run time: a device made for another family would give undefined
    // behaviour. canSide and nodes are not used for this family.
    case ESimCommandSet::Dekt:
        // The Dekt entry makes its devices as CSimDektDevice.
        return std::make_unique<CSimDektCommandServer>(static_cast<CSimDektDevice&>(device));
    // Takes Kora4 and each value without a case of its own, Lumo included, so a forgotten case for
    // a new command set shows up as Kora4 answers and not as an error.
    default:
        return std::make_unique<CSimKora4CommandServer>(device, canSide);
    }
}
