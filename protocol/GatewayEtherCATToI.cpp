/*
 * Turns a command id into a call of one virtual operation. A table of id and operation pairs is
 * spread at compile time into an array indexed by slot; ProcessCommand computes the slot of the
 * current command, looks up the member pointer and calls it on this object, so a leaf's override
 * runs. The operations here are stubs that answer false, except the unlock service, which passes
 * the command to AbortProtocol. The write and read commands are only stored here, for the leaves
 * to use.
 */
#include "protocol/GatewayEtherCATToI.h"

#include "protocol/Command_PS_EtherCAT.h"

#include <array>
#include <utility>

namespace
{
// Handed to RunCommandFrame for each leaf that does not override ProcessCommand, so it names this
// base, not the leaf.
constexpr const char* kCallerText = "CGatewayEtherCATToI";

using Operation = bool (CGatewayEtherCATToI::*)(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t);

// The operation of each command id, in the order of the operations.
constexpr std::array<std::pair<uint32_t, Operation>, 28> kOperations = {{
    {CCommand_PS_EtherCAT::kSdoDownloadExpeditedRequest, &CGatewayEtherCATToI::SdoDownloadExpeditedRequest},
    {CCommand_PS_EtherCAT::kSdoDownloadExpeditedResponse, &CGatewayEtherCATToI::SdoDownloadExpeditedResponse},
    {CCommand_PS_EtherCAT::kSdoUploadExpeditedRequest, &CGatewayEtherCATToI::SdoUploadExpeditedRequest},
    {CCommand_PS_EtherCAT::kSdoUploadExpeditedResponse, &CGatewayEtherCATToI::SdoUploadExpeditedResponse},
    {CCommand_PS_EtherCAT::kSdoDownloadNormalRequest, &CGatewayEtherCATToI::SdoDownloadNormalRequest},
    {CCommand_PS_EtherCAT::kSdoDownloadNormalResponse, &CGatewayEtherCATToI::SdoDownloadNormalResponse},
    {CCommand_PS_EtherCAT::kSdoDownloadSegmentRequest, &CGatewayEtherCATToI::SdoDownloadSegmentRequest},
    {CCommand_PS_EtherCAT::kSdoDownloadSegmentResponse, &CGatewayEtherCATToI::SdoDownloadSegmentResponse},
    {CCommand_PS_EtherCAT::kSdoUploadNormalRequest, &CGatewayEtherCATToI::SdoUploadNormalRequest},
    {CCommand_PS_EtherCAT::kSdoUploadNormalResponse, &CGatewayEtherCATToI::SdoUploadNormalResponse},
    {CCommand_PS_EtherCAT::kSdoUploadSegmentRequest, &CGatewayEtherCATToI::SdoUploadSegmentRequest},
    {CCommand_PS_EtherCAT::kSdoUploadSegmentResponse, &CGatewayEtherCATToI::SdoUploadSegmentResponse},
    {CCommand_PS_EtherCAT::kAbortSdoTransferRequest, &CGatewayEtherCATToI::AbortSdoTransferRequest},
    {CCommand_PS_EtherCAT::kAprd, &CGatewayEtherCATToI::Aprd},
    {CCommand_PS_EtherCAT::kApwr, &CGatewayEtherCATToI::Apwr},
    {CCommand_PS_EtherCAT::kFprd, &CGatewayEtherCATToI::Fprd},
    {CCommand_PS_EtherCAT::kFpwr, &CGatewayEtherCATToI::Fpwr},
    {CCommand_PS_EtherCAT::kBrd, &CGatewayEtherCATToI::Brd},
    {CCommand_PS_EtherCAT::kBwr, &CGatewayEtherCATToI::Bwr},
    {CCommand_PS_EtherCAT::kLrd, &CGatewayEtherCATToI::Lrd},
    {CCommand_PS_EtherCAT::kLwr, &CGatewayEtherCATToI::Lwr},
    {CCommand_PS_EtherCAT::kFoeWriteRequest, &CGatewayEtherCATToI::FoeWriteRequest},
    {CCommand_PS_EtherCAT::kFoeReadRequest, &CGatewayEtherCATToI::FoeReadRequest},
    {CCommand_PS_EtherCAT::kFoeDataRequest, &CGatewayEtherCATToI::FoeDataRequest},
    {CCommand_PS_EtherCAT::kFoeAckRequest, &CGatewayEtherCATToI::FoeAckRequest},
    {CCommand_PS_EtherCAT::kFoeErrorRequest, &CGatewayEtherCATToI::FoeErrorRequest},
    {CCommand_PS_EtherCAT::kFoeBusyRequest, &CGatewayEtherCATToI::FoeBusyRequest},
    {CCommand_PS_EtherCAT::kUnlockMailboxService, &CGatewayEtherCATToI::UnlockMailboxService},
}};

// The ids run from 0x00040001 to 0x00040035 and end with the unlock service, 0x00040100: the
// operation of an id stands at its offset from 0x00040000, the unlock service's right behind the
// last of the others, so that finding it takes one look. Other ids have no slot.
constexpr uint32_t kFirstId = 0x00040000;
// One more than the largest ordinary offset, 0x35. An operation with a higher id needs this
// constant raised, which also lengthens the array.
constexpr uint32_t kUnlockSlot = 0x36;
// Equal to the array's size, so the bounds test in ProcessCommand rejects it without a separate
// check.
constexpr uint32_t kNoSlot = kUnlockSlot + 1;

// Maps an id to its array index: 0x00040001 gives 1, 0x00040035 gives 0x35, 0x00040100 gives 0x36,
// and an id outside the range gives 0x37.
constexpr uint32_t SlotOf(uint32_t commandId)
{
    // Tested before the subtraction, because the offset of this id, 0x100, would otherwise count
    // as out of range.
    if (commandId == CCommand_PS_EtherCAT::kUnlockMailboxService)
    {
        return kUnlockSlot;
    }
    // Unsigned arithmetic: an id below kFirstId wraps to a huge offset (0x0003FFFF gives
    // 0xFFFFFFFF) and so fails the one comparison that follows.
    const uint32_t offset = commandId - kFirstId;
    // The comparison is strict so that 0x00040036 gets kNoSlot and does not land on the unlock
    // service's slot.
    return offset < kUnlockSlot ? offset : kNoSlot;
}

// Holds 0x37 = 55 entries for 28 operations; the other 27 stay null.
constexpr std::array<Operation, kUnlockSlot + 1> kOperationBySlot = [] {
    // The empty braces set each member pointer to null, which ProcessCommand relies on to
    // recognise an id inside the range that has no operation.
    std::array<Operation, kUnlockSlot + 1> table{};
    for (const auto& [commandId, operation] : kOperations)
    {
        // An id that SlotOf cannot place would write one past the end, which constant evaluation
        // rejects, so such a table entry stops the build. Two entries with the same id would not
        // be noticed: the later one wins.
        table[SlotOf(commandId)] = operation;
    }
    return table;
}();
}

