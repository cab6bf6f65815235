/*
 * Describes the identification and network commands as compile-time data and sets up a command
 * object from the entry that matches its id. The constructor and InitCommand share that one
 * lookup. The table is grouped by subject and not sorted by id: the identify commands (0xD0031 to
 * 0xD0034) stand before kReadNodeId (0xD0011).
 */
#include "core/command/Command_KMX_Scanning.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Scanning;
using namespace ParameterType;

// StartIdentify and IsIdentifying share this list, so a change here alters both commands. As a
// namespace-scope constant its elements live for the whole program, which lets the table refer to
// them.
constexpr std::initializer_list<SParameterDefinition> kIdentifyParameters = {
    {0, "identifyMode", UInt8},     {1, "vendorId", UInt32},     {2, "productCode", UInt32},
    {3, "revisionNumber", UInt32}, {4, "serialNumber", UInt32}, {5, "timeout", UInt16},
};

// The first number in each parameter is its position within its own list, so arguments and return
// values both count from 0. The last two entries spell out their default: a Bool of four bytes
// with value 1, unlike the plain Bool of IsIdentifying.
constexpr SCommandDefinition kCommands[] = {
    // Identification
    {kReadVendorId, "ReadVendorId", {}, {{0, "vendorId", UInt32}}},
    {kReadDeviceType, "ReadDeviceType", {}, {{0, "deviceType", UInt32}}},
    // An empty text: its terminating zero byte.
    {kReadDeviceName, "ReadDeviceName", {}, {{.index = 0, .name = "deviceName", .type = String, .defaultSize = 1}}},
    {kReadProductCode, "ReadProductCode", {}, {{0, "productCode", UInt32}}},
    {kReadRevisionNumber, "ReadRevisionNumber", {}, {{0, "revisionNUmber", UInt32}}},
    {kReadSerialNumber, "ReadSerialNumber", {}, {{0, "serialNumber", UInt32}}},
    {kIsIdentifySupported, "IsIdentifySupported", {{0, "identifyMode", UInt8}, {1, "revisionNumber", UInt32}},
     {{0, "identifySupported", UInt8}}},
    {kStartIdentify, "StartIdentify", kIdentifyParameters, {}},
    {kStopIdentify, "StopIdentify",
     {{0, "identifyMode", UInt8}, {1, "waitMode", UInt8}, {2, "revisionNumber", UInt32}}, {}},
    {kIsIdentifying, "IsIdentifying", kIdentifyParameters, {{0, "identifying", Bool}}},
    // Network
    {kReadNodeId, "ReadNodeId", {}, {{0, "nodeId", UInt32}}},
    {kWriteNodeId, "WriteNodeId", {{0, "nodeId", UInt32}}, {}},
    {kReadStationId, "ReadStationId", {}, {{0, "stationId", UInt16}}},
    {kWriteStationId, "WriteStationId", {{0, "stationId", UInt16}}, {}},
    {kReadTransferRate, "ReadTransferRate", {}, {{0, "transferRate", UInt32}}},
    {kWriteTransferRate, "WriteTransferRate", {{0, "transferRate", UInt32}}, {}},
    {kStore, "Store", {}, {}},
    {kResetDevice, "ResetDevice", {{0, "broadcast", Bool}, {1, "waitForReboot", Bool}}, {}},
    {kWaitForReboot, "WaitForReboot", {}, {}},
    {kIsDeviceDisabled, "IsDeviceDisabled", {},
     {{.index = 0, .name = "isDisabled", .type = Bool, .defaultSize = 4, .defaultValue = 1}}},
    {kIsDeviceNmtPreoperational, "IsDeviceNmtPreoperational", {},
     {{.index = 0, .name = "isNmtPreoperational", .type = Bool, .defaultSize = 4, .defaultValue = 1}}},
};
}

CCommand_KMX_Scanning::CCommand_KMX_Scanning(uint32_t commandId)
{
    // An unknown id raises no error here, because the answer of InitCommand is not passed on.
    InitCommand(commandId);
}

bool CCommand_KMX_Scanning::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
