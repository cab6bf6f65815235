// The simulator's boot loader on the wire, byte by byte: what it answers to good and to damaged
// frames, how it keeps flash, and its planned faults.
#include "simulator/SimFaultPlan.h"
#include "simulator/SimSerialBootLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
// One-byte answers, kept short because the expected byte sequences below are full of them.
constexpr uint8_t A = CSimSerialBootLoader::kAck;
constexpr uint8_t N = CSimSerialBootLoader::kNack;

// Passes the bytes to the chip in one call and returns what it answers; an empty result means that
// it stayed silent. Receive must return true here, so a planned line cut has to be tested with
// Receive directly.
Bytes Send(CSimSerialBootLoader& chip, const Bytes& bytes)
{
    Bytes answer;
    EXPECT_TRUE(chip.Receive(bytes.data(), bytes.size(), answer));
    return answer;
}

// The address goes out high byte first, followed by the XOR of its four bytes: 0x08000000 becomes
// 08 00 00 00 08.
Bytes Address(uint32_t address)
{
    Bytes bytes = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                   static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    bytes.push_back(static_cast<uint8_t>(bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3]));
    return bytes;
}

// The first byte is the data length less one, and the checksum is the XOR of that byte and the
// data. Four bytes of 0xF0 give 03 F0 F0 F0 F0 03. The data must have 1 to 256 bytes for the
// length to fit.
Bytes WriteFrame(const Bytes& data)
{
    Bytes frame = {static_cast<uint8_t>(data.size() - 1)};
    frame.insert(frame.end(), data.begin(), data.end());
    uint8_t checksum = 0;
    for (uint8_t b : frame)
    {
        checksum ^= b;
    }
    frame.push_back(checksum);
    return frame;
}

// Each of the three steps, command, address and data, must be acknowledged by itself. The second
// command byte is the complement of the first.
void Write(CSimSerialBootLoader& chip, uint32_t address, const Bytes& data)
{
    EXPECT_EQ(Send(chip, {0x31, 0xCE}), Bytes{A});
    EXPECT_EQ(Send(chip, Address(address)), Bytes{A});
    EXPECT_EQ(Send(chip, WriteFrame(data)), Bytes{A});
}
} // namespace

TEST(SimSerialBootLoader, AnswersOnlyAfterTheSyncByte)
{
    CSimSerialBootLoader chip;
    EXPECT_TRUE(Send(chip, {0x00, 0xFF}).empty());
    // Line noise before the sync byte is passed over.
    EXPECT_EQ(Send(chip, {0x55, 0x7F}), Bytes{A});
    // The second byte is the number of ID bytes less one, so 0x01 announces the two bytes 0x04
    // 0x13.
    EXPECT_EQ(Send(chip, {0x02, 0xFD}), (Bytes{A, 0x01, 0x04, 0x13, A}));
    const Bytes get = Send(chip, {0x00, 0xFF});
    // Acknowledge, count, version, eleven command codes and a last acknowledge make 15 bytes.
    // Index 2 is the version, and index 9 the erase command, 0x43 rather than 0x44 on this chip.
    ASSERT_EQ(get.size(), 15u);
    EXPECT_EQ(get[2], 0x31);
    EXPECT_EQ(get[9], 0x43);
}

