// The FoE server of the simulated EtherCAT slave, as ETG.1000.6 describes File access over EtherCAT:
// it takes one FoE mailbox that the master wrote and answers it with the mailbox the slave puts into
// its read mailbox. A read request (RRQ) of a known file is answered with DATA 1; each ACK of a
// full DATA packet with the next one, and the packet shorter than a full one (an empty one when the
// file's length is a multiple of it) ends the file. A write request (WRQ) is answered with ACK 0,
// each DATA packet in order with its ACK, and a packet shorter than a full one stores the file. A
// full packet fills the mailbox it travels in: read mailbox - 12 bytes from the slave, write
// mailbox - 12 from the master. Refusals are ERROR packets with code and text: 0x8001 for an
// unknown file, 0x8004 for a packet outside a transfer, 0x8005 for a wrong packet number.
//
// Faults tie to the FoE request by its number (1 is the first FoE mailbox received): "foe-busy"
// answers it with BUSY (Done in the low 16 bits of the argument, Entire in the high ones) and
// otherwise ignores it, so the master sends it again; "foe-error" answers it with ERROR and the
// code given, which ends the transfer.
#pragma once

#include "simulator/SimFaultPlan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CSimEtherCatFoeServer
{
public:
    static constexpr uint8_t kTypeFoe = 4;
    static constexpr uint32_t kNotFound = 0x8001;
    static constexpr uint32_t kIllegal = 0x8004;
    static constexpr uint32_t kPacketNumberWrong = 0x8005;

    explicit CSimEtherCatFoeServer(const CSimFaultPlan& faults);

    // A file that a read request can fetch; a write request replaces it or adds it.
    void SetFile(const std::string& name, std::vector<uint8_t> content);
    const std::vector<uint8_t>* FindFile(const std::string& name) const;

    // The answer to the mailbox (its bytes as the write mailbox holds them), which fits a read
    // mailbox of that size; none for a mailbox it does not answer (another type, a length that
    // does not fit, a BUSY or ERROR of the master, the ACK of a file's last packet).
    std::optional<std::vector<uint8_t>> Handle(const std::vector<uint8_t>& mailbox, size_t writeMailboxSize,
                                               size_t readMailboxSize);

private:
    enum class EState
    {
        Idle,
        Reading,
        Writing,
    };

    std::vector<uint8_t> Packet(uint8_t opcode, uint32_t field, const std::vector<uint8_t>& bytes,
                                size_t readMailboxSize);
    std::vector<uint8_t> Error(uint32_t code, size_t readMailboxSize);
    std::vector<uint8_t> NextData(size_t readMailboxSize);

    const CSimFaultPlan& m_faults;
    std::map<std::string, std::vector<uint8_t>> m_files;
    uint32_t m_requestNumber = 0;
    uint8_t m_counter = 0;
    EState m_state = EState::Idle;
    std::string m_fileName;
    std::vector<uint8_t> m_data;
    size_t m_offset = 0;
    uint32_t m_packetNumber = 0;
    // The last DATA packet sent was shorter than a full one.
    bool m_lastSent = false;
};
