/*
 * Fills, runs and reads back the pre-built SDO and FoE telegrams of an EtherCAT mailbox. A call
 * finds its command object by id, writes headers, service fields, working counter and lock flag
 * into numbered inputs, runs it on the stack manager and reads the answer from the same numbers.
 * SDO telegrams share one routine steered by a layout table; the FoE wrappers share another
 * steered by null pointers and a flag. The command objects are reused and nothing here locks them,
 * so two calls for the same id must not overlap. The abort builds its own headers, goes through
 * the SDO routine and then judges the echo.
 */
#include "protocol/EtherCatMailboxCommands.h"

#include "core/log/Log.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <array>

namespace
{
using EtherCat = CCommand_PS_EtherCAT;

// The service layouts of the SDO telegrams.
enum class ESdoLayout
{
    // Command byte, index, subindex and the 32-bit field.
    Fixed,
    // The same, then the data of a normal transfer (L - 10 bytes).
    Normal,
    // Command byte and segment data (L - 3 bytes).
    SegmentData,
    // Command byte and 7 reserved bytes.
    SegmentReserved,
    // Not an SDO telegram.
    None,
};

// Ties a telegram to the layout that decides which inputs ProcessSdoCommand fills and where its
// working counter stands.
struct SSdoCommand
{
    uint32_t commandId;
    ESdoLayout layout;
};

// The one list of SDO telegrams: kSdoLayouts and the constructor are both built from it, so an
// entry added here gets its layout and its command object together. An id has to lie between
// kFirstCommandId and the abort's id, the range kSdoLayouts covers.
constexpr SSdoCommand kSdoCommands[] = {
    {EtherCat::kSdoDownloadExpeditedRequest, ESdoLayout::Fixed},
    {EtherCat::kSdoDownloadExpeditedResponse, ESdoLayout::Fixed},
    {EtherCat::kSdoUploadExpeditedRequest, ESdoLayout::Fixed},
    {EtherCat::kSdoUploadExpeditedResponse, ESdoLayout::Fixed},
    {EtherCat::kSdoDownloadNormalRequest, ESdoLayout::Normal},
    {EtherCat::kSdoDownloadNormalResponse, ESdoLayout::Fixed},
    {EtherCat::kSdoDownloadSegmentRequest, ESdoLayout::SegmentData},
    {EtherCat::kSdoDownloadSegmentResponse, ESdoLayout::SegmentReserved},
    {EtherCat::kSdoUploadNormalRequest, ESdoLayout::Fixed},
    {EtherCat::kSdoUploadNormalResponse, ESdoLayout::Normal},
    {EtherCat::kSdoUploadSegmentRequest, ESdoLayout::SegmentReserved},
    {EtherCat::kSdoUploadSegmentResponse, ESdoLayout::SegmentData},
    {EtherCat::kAbortSdoTransferRequest, ESdoLayout::Fixed},
};

constexpr uint32_t kFirstCommandId = CEtherCatMailboxCommands::kFirstCommandId;

// The layout of each SDO telegram at its id's offset from the first.
constexpr std::array<ESdoLayout, EtherCat::kAbortSdoTransferRequest - kFirstCommandId + 1> kSdoLayouts = [] {
    std::array<ESdoLayout, EtherCat::kAbortSdoTransferRequest - kFirstCommandId + 1> layouts{};
    // Ids in the range without a table entry stay None, which makes ProcessSdoCommand refuse them.
    // Without the fill they would hold the enumerator of value 0, Fixed.
    layouts.fill(ESdoLayout::None);
    for (const SSdoCommand& sdo : kSdoCommands)
    {
        // This runs at compile time, so an id outside the array stops the build instead of writing
        // past its end.
        layouts[sdo.commandId - kFirstCommandId] = sdo.layout;
    }
    return layouts;
}();

// These ids lie within the slots of m_commands, but none has an SDO layout, so they can be run
// through ProcessFoeCommand only.
constexpr uint32_t kFoeCommands[] = {EtherCat::kFoeReadRequest, EtherCat::kFoeWriteRequest, EtherCat::kFoeDataRequest,
                                     EtherCat::kFoeAckRequest};

// Positions of parameters in a command, the same for its inputs and its returned values. From 11
// on the meaning depends on the telegram.
constexpr int kMailboxLength = 6;
constexpr int kHeader = 10;
constexpr int kService = 11;
constexpr uint32_t kReservedBytes = 7;
// The top three bits of an SDO command byte, which tell the kind of service; the lower bits carry
// flags such as the toggle and are left out when looking for an abort.
constexpr uint8_t kSpecifierMask = 0xE0;
constexpr uint8_t kKeepLock = 1;
// The low nine bits of the CoE header are its number, the top four its service: 0x2000 has number
// 0 and service 2.
constexpr uint16_t kCoeNumberMask = 0x01FF;
// The mailbox type of CoE, held in the low four bits of the type and counter byte.
constexpr uint8_t kCoeType = 3;
// The EtherCAT command code of a write to a configured station address.
constexpr uint8_t kFpwr = 5;

// The type of the argument sets how many bytes are handed over, so a value must be passed in the
// exact width of its field: kKeepLock is a uint8_t for that reason, as a plain int would hand over
// four bytes.
template <class T>
void SetInput(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class T>
T GetReturn(const CCommandRoot& command, int index)
{
    // Starts at zero, so a parameter for which nothing is copied reads as 0 and not as a random
    // value.
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// The first size bytes as the input, with zeros behind bytes that are fewer.
void SetBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes, uint32_t size)
{
    // Longer input is cut: 12 bytes with a size of 10 send the first 10. A size of 0 ends here
    // too, with a length of 0 and a pointer that may be null when the vector is empty.
    if (bytes.size() >= size)
    {
        command.SetParameterData(index, bytes.data(), size);
        return;
    }
    // The thread keeps it, so that padding allocates nothing once it has run.
    thread_local std::vector<uint8_t> padded;
    // The assign drops what an earlier call left before the resize adds the zeros: 3 bytes with a
    // size of 7 become those 3 and four zeros.
    padded.assign(bytes.begin(), bytes.end());
    padded.resize(size, 0);
    command.SetParameterData(index, padded.data(), size);
}

// The size bytes returned (zeros where fewer came back) into bytes, which keeps its capacity.
void GetReturnBytes(const CCommandRoot& command, int index, uint32_t size, std::vector<uint8_t>& bytes)
{
    // The resize comes first because the copy writes through data() and needs all size bytes to
    // exist.
    bytes.resize(size);
    command.GetReturnParameterData(index, bytes.data(), size);
}

// Inputs 0 to 10: the datagram header, the mailbox header and the CoE or FoE header.
void SetHeaders(CCommandRoot& command, const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                uint16_t header)
{
    // The object still carries the status of its last run, and Run judges by the status, so it is
    // cleared before each new run.
    command.ResetStatus();
    SetInput(command, 0, pdu.cmd);
    SetInput(command, 1, pdu.idx);
    SetInput(command, 2, pdu.adp);
    SetInput(command, 3, pdu.ado);
    SetInput(command, 4, pdu.len);
    SetInput(command, 5, pdu.irq);
    SetInput(command, kMailboxLength, mailbox.length);
    SetInput(command, 7, mailbox.address);
    SetInput(command, 8, mailbox.priority);
    SetInput(command, 9, mailbox.typeCount);
    SetInput(command, kHeader, header);
}

// Reads back the mailbox and CoE or FoE header only. The returned datagram header (0 to 5) is not
// read, so callers do not learn the answered IDX from here.
void GetHeaders(const CCommandRoot& command, SEtherCatMailboxHeader* mailbox, uint16_t* header)
{
    mailbox->length = GetReturn<uint16_t>(command, kMailboxLength);
    mailbox->address = GetReturn<uint16_t>(command, 7);
    mailbox->priority = GetReturn<uint8_t>(command, 8);
    mailbox->typeCount = GetReturn<uint8_t>(command, 9);
    *header = GetReturn<uint16_t>(command, kHeader);
}

bool Run(CCommandRoot& command, CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle)
{
    // Both must hold: a command the manager accepted can still end in another status than
    // Successful. The status is not asked for when the execution itself returned false.
    return manager->ExecuteCommand(&command, psHandle, transactionHandle) &&
           command.GetStatus() == CommandStatus::Successful;
}

void CopyError(const CCommandRoot& command, CErrorInfo* errorInfo)
{
    // Callers that do not want the error pass null. The copy is made after successful runs as
    // well.
    if (errorInfo != nullptr)
    {
        command.GetErrorInfo(errorInfo);
    }
}

// The bytes left for data once the fixed part is taken from the mailbox length: 20 with a fixed
// part of 10 gives 10. A length of 8 gives 0; a bare subtraction would wrap to nearly 2^32 and
// size a buffer by it.
uint32_t Behind(uint16_t mailboxLength, uint32_t fixedPart)
{
    return mailboxLength > fixedPart ? mailboxLength - fixedPart : 0;
}
}

CEtherCatMailboxCommands::CEtherCatMailboxCommands(bool withFoe)
{
    for (const SSdoCommand& sdo : kSdoCommands)
    {
        m_commands[sdo.commandId - kFirstCommandId] = std::make_unique<CCommand_PS_EtherCAT>(sdo.commandId);
    }
    // Without FoE these slots stay null, Find returns null for them and each FoE wrapper returns
    // false.
    if (withFoe)
    {
        for (const uint32_t commandId : kFoeCommands)
        {
            m_commands[commandId - kFirstCommandId] = std::make_unique<CCommand_PS_EtherCAT>(commandId);
        }
    }
}

CEtherCatMailboxCommands::~CEtherCatMailboxCommands() = default;

CCommand_PS_EtherCAT* CEtherCatMailboxCommands::Find(uint32_t commandId) const
{
    // An id below the first one wraps to a very large unsigned slot, so the single comparison
    // turns away ids on both sides of the range.
    const uint32_t slot = commandId - kFirstCommandId;
    return slot < m_commands.size() ? m_commands[slot].get() : nullptr;
}

void CEtherCatMailboxCommands::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    for (const auto& command : m_commands)
    {
        // Slots of ids that were not built are null, both the gaps between ids and the FoE ones
        // when those were left out.
        if (command != nullptr)
        {
            command->SetLayerParameterStack(stack);
        }
    }
}

