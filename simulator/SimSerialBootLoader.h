// The simulator's model of a chip's built-in USART boot loader, as a host reaches it over a
// serial line: after the synchronisation byte it answers Get, Get Version, Get ID, Read Memory,
// Write Memory, Erase or Extended Erase (global erase only), Go, Write Unprotect and Readout
// Unprotect, and refuses the others. It keeps the chip's flash (written as real flash is: bits
// only go from 1 to 0 until an erase), RAM and option bytes with readout and write protection.
// Go into RAM that holds a program's vector table, with an entry into bytes the host wrote, starts
// it as the reset program: the chip restarts into its flash, which then runs when it holds a
// program. Faults come from the plan, numbered by command.
#pragma once

#include "simulator/SimFaultPlan.h"
#include "simulator/SimTransport.h"

#include <cstdint>
#include <string>
#include <vector>

// The chip behind the boot loader.
struct SSimBootChip
{
    uint16_t productId = 0x413;
    // Extended Erase (0x44) in place of Erase (0x43).
    bool extendedErase = false;
    bool readoutProtected = false;
    bool writeProtected = false;
    uint32_t flashSize = 0x100000;
    uint32_t ramSize = 0x20000;

    // The chip that a value of the simulator's control 0x5F00 sub 4 describes: the product id in
    // bits 0 to 15 (0: 0x413), extended erase in bit 16, readout protection in bit 17 and write
    // protection in bit 18.
    static SSimBootChip FromControlValue(uint32_t value);
};

class CSimSerialBootLoader
{
public:
    static constexpr uint8_t kAck = 0x79;
    static constexpr uint8_t kNack = 0x1F;
    static constexpr uint32_t kFlashStart = 0x08000000;
    static constexpr uint32_t kRamStart = 0x20000000;
    static constexpr uint32_t kOptionStart = 0x1FFF0000;
    static constexpr uint32_t kOptionSize = 16;
    // Read Memory and Write Memory carry at most this many bytes.
    static constexpr uint32_t kMaxTransfer = 256;

    enum class EEnd
    {
        // Go restarted the chip into the program in its flash.
        ProgramStarted,
        Stopped,
        LineClosed,
        LineCut,
        Failed
    };

    // One Write Memory as it arrived: the address and the bytes, padding included.
    struct SWrite
    {
        uint32_t address = 0;
        std::vector<uint8_t> bytes;
    };

    explicit CSimSerialBootLoader(const SSimBootChip& chip = SSimBootChip());

    void SetFaultPlan(const CSimFaultPlan& plan) { m_faults = plan; }

    // Takes the bytes from the host and appends what the boot loader answers; true while the line
    // stays, false when a planned fault cuts it (after the answer bytes sent before the cut).
    bool Receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>& answer);
    // Serves the line until the chip runs its program, the stop descriptor becomes readable, the
    // host closes the line or a fault cuts it.
    EEnd Serve(CSimTransport& line, int stopFd);

    // The chip's memory as the host left it; false for a range outside flash, RAM and option bytes.
    bool ReadMemory(uint32_t address, uint32_t count, std::vector<uint8_t>& bytes) const;
    // The Go address (4 bytes, least significant first), then the flash and the RAM, into the
    // file; false when it cannot be written whole.
    bool WriteMemoryFile(const std::string& path) const;
    const std::vector<SWrite>& GetWrites() const { return m_writes; }
    // The bytes of every erase command after its code (FF 00, or FF FF 00).
    const std::vector<std::vector<uint8_t>>& GetErases() const { return m_erases; }
    uint32_t GetCommandCount() const { return m_commandNumber; }
    bool IsReadoutProtected() const { return m_chip.readoutProtected; }
    bool IsWriteProtected() const { return m_chip.writeProtected; }
    // Set by Go: the address, and whether the chip then runs the program in its flash.
    uint32_t GetGoAddress() const { return m_goAddress; }
    bool IsRunningProgram() const { return m_runningProgram; }

private:
    enum class EStage
    {
        Unsynced,
        Command,
        ReadAddress,
        ReadCount,
        WriteAddress,
        WriteData,
        GoAddress,
        Erase,
        ExtendedErase,
        Running
    };

    // How many bytes the stage needs before it can be handled (0: none more are looked at).
    size_t Needed() const;
    void Handle(std::vector<uint8_t>& answer);
    void HandleCommand(uint8_t code, std::vector<uint8_t>& answer);
    bool TakeAddress(uint32_t& address) const;
    uint8_t* Locate(uint32_t address, uint32_t count);
    void ResetChip();
    void Go(uint32_t address);
    void EraseFlash();

    SSimBootChip m_chip;
    CSimFaultPlan m_faults;
    std::vector<uint8_t> m_flash;
    std::vector<uint8_t> m_ram;
    std::vector<uint8_t> m_options;
    std::vector<uint8_t> m_input;
    EStage m_stage = EStage::Unsynced;
    uint32_t m_address = 0;
    uint32_t m_commandNumber = 0;
    bool m_cut = false;
    std::vector<SWrite> m_writes;
    std::vector<std::vector<uint8_t>> m_erases;
    uint32_t m_goAddress = 0;
    bool m_runningProgram = false;
};
