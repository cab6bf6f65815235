/*
 * Describes the device families as constant data and builds their classes from it. A definition
 * holds a family's names, the maker of its command group, its stacks in two orders, its gateway
 * makers and its settings; the constructor hands it to CDeviceFamily, and Clone goes through
 * CloneAs with the class's own type. Several arrays serve more than one definition, so an edit to
 * one can change several devices. Quel and Prax2 build on another family and set their own name
 * afterwards. Static initialisation also puts the makers for gateway devices in place.
 */
#include "device/DeviceFamilies.h"

#include "device_gateways/canopen/GatewayBrelToCANopen.h"
#include "device_gateways/canopen/GatewayKora2ToCANopen.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"
#include "device_gateways/canopen/GatewayLumoToCANopen.h"
#include "device_gateways/canopen/GatewayPrax2ToCANopen.h"
#include "device_gateways/canopen/GatewayTorvToCANopen.h"
#include "device_gateways/canopen/GatewayVintoToCANopen.h"
#include "device_gateways/ethercat/GatewayKora3ToEtherCAT.h"
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"
#include "device_gateways/gateway_device/GatewayDeviceMakers.h"
#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayDektToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora3ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKoraToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayLumo2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayLumoToInfoteamSerial.h"
#include "device_gateways/serial_canopen/GatewayPrax2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayPraxToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewaySorivToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayTorvToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayVintoToZeltoSerialV2.h"

namespace
{
// The stack names serve as keys: the same constant stands in a family's stack lists, its gateway
// table and its stack rules, so that they agree. The spelling is not uniform (an underscore in
// ZELTO_RS232, blanks in ZELTO SERIAL V2), so use the constants instead of typing a name.
constexpr const char* kSerialV1 = "ZELTO_RS232";
constexpr const char* kSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kCanOpen = "CANopen";
constexpr const char* kInfoteamSerial = "INFOTEAM SERIAL";
constexpr const char* kEtherCat = "EtherCAT-CoE";

using Rule = SDeviceDefaultSettingsRule;

// The makers are functions without arguments that return the base type, so one pointer type fits
// the group of every family and the definitions can stay constexpr. Kora, Lumo, Lumo2 and Dekt use
// this one, which adds no command sets.
template <class TGroup> std::unique_ptr<CCommandGroupStandard_DCS> MakeGroup()
{
    return std::make_unique<TGroup>();
}

// Despite the name, the definitions of Kora2, Kora3, Kora4, Torv and Vinto all use this maker, so
// a set added here reaches all of them. Each call makes new sets, so two groups do not share one.
template <class TGroup> std::unique_ptr<CCommandGroupStandard_DCS> MakeGroupWithKora2Sets()
{
    auto group = std::make_unique<TGroup>();
    group->AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Kora2>());
    group->AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Kora2>());
    group->AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Kora2>());
    group->AddCommandSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Kora2>());
    // The local pointer has the family's own type; the return converts it to the base type and
    // passes the ownership on.
    return group;
}

// For groups that get a single further set, an object dictionary of the family's own. Prax, Soriv
// and Brel name both types in their definitions; Prax2 gets Brel's maker with the copied
// definition.
template <class TGroup, class TObjectDictionarySet>
std::unique_ptr<CCommandGroupStandard_DCS> MakeGroupWithObjectDictionary()
{
    auto group = std::make_unique<TGroup>();
    group->AddCommandSet(std::make_unique<TObjectDictionarySet>());
    return group;
}

// A gateway table holds this function, not a gateway: nothing is constructed until the maker is
// called, and each call gives a new gateway that the caller owns.
template <class TGateway> std::unique_ptr<CGateway> MakeGateway()
{
    return std::make_unique<TGateway>();
}

// Shared by Kora, Torv, Vinto, Prax and Brel, and by Prax2 through the copied definition. A family
// with further settings has a table of its own, as Kora2 does.
constexpr SDeviceGatewaySetting kNodeIdOnly[] = {{"NodeId", 1, 1}};
// A rule names either a stack or an interface and the value for it: 1000000 for the CANopen stack,
// 115200 for RS232, 1000000 for USB. Kora2, Lumo2, Torv and Vinto share this table.
constexpr Rule kKora2Rules[] = {
    {Rule::Stack, kCanOpen, 1000000}, {Rule::Interface, "RS232", 115200}, {Rule::Interface, "USB", 1000000}};