bool CEtherCatMailboxCommands::ProcessSdoCommand(uint32_t commandId, CProtocolStackManager* manager,
                                                 uint32_t psHandle, uintptr_t transactionHandle,
                                                 const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                                                 SEtherCatMailboxHeader* mailboxOut, uint16_t coeHeader,
                                                 uint16_t* coeHeaderOut, const SEtherCatSdoRecord& record,
                                                 SEtherCatSdoRecord* recordOut, uint16_t* workingCounter,
                                                 CErrorInfo* errorInfo, uint32_t timeout)
{
    // Same wrap as in Find: an id below the range becomes a large slot and gets the layout None.
    const uint32_t slot = commandId - kFirstCommandId;
    const ESdoLayout layout = slot < kSdoLayouts.size() ? kSdoLayouts[slot] : ESdoLayout::None;
    CCommand_PS_EtherCAT* command = Find(commandId);
    // Everything is checked before the command is touched, so a false from here leaves the out
    // values and the error info as they were. The error info itself may be null.
    if (layout == ESdoLayout::None || command == nullptr || manager == nullptr || mailboxOut == nullptr ||
        coeHeaderOut == nullptr || recordOut == nullptr || workingCounter == nullptr)
    {
        return false;
    }
    // Tells whether index, subindex and value stand at 12 to 14. Normal then has its data at 15,
    // the working counter at 16 and KeepLock at 17; Fixed has no data, so these two move to 15 and
    // 16. A segment telegram has one block of bytes at 12 in place of the three fields, with the
    // working counter at 13 and KeepLock at 14.
    const bool fixedRecord = layout == ESdoLayout::Fixed || layout == ESdoLayout::Normal;
    // The working counter follows the service; "KeepLock" (which the abort does not have)
    // follows the working counter.
    const int counterIndex = layout == ESdoLayout::Normal ? 16 : fixedRecord ? 15 : 13;
    SetHeaders(*command, pdu, mailbox, coeHeader);
    SetInput(*command, kService, record.command);
    if (fixedRecord)
    {
        SetInput(*command, 12, record.index);
        SetInput(*command, 13, record.subIndex);
        SetInput(*command, 14, record.value);
    }
    if (layout == ESdoLayout::Normal)
    {
        // The fixed part of 10 is the CoE header (2), command byte (1), index (2), subindex (1)
        // and value (4). The mailbox length decides the size, not record.data: a caller sending 20
        // bytes must set the length to 30, or the data are cut or padded.
        SetBytes(*command, 15, record.data, Behind(mailbox.length, 10));
    }
    else if (layout == ESdoLayout::SegmentData)
    {
        // Only the CoE header (2) and the command byte (1) stand before segment data, hence 3.
        SetBytes(*command, 12, record.data, Behind(mailbox.length, 3));
    }
    else if (layout == ESdoLayout::SegmentReserved)
    {
        SetBytes(*command, 12, record.data, kReservedBytes);
    }
    SetInput(*command, counterIndex, *workingCounter);
    SetInput(*command, counterIndex + 1, kKeepLock);
    // Set on every call, because the reused command would otherwise keep the time-out of the call
    // before.
    command->SetTimeout(timeout);

    // From here on the inputs are no longer read, so record and recordOut, or mailbox and
    // mailboxOut, may be the same object. The out values are filled even when the run failed; only
    // the returned bool tells whether they are an answer.
    const bool ran = Run(*command, manager, psHandle, transactionHandle);
    // Has to come before the data are read, since the returned mailbox length sizes them below.
    GetHeaders(*command, mailboxOut, coeHeaderOut);
    recordOut->command = GetReturn<uint8_t>(*command, kService);
    recordOut->index = fixedRecord ? GetReturn<uint16_t>(*command, 12) : 0;
    recordOut->subIndex = fixedRecord ? GetReturn<uint8_t>(*command, 13) : 0;
    recordOut->value = fixedRecord ? GetReturn<uint32_t>(*command, 14) : 0;
    switch (layout)
    {
    // None was refused at the top and cannot arrive here. Fixed has no bytes behind its value, so
    // data left in a reused record are dropped.
    case ESdoLayout::None:
    case ESdoLayout::Fixed:
        recordOut->data.clear();
        break;
    case ESdoLayout::Normal:
        GetReturnBytes(*command, 15, Behind(mailboxOut->length, 10), recordOut->data);
        break;
    case ESdoLayout::SegmentData:
        GetReturnBytes(*command, 12, Behind(mailboxOut->length, 3), recordOut->data);
        break;
    case ESdoLayout::SegmentReserved:
        GetReturnBytes(*command, 12, kReservedBytes, recordOut->data);
        break;
    }
    // Needs all 7 bytes. For segment data that means a returned mailbox length of at least 10 (10
    // - 3 = 7); with a shorter one index, subindex and value stay 0.
    if (!fixedRecord && (recordOut->command & kSpecifierMask) == kSdoAbort && recordOut->data.size() >= kReservedBytes)
    {
        // An abort answering a segment names its object and code where a segment has data.
        const std::vector<uint8_t>& fields = recordOut->data;
        // Low byte first: the bytes 00 60 01 00 00 02 06 give index 0x6000, subindex 1 and code
        // 0x06020000. The bytes also stay in data.
        recordOut->index = static_cast<uint16_t>(fields[0] | fields[1] << 8);
        recordOut->subIndex = fields[2];
        // The top byte is widened to 32 bits unsigned before its shift, as 0x80 or more shifted by
        // 24 would not fit a signed int.
        recordOut->value = static_cast<uint32_t>(fields[3] | fields[4] << 8 | fields[5] << 16) |
                           static_cast<uint32_t>(fields[6]) << 24;
    }
    *workingCounter = GetReturn<uint16_t>(*command, counterIndex);
    // Done last and whatever the outcome, so a failed run leaves its error with the caller.
    CopyError(*command, errorInfo);
    return ran;
}

