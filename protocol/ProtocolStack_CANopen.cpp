/*
 * Chooses and makes the gateways of the CANopen stack from two fixed tables. An interface name is
 * cut down to its kind, which picks a maker fixed at compile time; a device name picks a slot
 * whose maker is filled in at run time. The device slots are shared by all stacks in the process,
 * so a maker has to be put in place before a device gateway is asked for. In both cases the stack
 * drops its old gateway before it looks for the new one.
 */
#include "protocol/ProtocolStack_CANopen.h"

#include "protocol/Command_PS_CANopen.h"
#include "protocol/GatewayCANopenToAdapter.h"

#include <array>
#include <atomic>

namespace
{
// The pre-built commands the stack's description names: its catalogue but for "Read CAN Frame" and
// "Cleanup Communication".
constexpr uint32_t kCommandIds[] = {
    CCommand_PS_CANopen::kInitiateSdoDownload, CCommand_PS_CANopen::kDownloadSdoSegment,
    CCommand_PS_CANopen::kInitiateSdoUpload, CCommand_PS_CANopen::kUploadSdoSegment,
    CCommand_PS_CANopen::kAbortSdoTransfer, CCommand_PS_CANopen::kNetworkIndication,
    CCommand_PS_CANopen::kSendNmtService, CCommand_PS_CANopen::kSendCanFrame, CCommand_PS_CANopen::kRequestCanFrame,
    CCommand_PS_CANopen::kSendLssFrame, CCommand_PS_CANopen::kReadLssFrame};
// The interface kinds and the gateway each gets.
struct SKindGateway
{
    const char* kind;
    std::unique_ptr<CGateway> (*createGateway)();
};

// Returns the base pointer type so that the makers of different gateway classes fit the same
// function pointer in the table.
template <class TGateway>
std::unique_ptr<CGateway> MakeGateway()
{
    return std::make_unique<TGateway>();
}

const std::array<SKindGateway, 5> kKindGateways = {{
    {"CANopen", &MakeGateway<CGatewayCANopenToI>},
    {"NI", &MakeGateway<CGatewayCANopenToNI>},
    {"IXXAT", &MakeGateway<CGatewayCANopenToIXXAT>},
    {"Vector", &MakeGateway<CGatewayCANopenToVector>},
    {"Kvaser", &MakeGateway<CGatewayCANopenToKvaser>},
}};

const SKindGateway* FindKind(const CStdStr& interfaceName)
{
    // For "ixxat_Adapter_1" the first underscore is at 5, so the kind is "ixxat" and matches
    // "IXXAT"; later underscores belong to the adapter name. No underscore, or one at position 0,
    // leaves no kind to look up.
    const int underscore = interfaceName.Find('_');
    if (underscore <= 0)
    {
        return nullptr;
    }
    const CStdStr kind = interfaceName.Left(underscore);
    for (const SKindGateway& entry : kKindGateways)
    {
        if (kind.CompareNoCase(entry.kind) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The devices that can serve as the stack's gateway, and the maker the layer above put in place.
struct SGatewayDevice
{
    const char* deviceName;
    // Null until a maker is put in place; atomic, so one thread may store it while another looks
    // it up.
    std::atomic<CProtocolStack_CANopen::DeviceGatewayMaker> maker;
};

// Initialised at compile time, so a maker stored by another file's static initialiser cannot be
// overwritten by a later start-up of this table.
constinit std::array<SGatewayDevice, 5> gatewayDevices = {{
    {"KORA", nullptr},
    {"KORA2", nullptr},
    {"KORA4", nullptr},
    {"KORA P", nullptr},
    {"KORA2 P", nullptr},
}};

SGatewayDevice* FindGatewayDevice(const CStdStr& deviceName)
{
    for (SGatewayDevice& entry : gatewayDevices)
    {
        // The whole name has to match: "kora2 p" finds "KORA2 P", not "KORA2".
        if (deviceName.CompareNoCase(entry.deviceName) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}
}

CProtocolStack_CANopen::CProtocolStack_CANopen()
{
    m_name = "CANopen";
    // Done in this constructor alone; the copy constructor leaves name and catalogue to the base's
    // copy.
    SetCommandCatalogue(kCommandIds, MakeCommand<CCommand_PS_CANopen>);
    CProtocolStack_CANopen::InitErrorHandling();
}

CProtocolStack_CANopen::CProtocolStack_CANopen(const CProtocolStack_CANopen& other)
    : CProtocolStackBase(other)
{
    CProtocolStack_CANopen::InitErrorHandling();
}

CProtocolStack_CANopen::~CProtocolStack_CANopen() = default;

std::unique_ptr<CProtocolStackBase> CProtocolStack_CANopen::Clone() const
{
    // Uses new directly because the copy constructor is private, where std::make_unique could not
    // reach it.
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_CANopen(*this));
}

bool CProtocolStack_CANopen::InitInterfaces(CErrorInfo*)
{
    for (const SKindGateway& entry : kKindGateways)
    {
        // Passes the bare kind, such as "NI", without underscore or adapter name.
        if (!InitInterface(entry.kind, nullptr))
        {
            return false;
        }
    }
    return true;
}

bool CProtocolStack_CANopen::CreateGateway(const CStdStr& interfaceName)
{
    ReplaceGateway(nullptr);
    const SKindGateway* entry = FindKind(interfaceName);
    if (entry == nullptr)
    {
        return false;
    }
    std::unique_ptr<CGateway> gateway = entry->createGateway();
    if (!gateway)
    {
        return false;
    }
    ReplaceGateway(std::move(gateway));
    return true;
}

bool CProtocolStack_CANopen::CreateDeviceGateway(const CStdStr& deviceName)
{
    // Cleared first, so an unknown device or an empty maker slot leaves no earlier device gateway
    // behind.
    ReplaceDeviceGateway(nullptr);
    std::unique_ptr<CGateway> gateway = CreateDeviceGatewayByName(deviceName);
    if (!gateway)
    {
        return false;
    }
    ReplaceDeviceGateway(std::move(gateway));
    return true;
}

bool CProtocolStack_CANopen::IsDeviceSupported(const CStdStr&) const
{
    return true;
}

bool CProtocolStack_CANopen::GetCommandInfo(CStdStr* text)
{
    // With false, a call without an output text does not count as done.
    return WriteCommandInfo(text, false);
}

bool CProtocolStack_CANopen::InitErrorHandling()
{
    return StampProducer("ProtocolStack_CANopen");
}

bool CProtocolStack_CANopen::IsInterfaceSupported(const CStdStr&) const
{
    return true;
}

void CProtocolStack_CANopen::GetInterfaceKindNames(std::vector<CStdStr>* kinds)
{
    if (kinds == nullptr)
    {
        return;
    }
    // Earlier contents are replaced, not added to.
    kinds->clear();
    for (const SKindGateway& entry : kKindGateways)
    {
        kinds->push_back(entry.kind);
    }
}

CStdStr CProtocolStack_CANopen::GetInterfaceKind(const CStdStr& interfaceName)
{
    const SKindGateway* entry = FindKind(interfaceName);
    // Answers in the table's spelling, so "vector_1" gives "Vector".
    return entry != nullptr ? CStdStr(entry->kind) : CStdStr();
}

void CProtocolStack_CANopen::GetGatewayDeviceNames(std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return;
    }
    names->clear();
    for (const SGatewayDevice& entry : gatewayDevices)
    {
        names->push_back(entry.deviceName);
    }
}

bool CProtocolStack_CANopen::SetDeviceGatewayMaker(const CStdStr& deviceName, DeviceGatewayMaker maker)
{
    SGatewayDevice* entry = FindGatewayDevice(deviceName);
    if (entry == nullptr)
    {
        return false;
    }
    // A null maker is accepted too and empties the slot, after which no gateway is made for that
    // device.
    entry->maker.store(maker);
    return true;
}

std::unique_ptr<CGatewayPStoDevice> CProtocolStack_CANopen::CreateDeviceGatewayByName(const CStdStr& deviceName)
{
    const SGatewayDevice* entry = FindGatewayDevice(deviceName);
    // The maker is loaded once into a local, so the pointer tested is the one called even if
    // another thread changes the slot in between.
    const DeviceGatewayMaker maker = entry != nullptr ? entry->maker.load() : nullptr;
    return maker != nullptr ? maker() : nullptr;
}
