/*
 * Builds virtual devices by name and drives their shared behaviour from constant tables. A name is
 * looked up in kFactory, whose row constructs a concrete class, and that class's constructor binds
 * the object to one SVirtualDeviceKind. From then on, device lookup, registration, gateway
 * creation and the command description all read that bound table through m_kind. A gateway and a
 * command group refer to each other's device, so CreateGateway detaches the group, replaces the
 * gateway and attaches the group again, in that order.
 */
#include "kmx/VirtualDeviceKinds.h"

#include "core/log/Log.h"
#include "core/log/LogMessageLevel.h"
#include "family_gateways/brel/GatewayAxisToBrel.h"
#include "family_gateways/brel/GatewayAxisToPrax2.h"
#include "family_gateways/brel/GatewayControllerToBrel.h"
#include "family_gateways/brel/GatewayControllerToPrax2.h"
#include "family_gateways/brel/GatewayDrive2ToBrel.h"
#include "family_gateways/brel/GatewayDrive2ToPrax2.h"
#include "family_gateways/brel/GatewayDrive3ToBrel.h"
#include "family_gateways/brel/GatewayDrive3ToPrax2.h"
#include "family_gateways/dekt/GatewayDrive2ToDekt.h"
#include "family_gateways/dekt/GatewayDrive3ToDekt.h"
#include "family_gateways/kora/GatewayDrive2ToKora.h"
#include "family_gateways/kora2/GatewayDrive2ToKora2.h"
#include "family_gateways/kora3/GatewayAxisToKora3.h"
#include "family_gateways/kora3/GatewayControllerToKora3.h"
#include "family_gateways/kora3/GatewayDrive3ToKora3.h"
#include "family_gateways/kora4/GatewayDrive2ToKora4.h"
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"
#include "family_gateways/lumo/GatewayDriveToLumo.h"
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"
#include "family_gateways/lumo/GatewayPlcToLumo.h"
#include "family_gateways/prax/GatewayServoToPrax.h"
#include "family_gateways/soriv/GatewayAxisToSoriv.h"
#include "family_gateways/soriv/GatewayControllerToSoriv.h"
#include "family_gateways/soriv/GatewayDrive3ToSoriv.h"
#include "family_gateways/torv/GatewayAxisToTorv.h"
#include "family_gateways/torv/GatewayAxisToVinto.h"
#include "family_gateways/torv/GatewayControllerToTorv.h"
#include "family_gateways/torv/GatewayControllerToVinto.h"
#include "family_gateways/torv/GatewayDrive2ToTorv.h"
#include "family_gateways/torv/GatewayDrive2ToVinto.h"
#include "family_gateways/torv/GatewayDrive3ToTorv.h"
#include "family_gateways/torv/GatewayDrive3ToVinto.h"
#include "kmx/CommandGroupStandard_KMX.h"
#include "kmx/gateways/GatewayAxisToKora4.h"
#include "kmx/gateways/GatewayControllerToKora4.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"
#include "kmx/gateways/GatewayDrive3ToQuel.h"

#include <cstdint>