bool CEtherCatMailboxCommands::ProcessFoeCommand(uint32_t commandId, CProtocolStackManager* manager,
                                                 uint32_t psHandle, uintptr_t transactionHandle,
                                                 const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                                                 SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader,
                                                 uint16_t* foeHeaderOut, uint32_t field, uint32_t* fieldOut,
                                                 const std::vector<uint8_t>* bytes, std::vector<uint8_t>* bytesOut,
                                                 bool limitToGiven, uint16_t* workingCounter, uint8_t keepLock,
                                                 CErrorInfo* errorInfo)
{
    // Serves all four FoE wrappers. field is the 32-bit value at 11, a password or a packet
    // number; null bytes mean a telegram without a byte block, and a null fieldOut means the
    // returned field is not wanted. No time-out is set here, unlike in ProcessSdoCommand.
    CCommand_PS_EtherCAT* command = Find(commandId);
    if (command == nullptr || manager == nullptr || mailboxOut == nullptr || foeHeaderOut == nullptr ||
        workingCounter == nullptr)
    {
        return false;
    }
    SetHeaders(*command, pdu, mailbox, foeHeader);
    SetInput(*command, kService, field);
    if (bytes != nullptr)
    {
        // Sized by the vector itself and not by the mailbox length, so the caller has to keep
        // mailbox.length in step with it.
        SetBytes(*command, 12, *bytes, static_cast<uint32_t>(bytes->size()));
    }
    // Working counter and KeepLock stand at 13 and 14 for all four telegrams, also for the
    // acknowledge, which leaves 12 unfilled.
    SetInput(*command, 13, *workingCounter);
    SetInput(*command, 14, keepLock);

    const bool ran = Run(*command, manager, psHandle, transactionHandle);
    GetHeaders(*command, mailboxOut, foeHeaderOut);
    if (fieldOut != nullptr)
    {
        *fieldOut = GetReturn<uint32_t>(*command, kService);
    }
    if (bytes != nullptr && bytesOut != nullptr)
    {
        const auto given = static_cast<uint32_t>(bytes->size());
        // With the limit, 100 bytes given and 40 returned yield 40, and 120 returned yield 100.
        // Without it the result has the given size whatever came back.
        const uint32_t count = limitToGiven ? std::min(command->GetReturnParameterLength(12), given) : given;
        GetReturnBytes(*command, 12, count, *bytesOut);
    }
    *workingCounter = GetReturn<uint16_t>(*command, 13);
    CopyError(*command, errorInfo);
    return ran;
}

