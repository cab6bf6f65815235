/*
 * Plays a chip's serial boot loader on simulated flash, RAM and option bytes. Serve reads the line
 * and passes the bytes to Receive, which collects them in m_input until Needed says that a message
 * is complete, and Handle then answers it. The stage tells both Needed and Handle what the next
 * message is: a sync byte comes first, then a command, then the address, count or data that the
 * command asks for. Go decides whether the chip runs a program, restarts or is lost.
 */
#include "simulator/SimSerialBootLoader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <poll.h>

namespace
{
constexpr uint8_t kSync = 0x7F;
constexpr uint8_t kBootLoaderVersion = 0x31;
enum : uint8_t
{
    kGet = 0x00,
    kGetVersion = 0x01,
    kGetId = 0x02,
    kReadMemory = 0x11,
    kGo = 0x21,
    kWriteMemory = 0x31,
    kErase = 0x43,
    kExtendedErase = 0x44,
    kWriteProtect = 0x63,
    kWriteUnprotect = 0x73,
    kReadoutProtect = 0x82,
    kReadoutUnprotect = 0x92,
};
// Option bytes: the readout protection level in byte 1 (0xAA: none), write protection in byte 8
// (0xFF: none).
constexpr size_t kReadoutByte = 1;
constexpr size_t kWriteProtectionByte = 8;
constexpr uint8_t kNoReadoutProtection = 0xAA;
constexpr uint8_t kReadoutProtection = 0x00;
constexpr int kPollMilliseconds = 1000;
constexpr uint16_t kDefaultProductId = 0x413;
constexpr uint32_t kControlExtendedErase = 1U << 16;
// Counts of the extended erase from this one on are special erases, not page counts.
constexpr size_t kExtendedEraseCodes = 0xFFF0;
constexpr uint32_t kControlReadoutProtected = 1U << 17;
constexpr uint32_t kControlWriteProtected = 1U << 18;

uint32_t Word(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
} // namespace

// The low 16 bits are the product id, with 0 standing for the default, and bits 16 to 18 are the
// flags. 0x00050413 gives product 0x413 with extended erase and write protection.
SSimBootChip SSimBootChip::FromControlValue(uint32_t value)
{
    SSimBootChip chip;
    const auto productId = static_cast<uint16_t>(value);
    chip.productId = productId != 0 ? productId : kDefaultProductId;
    chip.extendedErase = (value & kControlExtendedErase) != 0;
    chip.readoutProtected = (value & kControlReadoutProtected) != 0;
    chip.writeProtected = (value & kControlWriteProtected) != 0;
    return chip;
}

// Flash starts out erased, all 0xFF, and RAM as zeros. The protection flags are mirrored in the
// option bytes, where the host can read them.
CSimSerialBootLoader::CSimSerialBootLoader(const SSimBootChip& chip)
    : m_chip(chip), m_flash(chip.flashSize, 0xFF), m_ram(chip.ramSize, 0), m_options(kOptionSize, 0xFF)
{
    m_options[0] = 0xC0;
    m_options[kReadoutByte] = chip.readoutProtected ? kReadoutProtection : kNoReadoutProtection;
    m_options[kWriteProtectionByte] = chip.writeProtected ? 0x00 : 0xFF;
}

bool CSimSerialBootLoader::Receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>& answer)
{
    m_input.insert(m_input.end(), bytes, bytes + count);
    // Needed is asked again after each message, because Handle changes the stage and the front of
    // the input. An incomplete message waits in m_input for later bytes, and several complete ones
    // are answered in order within one call.
    for (size_t needed = Needed(); !m_cut && needed != 0 && m_input.size() >= needed; needed = Needed())
    {
        Handle(answer);
    }
    if (m_stage == EStage::Running)
    {
        // A program of ours does not speak to the host.
        m_input.clear();
    }
    return !m_cut;
}

