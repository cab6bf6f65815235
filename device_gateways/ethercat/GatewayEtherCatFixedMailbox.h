// CGatewayEtherCatFixedMailbox: the base of the Kora3 and Soriv gateways on "EtherCAT-CoE". Their
// device commands have one layout (numbered from the family's base id): the object dictionary
// commands with separate "toggle" and "moreSegments" inputs and data in the download initiate;
// the ESC register commands; and "Init ESM" and "Change ESM State". The mailboxes are 0x1000
// (write) and 0x1400 (read) of 0x400 bytes until "Change ESM State" takes the SyncManager images
// of the last "Init ESM"; an upload segment's answer must equal the expected command byte whole.
// A family record holds what the two families do not share.
#pragma once

#include "device_gateways/ethercat/EtherCatStateMachine.h"
#include "device_gateways/ethercat/GatewayEtherCatDevice.h"

#include <cstdint>
#include <memory>

// What sets the Kora3 and the Soriv gateway apart.
struct SEtherCatFixedMailboxFamily
{
    SEtherCatDeviceFamily device;
    // The id of "ReadObject"; the other commands follow at their offsets.
    uint32_t commandBase;
    std::unique_ptr<CEtherCatStateMachine> (*makeStateMachine)();
};

class CGatewayEtherCatFixedMailbox : public CGatewayEtherCatDevice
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

protected:
    explicit CGatewayEtherCatFixedMailbox(const SEtherCatFixedMailboxFamily& family);

private:
    using Handler = bool (CGatewayEtherCatFixedMailbox::*)(CCommandRoot& command, const SEtherCatTarget& target);
    struct SHandler
    {
        uint32_t offset;
        Handler handler;
    };
    static const SHandler kHandlers[];

    bool RunCommand(CCommandRoot& command, const SEtherCatTarget& target) override;
    // Complete access when the family offers it and the command asks for it.
    bool CompleteAccess(const CCommandRoot& command) const override;
    void EscRegisterLogWords(bool write, bool byStation, std::string& begin, std::string& end) const override;

    // Object dictionary.
    bool WriteObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target);
    // The state machine.
    bool InitEsm(CCommandRoot& command, const SEtherCatTarget& target);
    bool ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target);

    const SEtherCatFixedMailboxFamily& m_family;
    std::unique_ptr<CEtherCatStateMachine> m_stateMachine;
};