bool CEtherCatMailboxCommands::ProcessFoeReadRequest(CProtocolStackManager* manager, uint32_t psHandle,
                                                     uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                                                     const SEtherCatMailboxHeader& mailbox,
                                                     SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader,
                                                     uint16_t* foeHeaderOut, uint32_t password,
                                                     const std::vector<uint8_t>& fileName,
                                                     std::vector<uint8_t>* fileNameOut, uint16_t* workingCounter,
                                                     CErrorInfo* errorInfo)
{
    // The null after the password is fieldOut: the returned password is not handed to the caller.
    // The false keeps the returned name at the size of the one sent.
    return ProcessFoeCommand(EtherCat::kFoeReadRequest, manager, psHandle, transactionHandle, pdu, mailbox,
                             mailboxOut, foeHeader, foeHeaderOut, password, nullptr, &fileName, fileNameOut, false,
                             workingCounter, kKeepLock, errorInfo);
}

bool CEtherCatMailboxCommands::ProcessFoeWriteRequest(CProtocolStackManager* manager, uint32_t psHandle,
                                                      uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                                                      const SEtherCatMailboxHeader& mailbox,
                                                      SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader,
                                                      uint16_t* foeHeaderOut, uint32_t password,
                                                      const std::vector<uint8_t>& fileName,
                                                      std::vector<uint8_t>* fileNameOut, uint16_t* workingCounter,
                                                      uint8_t keepLock, CErrorInfo* errorInfo)
{
    return ProcessFoeCommand(EtherCat::kFoeWriteRequest, manager, psHandle, transactionHandle, pdu, mailbox,
                             mailboxOut, foeHeader, foeHeaderOut, password, nullptr, &fileName, fileNameOut, false,
                             workingCounter, keepLock, errorInfo);
}

