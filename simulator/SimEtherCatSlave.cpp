/*
 * Acts on the datagrams of a frame as one slave on the line would: ProcessDatagrams decodes each
 * and passes it either through the FMMUs or to Read and Write at a physical address. Registers,
 * mailbox buffers and process data are all bytes of m_memory, so the master's own register writes
 * decide where the mailboxes lie and whether they are active. A write can do more than store
 * bytes: it may complete a mailbox, start an EEPROM read or request a state. A mailbox request is
 * handled within the access that completes it or, if the read mailbox is still occupied, within
 * the read that empties it.
 */
#include "simulator/SimEtherCatSlave.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kDatagramHeader = 10;
constexpr size_t kWorkingCounter = 2;
constexpr uint16_t kLengthMask = 0x07FF;
constexpr uint16_t kMoreFollows = 0x8000;
constexpr uint8_t kMailboxFull = 0x08;
constexpr size_t kSyncManagerSize = 8;
constexpr size_t kFmmuSize = 16;
constexpr int kFmmuCount = 16;
constexpr uint16_t kInit = 1;
constexpr uint16_t kPreOperational = 2;
constexpr uint16_t kBoot = 3;
constexpr uint16_t kSafeOperational = 4;
constexpr uint16_t kOperational = 8;
constexpr uint16_t kStateMask = 0x0F;
constexpr uint16_t kErrorBit = 0x10;
constexpr uint16_t kEepromRead = 0x0100;
constexpr uint16_t kEepromCommandBits = 0x0700;
constexpr uint16_t kEepromBusy = 0x8000;

// The transitions of the EtherCAT state machine (ETG.1000.6): from, to.
constexpr uint16_t kTransitions[][2] = {
    {kInit, kPreOperational}, {kInit, kBoot}, {kPreOperational, kInit}, {kPreOperational, kSafeOperational},
    {kSafeOperational, kPreOperational}, {kSafeOperational, kInit}, {kSafeOperational, kOperational},
    {kOperational, kSafeOperational}, {kOperational, kPreOperational}, {kOperational, kInit}, {kBoot, kInit},
};

enum class EAddressing
{
    Position,
    Station,
    Broadcast,
    Logical,
};

struct SCommand
{
    uint8_t code;
    EAddressing addressing;
    bool reads;
    bool writes;
};

// The EtherCAT commands the slave takes (ETG.1000.4): reads, writes and read-writes.
constexpr SCommand kCommands[] = {
    {1, EAddressing::Position, true, false},  {2, EAddressing::Position, false, true},
    {3, EAddressing::Position, true, true},   {4, EAddressing::Station, true, false},
    {5, EAddressing::Station, false, true},   {6, EAddressing::Station, true, true},
    {7, EAddressing::Broadcast, true, false}, {8, EAddressing::Broadcast, false, true},
    {9, EAddressing::Broadcast, true, true},  {10, EAddressing::Logical, true, false},
    {11, EAddressing::Logical, false, true},  {12, EAddressing::Logical, true, true},
};