namespace
{
constexpr int kLogLayerKmx = 0;

// Each instantiation is a plain function with the same signature, so its address fits the
// makeCommandGroup pointer whatever the group class is.
template <class TGroup>
std::unique_ptr<CCommandGroupBase_KMX> MakeCommandGroup()
{
    return std::make_unique<TGroup>();
}

// The cast is unchecked, so the group passed in must really be a TGroup. MakeKind keeps this true
// by taking the maker and the writer from the same TGroup.
template <class TGroup>
CXXMLFile::CElement* WriteCommandGroupInfo(CCommandGroupBase_KMX& group, CXXMLFile* file,
                                           CXXMLFile::CElement* parent)
{
    return static_cast<TGroup&>(group).WriteCommandGroupInfo(file, parent);
}

template <class TGateway>
std::unique_ptr<CGatewayKMXtoDCS> MakeGateway()
{
    return std::make_unique<TGateway>();
}

// The span only refers to the device rows, so the array behind it must have static storage, as the
// tables below do.
template <class TGroup>
constexpr SVirtualDeviceKind MakeKind(const char* name, std::span<const SVirtualDeviceGatewayRow> devices,
                                      bool hasAxisIdSetting)
{
    // The values are matched to the fields of SVirtualDeviceKind by position, so a change of field
    // order there must be made here too.
    return {name, devices, hasAxisIdSetting, MakeCommandGroup<TGroup>, WriteCommandGroupInfo<TGroup>};
}

// The gateway tables. DRIVE 3 also registers "DEKT", which its gateway table serves.
constexpr SVirtualDeviceGatewayRow kDriveDevices[] = {
    {"KORA", MakeGateway<CGatewayDriveToKora>},
    {"KORA P", MakeGateway<CGatewayDriveToLumo>},
};
// Names are compared whole, so "KORA", "KORA2" and "KORA4" are separate devices, each with its own
// gateway class.
constexpr SVirtualDeviceGatewayRow kDrive2Devices[] = {
    {"KORA", MakeGateway<CGatewayDrive2ToKora>},
    {"KORA2", MakeGateway<CGatewayDrive2ToKora2>},
    {"KORA4", MakeGateway<CGatewayDrive2ToKora4>},
    {"QUEL", MakeGateway<CGatewayDrive2ToQuel>},
    {"TORV", MakeGateway<CGatewayDrive2ToTorv>},
    {"VINTO", MakeGateway<CGatewayDrive2ToVinto>},
    {"BREL", MakeGateway<CGatewayDrive2ToBrel>},
    {"PRAX2", MakeGateway<CGatewayDrive2ToPrax2>},
    {"DEKT", MakeGateway<CGatewayDrive2ToDekt>},
};
// The same device name can lead to different gateways, because a kind searches its own table
// alone: "QUEL" makes CGatewayDrive3ToQuel here but CGatewayDrive2ToQuel for DRIVE 2.
constexpr SVirtualDeviceGatewayRow kDrive3Devices[] = {
    {"PRAX2", MakeGateway<CGatewayDrive3ToPrax2>},
    {"BREL", MakeGateway<CGatewayDrive3ToBrel>},
    {"KORA3", MakeGateway<CGatewayDrive3ToKora3>},
    {"KORA4", MakeGateway<CGatewayDrive3ToKora4>},
    {"QUEL", MakeGateway<CGatewayDrive3ToQuel>},
    {"TORV", MakeGateway<CGatewayDrive3ToTorv>},
    {"VINTO", MakeGateway<CGatewayDrive3ToVinto>},
    {"SORIV", MakeGateway<CGatewayDrive3ToSoriv>},
    {"DEKT", MakeGateway<CGatewayDrive3ToDekt>},
};
// There is no "QUEL" or "DEKT" row here or in kAxisDevices, so CreateGateway for either name logs
// an error and returns false on these two kinds.
constexpr SVirtualDeviceGatewayRow kControllerDevices[] = {
    {"PRAX2", MakeGateway<CGatewayControllerToPrax2>},
    {"BREL", MakeGateway<CGatewayControllerToBrel>},
    {"KORA3", MakeGateway<CGatewayControllerToKora3>},
    {"KORA4", MakeGateway<CGatewayControllerToKora4>},
    {"TORV", MakeGateway<CGatewayControllerToTorv>},
    {"VINTO", MakeGateway<CGatewayControllerToVinto>},
    {"SORIV", MakeGateway<CGatewayControllerToSoriv>},
};
constexpr SVirtualDeviceGatewayRow kAxisDevices[] = {
    {"PRAX2", MakeGateway<CGatewayAxisToPrax2>},
    {"BREL", MakeGateway<CGatewayAxisToBrel>},
    {"KORA3", MakeGateway<CGatewayAxisToKora3>},
    {"KORA4", MakeGateway<CGatewayAxisToKora4>},
    {"TORV", MakeGateway<CGatewayAxisToTorv>},
    {"VINTO", MakeGateway<CGatewayAxisToVinto>},
    {"SORIV", MakeGateway<CGatewayAxisToSoriv>},
};
// "KORA P" is also a row of kDriveDevices, where it makes CGatewayDriveToLumo instead.
constexpr SVirtualDeviceGatewayRow kPlcDevices[] = {{"KORA P", MakeGateway<CGatewayPlcToLumo>}};
constexpr SVirtualDeviceGatewayRow kPlc2Devices[] = {{"KORA2 P", MakeGateway<CGatewayPlc2ToLumo2>}};
constexpr SVirtualDeviceGatewayRow kServoDevices[] = {{"PRAX", MakeGateway<CGatewayServoToPrax>}};

// These constants live as long as the program, which is what allows CVirtualDeviceKind to keep a
// bare reference to one. Being constexpr, their names are also ready when kFactory is initialised.
constexpr SVirtualDeviceKind kDrive = MakeKind<CCommandGroupStandard_KMX_Drive>("DRIVE", kDriveDevices, false);
constexpr SVirtualDeviceKind kDrive2 = MakeKind<CCommandGroupStandard_KMX_Drive2>("DRIVE 2", kDrive2Devices, false);
// The true flag, shared with AXIS, makes CreateGateway add the "AxisId" entry to the gateway's
// parameter set.
constexpr SVirtualDeviceKind kDrive3 = MakeKind<CCommandGroupStandard_KMX_Drive3>("DRIVE 3", kDrive3Devices, true);
constexpr SVirtualDeviceKind kController =
    MakeKind<CCommandGroupStandard_KMX_Controller>("CONTROLLER", kControllerDevices, false);
constexpr SVirtualDeviceKind kAxis = MakeKind<CCommandGroupStandard_KMX_Axis>("AXIS", kAxisDevices, true);
constexpr SVirtualDeviceKind kPlc = MakeKind<CCommandGroupStandard_KMX_Plc>("PLC", kPlcDevices, false);
constexpr SVirtualDeviceKind kPlc2 = MakeKind<CCommandGroupStandard_KMX_Plc2>("PLC 2", kPlc2Devices, false);
constexpr SVirtualDeviceKind kServo = MakeKind<CCommandGroupStandard_KMX_Servo>("SERVO", kServoDevices, false);

// TKind needs a public default constructor; that constructor picks the table, so no kind has to be
// passed here.
template <class TKind>
std::unique_ptr<CVirtualDeviceBase> MakeVirtualDevice()
{
    return std::make_unique<TKind>();
}

// Pairs a kind's name with the function that makes its class. The name is taken from the kind's
// constant, so the two cannot drift apart, but the class must be the one whose constructor binds
// that same constant.
struct SFactoryRow
{
    const char* name;
    std::unique_ptr<CVirtualDeviceBase> (*make)();
};

// The factory's order, which is also the order of the name list.
constexpr SFactoryRow kFactory[] = {
    {kDrive.name, MakeVirtualDevice<CVirtualDevice_Drive>},
    {kDrive2.name, MakeVirtualDevice<CVirtualDevice_Drive2>},
    {kDrive3.name, MakeVirtualDevice<CVirtualDevice_Drive3>},
    {kController.name, MakeVirtualDevice<CVirtualDevice_Controller>},
    {kAxis.name, MakeVirtualDevice<CVirtualDevice_Axis>},
    {kPlc.name, MakeVirtualDevice<CVirtualDevice_Plc>},
    {kPlc2.name, MakeVirtualDevice<CVirtualDevice_Plc2>},
    {kServo.name, MakeVirtualDevice<CVirtualDevice_Servo>},
};
} // namespace

