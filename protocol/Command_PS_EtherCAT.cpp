/*
 * Turns a command id into a complete command definition: name, layer, input parameters and return
 * parameters, taken from constant tables. InitCommand clears the object and then offers the id to
 * one definer per group until one accepts it. The datagram definer builds its parameter names at
 * run time from a mnemonic, while the SDO, abort and FoE definers share DefineMailboxCommand,
 * which walks one table. In both paths the field list is laid down twice, first as inputs and then
 * as returns, so a request and its answer use the same indexes.
 */
#include "protocol/Command_PS_EtherCAT.h"

#include "core/command/ParameterInfo.h"

#include <initializer_list>
#include <iterator>
#include <span>

namespace
{
using namespace ParameterType;

// One datagram command: its mnemonic names its first parameters ("APRD CMD" ...).
struct SDatagramCommand
{
    uint32_t commandId;
    const char* name;
    const char* mnemonic;
    // LRD and LWR carry one 32-bit logical address in place of ADP and ADO.
    bool logical;
};

// The flag in the last column decides the layout: false gives two 16-bit address fields and eight
// parameters, true gives one 32-bit field and seven.
constexpr SDatagramCommand kDatagramCommands[] = {
    {CCommand_PS_EtherCAT::kAprd, "Auto increment physical read (APRD)", "APRD", false},
    {CCommand_PS_EtherCAT::kApwr, "Auto increment physical write (APWR)", "APWR", false},
    {CCommand_PS_EtherCAT::kFprd, "Configured address physical read (FPRD)", "FPRD", false},
    {CCommand_PS_EtherCAT::kFpwr, "Configured address physical write (FPWR)", "FPWR", false},
    {CCommand_PS_EtherCAT::kBrd, "Broadcast read (BRD)", "BRD", false},
    {CCommand_PS_EtherCAT::kBwr, "Broadcast write (BWR)", "BWR", false},
    {CCommand_PS_EtherCAT::kLrd, "Logical read (LRD)", "LRD", true},
    {CCommand_PS_EtherCAT::kLwr, "Logical write (LWR)", "LWR", true},
};

// A service field of a mailbox command, after the CoE or FoE header (index 10).
struct SField
{
    // Given explicitly instead of derived from the position in the list, so a list may leave a
    // gap.
    int index;
    const char* name;
    int type;
    // A password: its value stays out of trace lines and command descriptions.
    int confidential = 0;
};

// A mailbox command: the datagram header (0 to 5), the mailbox header (6 to 9), the CoE or FoE
// header (10), its service fields and its working counter, and, when it keeps locks, the hidden
// "KeepLock" as its last input. The returns are the same list without "KeepLock".
struct SMailboxCommand
{
    uint32_t commandId;
    const char* name;
    const char* headerName;
    // Rows refer to their field arrays without owning them. The arrays last as long as the
    // namespace-scope tables, so a row built as a local object must not hand its list on beyond
    // its own life. The field with the highest index has to stand last, because "KeepLock" is
    // placed right after it.
    std::initializer_list<SField> fields;
    bool keepLock = true;
};

constexpr const char* kCoE = "CoE Header";
constexpr const char* kFoE = "FoE Header";
// Shared by the tables and by the datagram definer, which compares against it to leave this one
// name without a mnemonic.
constexpr const char* kWorkingCounter = "Working counter";

// The indexes after the CoE header differ per telegram. The normal request carries both a size and
// data, so its working counter is at 16 and "KeepLock" at 17; the expedited ones have 15 and 16,
// the segment ones 13 and 14.
const SMailboxCommand kSdoDownloadCommands[] = {
    {CCommand_PS_EtherCAT::kSdoDownloadExpeditedRequest, "SDO Download Expedited Request", kCoE,
     {{11, "SDO Download Request", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Data", UInt32}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoDownloadExpeditedResponse, "SDO Download Expedited Response", kCoE,
     {{11, "SDO Download Response", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Reserved", UInt32}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoDownloadNormalRequest, "SDO Download Normal Request", kCoE,
     {{11, "SDO Download Normal Request", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Complete Size", UInt32}, {15, "SDO Data", Void}, {16, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoDownloadNormalResponse, "SDO Download Normal Response", kCoE,
     {{11, "SDO Download Response", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Reserved", UInt32}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoDownloadSegmentRequest, "SDO Download Segment Request", kCoE,
     {{11, "SDO Download Segment Request", UInt8}, {12, "SDO Data", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoDownloadSegmentResponse, "SDO Download Segment Response", kCoE,
     {{11, "SDO Download Segment Response", UInt8}, {12, "SDO Reserved", Void}, {13, kWorkingCounter, UInt16}}},
};

// Index 14 of the expedited response is Void, whereas the expedited download request has a UInt32
// there, so code that serves both directions cannot assume one type for "SDO Data".
const SMailboxCommand kSdoUploadCommands[] = {
    {CCommand_PS_EtherCAT::kSdoUploadExpeditedRequest, "SDO Upload Expedited Request", kCoE,
     {{11, "SDO Upload Request", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Reserved", UInt32}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoUploadExpeditedResponse, "SDO Upload Expedited Response", kCoE,
     {{11, "SDO Upload Response", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Data", Void}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoUploadNormalRequest, "SDO Upload Normal Request", kCoE,
     {{11, "SDO Upload Normal Request", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Reserved", UInt32}, {15, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoUploadNormalResponse, "SDO Upload Normal Response", kCoE,
     {{11, "SDO Upload Normal Response", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Complete Size", UInt32}, {15, "SDO Data", Void}, {16, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoUploadSegmentRequest, "SDO Upload Segment Request", kCoE,
     {{11, "SDO Upload Segment Request", UInt8}, {12, "SDO Reserved", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kSdoUploadSegmentResponse, "SDO Upload Segment Response", kCoE,
     {{11, "SDO Upload Segment Response", UInt8}, {12, "SDO Data", Void}, {13, kWorkingCounter, UInt16}}},
};

// The only group that switches keepLock off: inputs and returns are then the same 16 fields, 0 to
// 15.
const SMailboxCommand kSdoAbortCommands[] = {
    {CCommand_PS_EtherCAT::kAbortSdoTransferRequest, "Abort SDO Transfer Request", kCoE,
     {{11, "SDO Abort Request", UInt8}, {12, "SDO Index", UInt16}, {13, "SDO SubIndex", UInt8},
      {14, "SDO Abort Code", UInt32}, {15, kWorkingCounter, UInt16}},
     false},
};

// Index 11 of the data request holds the packet number, under the name of the field at the same
// place of the read and write requests.
const SMailboxCommand kFoeCommands[] = {
    {CCommand_PS_EtherCAT::kFoeReadRequest, "FoE Read Request", kFoE,
     {{11, "Password", UInt32, 1}, {12, "File name", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kFoeWriteRequest, "FoE Write Request", kFoE,
     {{11, "Password", UInt32, 1}, {12, "File name", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kFoeDataRequest, "FoE Data Request", kFoE,
     {{11, "Password", UInt32}, {12, "Data", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kFoeAckRequest, "FoE Ack Request", kFoE,
     {{11, "Packet Number", UInt32}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kFoeErrorRequest, "FoE Error Request", kFoE,
     {{11, "Error Code", UInt32}, {12, "Error Text", Void}, {13, kWorkingCounter, UInt16}}},
    {CCommand_PS_EtherCAT::kFoeBusyRequest, "FoE Busy Request", kFoE,
     {{11, "Done", UInt16}, {12, "Entire", UInt16}, {13, "Busy Text", Void}, {14, kWorkingCounter, UInt16}}},
};

// Common to all mailbox commands. The indexes must stay 0 to 9 without overlap, since
// DefineMailboxCommand puts the CoE or FoE header at a fixed 10.
const SField kMailboxHeaderFields[] = {
    {0, "EtherCAT PDU Header CMD", UInt8},      {1, "EtherCAT PDU Header IDX", UInt8},
    {2, "EtherCAT PDU Header ADP", UInt16},     {3, "EtherCAT PDU Header ADO", UInt16},
    {4, "EtherCAT PDU Header LEN", UInt16},     {5, "EtherCAT PDU Header C, NEXT, IRQ", UInt16},
    {6, "Mailbox Header Length", UInt16},       {7, "Mailbox Header Address", UInt16},
    {8, "Mailbox Header Priority", UInt8},      {9, "Mailbox Header Type, Count", UInt8},
};

// A field of a catalogue table; the parameter keeps the table's name.
void DefineField(CCommandRoot& command, const SField& field, bool isReturn)
{
    // The name is handed on as a pointer, so it has to outlive the command; the string literals of
    // the tables do. Names put together at run time go through AddNamedField instead.
    const SParameterDefinition definition{
        .index = field.index, .name = field.name, .type = field.type, .confidential = field.confidential};
    if (isReturn)
    {
        command.DefineReturnParameter(definition);
    }
    else
    {
        command.DefineParameter(definition);
    }
}

// A field whose name is made at run time; the parameter keeps a copy of it.
void AddNamedField(CCommandRoot& command, int index, const CStdStr& name, int type, bool isReturn)
{
    if (isReturn)
    {
        command.GetParameterInfo()->AddReturnParameterEx(index, name, type, 1, 1);
    }
    else
    {
        command.AddParameterEx(index, name, type, 1, 1);
    }
}

// Searches one group for the id and, on a match, defines the whole command from that row. Without
// a match the command is not touched, which lets InitCommand go on to the next group with the same
// object.
bool DefineMailboxCommand(CCommandRoot& command, std::span<const SMailboxCommand> group, uint32_t commandId)
{
    for (const SMailboxCommand& row : group)
    {
        if (row.commandId != commandId)
        {
            continue;
        }
        command.SetCommand(row.name, Layer::Protocol, row.commandId);
        // Counts what the loop below adds: ten header fields, the CoE or FoE header and the row's
        // own fields. "FoE Read Request" gives 10 + 1 + 3 = 14 returns and, with "KeepLock", 15
        // inputs. A field added to the loop has to be counted here too.
        const size_t fieldCount = std::size(kMailboxHeaderFields) + 1 + row.fields.size();
        command.GetParameterInfo()->ReserveMore(fieldCount + (row.keepLock ? 1 : 0), fieldCount);
        // First pass defines the inputs, second pass the returns.
        for (const bool isReturn : {false, true})
        {
            for (const SField& field : kMailboxHeaderFields)
            {
                DefineField(command, field, isReturn);
            }
            DefineField(command, {10, row.headerName, UInt16}, isReturn);
            // Follows the index of the fields, not their number. "FoE Ack Request" has fields 11
            // and 13, so "KeepLock" gets 14; counting two fields after 10 would give 13 and
            // collide with the working counter.
            int last = 10;
            for (const SField& field : row.fields)
            {
                DefineField(command, field, isReturn);
                last = field.index;
            }
            // Only the request side can ask for the lock to be kept, so the returns skip it.
            if (row.keepLock && !isReturn)
            {
                command.DefineParameter(
                    {.index = last + 1, .name = "KeepLock", .type = UInt8, .visible = 0, .editable = 0});
            }
        }
        return true;
    }
    return false;
}
}

// The result of InitCommand is not passed on, so a caller that has to tell an unknown id from a
// known one should call InitCommand itself.
CCommand_PS_EtherCAT::CCommand_PS_EtherCAT(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_PS_EtherCAT::InitCommand(uint32_t commandId)
{
    // The definers only add to a command. Without this reset, a second call on the same object
    // would mix the old parameters with the new ones.
    Reset();
    // Set here and not left to the definers, because the unlock service and an unknown id do not
    // pass through SetCommand with its layer argument.
    SetLayer(Layer::Protocol);
    // The chain stops at the first definer that accepts the id. No id occurs in two groups, so the
    // order affects only the search and not the result.
    if (InitDatagramCommand(*this, commandId) || InitSdoDownloadCommand(*this, commandId) ||
        InitSdoUploadCommand(*this, commandId) || InitSdoAbortCommand(*this, commandId) ||
        InitFoeCommand(*this, commandId))
    {
        return true;
    }
    // Has no telegram fields, hence no table row and no parameters.
    if (commandId == kUnlockMailboxService)
    {
        SetNameAndId("EtherCAT Unlock Mailbox Service", commandId);
        return true;
    }
    return false;
}

bool CCommand_PS_EtherCAT::InitDatagramCommand(CCommandRoot& command, uint32_t commandId)
{
    for (const SDatagramCommand& row : kDatagramCommands)
    {
        if (row.commandId != commandId)
        {
            continue;
        }
        // A string object, so that the concatenation in the lambda below works on strings and not
        // on two character pointers.
        const CStdStr mnemonic = row.mnemonic;
        command.SetCommand(row.name, Layer::Protocol, row.commandId);
        for (const bool isReturn : {false, true})
        {
            // Restarts for each pass, so inputs and returns get equal numbers. APRD runs CMD 0,
            // IDX 1, ADP 2, ADO 3, LEN 4, flags 5, DATA 6, working counter 7; LRD has ADR at 2,
            // and so LEN at 3, DATA at 5 and the working counter at 6.
            int index = 0;
            // Each call takes the next index, so the order of the calls below is the parameter
            // numbering. Moving or inserting one shifts those after it, and code that addresses
            // them by number must follow.
            const auto add = [&](const CStdStr& name, int type) {
                // For APRD, "CMD" becomes "APRD CMD", while "Working counter" stays as it is.
                AddNamedField(command, index++, name == kWorkingCounter ? name : CStdStr(mnemonic + " " + name), type,
                              isReturn);
            };
            add("CMD", UInt8);
            add("IDX", UInt8);
            if (row.logical)
            {
                add("ADR", UInt32);
            }
            else
            {
                add("ADP", UInt16);
                add("ADO", UInt16);
            }
            add("LEN", UInt16);
            add("C, NEXT, IRQ", UInt16);
            add("DATA", Void);
            add(kWorkingCounter, UInt16);
        }
        return true;
    }
    return false;
}

bool CCommand_PS_EtherCAT::InitSdoDownloadCommand(CCommandRoot& command, uint32_t commandId)
{
    return DefineMailboxCommand(command, kSdoDownloadCommands, commandId);
}

bool CCommand_PS_EtherCAT::InitSdoUploadCommand(CCommandRoot& command, uint32_t commandId)
{
    return DefineMailboxCommand(command, kSdoUploadCommands, commandId);
}

bool CCommand_PS_EtherCAT::InitSdoAbortCommand(CCommandRoot& command, uint32_t commandId)
{
    return DefineMailboxCommand(command, kSdoAbortCommands, commandId);
}

bool CCommand_PS_EtherCAT::InitFoeCommand(CCommandRoot& command, uint32_t commandId)
{
    // FoE fits the same routine as CoE because its header is also a single UInt16 at index 10;
    // only the header's name differs, and the row supplies that.
    return DefineMailboxCommand(command, kFoeCommands, commandId);
}
