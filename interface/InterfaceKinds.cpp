/*
 * Turns a kind name into objects through one constant table that pairs each name with its
 * factories, so that listing and creating share one spelling and one order. Lookups ignore case,
 * and a miss leaves the caller's pointer empty and returns false. For an interface name that could
 * not be found, the reporting code tells a CAN kind without a loadable library from an adapter
 * that its library does not list and from any other name, logs the reason and returns the code to
 * set.
 */
#include "interface/InterfaceKinds.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "drivers/handles/DvxKvaserHndl.h"
#include "drivers/handles/DvxLibrary.h"
#include "drivers/handles/DvxNiCanHndl.h"
#include "drivers/handles/DvxNiXnetHndl.h"
#include "drivers/handles/DvxVci2Hndl.h"
#include "drivers/handles/DvxVci4Hndl.h"
#include "drivers/handles/DvxVectorHndl.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"
#include "drivers/ports/TwinCatAdsHandling.h"
#include "interface/DeviceInfoHandlingBase.h"
#include "interface/InterfaceBase.h"
#include "interface/IxxatDeviceInfoHandling.h"
#include "interface/KvaserDeviceInfoHandling.h"
#include "interface/NiDeviceInfoHandling.h"
#include "interface/VectorDeviceInfoHandling.h"
#include "interface/Interface_IPC.h"
#include "interface/Interface_IXXAT.h"
#include "interface/Interface_Kvaser.h"
#include "interface/Interface_NI.h"
#include "interface/Interface_RS232.h"
#include "interface/Interface_Socket.h"
#include "interface/Interface_TwinCAT.h"
#include "interface/Interface_USB.h"
#include "interface/Interface_Vector.h"

#include <algorithm>