// The rules of kKora2Rules and one more for the EtherCAT stack. Kora4 and Dekt both use them.
constexpr Rule kKora4Rules[] = {{Rule::Stack, kCanOpen, 1000000},
                                {Rule::Interface, "RS232", 115200},
                                {Rule::Interface, "USB", 1000000},
                                {Rule::Stack, kEtherCat, 100000000}};
// Shared by Kora3 and Soriv.
constexpr Rule kEtherCatRules[] = {{Rule::Stack, kEtherCat, 100000000}, {Rule::Interface, "USB", 1000000}};

// Kora
constexpr const char* kKoraStacks[] = {kSerialV1, kCanOpen};
// One row for each supported stack. Opening a device on a supported stack without a gateway ends
// in 0x10000010, so a stack added to the list above needs its row here too.
constexpr SDeviceGatewayDefinition kKoraGateways[] = {
    {kSerialV1, MakeGateway<CGatewayKoraToZeltoSerialV1>}, {kCanOpen, MakeGateway<CGatewayKoraToCANopen>}};
// Differs from kKora2Rules in the RS232 value, 38400 instead of 115200, and has no USB rule.
constexpr Rule kKoraRules[] = {{Rule::Stack, kCanOpen, 1000000}, {Rule::Interface, "RS232", 38400}};
// The members must be named in the order in which SDeviceFamilyDefinition declares them, as the
// language requires of designated initialisers. The producer name has no underscore here and in
// Lumo, Lumo2 and Prax, but has one in the other definitions, so it cannot be derived from the
// class name.
constexpr SDeviceFamilyDefinition kKora = {
    .deviceName = "KORA",
    .producerName = "DeviceKora",
    .makeCommandGroup = MakeGroup<CCommandGroupStandard_DCS_Kora>,
    .supportedStacks = kKoraStacks,
    .initOrder = kKoraStacks,
    .stopAtFirstFailure = false,
    .gateways = kKoraGateways,
    .gatewaySettings = kNodeIdOnly,
    .defaultSettings = kKoraRules,
};

// Kora2
constexpr const char* kKora2Stacks[] = {kSerialV1, kSerialV2, kCanOpen};
// Kora2 is the one family with both Zelto serial stacks, and each has a gateway class of its own.
constexpr SDeviceGatewayDefinition kKora2Gateways[] = {
    {kSerialV1, MakeGateway<CGatewayKora2ToZeltoSerialV1>},
    {kSerialV2, MakeGateway<CGatewayKora2ToZeltoSerialV2>},
    {kCanOpen, MakeGateway<CGatewayKora2ToCANopen>}};
constexpr SDeviceGatewaySetting kKora2Settings[] = {{"NodeId", 1, 1}, {"GatewayNodeId", 1, 0}};
constexpr SDeviceFamilyDefinition kKora2 = {
    .deviceName = "KORA2",
    .producerName = "Device_Kora2",
    .makeCommandGroup = MakeGroupWithKora2Sets<CCommandGroupStandard_DCS_Kora2>,
    .supportedStacks = kKora2Stacks,
    .initOrder = kKora2Stacks,
    .stopAtFirstFailure = true,
    .gateways = kKora2Gateways,
    .gatewaySettings = kKora2Settings,
    .defaultSettings = kKora2Rules,
};

// Kora3 (and Soriv: the stacks in the same orders)
constexpr const char* kEtherCatFirstStacks[] = {kEtherCat, kSerialV2};
// The same two stacks the other way round: Kora3 and Soriv list EtherCAT first as supported but
// put the serial stack first in the initialisation order. A stack added to one array belongs in
// the other as well.
constexpr const char* kSerialFirstStacks[] = {kSerialV2, kEtherCat};
constexpr SDeviceGatewayDefinition kKora3Gateways[] = {
    {kSerialV2, MakeGateway<CGatewayKora3ToZeltoSerialV2>}, {kEtherCat, MakeGateway<CGatewayKora3ToEtherCAT>}};
// The node id of the serial line, and the station and position addresses of the EtherCAT registers.
constexpr SDeviceGatewaySetting kKora3Settings[] = {{"NodeId", 1, 1}, {"StationId", 2, 0}, {"PositionAddr", 2, 0}};
constexpr SDeviceFamilyDefinition kKora3 = {
    .deviceName = "KORA3",
    .producerName = "Device_Kora3",
    .makeCommandGroup = MakeGroupWithKora2Sets<CCommandGroupStandard_DCS_Kora3>,
    .supportedStacks = kEtherCatFirstStacks,
    .initOrder = kSerialFirstStacks,
    .stopAtFirstFailure = false,
    .gateways = kKora3Gateways,
    .gatewaySettings = kKora3Settings,
    .defaultSettings = kEtherCatRules,
};