// Replaces whatever the caller's vector held. The result starts "DRIVE", "DRIVE 2", "DRIVE 3" and
// ends with "SERVO"; a null pointer gives false.
bool VirtualDeviceNameList(std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const SFactoryRow& row : kFactory)
    {
        names->emplace_back(row.name);
    }
    return true;
}

// Letter case does not matter: "drive 2" passes the "DRIVE" row, matches the second one and yields
// a CVirtualDevice_Drive2. An object already held by the pointer is replaced on a match and left
// untouched when the name is unknown.
bool CreateVirtualDevice(const CStdStr& virtualDeviceName, std::unique_ptr<CVirtualDeviceBase>& virtualDevice)
{
    for (const SFactoryRow& row : kFactory)
    {
        if (virtualDeviceName.CompareNoCase(row.name) == 0)
        {
            virtualDevice = row.make();
            return true;
        }
    }
    return false;
}

// m_kind is bound before the body runs, which the body relies on for the producer name, the maker
// and the device name. The call is qualified because virtual dispatch inside a constructor does
// not reach derived classes.
CVirtualDeviceKind::CVirtualDeviceKind(const SVirtualDeviceKind& kind) : m_kind(kind)
{
    CVirtualDeviceKind::InitErrorHandling();
    SetCommandGroupMaker(m_kind.makeCommandGroup);
    SetName(m_kind.name);
}

