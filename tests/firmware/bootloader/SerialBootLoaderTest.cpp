/*
 * Drives the serial boot loader client through chip lookup, preparation, chunked writes, restart,
 * port mode, protection removal and reading blocks from a code file. Fixture tests attach the
 * loader to a simulated chip, call it, and then compare the chip's recorded writes and erases, the
 * bytes on the channel and the step texts kept by the download method. A manual clock replaces the
 * real one there, so waits take no time and can be measured. Answers that the simulator does not
 * give come from a scripted channel with a loader of its own.
 */
#include "firmware/bootloader/BootLoaderChipTable.h"
#include "firmware/bootloader/BootLoaderResetProgram.h"
#include "firmware/bootloader/SerialBootLoader.h"
#include "firmware/download/FirmwareDownloadCallback.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "tests/firmware/bootloader/BootLoaderChannels.h"
#include "tests/firmware/bootloader/BootLoaderImages.h"
#include "tests/firmware/bootloader/SimBootChannel.h"
#include "tests/firmware/code/CodeFileTools.h"
#include "tests/firmware/download/MethodSteps.h"

#include "core/crypto/FlashSection.h"
#include "core/platform/DvxClock.h"
#include "core/platform/MemFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFlash = CSimSerialBootLoader::kFlashStart;

using codefiletest::Pattern;

std::unique_ptr<CFlashSection> Section(const std::string& name, uint32_t address, const std::vector<uint8_t>& data)
{
    auto section = std::make_unique<CFlashSection>();
    section->Set(name, "", 0, address, static_cast<uint32_t>(data.size()), data.data(),
                 static_cast<uint32_t>(data.size()));
    return section;
}

// Keeps the reported progress values in order, so that a test can check how many came and what the
// last one was.
class CProgressRecorder : public CFirmwareDownloadCallback
{
public:
    int OnDownloadStarted() override { return 1; }
    int OnDownloadFinished(int) override { return 1; }
    int OnCriticalPhaseBegin() override { return 1; }
    int OnCriticalPhaseEnd() override { return 1; }
    int OnStepStarted(int) override { return 1; }
    int OnProgress(int perMille, unsigned int) override
    {
        m_perMille.push_back(perMille);
        return 1;
    }
    int OnStepEnded(int) override { return 1; }

    std::vector<int> m_perMille;
};

// The client on the simulator's boot loader in-process, on a clock that moves only when waited on.
class SerialBootLoaderTest : public ::testing::Test
{
protected:
    // The clock is replaced for the whole program, so TearDown() has to take it out again before
    // the fixture and its clock are destroyed.
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // May be called again within a test: chip and channel are then new, with empty records, while
    // the loader and the method carry on. The chip comes first because the channel is built on it.
    void Attach(const SSimBootChip& chip)
    {
        m_chip = std::make_unique<CSimSerialBootLoader>(chip);
        m_channel = std::make_unique<CSimBootChannel>(*m_chip);
        m_loader.SetCommunication(m_channel.get());
        m_loader.SetMethod(&m_method);
    }

    CDvxManualClock m_clock;
    CFirmwareDownloadMethod m_method;
    CSerialBootLoader m_loader;
    std::unique_ptr<CSimSerialBootLoader> m_chip;
    std::unique_ptr<CSimBootChannel> m_channel;
};
} // namespace

TEST(BootLoaderChipTable, FindsRowsByProductId)
{
    struct Case
    {
        uint16_t productId;
        const char* name;
        uint32_t ramStart;
    };
    const Case cases[] = {
        {0x440, "STM32F030x8/F05xxx", 0x20001000}, // the first row
        {0x413, "STM32F40xxx/41xxx", 0x20002000},
        {0x430, "STM32F10xxx XL-density", 0x20000800},
        {0x415, "STM32L476xx/486xx", 0x20003100},
        {0x9B0, "STM32W-256K", 0x20000200}, // the last row
    };
    for (const Case& c : cases)
    {
        const SChipDescription* chip = FindChipDescription(c.productId);
        ASSERT_NE(chip, nullptr) << std::hex << c.productId;
        EXPECT_STREQ(chip->name, c.name);
        EXPECT_EQ(chip->ramStart, c.ramStart);
    }
    // Unknown ids give null and not some default row; the disconnect test further down relies on
    // 0x999 being absent.
    EXPECT_EQ(FindChipDescription(0), nullptr);
    EXPECT_EQ(FindChipDescription(0x999), nullptr);
}

