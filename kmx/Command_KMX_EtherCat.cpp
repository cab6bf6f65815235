/*
 * Describes the EtherCAT commands: register access, state machine control, and reading of identity
 * and version values. An id selects one constant row, whose parameters become those of the command
 * object. Register commands carry a requested length as input and return the length actually
 * handled; for reading, that length is output 0 and the data output 1. Both state machine commands
 * return a UInt32 error code, and getEsmState returns one beside the state.
 */
#include "kmx/Command_KMX_EtherCat.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::EtherCat;
using namespace ParameterType;

// Every name but "Init ESM" and "Change ESM State" begins with a lower-case letter.
constexpr SCommandDefinition kCommands[] = {
    // ESC registers, addressed by "ado"
    {kReadEscRegister, "readEscRegister", {{0, "ado", UInt16}, {1, "length", UInt16}},
     {{0, "lengthRead", UInt16}, {1, "data", Void}}},
    {kWriteEscRegister, "writeEscRegister", {{0, "ado", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "lengthWritten", UInt16}}},
    // EtherCAT state machine; the FMMU buffers are defined with 16 elements but start empty.
    {kInitESM, "Init ESM",
     {{0, "vendorId", UInt32},
      {1, "productCode", UInt32},
      {2, "revisionNo", UInt32},
      {3, "sm MBoxOut", UInt64},
      {4, "sm MBoxIn", UInt64},
      {5, "sm Outputs", UInt64},
      {6, "sm Inputs", UInt64},
      {.index = 7, .name = "fmmu 0", .type = Void, .elementCount = 16},
      {.index = 8, .name = "fmmu 1", .type = Void, .elementCount = 16},
      {9, "eeprom BootStrap", UInt64}},
     {{0, "errorCode", UInt32}}},
    {kChangeESMState, "Change ESM State", {{0, "state", UInt16}}, {{0, "errorCode", UInt32}}},
    {kReadApplicationLayerStatus, "readApplicationLayerStatus", {}, {{0, "status", UInt16}}},
    {kReadApplicationLayerStatusCode, "readApplicationLayerStatusCode", {}, {{0, "statusCode", UInt16}}},
    {kGetEsmState, "getEsmState", {}, {{0, "state", UInt16}, {1, "errorCode", UInt32}}},
    // Device identity and versions
    {kReadSoftwareVersion, "readSoftwareVersion", {}, {{0, "softwareVersion", UInt16}}},
    {kReadHardwareVersion, "readHardwareVersion", {}, {{0, "hardwareVersion", UInt16}}},
    {kReadApplicationNumber, "readApplicationNumber", {}, {{0, "applicationNumber", UInt16}}},
    {kReadApplicationVersion, "readApplicationVersion", {}, {{0, "applicationVersion", UInt16}}},
    {kReadVendorId, "readVendorId", {}, {{0, "vendorId", UInt32}}},
};
}

// Same lookup as a later InitCommand call, with its result dropped.
CCommand_KMX_EtherCat::CCommand_KMX_EtherCat(uint32_t commandId)
{
    InitCommand(commandId);
}

// The names in the table play no part in the call; the row is chosen by the id passed in.
bool CCommand_KMX_EtherCat::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