// The name comes from the source and not from the table, so a device that was renamed passes its
// current name on to the clone. The error producer still gets the table's name.
CVirtualDeviceKind::CVirtualDeviceKind(const CVirtualDeviceKind& source)
    : CVirtualDeviceBase(source), m_kind(source.m_kind)
{
    CVirtualDeviceKind::InitErrorHandling();
    SetCommandGroupMaker(m_kind.makeCommandGroup);
    SetName(source.GetName());
}

// Copy is implemented in CVirtualDeviceKindOf, which knows the concrete class, so the clone has
// the full type of the original.
std::unique_ptr<CVirtualDeviceBase> CVirtualDeviceKind::Clone() const
{
    return Copy();
}

// Returns a pointer into the constant table, which the caller must not delete, or null when no row
// matches.
const SVirtualDeviceGatewayRow* CVirtualDeviceKind::FindDevice(const CStdStr& deviceName) const
{
    for (const SVirtualDeviceGatewayRow& row : m_kind.devices)
    {
        if (deviceName.CompareNoCase(row.deviceName) == 0)
        {
            return &row;
        }
    }
    return nullptr;
}

// Reads the table directly, so the answer does not depend on InitSupportedDevices having run.
bool CVirtualDeviceKind::GetSupportedDeviceNames(std::vector<CStdStr>* names) const
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const SVirtualDeviceGatewayRow& row : m_kind.devices)
    {
        names->emplace_back(row.deviceName);
    }
    return true;
}

