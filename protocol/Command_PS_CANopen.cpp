/*
 * Defines the commands of the CANopen protocol stack as one constant table, in which an entry
 * gives the id, the name, the inputs and the returns. Small helpers build the parameters whose
 * flags, default or size differ from the plain index, name and type form. The constructor and
 * InitCommand hand the table and the wanted id to the shared catalogue function, so a command is
 * added or changed in the table and not in code. Parameters are addressed by index, which makes
 * the table's numbers part of the interface.
 */
#include "protocol/Command_PS_CANopen.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;
using C = CCommand_PS_CANopen;

// The parameter shapes beside the plain visible ones: hidden inputs ("cobId Server->Client", the
// COB-ID the answer is awaited on) and returns (the answer's multiplexer), Bools that start set,
// and byte buffers of a largest size (they start empty).
constexpr SParameterDefinition HiddenInput(int index, const char* name, int type)
{
    // Only visible is cleared; editable keeps its default, which sets a hidden input apart from a
    // hidden return.
    return {.index = index, .name = name, .type = type, .visible = 0};
}
constexpr SParameterDefinition HiddenReturn(int index, const char* name, int type)
{
    return {.index = index, .name = name, .type = type, .visible = 0, .editable = 0};
}
constexpr SParameterDefinition SetBool(int index, const char* name)
{
    // The plain form names no default, so a Bool that has to start at 1 goes through this helper.
    return {.index = index, .name = name, .type = Bool, .defaultSize = 4, .defaultValue = 1};
}
constexpr SParameterDefinition Bytes(int index, const char* name, uint32_t count)
{
    // The count is an upper limit in bytes. An SDO frame has eight: an expedited transfer spends
    // one on the command and three on index and subindex, leaving 4, while a segment spends only
    // the command byte, leaving 7.
    return {.index = index, .name = name, .type = Void, .elementCount = count};
}

// Entries share these two spellings, so an edit here renames the parameter in every command that
// uses it.
constexpr const char* kClientToServer = "cobId Client->Server";
constexpr const char* kServerToClient = "cobId Server->Client";

// Inputs and returns are numbered separately from 0: in Initiate SDO Download, index 1 is the
// hidden COB-ID among the inputs but the object index among the returns. An empty second list
// means that the command returns nothing. An entry's position is not its id, since the ids jump
// from 6 to 16 and onwards.
constexpr SCommandDefinition kCommands[] = {
    {C::kInitiateSdoDownload,
     "Initiate SDO Download",
     {{0, kClientToServer, UInt32},
      HiddenInput(1, kServerToClient, UInt32),
      SetBool(2, "expeditedTransfer"),
      {3, "sizeIndicated", Bool},
      {4, "nonValidNbOfBytes", UInt8},
      {5, "index", UInt16},
      {6, "subIndex", UInt8},
      Bytes(7, "data", C::kExpeditedDataSize)},
     {{0, kServerToClient, UInt32},
      HiddenReturn(1, "index", UInt16),
      HiddenReturn(2, "subIndex", UInt8),
      {3, "abortCode", UInt32}}},
    {C::kDownloadSdoSegment,
     "Download SDO Segment",
     {{0, kClientToServer, UInt32},
      HiddenInput(1, kServerToClient, UInt32),
      SetBool(2, "toggle"),
      {3, "nonValidNbOfBytes", UInt8},
      {4, "noMoreSegments", Bool},
      Bytes(5, "segData", C::kSegmentDataSize)},
     {{0, kServerToClient, UInt32}, SetBool(1, "toggle"), {2, "abortCode", UInt32}}},
    {C::kInitiateSdoUpload,
     "Initiate SDO Upload",
     {{0, kClientToServer, UInt32},
      HiddenInput(1, kServerToClient, UInt32),
      {2, "index", UInt16},
      {3, "subIndex", UInt8}},
     {{0, kServerToClient, UInt32},
      SetBool(1, "expeditedTransfer"),
      {2, "sizeIndicated", Bool},
      {3, "nonValidNbOfBytes", UInt8},
      HiddenReturn(4, "index", UInt16),
      HiddenReturn(5, "subIndex", UInt8),
      Bytes(6, "data", C::kExpeditedDataSize),
      {7, "abortCode", UInt32}}},
    // The returned COB-ID of this command is written "cob-Id" in traces and descriptions.
    {C::kUploadSdoSegment,
     "Upload SDO Segment",
     {{0, kClientToServer, UInt32}, HiddenInput(1, kServerToClient, UInt32), SetBool(2, "toggle")},
     {{0, "cob-Id Server->Client", UInt32},
      SetBool(1, "toggle"),
      {2, "nonValidNbOfBytes", UInt8},
      {3, "noMoreSegments", Bool},
      Bytes(4, "segData", C::kSegmentDataSize),
      {5, "abortCode", UInt32}}},
    {C::kAbortSdoTransfer,
     "Abort SDO Transfer",
     {{0, kClientToServer, UInt32}, {1, "index", UInt16}, {2, "subIndex", UInt8}, {3, "abortCode", UInt32}},
     {}},
    {C::kNetworkIndication,
     "Network Indication",
     {{0, kClientToServer, UInt32},
      HiddenInput(1, kServerToClient, UInt32),
      {2, "targetNetworkId", UInt16},
      {3, "targetNodeId", UInt8}},
     {{0, kServerToClient, UInt32}, {1, "targetNetworkId", UInt16}, {2, "targetNodeId", UInt8}, {3, "abortCode", UInt32}}},
    {C::kSendNmtService, "Send NMT Service", {{0, "commandSpecifier", UInt8}, {1, "nodeId", UInt8}}, {}},
    {C::kSendCanFrame, "Send CAN Frame", {{0, "cobId", UInt32}, {1, "length", UInt8}, {2, "data", Void}}, {}},
    {C::kRequestCanFrame, "Request CAN Frame", {{0, "cobId", UInt32}, {1, "length", UInt8}}, {{0, "data", Void}}},
    {C::kReadCanFrame,
     "Read CAN Frame",
     {{0, "cobId", UInt32}, {1, "length", UInt8}, {2, "timeout", UInt32}},
     {{0, "data", Void}}},
    {C::kSendLssFrame, "Send LSS Frame", {{0, "data", Void}}, {}},
    {C::kReadLssFrame,
     "Read LSS Frame",
     {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 100}},
     {{0, "data", Void}}},
    {C::kCleanupCommunication, "Cleanup Communication", {{0, "cleanupCanPassive", Bool}}, {}},
};
}

// The result of InitCommand is dropped here, so a caller whose id may be unknown should
// default-construct the object and call InitCommand itself to learn of a failure.
CCommand_PS_CANopen::CCommand_PS_CANopen(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_PS_CANopen::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Protocol, kCommands, commandId);
}