TEST(SimSerialBootLoader, RefusesDamagedFrames)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> steps;
        // Compared with the answer to the last step only; the steps before it just bring the chip
        // to that point.
        Bytes lastAnswer;
        bool extendedErase = false;
    };
    // One flipped bit in the last byte spoils the checksum and leaves the address itself valid.
    Bytes badAddress = Address(0x08000000);
    badAddress[4] ^= 1;
    Bytes badChecksum = WriteFrame({1, 2, 3, 4, 5, 6, 7, 8});
    badChecksum.back() ^= 1;
    // The right complements would be 0xEE for 0x11 and 0xFC for 0x03. The erase frames carry
    // correct checksums, for example 01 ^ 04 ^ 05 = 00, so they are refused for what they ask and
    // not as damaged.
    const Case cases[] = {
        {"wrong complement", {{0x11, 0xEF}}, {N}},
        {"address checksum", {{0x11, 0xEE}, badAddress}, {N}},
        {"address outside memory", {{0x11, 0xEE}, Address(0x40000000)}, {N}},
        {"read count complement", {{0x11, 0xEE}, Address(0x08000000), {0x03, 0xFB}}, {N}},
        {"write checksum", {{0x31, 0xCE}, Address(0x08000000), badChecksum}, {N}},
        // Only the whole flash is erased; a page erase is refused once its whole frame is in.
        {"page erase", {{0x43, 0xBC}, {0x00, 0x01, 0x01}}, {N}},
        {"two pages erase", {{0x43, 0xBC}, {0x01, 0x04, 0x05, 0x00}}, {N}},
        {"extended page erase", {{0x44, 0xBB}, {0x00, 0x01, 0x00, 0x07, 0x00, 0x08, 0x0E}}, {N}, true},
        {"extended bank erase", {{0x44, 0xBB}, {0xFF, 0xFE, 0x01}}, {N}, true},
        {"write protect", {{0x63, 0x9C}}, {N}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SSimBootChip kind;
        kind.extendedErase = c.extendedErase;
        CSimSerialBootLoader chip(kind);
        Send(chip, {0x7F});
        Bytes answer;
        for (const Bytes& step : c.steps)
        {
            answer = Send(chip, step);
        }
        EXPECT_EQ(answer, c.lastAnswer);
        // The chip takes the next command as before.
        EXPECT_EQ(Send(chip, {0x01, 0xFE}), (Bytes{A, 0x31, 0x00, 0x00, A}));
    }
}

TEST(SimSerialBootLoader, FlashKeepsItsBitsUntilErased)
{
    CSimSerialBootLoader chip;
    Send(chip, {0x7F});
    Write(chip, 0x08000000, {0xF0, 0xF0, 0xF0, 0xF0});
    // Writing can clear bits but not set them: 0xF0 & 0x3C = 0x30. After the erase all bits are 1
    // again, so the same write then gives 0x3C.
    Write(chip, 0x08000000, {0x3C, 0x3C, 0x3C, 0x3C});
    Bytes held;
    ASSERT_TRUE(chip.ReadMemory(0x08000000, 4, held));
    EXPECT_EQ(held, Bytes(4, 0x30));
    EXPECT_EQ(Send(chip, {0x43, 0xBC}), Bytes{A});
    EXPECT_EQ(Send(chip, {0xFF, 0x00}), Bytes{A});
    Write(chip, 0x08000000, {0x3C, 0x3C, 0x3C, 0x3C});
    ASSERT_TRUE(chip.ReadMemory(0x08000000, 4, held));
    EXPECT_EQ(held, Bytes(4, 0x3C));
    // RAM takes what is written.
    Write(chip, 0x20000000, {0x01, 0x02, 0x03, 0x04});
    Write(chip, 0x20000000, {0x10, 0x20, 0x30, 0x40});
    ASSERT_TRUE(chip.ReadMemory(0x20000000, 4, held));
    EXPECT_EQ(held, (Bytes{0x10, 0x20, 0x30, 0x40}));
}

TEST(SimSerialBootLoader, ReadoutProtectionRefusesAccessUntilLiftedWithTheFlash)
{
    SSimBootChip protectedChip;
    protectedChip.readoutProtected = true;
    CSimSerialBootLoader chip(protectedChip);
    Send(chip, {0x7F});
    EXPECT_EQ(Send(chip, {0x11, 0xEE}), Bytes{N});
    EXPECT_EQ(Send(chip, {0x31, 0xCE}), Bytes{N});
    // The first acknowledge takes the command, the second reports that the protection is lifted.
    EXPECT_EQ(Send(chip, {0x92, 0x6D}), (Bytes{A, A}));
    EXPECT_FALSE(chip.IsReadoutProtected());
    // The chip restarted: commands wait for a new sync byte.
    EXPECT_TRUE(Send(chip, {0x11, 0xEE}).empty());
    EXPECT_EQ(Send(chip, {0x7F}), Bytes{A});
    EXPECT_EQ(Send(chip, {0x11, 0xEE}), Bytes{A});
    EXPECT_EQ(Send(chip, Address(0x1FFF0000)), Bytes{A});
    // The count is sent less one, so 0x01 asks for two bytes; they follow the acknowledge.
    EXPECT_EQ(Send(chip, {0x01, 0xFE}), (Bytes{A, 0xC0, 0xAA}));
}