// Stops at the first device that cannot be added and leaves errorInfo as that call set it. Devices
// added before the failure are not taken back here.
bool CVirtualDeviceKind::InitSupportedDevices(CErrorInfo* errorInfo)
{
    for (const SVirtualDeviceGatewayRow& row : m_kind.devices)
    {
        if (!AddSupportedDevice(row.deviceName, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// The presence of a row decides, not its maker: a row with a null makeGateway would count as
// supported although CreateGateway fails for it.
bool CVirtualDeviceKind::IsDeviceSupported(const CStdStr& deviceName) const
{
    return FindDevice(deviceName) != nullptr;
}

// The old gateway is given up before the new name is looked up, so after a false return the
// virtual device has no gateway, even if it had a working one before.
bool CVirtualDeviceKind::CreateGateway(const CStdStr& deviceName)
{
    // The group lets go of the old gateway before it is deleted.
    CCommandGroupBase_KMX* group = GetMadeCommandGroup();
    // The group may not have been made yet; then there is nothing to detach now or to attach at
    // the end.
    if (group != nullptr)
    {
        group->InitGateway(nullptr);
    }
    SetGateway(nullptr);

    const SVirtualDeviceGatewayRow* row = FindDevice(deviceName);
    std::unique_ptr<CGatewayKMXtoDCS> gateway;
    if (row != nullptr && row->makeGateway != nullptr)
    {
        gateway = row->makeGateway();
    }
    // Three cases meet here: no row for the name, a row without a maker, and a maker that returned
    // null.
    if (gateway == nullptr)
    {
        CStdStr text;
        text.Format("Virtual device \"%s\" has no gateway for the device \"%s\"", GetName().c_str(),
                    deviceName.c_str());
        Log(LogTypeError, CCommunicationMessageLevel(kLogLayerKmx), text);
        return false;
    }

    // The settings are the handle's layer-4 parameters: only the kind's own entry is offered.
    if (CParameterSet* settings = gateway->GetParameterSet())
    {
        // Clearing comes first so that entries the gateway brought along do not remain. A DRIVE 2
        // gateway ends with an empty set, an AXIS gateway with "AxisId" alone.
        settings->DeleteAllEntries();
        if (m_kind.hasAxisIdSetting)
        {
            // The type matters: the entry is described by address and sizeof, so uint16_t is what
            // makes it 2 bytes long.
            const uint16_t defaultAxisId = 1;
            settings->AddEntry("AxisId", &defaultAxisId, sizeof(defaultAxisId));
        }
    }
    // After the move the local pointer is empty, which is why the group below is given
    // GetGateway() instead.
    SetGateway(std::move(gateway));
    if (group != nullptr)
    {
        group->InitGateway(GetGateway());
    }
    return true;
}

// Builds an XML document with a "CommandInfo" element under the root, has the kind's own writer
// fill in the command group, and writes the document into the text.
bool CVirtualDeviceKind::GetCommandInfo(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    CXXMLFile file;
    CXXMLFile::CElement* commandInfo = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    // Without a command group this value stands, so a bare "CommandInfo" element still counts as
    // success.
    bool described = commandInfo != nullptr;
    if (commandInfo != nullptr)
    {
        commandInfo->SetName("CommandInfo");
        if (CCommandGroupBase_KMX* group = GetCommandGroup())
        {
            // The pointer leads to the WriteCommandGroupInfo instantiation for this kind's group
            // class, which casts the base reference back.
            described = m_kind.writeCommandGroupInfo(*group, &file, commandInfo) != nullptr;
        }
    }
    file.WriteText(text);
    return described;
}

// The base class takes the journal first, then a group that already exists gets it too. With no
// group made, the base call is all that happens.
void CVirtualDeviceKind::SetJournal(CCommandJournal* journal)
{
    CVirtualDeviceBase::SetJournal(journal);
    if (CCommandGroupBase_KMX* group = GetMadeCommandGroup())
    {
        group->SetJournal(journal);
    }
}

// Counterpart of SetJournal, reaching the same two places, so that an existing group does not keep
// a journal the device has dropped.
void CVirtualDeviceKind::ResetJournal()
{
    CVirtualDeviceBase::ResetJournal();
    if (CCommandGroupBase_KMX* group = GetMadeCommandGroup())
    {
        group->ResetJournal();
    }
}

// Uses the table's name and not GetName(), so errors carry the canonical kind name even after a
// rename. Both constructors call this and ignore the result, so missing error handling does not
// stop construction.
bool CVirtualDeviceKind::InitErrorHandling()
{
    if (m_errorHandling == nullptr)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Application, m_kind.name);
    m_errorHandling->SetProducer(&producer);
    return true;
}

// The constructors are defined here because the kind constants are in this file's unnamed
// namespace. Each must name the constant that its kFactory row uses: "DRIVE 2" makes
// CVirtualDevice_Drive2, which binds kDrive2. A new kind therefore needs a device table, a
// constant, a factory row and a constructor that agree.
CVirtualDevice_Drive::CVirtualDevice_Drive() : CVirtualDeviceKindOf(kDrive) {}
CVirtualDevice_Drive2::CVirtualDevice_Drive2() : CVirtualDeviceKindOf(kDrive2) {}
CVirtualDevice_Drive3::CVirtualDevice_Drive3() : CVirtualDeviceKindOf(kDrive3) {}
CVirtualDevice_Controller::CVirtualDevice_Controller() : CVirtualDeviceKindOf(kController) {}
CVirtualDevice_Axis::CVirtualDevice_Axis() : CVirtualDeviceKindOf(kAxis) {}
CVirtualDevice_Plc::CVirtualDevice_Plc() : CVirtualDeviceKindOf(kPlc) {}
CVirtualDevice_Plc2::CVirtualDevice_Plc2() : CVirtualDeviceKindOf(kPlc2) {}
CVirtualDevice_Servo::CVirtualDevice_Servo() : CVirtualDeviceKindOf(kServo) {}
