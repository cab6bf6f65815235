// CEtherCatMailboxCommands: the CoE SDO and FoE telegrams of an EtherCAT device gateway. It keeps
// one pre-built "EtherCAT-CoE" command per service and fills and runs them through the wrappers:
// each copies the fields its caller chose into the command's inputs, runs it on the protocol
// stack manager and copies the returned fields back; it judges nothing. The SDO wrappers always
// keep the gateway lock ("KeepLock" 1), the abort never; the FoE write, data and acknowledge
// wrappers leave that to their caller. Beside them: the comparison of an SDO header with its echo,
// the header checks of an answered mailbox, and the SDO abort a gateway sends on its own account.
#pragma once

#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorInfo.h"
#include "protocol/Command_PS_EtherCAT.h"
#include "protocol/EtherCatEscRegisterRequests.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CProtocolStackManager;

// The datagram header of a telegram (LEN is the whole length word).
struct SEtherCatPduHeader
{
    uint8_t cmd = 0;
    uint8_t idx = 0;
    uint16_t adp = 0;
    uint16_t ado = 0;
    uint16_t len = 0;
    uint16_t irq = 0;
};

// The mailbox header: the bytes of mailbox data behind it, the address, the channel and priority
// byte and the type and counter byte.
struct SEtherCatMailboxHeader
{
    uint16_t length = 0;
    uint16_t address = 0;
    uint8_t priority = 0;
    uint8_t typeCount = 0;
};

// The SDO service part: the command byte, the object's index and subindex, the 32-bit field
// (expedited data, complete size, abort code or reserved) and the bytes behind it: the data of a
// normal transfer, or the data or 7 reserved bytes behind a segment's command byte.
struct SEtherCatSdoRecord
{
    uint8_t command = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint32_t value = 0;
    std::vector<uint8_t> data;
};

class CEtherCatMailboxCommands
{
public:
    // CoE headers of a request and of a response; the SDO abort command byte.
    static constexpr uint16_t kCoeSdoRequest = 0x2000;
    static constexpr uint16_t kCoeSdoResponse = 0x3000;
    static constexpr uint8_t kSdoAbort = 0x80;
    // The ids of the commands kept: from the first SDO telegram to the FoE acknowledge request.
    static constexpr uint32_t kFirstCommandId = CCommand_PS_EtherCAT::kSdoDownloadExpeditedRequest;
    static constexpr uint32_t kCommandSlots = CCommand_PS_EtherCAT::kFoeAckRequest - kFirstCommandId + 1;

    // The 13 SDO commands, and with FoE the read, write, data and acknowledge requests.
    explicit CEtherCatMailboxCommands(bool withFoe);
    ~CEtherCatMailboxCommands();
    CEtherCatMailboxCommands(const CEtherCatMailboxCommands&) = delete;
    CEtherCatMailboxCommands& operator=(const CEtherCatMailboxCommands&) = delete;

    // Runs one SDO telegram (0x40010 to 0x40023). The mailbox length sizes the bytes behind the
    // fixed part: L - 10 of a normal transfer's data, L - 3 of a segment's; the returned ones are
    // sized by the returned L in the same way (zeros where the answer has fewer). An abort that
    // answers a segment telegram gets its index, subindex and code from the bytes behind its
    // command byte, as those of any other abort. False without
    // running anything when the command is not pre-built or an out value is missing. The command
    // runs with the time-out given (milliseconds; kNoTimeout: the protocol stack's).
    bool ProcessSdoCommand(uint32_t commandId, CProtocolStackManager* manager, uint32_t psHandle,
                           uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                           const SEtherCatMailboxHeader& mailbox, SEtherCatMailboxHeader* mailboxOut,
                           uint16_t coeHeader, uint16_t* coeHeaderOut, const SEtherCatSdoRecord& record,
                           SEtherCatSdoRecord* recordOut, uint16_t* workingCounter, CErrorInfo* errorInfo,
                           uint32_t timeout = CCommandRoot::kNoTimeout);