namespace
{
// One row of the table. The factories are plain function pointers, so the table can be constexpr
// and needs no set-up at run time.
struct SInterfaceKind
{
    const char* name;
    std::unique_ptr<CInterfaceBase> (*createInterface)();
    // None while this build has no device-info handling of the kind.
    std::unique_ptr<CDeviceInfoHandlingBase> (*createHandling)();
};

// Gives every interface class the one signature that the table's pointer needs; the class must be
// default-constructible.
template <class TInterface>
std::unique_ptr<CInterfaceBase> Make()
{
    return std::make_unique<TInterface>();
}

template <class THandling>
std::unique_ptr<CDeviceInfoHandlingBase> MakeHandling()
{
    return std::make_unique<THandling>();
}

// GetInterfaceKinds hands the rows out in this order, and CreateInterface names its objects by
// this spelling, so a change of either reaches the callers.
constexpr SInterfaceKind kKinds[] = {
    {"NI", Make<CInterface_NI>, MakeHandling<CNiDeviceInfoHandling>},
    {"IXXAT", Make<CInterface_IXXAT>, MakeHandling<CIxxatDeviceInfoHandling>},
    {"Vector", Make<CInterface_Vector>, MakeHandling<CVectorDeviceInfoHandling>},
    {"Kvaser", Make<CInterface_Kvaser>, MakeHandling<CKvaserDeviceInfoHandling>},
    {"RS232", Make<CInterface_RS232>, MakeHandling<CRs232DeviceInfoHandling>},
    {"USB", Make<CInterface_USB>, nullptr},
    {"Socket", Make<CInterface_Socket>, MakeHandling<CNetworkAdapterInfoHandling>},
    {"TwinCAT", Make<CInterface_TwinCAT>, MakeHandling<CTwinCatAdsHandling>},
    {"IPC", Make<CInterface_IPC>, MakeHandling<CIpcInfoHandling>},
};

// The libraries that the drivers of the CAN kinds load; an interface of such a kind is named
// "<kind>_<adapter>".
struct SCanKindLibraries
{
    const char* kind;
    std::vector<const char*> libraries;
};

// Built on the first call and kept from then on; a function-local static is initialised once even
// when threads race for it.
const std::vector<SCanKindLibraries>& CanKindLibraries()
{
    static const std::vector<SCanKindLibraries> libraries = {
        {"NI", {CDvxNiCanHndlBase::kLibraryName, CDvxNiXnetHndlBase::kLibraryName}},
        {"IXXAT", {CDvxVci4HndlBase::kLibraryName, CDvxVci2HndlBase::kLibraryName}},
        {"Vector", {CDvxVectorHndlBase::kLibraryName}},
        {"Kvaser", {CDvxKvaserHndlBase::kLibraryName}},
    };
    return libraries;
}

// The result points into the constant table, so nobody owns it and it stays valid. The whole name
// is compared: "ixxat" finds the row "IXXAT", "IXXAT_1" finds none and gives null.
const SInterfaceKind* FindKind(const CStdStr& kind)
{
    for (const SInterfaceKind& entry : kKinds)
    {
        if (kind.CompareNoCase(entry.name) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}
}

bool GetInterfaceKinds(std::vector<CStdStr>* kinds)
{
    if (kinds == nullptr)
    {
        return false;
    }
    kinds->clear();
    for (const SInterfaceKind& entry : kKinds)
    {
        kinds->emplace_back(entry.name);
    }
    return true;
}

bool CreateInterface(const CStdStr& kind, std::unique_ptr<CInterfaceBase>& interfaceObject)
{
    // Cleared first, so that a failed call does not leave the caller with an object of an earlier
    // call.
    interfaceObject.reset();
    const SInterfaceKind* entry = FindKind(kind);
    if (entry == nullptr)
    {
        return false;
    }
    interfaceObject = entry->createInterface();
    // "usb" gives an interface named "USB"; the manager's choice of a device-info handling
    // compares with that spelling.
    interfaceObject->SetInterfaceName(entry->name);
    return true;
}

bool CreateDeviceInfoHandling(const CStdStr& kind, std::unique_ptr<CDeviceInfoHandlingBase>& handling)
{
    handling.reset();
    const SInterfaceKind* entry = FindKind(kind);
    if (entry == nullptr || entry->createHandling == nullptr)
    {
        return false;
    }
    handling = entry->createHandling();
    return handling != nullptr;
}

CStdStr QuoteNames(const std::vector<CStdStr>& names)
{
    if (names.empty())
    {
        return "none";
    }
    CStdStr text;
    for (const CStdStr& name : names)
    {
        // The first name opens with a quote alone, each later one with the separator before it, so
        // no separator is left over at either end.
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    }
    return text;
}

void SortNames(std::vector<CStdStr>& names)
{
    // Stable, as the exchange sort that orders the lists in place.
    std::stable_sort(names.begin(), names.end(), CStdStrLess());
}

uint32_t ReportUnlistedInterface(const CStdStr& interfaceName)
{
    // Without an underscore, find gives npos and the whole name is taken. The size test below then
    // keeps a bare "IXXAT" from passing as an adapter's name, while "IXXAT_a_b" is cut at the
    // first underscore and does pass.
    const CStdStr kind = interfaceName.substr(0, interfaceName.find('_'));
    const auto& canKinds = CanKindLibraries();
    const auto can = std::find_if(canKinds.begin(), canKinds.end(), [&](const SCanKindLibraries& entry) {
        return kind.size() < interfaceName.size() && kind.CompareNoCase(entry.kind) == 0;
    });
    const CUserDefinedMessageLevel level("Interface");
    if (can == canKinds.end())
    {
        Log(LogTypeError, level, "Interface \"" + interfaceName + "\" is not known");
        return ErrorCode::kBadInterfaceName;
    }
    CStdStr failures;
    bool loaded = false;
    // The loop goes on after a library has loaded; the collected reasons are used only when none
    // did.
    for (const char* library : can->libraries)
    {
        std::string reason;
        if (CDvxLibrary::Probe(library, &reason))
        {
            loaded = true;
        }
        else
        {
            // The loader's reason names the library.
            failures += (failures.empty() ? "" : "; ") + reason;
        }
    }
    if (!loaded)
    {
        Log(LogTypeError, level,
            "Interface \"" + interfaceName + "\" cannot be opened: no " + can->kind + " library loads (" + failures +
                ")");
        return ErrorCode::kLibraryNotLoaded;
    }
    // A separate interface and handling list the adapters just for the log line. If either factory
    // fails, the list stays empty and the line says "none".
    std::unique_ptr<CInterfaceBase> transient;
    std::unique_ptr<CDeviceInfoHandlingBase> handling;
    std::vector<CStdStr> listed;
    if (CreateInterface(can->kind, transient) && CreateDeviceInfoHandling(can->kind, handling))
    {
        transient->SetDeviceInfoHandling(handling.get());
        transient->GetInterfaceNames(&listed);
    }
    Log(LogTypeError, level,
        "Interface \"" + interfaceName + "\" is not among the adapters that the " + can->kind + " library lists (" +
            QuoteNames(listed) + ")");
    return ErrorCode::kBadInterfaceName;
}