// Kora4 (and Quel)
constexpr const char* kKora4Stacks[] = {kSerialV2, kCanOpen, kEtherCat};
constexpr SDeviceGatewayDefinition kKora4Gateways[] = {
    {kSerialV2, MakeGateway<CGatewayKora4ToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayKora4ToCANopen>},
    {kEtherCat, MakeGateway<CGatewayKora4ToEtherCAT>}};
// The settings of Kora2 and Kora3 together, as Kora4 has both the CANopen and the EtherCAT stack.
constexpr SDeviceGatewaySetting kKora4Settings[] = {
    {"NodeId", 1, 1}, {"GatewayNodeId", 1, 0}, {"StationId", 2, 0}, {"PositionAddr", 2, 0}};
// Kora4, Kora2, Brel and Dekt set stopAtFirstFailure; the other definitions written out here leave
// it false.
constexpr SDeviceFamilyDefinition kKora4 = {
    .deviceName = "KORA4",
    .producerName = "Device_Kora4",
    .makeCommandGroup = MakeGroupWithKora2Sets<CCommandGroupStandard_DCS_Kora4>,
    .supportedStacks = kKora4Stacks,
    .initOrder = kKora4Stacks,
    .stopAtFirstFailure = true,
    .gateways = kKora4Gateways,
    .gatewaySettings = kKora4Settings,
    .defaultSettings = kKora4Rules,
};

// Lumo
constexpr const char* kLumoStacks[] = {kCanOpen, kInfoteamSerial};
// Holds the same two stacks as kLumoStacks in reverse, so the initialisation order starts with the
// Infoteam stack.
constexpr const char* kLumoInitOrder[] = {kInfoteamSerial, kCanOpen};
constexpr SDeviceGatewayDefinition kLumoGateways[] = {
    {kCanOpen, MakeGateway<CGatewayLumoToCANopen>}, {kInfoteamSerial, MakeGateway<CGatewayLumoToInfoteamSerial>}};
constexpr SDeviceGatewaySetting kLumoSettings[] = {{"NodeId", 1, 1}, {"PortNumber", 1, 1}};
constexpr Rule kLumoRules[] = {{Rule::Interface, "RS232", 115200}};
// Class name and device name differ here: CDevice_Lumo is the device "KORA P", and CDevice_Lumo2
// is "KORA2 P". The device name has to agree with the row in the factory's table.
constexpr SDeviceFamilyDefinition kLumo = {
    .deviceName = "KORA P",
    .producerName = "DeviceLumo",
    .makeCommandGroup = MakeGroup<CCommandGroupStandard_DCS_Lumo>,
    .supportedStacks = kLumoStacks,
    .initOrder = kLumoInitOrder,
    .stopAtFirstFailure = false,
    .gateways = kLumoGateways,
    .gatewaySettings = kLumoSettings,
    .defaultSettings = kLumoRules,
};

// Lumo2, Torv and Vinto: the CANopen and serial V2 stacks
constexpr const char* kCanOpenFirstStacks[] = {kCanOpen, kSerialV2};
// Lumo2 uses this order for initialisation only, Brel for both of its lists. Torv and Vinto use
// kCanOpenFirstStacks for both.
constexpr const char* kSerialV2FirstCanOpenStacks[] = {kSerialV2, kCanOpen};
// Lumo2, Torv and Vinto run on the same two stacks and share the stack arrays and rules, but their
// gateway classes differ, so each needs a gateway table of its own.
constexpr SDeviceGatewayDefinition kLumo2Gateways[] = {
    {kSerialV2, MakeGateway<CGatewayLumo2ToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayLumo2ToCANopen>}};
constexpr SDeviceGatewayDefinition kTorvGateways[] = {
    {kSerialV2, MakeGateway<CGatewayTorvToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayTorvToCANopen>}};
constexpr SDeviceGatewayDefinition kVintoGateways[] = {
    {kSerialV2, MakeGateway<CGatewayVintoToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayVintoToCANopen>}};
constexpr SDeviceGatewaySetting kLumo2Settings[] = {
    {"NodeId", 1, 1}, {"RemoteNetworkId", 2, 0}, {"RemoteNodeId", 1, 0}};
