// The embedded reset program, checked as the chip would see it where the client puts it: its
// vector table, and its reset code run on a small Thumb interpreter that knows just the
// instructions such code needs.
#include "firmware/bootloader/BootLoaderResetProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace
{
constexpr uint32_t kLinkAddress = 0x20000200;
constexpr uint32_t kRamStart = 0x20000000;
constexpr uint32_t kRamSize = 0x8000;
constexpr uint32_t kAircr = 0xE000ED0C;
constexpr size_t kVectorCount = 76;
// Where the program's data and zeroed data lie (its linker script).
constexpr uint32_t kDataAddress = 0x20000400;

// Copies the word out because the byte image need not be aligned for a 32-bit read. The result
// matches the chip's view on a little-endian host.
uint32_t ImageWord(const ResetProgramImage& image, size_t offset)
{
    uint32_t word = 0;
    std::memcpy(&word, image.data() + offset, 4);
    return word;
}

// A Cortex-M core with RAM that holds the image at its address and the reset control register,
// running Thumb code until the first store into that register.
class CThumbCore
{
public:
    CThumbCore(const ResetProgramImage& image, uint32_t address)
    {
        // The filler makes untouched RAM recognizable: a word that reads as zero after the run was
        // cleared by the program and was not zero from the start.
        m_ram.fill(0xA5);
        std::memcpy(m_ram.data() + (address - kRamStart), image.data(), image.size());
    }

    // The value stored into the reset control register, or nothing (with the reason) when the code
    // did something else first.
    std::optional<uint32_t> RunUntilResetRequest(uint32_t entry, uint32_t aircr, std::string& failure)
    {
        m_aircr = aircr;
        // Bit 0 of a vector marks Thumb code and is not part of the address, so entry 0x20000333
        // starts at 0x20000332.
        uint32_t pc = entry & ~1U;
        // The step limit ends code that loops without ever asking for the reset.
        for (int step = 0; step < 10000; ++step)
        {
            const uint16_t op = Fetch(pc);
            uint32_t next = pc + 2;
            // The one 32-bit instruction known here: both halfwords must match, and the program
            // counter moves on by four.
            if (op == 0xF3BF && Fetch(pc + 2) == 0x8F4F)
            {
                next = pc + 4; // dsb
            }
            else if ((op & 0xF800) == 0x4800)
            {
                // Literal loads count words from the program counter plus 4, rounded down to a
                // word: at 0x20000332 the base is 0x20000334.
                r[(op >> 8) & 7] = Load(((pc + 4) & ~3U) + (op & 0xFF) * 4U);
            }
            else if ((op & 0xF800) == 0xA000)
            {
                r[(op >> 8) & 7] = ((pc + 4) & ~3U) + (op & 0xFF) * 4U; // adr
            }
            else if ((op & 0xFE00) == 0x1800 || (op & 0xFE00) == 0x1A00)
            {
                const uint32_t n = r[(op >> 3) & 7];
                const uint32_t m = r[(op >> 6) & 7];
                r[op & 7] = (op & 0xFE00) == 0x1800 ? n + m : n - m; // adds, subs (registers)
                m_zero = r[op & 7] == 0;
            }
            else if ((op & 0xF800) == 0x6800)
            {
                r[op & 7] = Load(r[(op >> 3) & 7] + ((op >> 6) & 0x1F) * 4U);
            }
            else if ((op & 0xF800) == 0x6000)
            {
                const uint32_t address = r[(op >> 3) & 7] + ((op >> 6) & 0x1F) * 4U;
                // Caught before Store(), which would report this address as outside RAM. The store
                // ends the run and its value is the result.
                if (address == kAircr)
                {
                    return r[op & 7];
                }
                Store(address, r[op & 7]);
            }
            else if ((op & 0xF800) == 0x3000)
            {
                const uint32_t d = (op >> 8) & 7;
                r[d] += op & 0xFF;
                m_zero = r[d] == 0;
            }
            else if ((op & 0xF800) == 0x2000)
            {
                r[(op >> 8) & 7] = op & 0xFF;
            }
            else if ((op & 0xFFC0) == 0x4280)
            {
                const uint32_t n = r[op & 7];
                const uint32_t m = r[(op >> 3) & 7];
                // Carry after a compare means that no borrow was needed, that is n >= m unsigned.
                // The conditional branch below depends on it.
                m_carry = n >= m;
                m_zero = n == m;
            }
            else if ((op & 0xFFC0) == 0x4000 || (op & 0xFFC0) == 0x4300)
            {
                uint32_t& d = r[op & 7];
                d = (op & 0xFFC0) == 0x4000 ? d & r[(op >> 3) & 7] : d | r[(op >> 3) & 7];
                m_zero = d == 0;
            }
            else if ((op & 0xFF00) == 0xD200)
            {
                if (m_carry)
                {
                    // The low byte is a signed count of halfwords from pc + 4: 0xD2FB holds -5, so
                    // the target is pc + 4 - 10 = pc - 6.
                    next = pc + 4 + static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF) * 2);
                }
            }
            else if ((op & 0xF800) == 0xE000)
            {
                // Shifting left by 21 puts the sign of the 11-bit field into bit 31, and shifting
                // back by only 20 leaves the value doubled, in bytes. For 0xE7FE this gives -4, so
                // the branch goes to itself.
                const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(op & 0x7FF) << 21) >> 20;
                next = pc + 4 + static_cast<uint32_t>(offset);
            }
            else
            {
                failure = "unknown instruction at " + std::to_string(pc);
                return std::nullopt;
            }
            // The memory helpers note a bad access and carry on with zero, so the note is checked
            // after each instruction, before the next one can use that zero.
            if (!m_failure.empty())
            {
                failure = m_failure;
                return std::nullopt;
            }
            pc = next;
        }
        failure = "no reset request";
        return std::nullopt;
    }

    uint32_t RamWord(uint32_t address) const
    {
        uint32_t word = 0;
        std::memcpy(&word, m_ram.data() + (address - kRamStart), 4);
        return word;
    }

    std::array<uint32_t, 8> r{};