    // FoE read and write requests: password and file name; the returned file name has the same
    // byte count. The read request always keeps the lock.
    bool ProcessFoeReadRequest(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle,
                               const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                               SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader, uint16_t* foeHeaderOut,
                               uint32_t password, const std::vector<uint8_t>& fileName,
                               std::vector<uint8_t>* fileNameOut, uint16_t* workingCounter, CErrorInfo* errorInfo);
    bool ProcessFoeWriteRequest(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle,
                                const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                                SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader, uint16_t* foeHeaderOut,
                                uint32_t password, const std::vector<uint8_t>& fileName,
                                std::vector<uint8_t>* fileNameOut, uint16_t* workingCounter, uint8_t keepLock,
                                CErrorInfo* errorInfo);
    // FoE data: the packet number and the data; at most as many bytes come back as were given.
    bool ProcessFoeDataRequest(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle,
                               const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                               SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader, uint16_t* foeHeaderOut,
                               uint32_t packetNumber, uint32_t* packetNumberOut, std::vector<uint8_t>* data,
                               uint16_t* workingCounter, uint8_t keepLock, CErrorInfo* errorInfo);
    bool ProcessFoeAckRequest(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle,
                              const SEtherCatPduHeader& pdu, const SEtherCatMailboxHeader& mailbox,
                              SEtherCatMailboxHeader* mailboxOut, uint16_t foeHeader, uint16_t* foeHeaderOut,
                              uint32_t packetNumber, uint32_t* packetNumberOut, uint16_t* workingCounter,
                              uint8_t keepLock, CErrorInfo* errorInfo);

    // The pre-built commands run with this lock owner and these layer parameters.
    void SetLayerParameterStack(const CLayerParameterStack& stack);

    // Whether an answered SDO header is the one sent: the command bytes without the toggle bit
    // (0x10), the index and the subindex; the 32-bit fields are not compared.
    static bool IsSameSdoHeader(const SEtherCatSdoRecord& sent, const SEtherCatSdoRecord& answered);
    // The header checks of an answered mailbox: the address and the top two priority bits as
    // sent, the same type (low four bits), CoE number 0 and the service (2 for the echo of a
    // request, 3 for a response).
    static bool IsAnsweredMailbox(const SEtherCatMailboxHeader& sent, const SEtherCatMailboxHeader& answered,
                                  uint16_t answeredCoeHeader, uint8_t service);

    // The SDO abort a gateway sends on its own account: an FPWR of the abort into the station's
    // write mailbox (start and size given, the mailbox counter in the type byte), with the next
    // IDX of the gateway class. True when it went through and its echo is the abort sent. It
    // takes and keeps no lock and polls no answer.
    bool AbortSdoTransfer(CProtocolStackManager* manager, uint32_t psHandle, uintptr_t transactionHandle,
                          EEtherCatGatewayClass gatewayClass, uint16_t stationAddress, uint16_t writeMailboxStart,
                          uint16_t writeMailboxSize, uint8_t mailboxCounter, uint16_t index, uint8_t subIndex,
                          uint32_t abortCode, CErrorInfo* errorInfo, uint32_t timeout = CCommandRoot::kNoTimeout);

private:
    CCommand_PS_EtherCAT* Find(uint32_t commandId) const;
    bool ProcessFoeCommand(uint32_t commandId, CProtocolStackManager* manager, uint32_t psHandle,
                           uintptr_t transactionHandle, const SEtherCatPduHeader& pdu,
                           const SEtherCatMailboxHeader& mailbox, SEtherCatMailboxHeader* mailboxOut,
                           uint16_t foeHeader, uint16_t* foeHeaderOut, uint32_t field, uint32_t* fieldOut,
                           const std::vector<uint8_t>* bytes, std::vector<uint8_t>* bytesOut, bool limitToGiven,
                           uint16_t* workingCounter, uint8_t keepLock, CErrorInfo* errorInfo);

    // The commands stand at their id's offset from kFirstCommandId; ids not built stay empty.
    std::array<std::unique_ptr<CCommand_PS_EtherCAT>, kCommandSlots> m_commands;
};