// Takes ownership of both commands; the pointers that GetWriteCommand and GetReadCommand hand out
// are valid only as long as this gateway lives.
CGatewayEtherCATToI::CGatewayEtherCATToI(std::unique_ptr<CCommandRoot> writeCommand,
                                         std::unique_ptr<CCommandRoot> readCommand)
    : m_writeCommand(std::move(writeCommand)), m_readCommand(std::move(readCommand))
{
}

int CGatewayEtherCATToI::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // The lambda captures this call's handles by reference, so it must not be kept beyond the
    // call.
    return RunCommandFrame(command, lowerLayer, kCallerText,
                           [&](CCommandRoot& current, CInterfaceManager* interfaceManager) {
                               const uint32_t slot = SlotOf(current.GetCommandId());
                               // Two ways lead to null: a slot beyond the array (kNoSlot), or an
                               // empty entry such as slot 0.
                               const Operation operation =
                                   slot < kOperationBySlot.size() ? kOperationBySlot[slot] : nullptr;
                               // The null test must come first, since calling through a null
                               // member pointer is undefined. The call itself dispatches
                               // virtually, so a leaf only overrides the operation and leaves the
                               // table alone.
                               return operation != nullptr && (this->*operation)(&current, interfaceManager,
                                                                                 lowerLayerHandle, transactionHandle);
                           });
}

// Reports success without touching the command or the two interface commands.
int CGatewayEtherCATToI::SetLayerParameterStack(CCommandRoot*)
{
    return 1;
}

// Ignores the interface manager and both handles, so it depends on no open interface; its result
// is whatever AbortProtocol answers.
bool CGatewayEtherCATToI::UnlockMailboxService(CCommandRoot* command, CInterfaceManager*, uint32_t, uintptr_t)
{
    return AbortProtocol(command);
}

// The operations a leaf does not carry.
bool CGatewayEtherCATToI::SdoDownloadExpeditedRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
// Requests and responses are separate operations, so a leaf can carry one half of an exchange and
// leave the other to its stub.
bool CGatewayEtherCATToI::SdoDownloadExpeditedResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadExpeditedRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadExpeditedResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoDownloadNormalRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoDownloadNormalResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoDownloadSegmentRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoDownloadSegmentResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadNormalRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadNormalResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadSegmentRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::SdoUploadSegmentResponse(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::AbortSdoTransferRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
// The datagram operations share the signature of the SDO ones because the table holds a single
// member pointer type; a different parameter list would not fit into it.
bool CGatewayEtherCATToI::Aprd(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Apwr(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Fprd(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Fpwr(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Brd(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Bwr(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Lrd(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::Lwr(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
// A stub leaves the command untouched: it sets no result and takes or releases no lock. An
// override has to do both itself where its exchange needs them.
bool CGatewayEtherCATToI::FoeWriteRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::FoeReadRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::FoeDataRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::FoeAckRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::FoeErrorRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
bool CGatewayEtherCATToI::FoeBusyRequest(CCommandRoot*, CInterfaceManager*, uint32_t, uintptr_t) { return false; }
