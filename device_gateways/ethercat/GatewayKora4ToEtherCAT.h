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

#include "device_gateways/ethercat/GatewayEtherCatDevice.h"
#include "device_gateways/ethercat/Kora4EtherCatStateMachine.h"

#include <cstdint>
#include <memory>

class CGatewayKora4ToEtherCAT : public CGatewayEtherCatDevice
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

private:
    using Handler = bool (CGatewayKora4ToEtherCAT::*)(CCommandRoot& command, const SEtherCatTarget& target);
    struct SHandler
    {
        uint32_t commandId;
        Handler handler;
    };
    static const SHandler kHandlers[];

    bool RunCommand(CCommandRoot& command, const SEtherCatTarget& target) override;
    // Files run with the mailboxes refreshed under the lock.
    SEtherCatMailboxConfiguration FileMailboxes() override;
    // The mailboxes and the station address; false (with the error) when the mailboxes cannot
    // carry CoE.
    bool BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo& errorInfo) override;

    // Object dictionary.
    bool SegmentRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target);
    // The state machine.
    bool InitEsm(CCommandRoot& command, const SEtherCatTarget& target);
    bool GetEsmState(CCommandRoot& command, const SEtherCatTarget& target);
    bool ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target);

    // The mailboxes from the state machine: the boot ones in BOOT, else the standard ones.
    void RefreshMailboxConfiguration();

    std::unique_ptr<CKora4EtherCatStateMachine> m_stateMachine;
    uint16_t m_esmState = 0;
};