CSimSerialBootLoader::EEnd CSimSerialBootLoader::Serve(CSimTransport& line, int stopFd)
{
    for (;;)
    {
        pollfd waits[2] = {{line.GetPollFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(waits, 2, kPollMilliseconds);
        if (ready < 0)
        {
            return EEnd::Failed;
        }
        // A stop request is looked at before the line, so it wins when both are ready.
        if ((waits[1].revents & POLLIN) != 0)
        {
            return EEnd::Stopped;
        }
        // Neither a timeout nor an event on the other descriptor gives anything to read here.
        if (ready == 0 || waits[0].revents == 0)
        {
            continue;
        }
        std::vector<uint8_t> bytes;
        if (line.Read(bytes) == CSimTransport::ERead::Closed)
        {
            return EEnd::LineClosed;
        }
        std::vector<uint8_t> answer;
        const bool stays = Receive(bytes.data(), bytes.size(), answer);
        // The answer is written before the stage is acted on: a shortened answer still goes out
        // before the line hangs up, and the acknowledgement of a go before ProgramStarted is
        // returned.
        if (!answer.empty() && !line.Write(answer.data(), answer.size()))
        {
            return EEnd::Failed;
        }
        if (!stays)
        {
            line.HangUp();
            return EEnd::LineCut;
        }
        if (m_runningProgram)
        {
            return EEnd::ProgramStarted;
        }
    }
}

bool CSimSerialBootLoader::ReadMemory(uint32_t address, uint32_t count, std::vector<uint8_t>& bytes) const
{
    // Locate hands out a writable pointer for the write commands; here it is just read from, so
    // the const_cast changes nothing. The range must lie within one memory area, else bytes is
    // left as it was.
    const uint8_t* at = const_cast<CSimSerialBootLoader*>(this)->Locate(address, count);
    if (at == nullptr)
    {
        return false;
    }
    bytes.assign(at, at + count);
    return true;
}

bool CSimSerialBootLoader::WriteMemoryFile(const std::string& path) const
{
    // The layout is the go address in four little-endian bytes, then the whole flash, then the
    // whole RAM. No sizes are written, so a reader has to know them.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const char go[4] = {static_cast<char>(m_goAddress), static_cast<char>(m_goAddress >> 8),
                        static_cast<char>(m_goAddress >> 16), static_cast<char>(m_goAddress >> 24)};
    file.write(go, sizeof(go));
    file.write(reinterpret_cast<const char*>(m_flash.data()), static_cast<std::streamsize>(m_flash.size()));
    file.write(reinterpret_cast<const char*>(m_ram.data()), static_cast<std::streamsize>(m_ram.size()));
    file.close();
    // Asked after close, so that an error in flushing the last bytes counts too.
    return !file.fail();
}

// The length of the message due in this stage, counted from the front of m_input. Where the length
// depends on the first bytes, it gives the size of that prefix until they are there, so Handle
// never sees part of a message. 0 means that nothing more is handled.
size_t CSimSerialBootLoader::Needed() const
{
    switch (m_stage)
    {
    case EStage::Unsynced:
        return 1;
    case EStage::Command:
    case EStage::ReadCount:
        return 2;
    case EStage::Erase:
        // 0xFF 0x00 for the whole flash; else N - 1, N page numbers, the checksum.
        if (m_input.empty())
        {
            return 1;
        }
        // A first byte of 3 announces four pages: 1 + 4 + 1 = 6 bytes.
        return m_input[0] == 0xFF ? 2 : static_cast<size_t>(m_input[0]) + 3;
    case EStage::ReadAddress:
    case EStage::WriteAddress:
    case EStage::GoAddress:
        // Four address bytes and their checksum.
        return 5;
    case EStage::WriteData:
        // N - 1, N bytes, the checksum.
        return m_input.empty() ? 1 : static_cast<size_t>(m_input[0]) + 3;
    case EStage::ExtendedErase:
    {
        // A 16-bit code from 0xFFF0 on (0xFFFF: the whole flash) and the checksum; else N - 1,
        // N 16-bit page numbers, the checksum.
        if (m_input.size() < 2)
        {
            return 2;
        }
        const size_t code = static_cast<size_t>(m_input[0]) << 8 | m_input[1];
        // A code of 1 announces two pages: 2 + 4 + 1 = 7 bytes.
        return code >= kExtendedEraseCodes ? 3 : 2 + 2 * (code + 1) + 1;
    }
    case EStage::Running:
        return 0;
    }
    return 0;
}

// The address comes high byte first and is followed by the XOR of its four bytes: 08 00 01 00
// needs the checksum 09. The address is set even when the checksum fails, so the result has to be
// tested before it is used.
bool CSimSerialBootLoader::TakeAddress(uint32_t& address) const
{
    address = static_cast<uint32_t>(m_input[0]) << 24 | static_cast<uint32_t>(m_input[1]) << 16 |
              static_cast<uint32_t>(m_input[2]) << 8 | m_input[3];
    return (m_input[0] ^ m_input[1] ^ m_input[2] ^ m_input[3]) == m_input[4];
}

// Finds the memory behind an address, or null unless all count bytes lie in the same area. In an
// area of 0x1000 bytes, 16 bytes at offset 0xFF0 just fit and 17 do not.
uint8_t* CSimSerialBootLoader::Locate(uint32_t address, uint32_t count)
{
    struct SArea
    {
        uint32_t start;
        std::vector<uint8_t>* bytes;
    };
    const SArea areas[] = {{kFlashStart, &m_flash}, {kRamStart, &m_ram}, {kOptionStart, &m_options}};
    for (const SArea& area : areas)
    {
        // In 64 bits, offset plus count cannot wrap for an address inside the area. For one below
        // it the offset itself wraps, which is why the address is compared as well.
        const uint64_t offset = static_cast<uint64_t>(address) - area.start;
        if (address >= area.start && offset + count <= area.bytes->size())
        {
            return area.bytes->data() + offset;
        }
    }
    return nullptr;
}

void CSimSerialBootLoader::Handle(std::vector<uint8_t>& answer)
{
    // Taken before the stage changes, since Needed depends on it; the same length is removed from
    // the input at the end.
    const size_t needed = Needed();
    const EStage stage = m_stage;
    if (stage != EStage::Unsynced)
    {
        // Each stage but the first ends in the command state unless it moves on.
        m_stage = EStage::Command;
    }
    uint32_t address = 0;
    switch (stage)
    {
    case EStage::Unsynced:
        // Any other byte is dropped without an answer, and the chip goes on waiting for the sync
        // byte.
        if (m_input[0] == kSync)
        {
            answer.push_back(kAck);
            m_stage = EStage::Command;
        }
        break;
    case EStage::Command:
        // A command is followed by its complement: 0x11 by 0xEE.
        if ((m_input[0] ^ 0xFF) != m_input[1])
        {
            answer.push_back(kNack);
            break;
        }
        {
            const uint8_t code = m_input[0];
            // Commands are numbered for the fault lookup once their complement fits, so a garbled
            // one does not shift the count.
            const std::vector<CSimFault> faults = m_faults.GetFaults(++m_commandNumber);
            const auto nack = std::find_if(faults.begin(), faults.end(),
                                           [](const CSimFault& f) { return f.m_kind == ESimFaultKind::BootNack; });
            const auto cut = std::find_if(faults.begin(), faults.end(),
                                          [](const CSimFault& f) { return f.m_kind == ESimFaultKind::CutLine; });
            // A refusal wins over a cut when both are set for the same command, and the refused
            // command is not carried out.
            if (nack != faults.end())
            {
                answer.push_back(kNack);
            }
            else if (cut != faults.end())
            {
                // The command takes full effect, but just the first bytes of its answer go out,
                // none if the fault has no argument. A 5-byte version answer cut to 2 leaves the
                // acknowledgement and the version.
                std::vector<uint8_t> full;
                HandleCommand(code, full);
                full.resize(std::min<size_t>(full.size(), cut->m_argument.value_or(0)));
                answer.insert(answer.end(), full.begin(), full.end());
                m_cut = true;
            }
            else
            {
                HandleCommand(code, answer);
            }
        }
        break;
    case EStage::ReadAddress:
    case EStage::WriteAddress:
    case EStage::GoAddress:
        // The length is not known yet, so one byte is enough here; the count or data stage checks
        // the whole range.
        if (!TakeAddress(address) || Locate(address, 1) == nullptr)
        {
            answer.push_back(kNack);
            break;
        }
        answer.push_back(kAck);
        m_address = address;
        if (stage == EStage::GoAddress)
        {
            Go(address);
        }
        else
        {
            m_stage = stage == EStage::ReadAddress ? EStage::ReadCount : EStage::WriteData;
        }
        break;
    case EStage::ReadCount:
    {
        // The count byte is one less than the number of bytes: 0xFF, followed by its complement
        // 0x00, asks for 256.
        const uint32_t count = static_cast<uint32_t>(m_input[0]) + 1;
        const uint8_t* at = Locate(m_address, count);
        if ((m_input[0] ^ 0xFF) != m_input[1] || at == nullptr)
        {
            answer.push_back(kNack);
            break;
        }
        answer.push_back(kAck);
        answer.insert(answer.end(), at, at + count);
        break;
    }
    case EStage::WriteData:
    {
        const uint32_t count = static_cast<uint32_t>(m_input[0]) + 1;
        uint8_t checksum = 0;
        // The checksum is the XOR of the count byte and the data: 01 AA 55 needs FE.
        for (size_t i = 0; i < needed - 1; ++i)
        {
            checksum ^= m_input[i];
        }
        uint8_t* at = Locate(m_address, count);
        const bool inFlash = m_address >= kFlashStart && m_address - kFlashStart < m_flash.size();
        // Write protection covers the flash alone; RAM and option bytes still take data. All
        // checks come before the first byte is changed, so a refused write leaves memory as it
        // was.
        if (checksum != m_input[needed - 1] || at == nullptr || (inFlash && m_chip.writeProtected))
        {
            answer.push_back(kNack);
            break;
        }
        const uint8_t* data = m_input.data() + 1;
        // In flash, 0xF0 written over 0x3C leaves 0x30.
        for (uint32_t i = 0; i < count; ++i)
        {
            // Flash bits only go from 1 to 0; an erase brings them back.
            at[i] = inFlash ? static_cast<uint8_t>(at[i] & data[i]) : data[i];
        }
        // Keeps the data as sent, not as the flash ended up holding it; Go looks here for the
        // entry of a program.
        m_writes.push_back({m_address, std::vector<uint8_t>(data, data + count)});
        answer.push_back(kAck);
        break;
    }
    case EStage::Erase:
    case EStage::ExtendedErase:
    {
        // The whole flash is 0xFF with its complement 0x00, or 0xFFFF with 0x00 as the XOR of its
        // two bytes.
        const bool global = stage == EStage::Erase ? m_input[0] == 0xFF && m_input[1] == 0x00
                                                   : m_input[0] == 0xFF && m_input[1] == 0xFF && m_input[2] == 0x00;
        // Recorded whole, checksum included, and before the decision, so refused erases are listed
        // too.
        m_erases.emplace_back(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(needed));
        // Page lists and the other special codes are refused; the model erases the whole flash or
        // nothing.
        if (!global || m_chip.writeProtected)
        {
            answer.push_back(kNack);
            break;
        }
        EraseFlash();
        answer.push_back(kAck);
        break;
    }
    case EStage::Running:
        break;
    }
    // The unsynced stage is left out on purpose: it drops one byte at a time, so a sync byte
    // behind noise in the same input is still found.
    if (stage != EStage::Unsynced && (m_stage == EStage::Unsynced || m_stage == EStage::Running))
    {
        // The chip restarted or left the boot loader: what was still on its way is lost.
        m_input.clear();
        return;
    }
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(needed));
}

