// The simulator's EtherCAT slave, as the EtherCAT data link layer and the slave controller's
// register description define it: 64 KiB of register and process memory with the configured
// station address at 0x0010; the datagrams APRD, APWR, FPRD, FPWR, BRD, BWR, LRD and LWR (and the
// read-write forms) addressed by position, station address, broadcast or through the FMMUs
// (0x0600), each access counted in the working counter; SyncManager 0 (0x0800) as the write
// mailbox, which refuses writes while full, and SyncManager 1 (0x0808) as the read mailbox, which
// refuses reads while empty, both placed and sized by their registers. A full write mailbox goes
// to the CoE server, whose answer fills the read mailbox once that is free.
#pragma once

#include "simulator/SimEtherCatCoeServer.h"

#include <cstdint>
#include <vector>

class CSimEtherCatSlave
{
public:
    static constexpr size_t kMemorySize = 0x10000;
    static constexpr uint16_t kStationAddress = 0x0010;
    static constexpr uint16_t kFmmus = 0x0600;
    static constexpr uint16_t kSyncManagers = 0x0800;
    // The mailboxes after power-up: the write mailbox at 0x1000, the read mailbox at 0x1400.
    static constexpr uint16_t kWriteMailboxStart = 0x1000;
    static constexpr uint16_t kReadMailboxStart = 0x1400;
    static constexpr uint16_t kMailboxSize = 0x0400;

    CSimEtherCatSlave(CSimDevice& device, const CSimFaultPlan& faults);

    // Processes the datagrams of one frame (the bytes behind the 2-byte frame header) in place:
    // the read data, the incremented position addresses and working counters. Bytes behind a
    // datagram that does not fit stay as they are.
    void ProcessDatagrams(std::vector<uint8_t>& datagrams);

    const std::vector<uint8_t>& GetMemory() const { return m_memory; }

private:
    struct SRange
    {
        uint32_t start;
        uint32_t length;
    };

    // Whether the access was taken (it then counts in the working counter).
    bool Read(uint32_t address, uint8_t* data, uint32_t length, bool combine);
    bool Write(uint32_t address, const uint8_t* data, uint32_t length);
    // The logical access through the FMMUs of that direction (1 read, 2 write).
    bool LogicalAccess(uint32_t logical, uint8_t* data, uint32_t length, uint8_t direction);
    SRange Mailbox(int syncManager) const;
    bool IsFull(int syncManager) const;
    void SetFull(int syncManager, bool full);
    // A full write mailbox goes to the CoE server when the read mailbox is free.
    void ServeWriteMailbox();

    CSimEtherCatCoeServer m_server;
    std::vector<uint8_t> m_memory;
};
