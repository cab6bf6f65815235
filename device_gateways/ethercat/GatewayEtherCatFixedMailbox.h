// CGatewayEtherCatFixedMailbox: the base of the Kora3 and Soriv gateways on "EtherCAT-CoE". Their
// device commands have one layout (numbered from the family's base id): the object dictionary
// commands with separate "toggle" and "moreSegments" inputs and data in the download initiate,
// which become CoE SDO exchanges run through the shared SDO engine; the ESC register commands;
// and "Init ESM" and "Change ESM State". The mailboxes are 0x1000 (write) and 0x1400 (read) of
// 0x400 bytes until "Change ESM State" takes the SyncManager images of the last "Init ESM"; an
// upload segment's answer must equal the expected command byte whole. A family with file commands
// runs them over FoE through the shared file transfer engine, with the mailboxes the gateway
// holds. A family record holds what the two families do not share.
//
// A segmented transfer keeps the gateway lock and the locks below for the command's owner from
// the initiating command to the last segment, a failure or AbortTransfer.
#pragma once

#include "device_gateways/ethercat/EtherCatEsmExecutor.h"
#include "device_gateways/ethercat/EtherCatFoeTransfer.h"
#include "device_gateways/ethercat/EtherCatSdoExchange.h"
#include "device_gateways/ethercat/EtherCatStateMachine.h"
#include "device_gateways/serial_canopen/GatewayDCStoPS.h"

#include <cstdint>
#include <functional>
#include <memory>

// What sets the Kora3 and the Soriv gateway apart.
struct SEtherCatFixedMailboxFamily
{
    // The id of "ReadObject"; the other commands follow at their offsets.
    uint32_t commandBase;
    const char* className;
    const char* producerName;
    SEtherCatSdoTraits traits;
    // Whether the unlock-mailbox service is journaled.
    bool journaledUnlock;
    // The file commands; none without.
    const SEtherCatFoeTraits* files;
    std::unique_ptr<CEtherCatStateMachine> (*makeStateMachine)();
};

class CGatewayEtherCatFixedMailbox : public CGatewayDCStoPS
{
public:
    // Offsets from the family's base id.
    static constexpr uint32_t kReadObject = 0x10;
    static constexpr uint32_t kWriteObject = 0x11;
    static constexpr uint32_t kInitiateSegmentedRead = 0x12;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x13;
    static constexpr uint32_t kSegmentRead = 0x14;
    static constexpr uint32_t kSegmentWrite = 0x15;
    static constexpr uint32_t kAbortTransfer = 0x16;
    static constexpr uint32_t kReadRegister = 0x20;
    static constexpr uint32_t kWriteRegister = 0x21;
    static constexpr uint32_t kInitEsm = 0x30;
    static constexpr uint32_t kChangeEsmState = 0x31;

    ~CGatewayEtherCatFixedMailbox() override;

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    int SetLayerParameterStack(CCommandRoot* command) override;

protected:
    explicit CGatewayEtherCatFixedMailbox(const SEtherCatFixedMailboxFamily& family);

    // The begin and end lines of a command.
    void LogBegin(const char* word) const;
    static void LogEnd(const char* word);
    // Sets the result and the error code as return 0.
    static void Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code);
    // Releases the locks below and the gateway lock.
    void ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target);
    void SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const;

    CEtherCatSdoExchange& GetExchange() { return m_exchange; }

private:
    using Handler = bool (CGatewayEtherCatFixedMailbox::*)(CCommandRoot& command, const SEtherCatTarget& target);
    struct SHandler
    {
        uint32_t offset;
        Handler handler;
    };
    static const SHandler kHandlers[];

    // Object dictionary.
    bool ReadObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target);
    // Registers and the state machine.
    bool ReadEscRegister(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteEscRegister(CCommandRoot& command, const SEtherCatTarget& target);
    bool AccessEscRegister(CCommandRoot& command, const SEtherCatTarget& target, bool write);
    bool InitEsm(CCommandRoot& command, const SEtherCatTarget& target);
    bool ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target);

    // The frame of an object dictionary command: the begin line, the gateway lock (which a
    // segment's owner must hold already) and the station address; then the exchange (whether it
    // matched, the slave's abort code, the error), the result and "errorCode", finish (the other
    // returns and the locks it releases) and the end line.
    using ObjectExchange = std::function<bool(uint16_t station, uint32_t& code, CErrorInfo& errorInfo)>;
    bool RunObjectCommand(CCommandRoot& command, const char* word, bool segment, const ObjectExchange& exchange,
                          const std::function<void(bool ok)>& finish);
    // One exchange with the command's time-out; whether it matched.
    bool Exchange(const SEtherCatTarget& target, const CCommandRoot& command, uint16_t station,
                  const CEtherCatSdoExchange::SRequest& request, CEtherCatSdoExchange::SResult& result,
                  uint32_t& abortCode, CErrorInfo& errorInfo);

    const SEtherCatFixedMailboxFamily& m_family;
    CEtherCatSdoExchange m_exchange;
    std::unique_ptr<CEtherCatFoeTransfer> m_files;
    CEtherCatEscRegisterRequests m_registers;
    CEtherCatEsmExecutor m_executor{m_registers};
    CCommand_PS_EtherCAT* m_unlockCommand = nullptr;
    std::unique_ptr<CEtherCatStateMachine> m_stateMachine;
    SEtherCatMailboxConfiguration m_mailboxes{0x1000, 0x400, 0x1400, 0x400};
    // The object of the segmented transfer that is open, which an abort of a segment names.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    // The bytes of the open upload still to come, as its initiate announced them.
    uint32_t m_transferRemaining = CEtherCatSdoExchange::kUnknownSize;
};