bool CEtherCatMailboxCommands::ProcessFoeDataRequest(CProtocolStackManager* manager, uint32_t psHandle,
                                                     uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                                                     const SEtherCatMailboxHeader& mailbox,
                                                     SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader,
                                                     uint16_t* foeHeaderOut, uint32_t packetNumber,
                                                     uint32_t* packetNumberOut, std::vector<uint8_t>* data,
                                                     uint16_t* workingCounter, uint8_t keepLock, CErrorInfo* errorInfo)
{
    // ProcessFoeCommand takes null for both as "not wanted", so the wrapper has to refuse them
    // itself.
    if (packetNumberOut == nullptr || data == nullptr)
    {
        return false;
    }
    // data is both input and output. The copy holds the bytes sent, whose count limits the answer,
    // while data receives the returned ones.
    const std::vector<uint8_t> given = *data;
    return ProcessFoeCommand(EtherCat::kFoeDataRequest, manager, psHandle, transactionHandle, pdu, mailbox,
                             mailboxOut, foeHeader, foeHeaderOut, packetNumber, packetNumberOut, &given, data, true,
                             workingCounter, keepLock, errorInfo);
}

bool CEtherCatMailboxCommands::ProcessFoeAckRequest(CProtocolStackManager* manager, uint32_t psHandle,
                                                    uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                                                    const SEtherCatMailboxHeader& mailbox,
                                                    SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader,
                                                    uint16_t* foeHeaderOut, uint32_t packetNumber,
                                                    uint32_t* packetNumberOut, uint16_t* workingCounter,
                                                    uint8_t keepLock, CErrorInfo* errorInfo)
{
    // Both byte vectors are null, as an acknowledge carries nothing but its packet number.
    return ProcessFoeCommand(EtherCat::kFoeAckRequest, manager, psHandle, transactionHandle, pdu, mailbox,
                             mailboxOut, foeHeader, foeHeaderOut, packetNumber, packetNumberOut, nullptr, nullptr,
                             false, workingCounter, keepLock, errorInfo);
}