TEST(BootLoaderChipTable, HoldsFortyThreeChips)
{
    int found = 0;
    // Asks for each id that fits into 12 bits, except 0. This counts distinct ids, so two rows
    // sharing one id would count once.
    for (uint32_t id = 1; id <= 0xFFF; ++id)
    {
        found += FindChipDescription(static_cast<uint16_t>(id)) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(found, 43);
}

TEST(SerialBootLoaderKinds, BlockKindTexts)
{
    // The whole text has to match: "PP" is not taken for "P", and unknown or empty kinds give an
    // empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"W", "StaticWrp Block"}, {"S", "Static Block"}, {"B", "Boot Block"}, {"P", "Program Block"},
        {"U", "Utility Block"},   {"X", ""},             {"PP", ""},          {"", ""},
    };
    for (const auto& [kind, text] : cases)
    {
        EXPECT_EQ(std::string(CSerialBootLoader::BlockKindText(kind).c_str()), text) << kind;
    }
}

TEST_F(SerialBootLoaderTest, PreparesEachKindOfChip)
{
    struct Case
    {
        const char* name;
        SSimBootChip chip;
        bool prepared;
        std::vector<uint8_t> eraseBytes;
        std::vector<std::string> started;
    };
    const auto chip = [](bool extended, bool readout, bool write) {
        SSimBootChip c;
        c.extendedErase = extended;
        c.readoutProtected = readout;
        c.writeProtected = write;
        return c;
    };
    // The erase bytes are what follows the command: 0xFF for the whole flash with its complement
    // 0x00 as checksum, or 0xFF 0xFF with their XOR, again 0x00. The readout-protected chips
    // expect no erase step, as lifting that protection clears the flash.
    const Case cases[] = {
        {"erase", chip(false, false, false), true, {0xFF, 0x00}, {"Connecting to Bootloader", "Erasing Memory"}},
        {"extended erase", chip(true, false, false), true, {0xFF, 0xFF, 0x00},
         {"Connecting to Bootloader", "Erasing Memory"}},
        {"readout protected", chip(false, true, false), true, {},
         {"Connecting to Bootloader", "Removing Readout Protection"}},
        {"both protections", chip(false, true, true), true, {},
         {"Connecting to Bootloader", "Removing Readout Protection", "Removing Write Protection"}},
        // The chip refuses to erase protected flash: that takes the protection removal first.
        {"write protected", chip(false, false, true), false, {0xFF, 0x00}, {"Connecting to Bootloader", "Erasing Memory"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFirmwareDownloadMethod method;
        Attach(c.chip);
        // Attach() has just set the fixture's method; a method of its own keeps each case's step
        // texts apart from those of the cases before.
        m_loader.SetMethod(&method);
        EXPECT_EQ(m_loader.PrepareMemory(10000, nullptr), c.prepared);
        EXPECT_EQ(StartedStepTexts(method), c.started);
        EXPECT_EQ(m_loader.GetInfo().productId, 0x413);
        EXPECT_EQ(m_loader.GetInfo().chip.ramStart, 0x20002000u);
        // One slot holds whichever erase code the chip listed, 0x43 for the plain command or 0x44
        // for the extended one.
        EXPECT_EQ(m_loader.GetInfo().commands[CSerialBootLoader::kErase], c.chip.extendedErase ? 0x44 : 0x43);
        EXPECT_FALSE(m_chip->IsReadoutProtected());
        // Write protection is left over exactly where preparation fails: without readout
        // protection the client goes straight to the erase, which the chip refuses.
        EXPECT_EQ(m_chip->IsWriteProtected(), !c.prepared);
        // An empty list stands for a case in which no erase command is checked.
        if (!c.eraseBytes.empty())
        {
            ASSERT_EQ(m_chip->GetErases().size(), 1u);
            EXPECT_EQ(m_chip->GetErases()[0], c.eraseBytes);
        }
    }
}

TEST_F(SerialBootLoaderTest, ExtendedEraseFrameAndLongTimeout)
{
    SSimBootChip chip;
    chip.extendedErase = true;
    Attach(chip);
    // Differs from the channel's default of 500, so the check below shows that the channel's own
    // value is put back and not a fixed one.
    m_channel->m_timeout = 300;
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    // The command 0x44 with its complement 0xBB, then 0xFF 0xFF for the whole flash and the
    // checksum 0xFF ^ 0xFF = 0x00.
    const std::vector<uint8_t> frame = {0x44, 0xBB, 0xFF, 0xFF, 0x00};
    EXPECT_NE(std::search(m_channel->m_written.begin(), m_channel->m_written.end(), frame.begin(), frame.end()),
              m_channel->m_written.end());
    // The erase runs under the long time-out, and the channel's own comes back after it.
    EXPECT_EQ(m_channel->m_timeouts, (std::vector<uint32_t>{25000, 300}));
    EXPECT_EQ(EndedStepTexts(m_method), (std::vector<std::string>{"+Connected to Bootloader", "+Memory erased"}));
}

TEST_F(SerialBootLoaderTest, ReadoutProtectionIsRemovedAndTheChipReconnected)
{
    SSimBootChip chip;
    chip.readoutProtected = true;
    Attach(chip);
    const uint64_t start = m_clock.NowMilliseconds();
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    EXPECT_EQ(EndedStepTexts(m_method),
              (std::vector<std::string>{"+Connected to Bootloader", "+Readout Protection removed"}));
    // The removal runs under the longer time-out, then the channel's default of 500 returns. No
    // 25000 appears, since no extended erase was sent.
    EXPECT_EQ(m_channel->m_timeouts, (std::vector<uint32_t>{10000, 500}));
    // The chip restarted: only a new connection lets the write-protection read that follows pass.
    EXPECT_GE(m_clock.NowMilliseconds() - start, 500u);
}

TEST_F(SerialBootLoaderTest, WritesInChunksPaddedToEight)
{
    struct Case
    {
        uint32_t length;
        // Per chunk: the data bytes and the bytes sent (N).
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
    };
    // A chunk holds at most 256 bytes, and the last one is filled up to a multiple of 8. So 513
    // bytes go as 256, 256 and 1 padded to 8, while 40 is already a multiple and gets no padding.
    const Case cases[] = {
        {256, {{256, 256}}},
        {300, {{256, 256}, {44, 48}}},
        {40, {{40, 40}}},
        {513, {{256, 256}, {256, 256}, {1, 8}}},
        {1, {{1, 8}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        // A new chip per case starts with an empty list of writes, so the counts below belong to
        // this case alone.
        Attach(SSimBootChip());
        ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
        const std::vector<uint8_t> data = Pattern(c.length, static_cast<uint8_t>(c.length));
        auto block = Section("P_Main", kFlash + 0x100, data);
        ASSERT_TRUE(m_loader.DownloadBlocks({block.get()}, "Program Block", nullptr));
        const auto& writes = m_chip->GetWrites();
        ASSERT_EQ(writes.size(), c.chunks.size());
        uint32_t offset = 0;
        for (size_t i = 0; i < writes.size(); ++i)
        {
            // The offset advances by data bytes, not by bytes sent. The two differ only in the
            // last chunk, the only one that may be padded.
            EXPECT_EQ(writes[i].address, kFlash + 0x100 + offset);
            ASSERT_EQ(writes[i].bytes.size(), c.chunks[i].second);
            EXPECT_TRUE(std::equal(data.begin() + offset, data.begin() + offset + c.chunks[i].first,
                                   writes[i].bytes.begin()));
            // Erased flash reads as 0xFF, so padding with that value leaves the cells behind the
            // block as the erase left them.
            EXPECT_TRUE(std::all_of(writes[i].bytes.begin() + c.chunks[i].first, writes[i].bytes.end(),
                                    [](uint8_t b) { return b == 0xFF; }));
            offset += c.chunks[i].first;
        }
        std::vector<uint8_t> flash;
        ASSERT_TRUE(m_chip->ReadMemory(kFlash + 0x100, c.length, flash));
        EXPECT_EQ(flash, data);
    }
}

TEST_F(SerialBootLoaderTest, ThreeHundredBytesEndInAChunkOfFortyFourPaddedToFortyEight)
{
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    const std::vector<uint8_t> data = Pattern(300, 3);
    auto block = Section("S_Static", kFlash, data);
    // Drops the bytes of the preparation, so that only those of the download are examined.
    m_channel->m_written.clear();
    ASSERT_TRUE(m_loader.DownloadBlocks({block.get()}, "", nullptr));
    // The last frame: N - 1 = 47, 44 bytes, 4 pad bytes, the checksum over all of them.
    const std::vector<uint8_t>& sent = m_channel->m_written;
    // The final frame is 50 bytes long: one count byte, 48 bytes of data and padding, and one
    // checksum byte.
    ASSERT_GE(sent.size(), 50u);
    const std::vector<uint8_t> frame(sent.end() - 50, sent.end());
    EXPECT_EQ(frame[0], 47);
    EXPECT_TRUE(std::equal(data.begin() + 256, data.end(), frame.begin() + 1));
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 45, frame.begin() + 49), std::vector<uint8_t>(4, 0xFF));
    // The checksum is the XOR of the count byte and all 48 bytes after it, padding included.
    uint8_t checksum = 0;
    for (size_t i = 0; i < 49; ++i)
    {
        checksum ^= frame[i];
    }
    EXPECT_EQ(frame[49], checksum);
    // An empty block text leaves the step text without the " - " suffix that a named kind of block
    // gets.
    EXPECT_EQ(StartedStepTexts(m_method).back(), "Downloading Firmware");
    EXPECT_EQ(EndedStepTexts(m_method).back(), "+Firmware Downloaded");
}

TEST_F(SerialBootLoaderTest, DownloadReportsProgressAndTheResetProgramCounts)
{
    CProgressRecorder progress;
    m_method.SetCallback(&progress);
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    const std::vector<uint8_t> data = Pattern(1000, 9);
    auto block = Section("P_Main", kFlash, data);
    // The total has to be set before the download and includes the reset program, which
    // Disconnect() sends later. Without that share the progress would reach 1000 before the chip
    // is restarted.
    m_method.AddToTotal(1000 + kResetProgramLength);
    ASSERT_TRUE(m_loader.DownloadBlocks({block.get()}, "Program Block", nullptr));
    // One report per chunk: 256, 256, 256 and 232 bytes.
    ASSERT_EQ(progress.m_perMille.size(), 4u);
    // 1000000 / 1428 in integer division gives 700, so the remaining 300 belong to the reset
    // program.
    EXPECT_EQ(progress.m_perMille.back(), 1000 * 1000 / (1000 + 428));
    ASSERT_TRUE(m_loader.Disconnect(nullptr));
    EXPECT_EQ(progress.m_perMille.back(), 1000);
    // The recorder is a local object and the method outlives it, so it is detached before the test
    // returns.
    m_method.SetCallback(nullptr);
}

TEST_F(SerialBootLoaderTest, DisconnectLeavesTheResetProgramInRamAndStartsIt)
{
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    // A program in flash: its vector table first.
    std::vector<uint8_t> program = Pattern(600, 1);
    // The stack pointer 0x20020000 and the reset entry 0x08000101, both little-endian, replace the
    // first eight pattern bytes.
    const uint8_t vectors[] = {0x00, 0x00, 0x02, 0x20, 0x01, 0x01, 0x00, 0x08};
    std::copy(std::begin(vectors), std::end(vectors), program.begin());
    auto block = Section("P_Main", kFlash, program);
    ASSERT_TRUE(m_loader.DownloadBlocks({block.get()}, "Program Block", nullptr));
    // Writing the program does not start it; that happens only with the disconnect.
    EXPECT_FALSE(m_chip->IsRunningProgram());
    ASSERT_TRUE(m_loader.Disconnect(nullptr));
    std::vector<uint8_t> ram;
    ASSERT_TRUE(m_chip->ReadMemory(0x20002000, kResetProgramLength, ram));
    const ResetProgramImage placed = ResetProgramAt(0x20002000);
    EXPECT_TRUE(std::equal(ram.begin(), ram.end(), placed.begin()));
    // Go enters the program where it lies.
    EXPECT_EQ(ram[4] | ram[5] << 8 | ram[6] << 16 | ram[7] << 24, 0x20002133);
    // Go is given the start of the image and not its entry point: the boot loader takes the stack
    // pointer and the entry 0x20002133 from the first two words there.
    EXPECT_EQ(m_chip->GetGoAddress(), 0x20002000u);
    EXPECT_TRUE(m_chip->IsRunningProgram());
    std::vector<uint8_t> flash;
    ASSERT_TRUE(m_chip->ReadMemory(kFlash, 600, flash));
    // The reset program goes into RAM only, so the downloaded program must still be whole in
    // flash.
    EXPECT_EQ(flash, program);
    EXPECT_EQ(EndedStepTexts(m_method).back(), "+Disconnected from Bootloader");
}

TEST_F(SerialBootLoaderTest, DisconnectRefusesAChipMissingFromTheTable)
{
    SSimBootChip chip;
    chip.productId = 0x999;
    Attach(chip);
    // The chip still identifies; only its RAM is unknown.
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    EXPECT_EQ(m_loader.GetInfo().productId, 0x999);
    EXPECT_EQ(m_loader.GetInfo().chip.ramStart, 0u);
    // The count is taken first, to show that the refused disconnect writes nothing. A Go address
    // of 0 below shows that no start was requested either.
    const size_t writes = m_chip->GetWrites().size();
    EXPECT_FALSE(m_loader.Disconnect(nullptr));
    EXPECT_EQ(m_chip->GetWrites().size(), writes);
    EXPECT_EQ(m_chip->GetGoAddress(), 0u);
    EXPECT_EQ(EndedStepTexts(m_method).back(), "-Failed Disconnecting from Bootloader");
}

TEST_F(SerialBootLoaderTest, ANackEndsTheDownloadAtThatChunk)
{
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    // The fault plan counts commands from the chip's start, so those of the preparation must be
    // added: the first write is commands + 1 and the refused one commands + 2.
    const uint32_t commands = m_chip->GetCommandCount();
    CSimFaultPlan plan;
    // The second Write Memory of the block is refused.
    plan.Add({ESimFaultKind::BootNack, commands + 2, std::nullopt});
    m_chip->SetFaultPlan(plan);
    auto first = Section("P_Main", kFlash, Pattern(600, 2));
    auto second = Section("P_More", kFlash + 0x1000, Pattern(10, 2));
    EXPECT_FALSE(m_loader.DownloadBlocks({first.get(), second.get()}, "Program Block", nullptr));
    // The first block alone needs three writes (256, 256 and 88 bytes). One accepted write means
    // that neither the rest of it nor the second block was sent.
    EXPECT_EQ(m_chip->GetWrites().size(), 1u);
    EXPECT_EQ(StartedStepTexts(m_method).back(), "Downloading Firmware - Program Block");
    EXPECT_EQ(EndedStepTexts(m_method).back(), "-Failed Downloading Firmware - Program Block");
}

TEST_F(SerialBootLoaderTest, AStoppedDownloadSendsNothing)
{
    Attach(SSimBootChip());
    // A flag of zero tells the client to stop. The other tests pass null, which means that there
    // is no flag to look at.
    std::atomic<int> keep{0};
    auto block = Section("P_Main", kFlash, Pattern(10, 2));
    EXPECT_FALSE(m_loader.PrepareMemory(10000, &keep));
    EXPECT_FALSE(m_loader.DownloadBlocks({block.get()}, "", &keep));
    EXPECT_FALSE(m_loader.Disconnect(&keep));
    // Each of the three calls looks at the flag before its first byte, so not even the sync byte
    // goes out.
    EXPECT_TRUE(m_channel->m_written.empty());
    // Identification ends with its failure text; the download and the disconnect end without one.
    EXPECT_EQ(EndedStepTexts(m_method), (std::vector<std::string>{"-Failed Connecting to Bootloader"}));
}

TEST_F(SerialBootLoaderTest, AnEmptyBlockFailsTheDownload)
{
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    auto empty = Section("P_Empty", kFlash, {});
    // Null entries are skipped, so the failure comes from the empty section behind the null one.
    // The next call shows that a null entry alone does no harm.
    EXPECT_FALSE(m_loader.DownloadBlocks({nullptr, empty.get()}, "", nullptr));
    EXPECT_TRUE(m_loader.DownloadBlocks({nullptr}, "", nullptr));
}

TEST_F(SerialBootLoaderTest, PortModeIsEvenParityBetweenSetAndRestore)
{
    Attach(SSimBootChip());
    m_channel->m_portMode = 0;
    ASSERT_TRUE(m_loader.SetBootPortMode());
    // The second call must change nothing. If it saved the current mode again, it would remember 1
    // and the restore would leave even parity on.
    ASSERT_TRUE(m_loader.SetBootPortMode());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    ASSERT_TRUE(m_loader.RestorePortMode());
    // The repeated restore has nothing left to put back and must not touch the port, so exactly
    // two mode changes are recorded in all.
    ASSERT_TRUE(m_loader.RestorePortMode());
    EXPECT_EQ(m_channel->m_portModes, (std::vector<uint16_t>{1, 0}));
    // Connecting by itself switches for the length of the connect only.
    Attach(SSimBootChip());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    // Only the first and the last mode are checked, so the test does not fix how often the client
    // switches in between.
    EXPECT_EQ(m_channel->m_portModes.front(), 1);
    EXPECT_EQ(m_channel->m_portModes.back(), 0);
}

TEST_F(SerialBootLoaderTest, AnotherInterfaceThanRs232IsRefused)
{
    Attach(SSimBootChip());
    // Makes the channel report USB. Each call must then fail before a byte is sent, as the empty
    // record below shows.
    m_channel->m_rs232 = false;
    EXPECT_FALSE(m_loader.SetBootPortMode());
    EXPECT_FALSE(m_loader.PrepareMemory(10000, nullptr));
    EXPECT_FALSE(m_loader.RemoveProtection(0, nullptr));
    EXPECT_TRUE(m_channel->m_written.empty());
    // A loader that was never given a channel has to refuse the same calls instead of using a
    // missing one.
    CSerialBootLoader unbound;
    EXPECT_FALSE(unbound.SetBootPortMode());
    EXPECT_FALSE(unbound.PrepareMemory(10000, nullptr));
    EXPECT_FALSE(unbound.Disconnect(nullptr));
}

TEST_F(SerialBootLoaderTest, RemoveProtectionLiftsBothAfterTheWait)
{
    SSimBootChip chip;
    chip.readoutProtected = true;
    chip.writeProtected = true;
    Attach(chip);
    const uint64_t start = m_clock.NowMilliseconds();
    // The wait of 1000 ms passes on the manual clock, so the test can measure it without spending
    // the time.
    ASSERT_TRUE(m_loader.RemoveProtection(1000, nullptr));
    EXPECT_GE(m_clock.NowMilliseconds() - start, 1000u);
    EXPECT_FALSE(m_chip->IsReadoutProtected());
    EXPECT_FALSE(m_chip->IsWriteProtected());
    // Unlike the preparation, this call reports no steps to the download method.
    EXPECT_TRUE(StartedStepTexts(m_method).empty());
}

// ---- answers the simulator does not give ----

namespace
{
// The answers of a chip up to the end of Get: sync ACK, then Get with the given N and codes.
std::vector<uint8_t> GetAnswer(uint8_t count)
{
    // After the two ACKs comes N, the number of following bytes minus one: the version 0x31 and
    // eleven command codes are 12 bytes, so N is 11.
    std::vector<uint8_t> answer = {0x79, 0x79, count, 0x31, 0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, 0x63, 0x73, 0x82, 0x92};
    // A count above 11 adds filler codes that the client does not know: N = 12 gives one. Smaller
    // counts do not shorten the list, so the short answer below is written out by hand.
    for (int extra = 11; extra < count; ++extra)
    {
        answer.push_back(0xEE);
    }
    answer.push_back(0x79);
    return answer;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}
} // namespace

TEST_F(SerialBootLoaderTest, ScriptedAnswersOfIdentification)
{
    // The answer to Get Version: ACK, the version, two option bytes and the final ACK.
    const std::vector<uint8_t> version = {0x79, 0x31, 0x00, 0x00, 0x79};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> script;
        bool identified;
        uint16_t productId;
    };
    std::vector<uint8_t> twelve = GetAnswer(12);
    Append(twelve, version);
    // The answer to Get ID: N = 1 announces two bytes, and 0x04 0x13 make the product id 0x413.
    Append(twelve, {0x79, 0x01, 0x04, 0x13, 0x79});
    std::vector<uint8_t> threeIdBytes = GetAnswer(11);
    Append(threeIdBytes, version);
    // N = 2 announces three id bytes. The answer is well formed, but the client accepts only a
    // two-byte id.
    Append(threeIdBytes, {0x79, 0x02, 0x04, 0x13, 0x00, 0x79});
    // N = 5 covers the version and five codes, so the erase and protection commands are missing
    // from the list.
    std::vector<uint8_t> shortGet = {0x79, 0x79, 0x05, 0x31, 0x00, 0x01, 0x02, 0x11, 0x21, 0x79};
    std::vector<uint8_t> nackedSync = {0x1F};
    std::vector<uint8_t> nackedGetId = GetAnswer(11);
    Append(nackedGetId, version);
    // Get and Get Version succeed, so the failure is tied to the Get ID command itself.
    Append(nackedGetId, {0x1F});
    const Case cases[] = {
        // The thirteenth byte is dropped before the final ACK.
        {"Get with N = 12", twelve, true, 0x413},
        {"Get ID with three bytes", threeIdBytes, false, 0},
        {"Get with fewer codes than known", shortGet, false, 0},
        {"sync answered with NACK", nackedSync, false, 0},
        {"Get ID answered with NACK", nackedGetId, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFirmwareDownloadMethod method;
        CScriptedBootChannel channel(c.script.data(), c.script.size());
        CSerialBootLoader loader;
        loader.SetCommunication(&channel);
        loader.SetMethod(&method);
        // Identification fails the preparation where it fails; the rest of the script is unused.
        const bool prepared = loader.PrepareMemory(10000, nullptr);
        // Fails even for the identified chip, because the script ends after Get ID and the next
        // command gets no answer. The first step text tells the two outcomes apart.
        EXPECT_FALSE(prepared);
        EXPECT_EQ(EndedStepTexts(method).front(),
                  c.identified ? "+Connected to Bootloader" : "-Failed Connecting to Bootloader");
        EXPECT_EQ(loader.GetInfo().productId, c.productId);
        if (c.identified)
        {
            // The last known code is still in its slot, so the additional byte neither shifted the
            // list nor took the place of a code.
            EXPECT_EQ(loader.GetInfo().commands[CSerialBootLoader::kReadoutUnprotect], 0x92);
            EXPECT_EQ(channel.Position(), c.script.size());
        }
    }
}

TEST_F(SerialBootLoaderTest, DrainEndsAfterTwoSecondsOfChatter)
{
    CScriptedBootChannel channel(nullptr, 0);
    // The channel never falls silent, so a client that reads until nothing more comes needs a time
    // limit of its own.
    channel.SendForever(0x55);
    CSerialBootLoader loader;
    loader.SetCommunication(&channel);
    loader.SetMethod(&m_method);
    const uint64_t start = m_clock.NowMilliseconds();
    // The chatter is no ACK, so the connect fails, but it ends.
    EXPECT_FALSE(loader.PrepareMemory(10000, nullptr));
    const uint64_t spent = m_clock.NowMilliseconds() - start;
    // The manual clock moves only through the client's waits, so the time spent is the limit for
    // draining plus little else.
    EXPECT_GE(spent, 2000u);
    EXPECT_LT(spent, 2100u);
    // Only the sync byte was sent: without an ACK to it the client does not go on to Get.
    EXPECT_EQ(channel.m_written, (std::vector<uint8_t>{0x7F}));
}

// ---- the code file ----

TEST(SerialBootLoaderImage, BlocksOfAKindFromTheirSubImage)
{
    const std::vector<uint8_t> container =
        BootLoaderImage({{"P_Main", kFlash + 0x4000, Pattern(20, 1)}, {"B_Boot", kFlash, Pattern(8, 2)},
                         {"P_Tail", kFlash + 0x8000, Pattern(30, 3)}},
                        {{"S_Table", kFlash + 0x2000, Pattern(12, 4)}});
    CMemFile file;
    file.Write(container.data(), container.size());
    CSerialBootLoader loader;
    CSerialBootLoader::BlockList blocks;
    // Without a loaded image there are no blocks to find, and the call fails.
    EXPECT_FALSE(loader.GetBlocks(0x40102, "P", blocks));
    ASSERT_TRUE(loader.LoadImage(file, nullptr));
    ASSERT_TRUE(loader.GetBlocks(0x40103, "S", blocks));
    // Blocks are added to the list and do not replace it, so the static block stays in front of
    // the two program blocks. "B_Boot" lies in the same sub-image but is of another kind and is
    // left out.
    ASSERT_TRUE(loader.GetBlocks(0x40102, "P", blocks));
    // There is no sub-image 0x40104. The failed call leaves the three collected blocks in the
    // list.
    EXPECT_FALSE(loader.GetBlocks(0x40104, "P", blocks));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->m_address, kFlash + 0x2000);
    EXPECT_EQ(blocks[1]->m_address, kFlash + 0x4000);
    EXPECT_EQ(blocks[2]->m_address, kFlash + 0x8000);
    uint32_t length = 0;
    CSerialBootLoader::GetBlockListLength(blocks, length);
    // The data lengths of the listed blocks add up: 12 + 20 + 30.
    EXPECT_EQ(length, 62u);
    loader.ReleaseImage();
    EXPECT_FALSE(loader.GetBlocks(0x40102, "P", blocks));
    // A file cut short loads nothing, and the image before it is gone.
    ASSERT_TRUE(loader.LoadImage(file, nullptr));
    CMemFile cut;
    // Leaves out the last ten bytes, so the container is shorter than its contents need.
    cut.Write(container.data(), container.size() - 10);
    EXPECT_FALSE(loader.LoadImage(cut, nullptr));
    EXPECT_FALSE(loader.GetBlocks(0x40102, "P", blocks));
}
