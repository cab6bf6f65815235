// The simulator's EtherCAT slave, as the EtherCAT data link layer and the slave controller's
// register description define it: 64 KiB of register and process memory with the configured
// station address at 0x0010; the datagrams APRD, APWR, FPRD, FPWR, BRD, BWR, LRD and LWR (and the
// read-write forms) addressed by position, station address, broadcast or through the FMMUs
// (0x0600), each access counted in the working counter; SyncManager 0 (0x0800) as the write
// mailbox, which refuses writes while full, and SyncManager 1 (0x0808) as the read mailbox, which
// refuses reads while empty, both placed and sized by their registers. A full write mailbox goes
// to the CoE or the FoE server by its type, whose answer fills the read mailbox once that is free
// (a CoE answer held back by a fault after as many polls as the fault says). The slave's SII
// EEPROM (read through 0x0502 to 0x050B) holds its identity and mailboxes; the mailbox
// SyncManagers start as its standard mailboxes. AL control (0x0120) requests a state of the
// EtherCAT state machine; AL status (0x0130) shows it, and a refused request sets the error bit
// 0x10 and the AL status code (0x0134) until a request acknowledges it.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimEtherCatCoeServer.h"
#include "simulator/SimEtherCatFoeServer.h"
#include "simulator/SimEtherCatSii.h"

#include <cstdint>
#include <optional>
#include <vector>

class CSimEtherCatSlave
{
public:
    static constexpr size_t kMemorySize = 0x10000;
    static constexpr uint16_t kStationAddress = 0x0010;
    static constexpr uint16_t kAlControl = 0x0120;
    static constexpr uint16_t kAlStatus = 0x0130;
    static constexpr uint16_t kAlStatusCode = 0x0134;
    static constexpr uint16_t kEepromControl = 0x0502;
    static constexpr uint16_t kEepromAddress = 0x0504;
    static constexpr uint16_t kEepromData = 0x0508;
    static constexpr uint16_t kFmmus = 0x0600;
    static constexpr uint16_t kSyncManagers = 0x0800;

    // AL status codes of refused requests.
    static constexpr uint16_t kInvalidStateChange = 0x0011;
    static constexpr uint16_t kUnknownState = 0x0012;
    static constexpr uint16_t kInvalidBootstrapMailboxes = 0x0015;
    static constexpr uint16_t kInvalidMailboxes = 0x0016;

    // The family chooses the mailboxes of the SII.
    CSimEtherCatSlave(CSimDevice& device, const CSimFaultPlan& faults, const CStdStr& family);

    // Processes the datagrams of one frame (the bytes behind the 2-byte frame header) in place:
    // the read data, the incremented position addresses and working counters. Bytes behind a
    // datagram that does not fit stay as they are.
    void ProcessDatagrams(std::vector<uint8_t>& datagrams);

    const std::vector<uint8_t>& GetMemory() const { return m_memory; }
    // The files of the FoE server.
    CSimEtherCatFoeServer& GetFileServer() { return m_files; }

private:
    struct SRange
    {
        uint32_t start;
        uint32_t length;
    };

    // Whether the access was taken (it then counts in the working counter).
    bool Read(uint32_t address, uint8_t* data, uint32_t length, bool combine);
    bool ReadMemory(uint32_t address, uint8_t* data, uint32_t length, bool combine);
    bool Write(uint32_t address, const uint8_t* data, uint32_t length);
    // The logical access through the FMMUs of that direction (1 read, 2 write).
    bool LogicalAccess(uint32_t logical, uint8_t* data, uint32_t length, uint8_t direction);
    SRange Mailbox(int syncManager) const;
    bool IsFull(int syncManager) const;
    void SetFull(int syncManager, bool full);
    // A full write mailbox goes to the CoE server when the read mailbox is free (and no answer is
    // held back); an answer that the CoE server holds back waits for its polls.
    void ServeWriteMailbox();
    void PutIntoReadMailbox(const std::vector<uint8_t>& answer);
    // The master's writes to registers with a function: EEPROM commands and AL control.
    void AfterRegisterWrite(uint32_t address, uint32_t length);
    void RequestState(uint16_t control);
    // Whether SyncManagers 0 and 1 are active mailboxes of at least the SII's sizes at its
    // addresses (the bootstrap words or the standard ones).
    bool HasMailboxes(uint32_t siiWords, bool exact) const;

    CSimEtherCatCoeServer m_server;
    CSimEtherCatFoeServer m_files;
    CSimEtherCatSii m_sii;
    std::vector<uint8_t> m_memory;
    std::optional<std::vector<uint8_t>> m_heldAnswer;
    uint32_t m_heldPolls = 0;
};