constexpr SDeviceFamilyDefinition kLumo2 = {
    .deviceName = "KORA2 P",
    .producerName = "DeviceLumo2",
    .makeCommandGroup = MakeGroup<CCommandGroupStandard_DCS_Lumo2>,
    .supportedStacks = kCanOpenFirstStacks,
    .initOrder = kSerialV2FirstCanOpenStacks,
    .stopAtFirstFailure = false,
    .gateways = kLumo2Gateways,
    .gatewaySettings = kLumo2Settings,
    .defaultSettings = kKora2Rules,
};
constexpr SDeviceFamilyDefinition kTorv = {
    .deviceName = "TORV",
    .producerName = "Device_Torv",
    .makeCommandGroup = MakeGroupWithKora2Sets<CCommandGroupStandard_DCS_Torv>,
    .supportedStacks = kCanOpenFirstStacks,
    .initOrder = kCanOpenFirstStacks,
    .stopAtFirstFailure = false,
    .gateways = kTorvGateways,
    .gatewaySettings = kNodeIdOnly,
    .defaultSettings = kKora2Rules,
};
// Differs from kTorv only in its names, its command group and its gateways.
constexpr SDeviceFamilyDefinition kVinto = {
    .deviceName = "VINTO",
    .producerName = "Device_Vinto",
    .makeCommandGroup = MakeGroupWithKora2Sets<CCommandGroupStandard_DCS_Vinto>,
    .supportedStacks = kCanOpenFirstStacks,
    .initOrder = kCanOpenFirstStacks,
    .stopAtFirstFailure = false,
    .gateways = kVintoGateways,
    .gatewaySettings = kNodeIdOnly,
    .defaultSettings = kKora2Rules,
};

// Prax
constexpr const char* kSerialV2Only[] = {kSerialV2};
constexpr SDeviceGatewayDefinition kPraxGateways[] = {{kSerialV2, MakeGateway<CGatewayPraxToZeltoSerialV2>}};
constexpr Rule kPraxRules[] = {
    {Rule::Stack, kCanOpen, 0}, {Rule::Interface, "RS232", 0}, {Rule::Interface, "USB", 1000000}};
constexpr SDeviceFamilyDefinition kPrax = {
    .deviceName = "PRAX",
    .producerName = "DevicePrax",
    .makeCommandGroup =
        MakeGroupWithObjectDictionary<CCommandGroupStandard_DCS_Prax, CCommandSetObjectDictionary_DCS_Prax>,
    .supportedStacks = kSerialV2Only,
    .initOrder = kSerialV2Only,
    .stopAtFirstFailure = false,
    .gateways = kPraxGateways,
    .gatewaySettings = kNodeIdOnly,
    .defaultSettings = kPraxRules,
};

// Soriv
constexpr SDeviceGatewayDefinition kSorivGateways[] = {
    {kSerialV2, MakeGateway<CGatewaySorivToZeltoSerialV2>}, {kEtherCat, MakeGateway<CGatewaySorivToEtherCAT>}};
constexpr SDeviceGatewaySetting kStationSettings[] = {{"StationId", 2, 0}, {"PositionAddr", 2, 0}};
// Shares stacks, both orders and default rules with Kora3, but has its own command group, gateways
// and settings.
constexpr SDeviceFamilyDefinition kSoriv = {
    .deviceName = "SORIV",
    .producerName = "Device_Soriv",
    .makeCommandGroup =
        MakeGroupWithObjectDictionary<CCommandGroupStandard_DCS_Soriv, CCommandSetObjectDictionary_DCS_Soriv>,
    .supportedStacks = kEtherCatFirstStacks,
    .initOrder = kSerialFirstStacks,
    .stopAtFirstFailure = false,
    .gateways = kSorivGateways,
    .gatewaySettings = kStationSettings,
    .defaultSettings = kEtherCatRules,
};

// Brel (and Prax2, with gateways of its own)
constexpr SDeviceGatewayDefinition kBrelGateways[] = {
    {kSerialV2, MakeGateway<CGatewayBrelToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayBrelToCANopen>}};
constexpr SDeviceGatewayDefinition kPrax2Gateways[] = {
    {kSerialV2, MakeGateway<CGatewayPrax2ToZeltoSerialV2>}, {kCanOpen, MakeGateway<CGatewayPrax2ToCANopen>}};