bool CEtherCatMailboxCommands::IsSameSdoHeader(const SEtherCatSdoRecord& sent, const SEtherCatSdoRecord& answered)
{
    constexpr uint8_t kToggle = 0x10;
    // The XOR leaves the bits that differ and the mask drops the toggle: 0x60 against 0x70 leaves
    // 0x10 and counts as the same, 0x40 against 0x80 leaves 0xC0 and does not.
    return ((sent.command ^ answered.command) & ~kToggle) == 0 && sent.index == answered.index &&
           sent.subIndex == answered.subIndex;
}

bool CEtherCatMailboxCommands::IsAnsweredMailbox(const SEtherCatMailboxHeader& sent,
                                                 const SEtherCatMailboxHeader& answered, uint16_t answeredCoeHeader,
                                                 uint8_t service)
{
    // The mailbox counter is not compared, so type bytes 0x13 and 0x23 match, both being type 3.
    // The mailbox length, the low six priority bits and bits 9 to 11 of the CoE header are left
    // out as well.
    return answered.address == sent.address && (answered.priority & 0xC0) == (sent.priority & 0xC0) &&
           (answered.typeCount & 0x0F) == (sent.typeCount & 0x0F) && (answeredCoeHeader & kCoeNumberMask) == 0 &&
           (answeredCoeHeader >> 12) == service;
}

bool CEtherCatMailboxCommands::AbortSdoTransfer(CProtocolStackManager* manager, uint32_t psHandle,
                                                uintptr_t transactionHandle, EEtherCatGatewayClass gatewayClass,
                                                uint16_t stationAddress, uint16_t writeMailboxStart,
                                                uint16_t writeMailboxSize, uint8_t mailboxCounter, uint16_t index,
                                                uint8_t subIndex, uint32_t abortCode, CErrorInfo* errorInfo,
                                                uint32_t timeout)
{
    const CCommunicationMessageLevel level(3);
    Log(LogTypeInfo, level, "Begin Command: AbortSdoTransfer\n");
    SEtherCatSdoRecord record;
    record.command = kSdoAbort;
    record.index = index;
    record.subIndex = subIndex;
    record.value = abortCode;
    SEtherCatMailboxHeader mailbox;
    // CoE header 2, command byte 1, index 2, subindex 1 and abort code 4 make 10. Address and
    // priority keep their default of 0.
    mailbox.length = 10;
    // The counter takes bits 4 to 6: a counter of 5 gives 0x53. The mask keeps a larger one out of
    // bit 7, so 9 is sent as 1 and gives 0x13.
    mailbox.typeCount = static_cast<uint8_t>(kCoeType | (mailboxCounter & 0x07) << 4);
    SEtherCatPduHeader pdu;
    pdu.cmd = kFpwr;
    // Taking the index advances the counter of the gateway class, even when the abort then fails.
    pdu.idx = CEtherCatEscRegisterRequests::NextDatagramIndex(gatewayClass);
    pdu.adp = stationAddress;
    pdu.ado = writeMailboxStart;
    // The datagram spans the whole write mailbox and not just the 16 bytes of the telegram (6 of
    // header, 10 of data). LEN has eleven bits in the length word; the mask keeps a larger size
    // out of the flag bits above them.
    pdu.len = static_cast<uint16_t>(writeMailboxSize & 0x07FF);
    SEtherCatMailboxHeader mailboxOut;
    uint16_t coeOut = 0;
    SEtherCatSdoRecord recordOut;
    uint16_t workingCounter = 0;
    // The echo is checked only after a successful run. A write datagram comes back with the data
    // it carried, so service 2, that of a request, is expected and not 3. The abort code in the
    // echo is not compared.
    const bool result = ProcessSdoCommand(EtherCat::kAbortSdoTransferRequest, manager, psHandle, transactionHandle,
                                          pdu, mailbox, &mailboxOut, kCoeSdoRequest, &coeOut, record, &recordOut,
                                          &workingCounter, errorInfo, timeout) &&
                        IsAnsweredMailbox(mailbox, mailboxOut, coeOut, 2) && IsSameSdoHeader(record, recordOut);
    Log(LogTypeInfo, level, "End Command: AbortSdoTransfer");
    return result;
}