TEST(SimSerialBootLoader, GoRestartsIntoTheProgramInFlash)
{
    // A vector table starts with the stack pointer and the entry, low byte first: 0x20001000 and
    // 0x08000109 here. Bit 0 of the entry marks Thumb code.
    const Bytes flashVectors = {0x00, 0x10, 0x00, 0x20, 0x09, 0x01, 0x00, 0x08};
    // A program in RAM whose entry lies in its own bytes, and one whose entry lies beyond them.
    const Bytes ramProgram = {0x00, 0x10, 0x00, 0x20, 0x09, 0x20, 0x00, 0x20, 0x70, 0x47, 0xFF, 0xFF};
    // The entry 0x20000333 points to RAM that this test does not write, whereas ramProgram loaded
    // at 0x20002000 has its entry 0x20002009 within its own twelve bytes.
    const Bytes strayProgram = {0x00, 0x10, 0x00, 0x20, 0x33, 0x03, 0x00, 0x20};
    struct Case
    {
        const char* name;
        bool programInFlash;
        Bytes ram;
        uint32_t go;
        // If this and backInBootLoader are both false, the chip hangs: it runs no program and
        // answers nothing.
        bool running;
        bool backInBootLoader;
    };
    const Case cases[] = {
        {"reset program, program in flash", true, ramProgram, 0x20002000, true, false},
        {"reset program, empty flash", false, ramProgram, 0x20002000, false, true},
        {"entry into RAM never written", true, strayProgram, 0x20002000, false, false},
        {"straight into flash", true, ramProgram, 0x08000000, true, false},
        {"no vector table there", true, ramProgram, 0x20004000, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSimSerialBootLoader chip;
        Send(chip, {0x7F});
        if (c.programInFlash)
        {
            Write(chip, 0x08000000, flashVectors);
        }
        Write(chip, 0x20002000, c.ram);
        EXPECT_EQ(Send(chip, {0x21, 0xDE}), Bytes{A});
        // The address is acknowledged in all cases, so the acknowledge does not tell whether a
        // program really runs.
        EXPECT_EQ(Send(chip, Address(c.go)), Bytes{A});
        EXPECT_EQ(chip.GetGoAddress(), c.go);
        EXPECT_EQ(chip.IsRunningProgram(), c.running);
        // Only a chip waiting in its boot loader answers the sync byte.
        EXPECT_EQ(Send(chip, {0x7F}), c.backInBootLoader ? Bytes{A} : Bytes{});
    }
}

TEST(SimSerialBootLoader, PlannedFaultsByCommand)
{
    CSimFaultPlan plan;
    CStdStr error;
    // The number after @ is the command to hit, counted from 1; for a cut, the number after the
    // colon is how many answer bytes still get through.
    ASSERT_TRUE(plan.AddFromText("nack@2", error)) << error.c_str();
    ASSERT_TRUE(plan.AddFromText("cut@3:2", error)) << error.c_str();
    CSimSerialBootLoader chip;
    chip.SetFaultPlan(plan);
    Send(chip, {0x7F});
    EXPECT_EQ(Send(chip, {0x01, 0xFE}), (Bytes{A, 0x31, 0x00, 0x00, A}));
    EXPECT_EQ(Send(chip, {0x01, 0xFE}), Bytes{N});
    Bytes answer;
    const Bytes getId = {0x02, 0xFD};
    // Receive returns false when the line is cut. Of the five answer bytes two have arrived, and
    // the command still counts; the sync byte does not, so the count is 3.
    EXPECT_FALSE(chip.Receive(getId.data(), getId.size(), answer));
    EXPECT_EQ(answer, (Bytes{A, 0x01}));
    EXPECT_EQ(chip.GetCommandCount(), 3u);
}
