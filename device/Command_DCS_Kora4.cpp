#include "device/Command_DCS_Kora4.h"

namespace
{
using namespace ParameterType;

// The password that selects a file on the device; trace lines never show it.
constexpr SParameterDefinition kPassword = {.index = 0, .name = "password", .type = UInt32, .confidential = 1};

constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x70010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x70011, "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x70012, "SegmentedRead", {{0, "controlByte", UInt8}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x70013, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {2, "data", Void},
      {.index = 3, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "dataSize", UInt32}}},
    {0x70014, "InitiateSegmentedWrite", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}}},
    {0x70015, "SegmentedWrite", {{0, "controlByte", UInt8}, {1, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataWritten", UInt32}}},
    {0x70016, "AbortTransfer", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "abortCode", UInt32}}, {}},
    // Network management
    {0x70020, "SendNMTService", {{0, "nodeIdentifier", UInt16}, {1, "commandSpecifier", UInt16}}, {}},
    // CAN frames
    {0x70030, "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    {0x70031, "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x70032, "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // LSS frames
    {0x70040, "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x70041, "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // EtherCAT slave controller registers
    {0x70050, "ReadRegister", {{0, "address", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "lengthRead", UInt16}, {2, "data", Void}}},
    {0x70051, "WriteRegister", {{0, "address", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "lengthWritten", UInt16}}},
    // EtherCAT state machine
    {0x70060, "Init ESM",
     {{0, "vendorId", UInt32},
      {1, "productCode", UInt32},
      {2, "revisionNo", UInt32},
      {3, "sm MBoxOut", UInt64},
      {4, "sm MBoxIn", UInt64},
      {5, "sm Outputs", UInt64},
      {6, "sm Inputs", UInt64},
      {7, "fmmu 0", Void},
      {8, "fmmu 1", Void},
      {9, "eeprom BootStrap", UInt64}},
     {{0, "errorCode", UInt32}}},
    {0x70061, "Change ESM State", {{0, "state", UInt16}}, {{0, "errorCode", UInt32}}},
    {0x70062, "Get ESM State", {}, {{0, "state", UInt16}, {1, "errorCode", UInt32}}},
    // Files
    {0x70070, "ReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x70071, "WriteFile", {kPassword, {1, "filename", Void}, {2, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x70072, "InitiateSegmentedWriteFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {0x70073, "InitiateSegmentedReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {0x70074, "SegmentWriteFile", {{0, "segmentNumber", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "isBusy", Bool}, {3, "progressInPerMille", UInt32}}},
    {0x70075, "SegmentReadFile", {{0, "segmentNumber", UInt32}},
     {{0, "errorCode", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}}},
};
}

CCommand_DCS_Kora4::CCommand_DCS_Kora4(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora4::Clone() const
{
    return CloneAs<CCommand_DCS_Kora4>();
}

bool CCommand_DCS_Kora4::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}

CommandCatalogue CCommand_DCS_Kora4::GetCatalogue()
{
    return kCommands;
}