void CSimSerialBootLoader::HandleCommand(uint8_t code, std::vector<uint8_t>& answer)
{
    // The chip knows one of the two erase commands; the other falls through to the refusal at the
    // end.
    const uint8_t eraseCode = m_chip.extendedErase ? kExtendedErase : kErase;
    // A readout-protected chip refuses read, write, go, erase and write unprotect, but still
    // answers the queries and readout unprotect.
    const bool locked = m_chip.readoutProtected;
    if (code == kGet)
    {
        const uint8_t codes[] = {kGet,         kGetVersion,   kGetId,         kReadMemory,
                                 kGo,          kWriteMemory,  eraseCode,      kWriteProtect,
                                 kWriteUnprotect, kReadoutProtect, kReadoutUnprotect};
        answer.push_back(kAck);
        // The count is one less than the bytes that follow before the closing acknowledgement: 11
        // codes and the version make 12, announced as 11.
        answer.push_back(static_cast<uint8_t>(sizeof(codes)));
        answer.push_back(kBootLoaderVersion);
        answer.insert(answer.end(), std::begin(codes), std::end(codes));
        answer.push_back(kAck);
    }
    else if (code == kGetVersion)
    {
        answer.insert(answer.end(), {kAck, kBootLoaderVersion, 0x00, 0x00, kAck});
    }
    else if (code == kGetId)
    {
        // 0x01 announces two bytes, high byte first: 0x413 goes out as 04 13.
        answer.insert(answer.end(), {kAck, 0x01, static_cast<uint8_t>(m_chip.productId >> 8),
                                     static_cast<uint8_t>(m_chip.productId), kAck});
    }
    else if (!locked && (code == kReadMemory || code == kWriteMemory || code == kGo || code == eraseCode))
    {
        answer.push_back(kAck);
        // Handle has already set the stage back to Command, so this choice is what makes the next
        // bytes an address or an erase list.
        m_stage = code == kReadMemory    ? EStage::ReadAddress
                  : code == kWriteMemory ? EStage::WriteAddress
                  : code == kGo          ? EStage::GoAddress
                  : code == kErase       ? EStage::Erase
                                         : EStage::ExtendedErase;
    }
    else if (code == kWriteUnprotect && !locked)
    {
        // Flag and option byte change together: the flag decides about writes, the byte is what
        // the host reads back.
        m_chip.writeProtected = false;
        m_options[kWriteProtectionByte] = 0xFF;
        // One acknowledgement for the command and one for its completion; the host must then sync
        // again, since the chip restarts.
        answer.insert(answer.end(), {kAck, kAck});
        ResetChip();
    }
    else if (code == kReadoutUnprotect)
    {
        // Lifting the readout protection takes the flash with it.
        EraseFlash();
        m_chip.readoutProtected = false;
        m_options[kReadoutByte] = kNoReadoutProtection;
        answer.insert(answer.end(), {kAck, kAck});
        ResetChip();
    }
    else
    {
        answer.push_back(kNack);
    }
}