// The rules of kKora2Rules without the one for RS232.
constexpr Rule kBrelRules[] = {{Rule::Stack, kCanOpen, 1000000}, {Rule::Interface, "USB", 1000000}};
constexpr SDeviceFamilyDefinition kBrel = {
    .deviceName = "BREL",
    .producerName = "Device_Brel",
    .makeCommandGroup =
        MakeGroupWithObjectDictionary<CCommandGroupStandard_DCS_Brel, CCommandSetObjectDictionary_DCS_Brel>,
    .supportedStacks = kSerialV2FirstCanOpenStacks,
    .initOrder = kSerialV2FirstCanOpenStacks,
    .stopAtFirstFailure = true,
    .gateways = kBrelGateways,
    .gatewaySettings = kNodeIdOnly,
    .defaultSettings = kBrelRules,
};
// Takes the definition by value, so that kBrel keeps its own gateways. The span does not own the
// rows: they must live as long as the definition, as an array at namespace scope does.
constexpr SDeviceFamilyDefinition WithGateways(SDeviceFamilyDefinition definition,
                                               std::span<const SDeviceGatewayDefinition> gateways)
{
    definition.gateways = gateways;
    return definition;
}
// Everything except the gateways comes from kBrel, including the device name "BREL" and the
// producer name "Device_Brel". A change to kBrel therefore reaches Prax2 as well.
constexpr SDeviceFamilyDefinition kPrax2 = WithGateways(kBrel, kPrax2Gateways);

// Dekt
constexpr SDeviceGatewayDefinition kDektGateways[] = {{kSerialV2, MakeGateway<CGatewayDektToZeltoSerialV2>}};
constexpr SDeviceGatewaySetting kDektSettings[] = {{"NodeId", 1, 1}, {"AxisId", 2, 1}, {"EncoderId", 1, 0}};
constexpr SDeviceFamilyDefinition kDekt = {
    .deviceName = "DEKT",
    .producerName = "Device_Dekt",
    .makeCommandGroup = MakeGroup<CCommandGroupStandard_DCS_Dekt>,
    .supportedStacks = kSerialV2Only,
    .initOrder = kSerialV2Only,
    .stopAtFirstFailure = true,
    .gateways = kDektGateways,
    .gatewaySettings = kDektSettings,
    .defaultSettings = kKora4Rules,
};
}

// Writes the constructor and Clone of a class that hands its definition straight to CDeviceFamily.
// Clone must name the class itself, because CloneAs makes the copy from the type it is given.
#define TARVEX_DEVICE_FAMILY_BODY(ClassName, definition)                                                               \
    ClassName::ClassName() : CDeviceFamily(definition)                                                                 \
    {                                                                                                                  \
    }                                                                                                                  \
    std::unique_ptr<CDeviceBase> ClassName::Clone() const                                                              \
    {                                                                                                                  \
        return CloneAs<ClassName>();                                                                                   \
    }

// A new family needs its definition, a line here and a row in the factory's table. Quel and Prax2
// are written out below because they take their definition through another family's class and set
// a name of their own.
TARVEX_DEVICE_FAMILY_BODY(CDevice_Kora, kKora)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Kora2, kKora2)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Kora3, kKora3)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Kora4, kKora4)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Lumo, kLumo)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Lumo2, kLumo2)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Prax, kPrax)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Soriv, kSoriv)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Torv, kTorv)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Vinto, kVinto)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Brel, kBrel)
TARVEX_DEVICE_FAMILY_BODY(CDevice_Dekt, kDekt)

#undef TARVEX_DEVICE_FAMILY_BODY

CDevice_Quel::CDevice_Quel()
{
    // The base class has already been constructed from its own definition, so this replaces the
    // name it set.
    SetDeviceName("QUEL");
}

std::unique_ptr<CDeviceBase> CDevice_Quel::Clone() const
{
    return CloneAs<CDevice_Quel>();
}

// Lets a derived class bring its own definition. Through the default constructor Prax2 would get
// kBrel and with it Brel's gateways.
CDevice_Brel::CDevice_Brel(const SDeviceFamilyDefinition& definition) : CDeviceFamily(definition)
{
}

CDevice_Prax2::CDevice_Prax2() : CDevice_Brel(kPrax2)
{
    // Needed because kPrax2 still carries the name "BREL" from the definition it was copied from.
    SetDeviceName("PRAX2");
}

std::unique_ptr<CDeviceBase> CDevice_Prax2::Clone() const
{
    // Without this override a copy of a Prax2 device would be made by Brel's Clone, as a
    // CDevice_Brel.
    return CloneAs<CDevice_Prax2>();
}

// The CANopen stack's gateways through a gateway device belong to this layer: their makers are in
// place before any device is made.
namespace
{
// Nothing reads the value: the variable exists so that its initialiser makes the call during
// static initialisation, and removing it as unused would drop the call.
[[maybe_unused]] const bool kGatewayDeviceMakersSet = SetGatewayDeviceMakers();
}
