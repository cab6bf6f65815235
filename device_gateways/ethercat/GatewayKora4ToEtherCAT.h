// CGatewayKora4ToEtherCAT: carries the device commands of the Kora4 family (and of the Quel
// devices) over "EtherCAT-CoE". The object dictionary commands become CoE SDO exchanges that the
// gateway assembles itself (mailbox header, CoE header, SDO bytes) and runs through the shared
// SDO engine: a request written into the slave's write mailbox, its echo checked, the read
// mailbox polled until the answer matches, the slave aborts or the time-out ends. The register
// and state-machine commands become single ESC register datagrams; "Init ESM" hands the slave's
// identity and SyncManager and FMMU configuration to a state machine, from which later object
// access takes its mailboxes (the boot mailboxes while the slave is in BOOT). The file commands
// run over FoE through the shared file transfer engine.
//
// A segmented transfer keeps the gateway lock and the locks below for the command's owner from
// the initiating command to the last segment, a failure or AbortTransfer.
#pragma once

#include "device_gateways/ethercat/EtherCatEsmExecutor.h"
#include "device_gateways/ethercat/EtherCatFoeTransfer.h"
#include "device_gateways/ethercat/EtherCatSdoExchange.h"
#include "device_gateways/ethercat/Kora4EtherCatStateMachine.h"
#include "device_gateways/serial_canopen/GatewayDCStoPS.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGatewayKora4ToEtherCAT : public CGatewayDCStoPS
{
public:
    static constexpr uint32_t kReadObject = 0x70010;
    static constexpr uint32_t kInitiateSegmentedRead = 0x70011;
    static constexpr uint32_t kSegmentedRead = 0x70012;
    static constexpr uint32_t kWriteObject = 0x70013;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x70014;
    static constexpr uint32_t kSegmentedWrite = 0x70015;
    static constexpr uint32_t kAbortTransfer = 0x70016;
    static constexpr uint32_t kReadRegister = 0x70050;
    static constexpr uint32_t kWriteRegister = 0x70051;
    static constexpr uint32_t kInitEsm = 0x70060;
    static constexpr uint32_t kChangeEsmState = 0x70061;
    static constexpr uint32_t kGetEsmState = 0x70062;
    static constexpr uint32_t kReadFile = 0x70070;
    static constexpr uint32_t kWriteFile = 0x70071;
    static constexpr uint32_t kInitiateSegmentedWriteFile = 0x70072;
    static constexpr uint32_t kInitiateSegmentedReadFile = 0x70073;
    static constexpr uint32_t kSegmentWriteFile = 0x70074;
    static constexpr uint32_t kSegmentReadFile = 0x70075;

    CGatewayKora4ToEtherCAT();
    ~CGatewayKora4ToEtherCAT() override;

    // The layer numbers and settings; not the state machine, the ESM state or the mailboxes.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    int SetLayerParameterStack(CCommandRoot* command) override;

private:
    using Handler = bool (CGatewayKora4ToEtherCAT::*)(CCommandRoot& command, const SEtherCatTarget& target);
    struct SHandler
    {
        uint32_t commandId;
        Handler handler;
    };
    static const SHandler kHandlers[];

    // Object dictionary.
    bool ReadObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target);
    // State machine and registers.
    bool InitEsm(CCommandRoot& command, const SEtherCatTarget& target);
    bool GetEsmState(CCommandRoot& command, const SEtherCatTarget& target);
    bool ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target);
    bool ReadEscRegister(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteEscRegister(CCommandRoot& command, const SEtherCatTarget& target);
    // Files, over FoE, with the mailboxes refreshed under the lock.
    bool FileCommand(CCommandRoot& command, const SEtherCatTarget& target);

    // The frame of an object dictionary command: the begin line, the gateway lock (which a
    // segment's owner must hold already), the mailboxes and the station address; then the
    // exchange (whether it matched, the slave's abort code, the error), the result and
    // "errorCode", finish (the other returns and the locks it releases) and the end line.
    using ObjectExchange = std::function<bool(uint16_t station, uint32_t& code, CErrorInfo& errorInfo)>;
    bool RunObjectCommand(CCommandRoot& command, const char* word, bool segment, const ObjectExchange& exchange,
                          const std::function<void(bool ok)>& finish);
    // The start of an object dictionary command after its lock: the mailboxes and the station
    // address; false (with the error) when the mailboxes cannot carry CoE.
    bool BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo& errorInfo);
    // The mailboxes from the state machine: the boot ones in BOOT, else the standard ones.
    void RefreshMailboxConfiguration();
    // Sets the result and the error code as return 0.
    void Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code);
    // Releases the locks below and the gateway lock.
    void ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target);
    // One exchange with the command's time-out: whether it matched, the slave's abort code and
    // the error, and the whole result.
    CEtherCatSdoExchange::SResult Exchange(const SEtherCatTarget& target, const CCommandRoot& command,
                                           uint16_t station, const CEtherCatSdoExchange::SRequest& request,
                                           bool& matched, uint32_t& abortCode, CErrorInfo& errorInfo);
    // One register access of "ReadRegister" or "WriteRegister".
    bool AccessEscRegister(CCommandRoot& command, const SEtherCatTarget& target, bool write);
    void SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const;

    CEtherCatSdoExchange m_exchange;
    CEtherCatFoeTransfer m_files;
    CEtherCatEscRegisterRequests m_registers{EEtherCatGatewayClass::Kora4};
    CEtherCatEsmExecutor m_executor{m_registers};
    CCommand_PS_EtherCAT* m_unlockCommand = nullptr;
    std::unique_ptr<CKora4EtherCatStateMachine> m_stateMachine;
    uint16_t m_esmState = 0;
    SEtherCatMailboxConfiguration m_mailboxes;
    // The object of the segmented transfer that is open, which an abort of a segment names.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    // The bytes of the open upload still to come, as its initiate announced them.
    uint32_t m_transferRemaining = CEtherCatSdoExchange::kUnknownSize;
};