// Puts the little-endian word together byte by byte, so neither the host's byte order nor the
// alignment of the bytes matters.
uint16_t Word(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void PutWord(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// The ranges exclude their ends: 0x400 bytes from 0x1000 do not overlap a range that starts at
// 0x1400. An empty range overlaps nothing, which is how the {0, 0} of an inactive SyncManager
// drops out of the mailbox checks.
bool Overlaps(uint32_t start, uint32_t length, uint32_t otherStart, uint32_t otherLength)
{
    return length != 0 && otherLength != 0 && start < otherStart + otherLength && otherStart < start + length;
}
}

CSimEtherCatSlave::CSimEtherCatSlave(CSimDevice& device, const CSimFaultPlan& faults, const CStdStr& family)
    : m_server(device, faults), m_files(faults), m_sii(family, device), m_memory(kMemorySize, 0)
{
    // SyncManager 0: the write mailbox, 1: the read mailbox (control: mailbox mode, direction),
    // both activated, where the SII's standard mailboxes are.
    const uint8_t controls[] = {0x26, 0x22};
    // In each 8-byte register block, bytes 0 and 1 hold the start, 2 and 3 the size, 4 the
    // control, 5 the status with the full bit and 6 the activation. The status is left 0, so both
    // mailboxes start empty.
    for (size_t i = 0; i < 2; ++i)
    {
        const CSimEtherCatSii::SMailbox mailbox = m_sii.GetMailbox(CSimEtherCatSii::kStandardMailboxes, i == 1);
        uint8_t* registers = m_memory.data() + kSyncManagers + i * kSyncManagerSize;
        PutWord(registers, mailbox.start);
        PutWord(registers + 2, mailbox.size);
        registers[4] = controls[i];
        registers[6] = 0x01;
    }
    PutWord(m_memory.data() + kAlStatus, kInit);
}

// The range is taken from the registers on each call, so a mailbox the master moves is in its new
// place from the next access on. The length is cut at the end of the memory, for example to 0x100
// for start 0xFF00 and size 0x400, which keeps the mailbox copies inside m_memory.
CSimEtherCatSlave::SRange CSimEtherCatSlave::Mailbox(int syncManager) const
{
    const uint8_t* registers = m_memory.data() + kSyncManagers + syncManager * kSyncManagerSize;
    if ((registers[6] & 0x01) == 0)
    {
        return {0, 0};
    }
    const uint32_t start = Word(registers);
    return {start, std::min<uint32_t>(Word(registers + 2), static_cast<uint32_t>(kMemorySize) - start)};
}

bool CSimEtherCatSlave::IsFull(int syncManager) const
{
    return (m_memory[kSyncManagers + syncManager * kSyncManagerSize + 5] & kMailboxFull) != 0;
}

void CSimEtherCatSlave::SetFull(int syncManager, bool full)
{
    uint8_t& status = m_memory[kSyncManagers + syncManager * kSyncManagerSize + 5];
    status = static_cast<uint8_t>(full ? status | kMailboxFull : status & ~kMailboxFull);
}

void CSimEtherCatSlave::ProcessDatagrams(std::vector<uint8_t>& datagrams)
{
    size_t position = 0;
    for (bool more = true; more && position + kDatagramHeader + kWorkingCounter <= datagrams.size();)
    {
        uint8_t* header = datagrams.data() + position;
        const uint16_t lengthWord = Word(header + 6);
        const uint32_t length = lengthWord & kLengthMask;
        // A datagram whose stated length runs past the buffer ends the walk before any of its
        // bytes are touched. The datagrams before it stay processed.
        if (position + kDatagramHeader + length + kWorkingCounter > datagrams.size())
        {
            return;
        }
        uint8_t* data = header + kDatagramHeader;
        uint8_t* counter = data + length;
        more = (lengthWord & kMoreFollows) != 0;
        // The position moves on before the command is looked up, so an unknown command is skipped
        // with its working counter unchanged and the next datagram is still found.
        position += kDatagramHeader + length + kWorkingCounter;
        const SCommand* command = nullptr;
        for (const SCommand& candidate : kCommands)
        {
            command = candidate.code == header[0] ? &candidate : command;
        }
        if (command == nullptr)
        {
            continue;
        }
        const uint16_t adp = Word(header + 2);
        const uint16_t ado = Word(header + 4);
        uint16_t increment = 0;
        if (command->addressing == EAddressing::Logical)
        {
            const uint32_t logical = adp | static_cast<uint32_t>(ado) << 16;
            // A read replaces the data in place. The copy keeps what the master sent, as a
            // read-write command would otherwise write the slave's own bytes back.
            std::vector<uint8_t> written(data, data + length);
            if (command->reads && LogicalAccess(logical, data, length, 1))
            {
                increment += 1;
            }
            if (command->writes && LogicalAccess(logical, written.data(), length, 2))
            {
                // A read adds 1 and a write adds 1, but the write half of a read-write adds 2:
                // both halves taken give 3, the write alone 2, the read alone 1.
                increment += command->reads ? 2 : 1;
            }
        }
        else
        {
            // Position addressing reaches the slave that sees ADP 0; each slave counts it up,
            // as it does for broadcasts.
            const bool addressed = command->addressing == EAddressing::Broadcast ||
                                   (command->addressing == EAddressing::Position ? adp == 0
                                                                                 : adp == Word(m_memory.data() + kStationAddress));
            // The address in the datagram is counted up whether or not this slave is meant, while
            // the decision above used the old value. An ADP of 0xFFFF therefore passes this slave
            // by and leaves it as 0, which addresses the next one.
            if (command->addressing != EAddressing::Station)
            {
                PutWord(header + 2, static_cast<uint16_t>(adp + 1));
            }
            if (addressed)
            {
                const std::vector<uint8_t> written(data, data + length);
                if (command->reads &&
                    Read(ado, data, length, command->addressing == EAddressing::Broadcast))
                {
                    increment += 1;
                }
                if (command->writes && Write(ado, written.data(), length))
                {
                    increment += command->reads ? 2 : 1;
                }
            }
        }
        PutWord(counter, static_cast<uint16_t>(Word(counter) + increment));
    }
}

// With m_heldPolls at 2, the first two polls find the mailbox empty; the answer is put in at the
// end of the second, for the third to fetch. A poll counts even when ReadMemory refuses it, and a
// read that covers both the mailbox and the status byte counts once. While an answer is held,
// ServeWriteMailbox does nothing, so ReadMemory cannot replace it in between.
bool CSimEtherCatSlave::Read(uint32_t address, uint8_t* data, uint32_t length, bool combine)
{
    // A poll (a read of the read mailbox or of its SyncManager's status) counts down an answer held
    // back, which goes into the read mailbox after it: the poll itself still finds the mailbox empty.
    const SRange readMailbox = Mailbox(1);
    const bool polled = m_heldAnswer && (Overlaps(address, length, readMailbox.start, readMailbox.length) ||
                                         Overlaps(address, length, kSyncManagers + kSyncManagerSize + 5, 1));
    const bool taken = ReadMemory(address, data, length, combine);
    if (polled && --m_heldPolls == 0)
    {
        PutIntoReadMailbox(*m_heldAnswer);
        m_heldAnswer.reset();
    }
    return taken;
}

bool CSimEtherCatSlave::ReadMemory(uint32_t address, uint8_t* data, uint32_t length, bool combine)
{
    if (address + length > kMemorySize)
    {
        return false;
    }
    const SRange writeMailbox = Mailbox(0);
    const SRange readMailbox = Mailbox(1);
    // The master does not read the write mailbox, nor an empty read mailbox.
    if (Overlaps(address, length, writeMailbox.start, writeMailbox.length) ||
        (Overlaps(address, length, readMailbox.start, readMailbox.length) && !IsFull(1)))
    {
        return false;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        // A broadcast read gives the OR of what every slave holds.
        data[i] = combine ? static_cast<uint8_t>(data[i] | m_memory[address + i]) : m_memory[address + i];
    }
    // For an inactive SyncManager the sum is 0xFFFFFFFF; its end wraps to 0 in Overlaps, so the
    // test is false.
    if (Overlaps(address, length, readMailbox.start + readMailbox.length - 1, 1))
    {
        // Reading the last byte hands the mailbox back to the slave.
        SetFull(1, false);
        // A request may have waited in the write mailbox while the read mailbox was full. The read
        // bytes are already in data, so the next answer can take their place in the mailbox.
        ServeWriteMailbox();
    }
    return true;
}

// A write is taken whole or not at all: one that touches a refused byte stores nothing. The master
// may fill the mailbox in several pieces, but the piece with the last byte has to come last,
// because it alone marks the mailbox full and has it served.
bool CSimEtherCatSlave::Write(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (address + length > kMemorySize)
    {
        return false;
    }
    const SRange writeMailbox = Mailbox(0);
    const SRange readMailbox = Mailbox(1);
    if (Overlaps(address, length, readMailbox.start, readMailbox.length) ||
        (Overlaps(address, length, writeMailbox.start, writeMailbox.length) && IsFull(0)))
    {
        return false;
    }
    std::memcpy(m_memory.data() + address, data, length);
    if (Overlaps(address, length, writeMailbox.start + writeMailbox.length - 1, 1))
    {
        // Writing the last byte completes the mailbox.
        SetFull(0, true);
        ServeWriteMailbox();
    }
    // This works on the stored registers, so it has to follow the copy. One datagram over 0x0502
    // to 0x0507 can then carry an EEPROM command together with its address.
    AfterRegisterWrite(address, length);
    return true;
}

void CSimEtherCatSlave::AfterRegisterWrite(uint32_t address, uint32_t length)
{
    if (Overlaps(address, length, kEepromControl, 2))
    {
        uint8_t* control = m_memory.data() + kEepromControl;
        const uint16_t command = Word(control);
        if ((command & kEepromRead) != 0)
        {
            // The address counts words and a read delivers two of them: address 0x08 puts the
            // vendor id into 0x0508 to 0x050B.
            const uint32_t word = Word(m_memory.data() + kEepromAddress) |
                                  static_cast<uint32_t>(Word(m_memory.data() + kEepromAddress + 2)) << 16;
            m_sii.Read(word, m_memory.data() + kEepromData, 4);
        }
        // The EEPROM answers at once: the command is done and nothing is busy.
        PutWord(control, static_cast<uint16_t>(command & ~(kEepromCommandBits | kEepromBusy)));
    }
    // The write itself is the request, not a change of value: writing the same AL control again
    // requests the state again.
    if (Overlaps(address, length, kAlControl, 2))
    {
        RequestState(Word(m_memory.data() + kAlControl));
    }
}

// Both SyncManagers must be active, in mailbox mode and at least 8 bytes long. Only with exact set
// are start and size also compared with the SII words, as the bootstrap state demands; the
// standard mailboxes may lie elsewhere.
bool CSimEtherCatSlave::HasMailboxes(uint32_t siiWords, bool exact) const
{
    for (int i = 0; i < 2; ++i)
    {
        const uint8_t* registers = m_memory.data() + kSyncManagers + i * kSyncManagerSize;
        const CSimEtherCatSii::SMailbox wanted = m_sii.GetMailbox(siiWords, i == 1);
        const uint16_t start = Word(registers);
        const uint16_t size = Word(registers + 2);
        const bool mailboxMode = (registers[4] & 0x03) == 0x02;
        if ((registers[6] & 0x01) == 0 || !mailboxMode || size < 8 ||
            (exact && (start != wanted.start || size != wanted.size)))
        {
            return false;
        }
    }
    return true;
}

// While the error bit is set, a request without the acknowledge bit is ignored. One that has it
// clears the status code and is then judged like any other: in status 0x12, control 0x11
// acknowledges and leads to Init, status 0x01. Requesting the present state is allowed.
void CSimEtherCatSlave::RequestState(uint16_t control)
{
    uint16_t status = Word(m_memory.data() + kAlStatus);
    const uint16_t present = status & kStateMask;
    const uint16_t requested = control & kStateMask;
    if ((status & kErrorBit) != 0)
    {
        if ((control & kErrorBit) == 0)
        {
            // An error stays shown until the master acknowledges it.
            return;
        }
        status = present;
        PutWord(m_memory.data() + kAlStatusCode, 0);
    }
    uint16_t code = 0;
    const bool known = requested == kInit || requested == kPreOperational || requested == kBoot ||
                       requested == kSafeOperational || requested == kOperational;
    bool allowed = requested == present;
    for (const auto& transition : kTransitions)
    {
        allowed = allowed || (transition[0] == present && transition[1] == requested);
    }
    // An unknown state is tested first, since it is in no transition and would otherwise be
    // reported as an invalid change.
    if (!known)
    {
        code = kUnknownState;
    }
    else if (!allowed)
    {
        code = kInvalidStateChange;
    }
    else if (requested == kBoot && present != kBoot && !HasMailboxes(CSimEtherCatSii::kBootstrapMailboxes, true))
    {
        code = kInvalidBootstrapMailboxes;
    }
    else if (present == kInit && requested == kPreOperational &&
             !HasMailboxes(CSimEtherCatSii::kStandardMailboxes, false))
    {
        code = kInvalidMailboxes;
    }
    if (code != 0)
    {
        // The slave stays in its present state and only gains the error bit: Init asked for
        // Operational shows status 0x11 with code 0x0011.
        PutWord(m_memory.data() + kAlStatus, static_cast<uint16_t>(present | kErrorBit));
        PutWord(m_memory.data() + kAlStatusCode, code);
        return;
    }
    PutWord(m_memory.data() + kAlStatus, requested);
}

// Each active FMMU of the direction that overlaps the request copies the shared part. For 8 bytes
// at logical 0x10000 and an FMMU with start 0x10004, size 8 and physical 0x1100, data[4] to
// data[7] pair with memory 0x1100 to 0x1103. Mapping is by whole bytes, and several matching FMMUs
// still give one result, so the working counter rises once per direction.
bool CSimEtherCatSlave::LogicalAccess(uint32_t logical, uint8_t* data, uint32_t length, uint8_t direction)
{
    bool taken = false;
    for (int i = 0; i < kFmmuCount; ++i)
    {
        const uint8_t* fmmu = m_memory.data() + kFmmus + i * kFmmuSize;
        const uint32_t start = fmmu[0] | fmmu[1] << 8 | fmmu[2] << 16 | static_cast<uint32_t>(fmmu[3]) << 24;
        const uint32_t size = Word(fmmu + 4);
        if ((fmmu[12] & 0x01) == 0 || (fmmu[11] & direction) == 0 || !Overlaps(logical, length, start, size))
        {
            continue;
        }
        const uint32_t first = std::max(logical, start);
        const uint32_t end = std::min(logical + length, start + size);
        const uint32_t physical = Word(fmmu + 8);
        // The part used ends at end - start behind the physical start. An FMMU that would reach
        // past the memory is skipped, and the others still apply.
        if (physical + (end - start) > kMemorySize)
        {
            continue;
        }
        for (uint32_t address = first; address < end; ++address)
        {
            uint8_t& memory = m_memory[physical + (address - start)];
            if (direction == 1)
            {
                data[address - logical] = memory;
            }
            else
            {
                memory = data[address - logical];
            }
        }
        taken = true;
    }
    return taken;
}

// Called when a write completes the write mailbox and when a read empties the read mailbox, the
// two moments at which a waiting request can become ready. A request that cannot be served yet
// stays in the write mailbox, which refuses further writes meanwhile.
void CSimEtherCatSlave::ServeWriteMailbox()
{
    if (!IsFull(0) || IsFull(1) || m_heldAnswer)
    {
        return;
    }
    const SRange writeMailbox = Mailbox(0);
    const SRange readMailbox = Mailbox(1);
    const std::vector<uint8_t> request(m_memory.begin() + writeMailbox.start,
                                       m_memory.begin() + writeMailbox.start + writeMailbox.length);
    // The request has been copied, so the write mailbox is free again. The master can place one
    // more request before it fetches this answer.
    SetFull(0, false);
    const bool foe = request.size() > 5 && (request[5] & 0x0F) == CSimEtherCatFoeServer::kTypeFoe;
    const std::optional<std::vector<uint8_t>> answer =
        foe ? m_files.Handle(request, writeMailbox.length, readMailbox.length)
            : m_server.Handle(request, readMailbox.length);
    // The request is used up even if there is no answer or it does not fit; the read mailbox then
    // stays empty.
    if (!answer || answer->size() > readMailbox.length)
    {
        return;
    }
    m_heldPolls = foe ? 0 : m_server.GetHeldPolls();
    if (m_heldPolls != 0)
    {
        m_heldAnswer = std::move(*answer);
        return;
    }
    PutIntoReadMailbox(*answer);
}

void CSimEtherCatSlave::PutIntoReadMailbox(const std::vector<uint8_t>& answer)
{
    const SRange readMailbox = Mailbox(1);
    if (answer.size() > readMailbox.length)
    {
        // The master moved the read mailbox to a smaller one meanwhile.
        return;
    }
    // The mailbox is cleared first so that no bytes of a longer earlier answer remain behind a
    // shorter one.
    std::fill_n(m_memory.begin() + readMailbox.start, readMailbox.length, 0);
    std::copy(answer.begin(), answer.end(), m_memory.begin() + readMailbox.start);
    SetFull(1, true);
}
