#include "device/Command_DCS_Soriv.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// The password that selects a file on the device; trace lines never show it.
constexpr SParameterDefinition kPassword = {.index = 0, .name = "password", .type = UInt32, .confidential = 1};

constexpr SCommandDefinition kCommands[] = {
    // Object dictionary
    {0x60010, "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0},
      {.index = 3, .name = "completeAccess", .type = Bool, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x60011, "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {2, "data", Void},
      {.index = 3, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "dataSize", UInt32}}},
    {0x60012, "InitiateSegmentedRead",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32},
      {.index = 3, .name = "completeAccess", .type = Bool, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x60013, "InitiateSegmentedWrite",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "completeSize", UInt32}, {3, "dataSize", UInt32},
      {4, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataSizeMax", UInt32}, {2, "dataWritten", UInt32}}},
    {0x60014, "SegmentRead", {{0, "toggle", Bool}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "moreSegments", Bool}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {0x60015, "SegmentWrite",
     {{0, "toggle", Bool}, {1, "moreSegments", Bool}, {2, "dataSize", UInt32}, {3, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "dataSizeMax", UInt32}}},
    {0x60016, "AbortTransfer", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "abortCode", UInt32}}, {}},
    // EtherCAT slave controller registers
    {0x60020, "ReadRegister", {{0, "address", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "lengthRead", UInt16}, {2, "data", Void}}},
    {0x60021, "WriteRegister", {{0, "address", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "lengthWritten", UInt16}}},
    // EtherCAT state machine
    {0x60030, "Init ESM",
     {{0, "vendorId", UInt32},
      {1, "productCode", UInt32},
      {2, "revisionNo", UInt32},
      {3, "sm MBoxOut", UInt64},
      {4, "sm MBoxIn", UInt64},
      {5, "sm Outputs", UInt64},
      {6, "sm Inputs", UInt64},
      {7, "fmmu 0", Void},
      {8, "fmmu 1", Void}},
     {{0, "errorCode", UInt32}}},
    {0x60031, "Change ESM State", {{0, "state", UInt16}}, {{0, "errorCode", UInt32}}},
    // Files
    {0x60040, "ReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {0x60041, "WriteFile", {kPassword, {1, "filename", Void}, {2, "data", Void}}, {{0, "errorCode", UInt32}}},
    {0x60042, "InitiateSegmentedWriteFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {0x60043, "InitiateSegmentedReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {0x60044, "SegmentWriteFile", {{0, "segmentNumber", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "isBusy", Bool}, {3, "progressInPermille", UInt32}}},
    {0x60045, "SegmentReadFile", {{0, "segmentNumber", UInt32}},
     {{0, "errorCode", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}}},
};
}

CCommand_DCS_Soriv::CCommand_DCS_Soriv(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Soriv::Clone() const
{
    return CloneAs<CCommand_DCS_Soriv>();
}

bool CCommand_DCS_Soriv::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, kCommands, commandId);
}