void CSimSerialBootLoader::ResetChip()
{
    // Memory, option bytes and protection survive the restart; the host just has to sync again.
    m_stage = EStage::Unsynced;
}

void CSimSerialBootLoader::EraseFlash()
{
    std::fill(m_flash.begin(), m_flash.end(), 0xFF);
}

void CSimSerialBootLoader::Go(uint32_t address)
{
    m_goAddress = address;
    // Set first, so that each early return below leaves a lost chip: it discards its input and
    // answers nothing, while m_runningProgram stays unset and Serve keeps waiting.
    m_stage = EStage::Running;
    // A vector table: a stack in RAM and a Thumb entry.
    const auto isProgram = [this](const uint8_t* vectors) {
        const uint32_t stack = Word(vectors);
        // The stack may start right at the end of RAM, since it grows downwards, but not at its
        // beginning. The lowest bit of the entry marks Thumb code.
        return stack > kRamStart && stack - kRamStart <= m_ram.size() && (Word(vectors + 4) & 1) != 0;
    };
    const uint8_t* vectors = Locate(address, 8);
    if (vectors == nullptr || !isProgram(vectors))
    {
        // The chip runs into whatever is there and is lost until a reset from outside.
        return;
    }
    // The Thumb bit is not part of the address: 0x101 means code at 0x100.
    const uint32_t entry = Word(vectors + 4) & ~1U;
    const bool entryWritten = std::any_of(m_writes.begin(), m_writes.end(), [entry](const SWrite& write) {
        // Two bytes, the shortest Thumb instruction, must lie within a single write: in a write of
        // 256 bytes, offset 254 still counts and 255 does not.
        return entry >= write.address && entry - write.address + 2 <= write.bytes.size();
    });
    if (address >= kRamStart && address - kRamStart < m_ram.size())
    {
        // A program in RAM is the reset program: the chip restarts from its flash, into the
        // program there, or into the boot loader again when the flash holds none. An entry into
        // RAM the host never wrote runs into whatever lies there, and the chip is lost.
        if (!entryWritten)
        {
            return;
        }
        const uint8_t* flashVectors = m_flash.data();
        // The same test as for the start address, now on the vector table at the beginning of the
        // flash, so the flash must hold at least 8 bytes.
        if (!isProgram(flashVectors))
        {
            ResetChip();
            return;
        }
    }
    // Makes Serve return ProgramStarted; for a start from RAM this means that the program in flash
    // is running.
    m_runningProgram = true;
}