private:
    bool InRam(uint32_t address, uint32_t size) const
    {
        // The lower bound is tested first so that the subtraction cannot wrap. A word at
        // 0x20007FFC still fits, since 0x7FFC + 4 is exactly the RAM size.
        return address >= kRamStart && address - kRamStart + size <= kRamSize;
    }
    uint16_t Fetch(uint32_t address)
    {
        if (!InRam(address, 2))
        {
            m_failure = "fetch outside RAM";
            return 0;
        }
        // Halfwords are little-endian: the bytes 0x70, 0x47 give 0x4770.
        return static_cast<uint16_t>(m_ram[address - kRamStart] | m_ram[address - kRamStart + 1] << 8);
    }
    uint32_t Load(uint32_t address)
    {
        // The program reads this register before it writes it, so the load answers with the value
        // the test case set.
        if (address == kAircr)
        {
            return m_aircr;
        }
        if (!InRam(address, 4) || address % 4 != 0)
        {
            m_failure = "load outside RAM";
            return 0;
        }
        return RamWord(address);
    }
    void Store(uint32_t address, uint32_t value)
    {
        if (!InRam(address, 4) || address % 4 != 0)
        {
            m_failure = "store outside RAM";
            return;
        }
        std::memcpy(m_ram.data() + (address - kRamStart), &value, 4);
    }

    std::array<uint8_t, kRamSize> m_ram{};
    uint32_t m_aircr = 0;
    bool m_carry = false;
    bool m_zero = false;
    std::string m_failure;
};
} // namespace

TEST(ResetProgram, VectorTable)
{
    struct Case
    {
        uint32_t address;
        uint32_t entry;
    };
    // As linked, and moved to the RAM starts of other chips.
    const Case cases[] = {{kLinkAddress, 0x20000333}, {0x20002000, 0x20002133}, {0x20003100, 0x20003233}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        const ResetProgramImage image = ResetProgramAt(c.address);
        if (c.address == kLinkAddress)
        {
            // At its link address nothing may be relocated, so the image must equal the embedded
            // bytes.
            EXPECT_EQ(image, kResetProgram);
        }
        // The initial stack pointer is an absolute address and stays the same wherever the image
        // is put; the entry in the next word moves with the image, always 0x133 from its start.
        EXPECT_EQ(ImageWord(image, 0), 0x20006200u);
        EXPECT_EQ(ImageWord(image, 4), c.entry);
        for (size_t i = 2; i < kVectorCount; ++i)
        {
            const uint32_t handler = ImageWord(image, i * 4);
            ASSERT_EQ(handler & 1, 1u) << i;
            // Handlers must lie behind the table of 76 * 4 = 304 bytes and within the image. One
            // that was not moved along with it would fall outside this range.
            ASSERT_GE(handler, c.address + kVectorCount * 4) << i;
            ASSERT_LT(handler, c.address + kResetProgramLength) << i;
            // bx lr
            const uint32_t offset = (handler & ~1U) - c.address;
            EXPECT_EQ(image[offset] | image[offset + 1] << 8, 0x4770) << i;
        }
    }
}

TEST(ResetProgram, RequestsAResetKeepingThePriorityGrouping)
{
    struct Case
    {
        uint32_t aircr;
        uint32_t stored;
    };
    // The register reads with its key status and the grouping bits (8 to 10).
    const Case cases[] = {{0xFA050000, 0x05FA0004}, {0xFA050300, 0x05FA0304}, {0xFA050700, 0x05FA0704},
                          {0xFA0508F0, 0x05FA0004}};
    // The stored value should be the constant 0x05FA0004 with only bits 8 to 10 of the old value
    // added: 0xFA050300 gives 0x05FA0304, while 0xFA0508F0 has none of the three set and gives the
    // constant alone.
    for (const uint32_t address : {kLinkAddress, 0x20002000u, 0x20000800u})
    {
        const ResetProgramImage image = ResetProgramAt(address);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(address);
            // A new core for each case refills the RAM, so the data checks below cannot pass on
            // what an earlier run left.
            CThumbCore core(image, address);
            std::string failure;
            const std::optional<uint32_t> stored = core.RunUntilResetRequest(ImageWord(image, 4), c.aircr, failure);
            ASSERT_TRUE(stored.has_value()) << failure;
            EXPECT_EQ(*stored, c.stored) << std::hex << c.aircr;
            // Its data behind the boot loader's free RAM: the key copied, the counter cleared.
            EXPECT_EQ(core.RamWord(kDataAddress), 0x05FA0004u);
            EXPECT_EQ(core.RamWord(kDataAddress + 4), 0u);
        }
    }
}
