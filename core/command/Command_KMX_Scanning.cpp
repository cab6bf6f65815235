#include "core/command/Command_KMX_Scanning.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

constexpr std::initializer_list<SParameterDefinition> kIdentifyParameters = {
    {0, "identifyMode", UInt8},     {1, "vendorId", UInt32},     {2, "productCode", UInt32},
    {3, "revisionNumber", UInt32}, {4, "serialNumber", UInt32}, {5, "timeout", UInt16},
};

constexpr SCommandDefinition kCommands[] = {
    // Identification
    {0xD0001, "ReadVendorId", {}, {{0, "vendorId", UInt32}}},
    {0xD0002, "ReadDeviceType", {}, {{0, "deviceType", UInt32}}},
    // An empty text: its terminating zero byte.
    {0xD0003, "ReadDeviceName", {}, {{.index = 0, .name = "deviceName", .type = String, .defaultSize = 1}}},
    {0xD0004, "ReadProductCode", {}, {{0, "productCode", UInt32}}},
    {0xD0005, "ReadRevisionNumber", {}, {{0, "revisionNUmber", UInt32}}},
    {0xD0006, "ReadSerialNumber", {}, {{0, "serialNumber", UInt32}}},
    {0xD0031, "IsIdentifySupported", {{0, "identifyMode", UInt8}, {1, "revisionNumber", UInt32}},
     {{0, "identifySupported", UInt8}}},
    {0xD0032, "StartIdentify", kIdentifyParameters, {}},
    {0xD0033, "StopIdentify", {{0, "identifyMode", UInt8}, {1, "waitMode", UInt8}, {2, "revisionNumber", UInt32}}, {}},
    {0xD0034, "IsIdentifying", kIdentifyParameters, {{0, "identifying", Bool}}},
    // Network
    {0xD0011, "ReadNodeId", {}, {{0, "nodeId", UInt32}}},
    {0xD0012, "WriteNodeId", {{0, "nodeId", UInt32}}, {}},
    {0xD0013, "ReadStationId", {}, {{0, "stationId", UInt16}}},
    {0xD0014, "WriteStationId", {{0, "stationId", UInt16}}, {}},
    {0xD0021, "ReadTransferRate", {}, {{0, "transferRate", UInt32}}},
    {0xD0022, "WriteTransferRate", {{0, "transferRate", UInt32}}, {}},
    {0xD0023, "Store", {}, {}},
    {0xD0024, "ResetDevice", {{0, "broadcast", Bool}, {1, "waitForReboot", Bool}}, {}},
    {0xD0025, "WaitForReboot", {}, {}},
    {0xD0041, "IsDeviceDisabled", {},
     {{.index = 0, .name = "isDisabled", .type = Bool, .defaultSize = 4, .defaultValue = 1}}},
    {0xD0042, "IsDeviceNmtPreoperational", {},
     {{.index = 0, .name = "isNmtPreoperational", .type = Bool, .defaultSize = 4, .defaultValue = 1}}},
};
}

CCommand_KMX_Scanning::CCommand_KMX_Scanning(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Scanning::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
