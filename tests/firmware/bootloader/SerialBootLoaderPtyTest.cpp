// The serial boot loader client over a pseudo-terminal against the simulator's boot loader, which
// serves the master side on its own thread: a whole download from the code file to the restarted
// chip, and a line cut in the middle of it.
#include "firmware/bootloader/BootLoaderResetProgram.h"
#include "firmware/bootloader/SerialBootLoader.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "simulator/SimSerialBootLoader.h"
#include "simulator/SimTransport.h"
#include "tests/firmware/bootloader/BootLoaderImages.h"
#include "tests/firmware/bootloader/PtyBootChannel.h"
#include "tests/firmware/code/CodeFileTools.h"

#include "core/crypto/FlashSection.h"
#include "core/platform/MemFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <unistd.h>

namespace
{
constexpr uint32_t kFlash = CSimSerialBootLoader::kFlashStart;
using codefiletest::Pattern;

// Connects the client and the simulated chip through a pseudo-terminal. The chip serves on a
// second thread until its program starts, the line is cut or a byte arrives in the stop pipe.
class SerialBootLoaderPtyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CStdStr error;
        ASSERT_TRUE(m_line.Open(error)) << error.c_str();
        ASSERT_EQ(pipe(m_stop), 0);
    }

    // The chip gets its fault plan before the thread starts, so the thread never sees it change.
    // The channel opens the slave side afterwards, with a short time-out so that a dead line is
    // noticed quickly.
    void Serve(const SSimBootChip& chip, const CSimFaultPlan& plan = CSimFaultPlan())
    {
        m_chip = std::make_unique<CSimSerialBootLoader>(chip);
        m_chip->SetFaultPlan(plan);
        m_served = std::async(std::launch::async, [this] { return m_chip->Serve(m_line, m_stop[0]); });
        m_channel = std::make_unique<CPtyBootChannel>(m_line.GetSlavePath().c_str());
        ASSERT_TRUE(m_channel->IsOpen());
        m_channel->m_timeout = 200;
        m_loader.SetCommunication(m_channel.get());
        m_loader.SetMethod(&m_method);
    }

    // Stops the simulator (when it still serves) and answers how its serving ended.
    CSimSerialBootLoader::EEnd Finish()
    {
        const char stop = 1;
        EXPECT_EQ(write(m_stop[1], &stop, 1), 1);
        // A simulator that does not stop shows up as a failure here. The get() below takes the
        // result out of the future, which TearDown() relies on to see that the thread has ended.
        EXPECT_EQ(m_served.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        return m_served.get();
    }

    void TearDown() override
    {
        // The future is valid only while nobody has collected the result. The thread must end
        // before the pipe it watches is closed.
        if (m_served.valid())
        {
            Finish();
        }
        close(m_stop[0]);
        close(m_stop[1]);
    }

    CSimPtyTransport m_line;
    int m_stop[2] = {-1, -1};
    std::unique_ptr<CSimSerialBootLoader> m_chip;
    std::future<CSimSerialBootLoader::EEnd> m_served;
    std::unique_ptr<CPtyBootChannel> m_channel;
    CFirmwareDownloadMethod m_method;
    CSerialBootLoader m_loader;
};
} // namespace

TEST_F(SerialBootLoaderPtyTest, DownloadsTheCodeFileAndRestartsTheChip)
{
    std::vector<uint8_t> program = Pattern(1500, 5);
    // The program starts with a vector table, little-endian: stack pointer 0x20020000, then reset
    // entry 0x08000201 with its Thumb bit set.
    const uint8_t vectors[] = {0x00, 0x00, 0x02, 0x20, 0x01, 0x02, 0x00, 0x08};
    std::copy(std::begin(vectors), std::end(vectors), program.begin());
    const std::vector<uint8_t> statics = Pattern(300, 6);
    const std::vector<uint8_t> image =
        BootLoaderImage({{"P_Main", kFlash, program}}, {{"S_Table", kFlash + 0x10000, statics}});
    CMemFile file;
    file.Write(image.data(), image.size());
    ASSERT_TRUE(m_loader.LoadImage(file, nullptr));
    CSerialBootLoader::BlockList programBlocks;
    CSerialBootLoader::BlockList staticBlocks;
    ASSERT_TRUE(m_loader.GetBlocks(0x40102, "P", programBlocks));
    ASSERT_TRUE(m_loader.GetBlocks(0x40103, "S", staticBlocks));

    SSimBootChip chip;
    // With readout protection on, preparing the memory removes the protection instead of sending
    // an erase command.
    chip.readoutProtected = true;
    Serve(chip);
    ASSERT_TRUE(m_loader.SetBootPortMode());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    ASSERT_TRUE(m_loader.DownloadBlocks(staticBlocks, "Static Block", nullptr));
    ASSERT_TRUE(m_loader.DownloadBlocks(programBlocks, "Program Block", nullptr));
    ASSERT_TRUE(m_loader.Disconnect(nullptr));
    // The block lists hold plain pointers, so the image is released only after both downloads.
    m_loader.ReleaseImage();
    ASSERT_TRUE(m_loader.RestorePortMode());
    // One switch to mode 1 and one back to 0: preparing the memory does not switch again while the
    // mode is already set.
    EXPECT_EQ(m_channel->m_portModes, (std::vector<uint16_t>{1, 0}));
    // The boot loader gave up the line once the chip ran its program.
    EXPECT_EQ(Finish(), CSimSerialBootLoader::EEnd::ProgramStarted);

    std::vector<uint8_t> held;
    // Finish() has waited for the serving thread, so the chip can be read from here without a
    // lock.
    ASSERT_TRUE(m_chip->ReadMemory(kFlash, static_cast<uint32_t>(program.size()), held));
    EXPECT_EQ(held, program);
    ASSERT_TRUE(m_chip->ReadMemory(kFlash + 0x10000, static_cast<uint32_t>(statics.size()), held));
    EXPECT_EQ(held, statics);
    // 0x20002000 is the RAM start that the chip table gives for this chip, and the reset program
    // was relocated to it.
    ASSERT_TRUE(m_chip->ReadMemory(0x20002000, kResetProgramLength, held));
    const ResetProgramImage placed = ResetProgramAt(0x20002000);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), placed.begin()));
    EXPECT_EQ(m_chip->GetGoAddress(), 0x20002000u);
    EXPECT_TRUE(m_chip->IsRunningProgram());
}

TEST_F(SerialBootLoaderPtyTest, ALineCutEndsTheDownloadInBoundedTime)
{
    // Commands: Get, Get Version, Get ID, Read Memory, Erase, Read Memory; then writes.
    CSimFaultPlan plan;
    // Six commands come before the first write, so command 8 is the second write of the block.
    plan.Add({ESimFaultKind::CutLine, 8, std::nullopt});
    Serve(SSimBootChip(), plan);
    ASSERT_TRUE(m_loader.SetBootPortMode());
    ASSERT_TRUE(m_loader.PrepareMemory(10000, nullptr));
    std::vector<uint8_t> data = Pattern(2000, 7);
    auto block = std::make_unique<CFlashSection>();
    block->Set("P_Main", "", 0, kFlash, 2000, data.data(), 2000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_loader.DownloadBlocks({block.get()}, "Program Block", nullptr));
    // A missing answer costs the client 200 ms, so two seconds leave ample room while still
    // catching a client that keeps waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The cut ends the serving by itself, so no stop byte is needed, and TearDown() finds nothing
    // left to wait for.
    EXPECT_EQ(m_served.get(), CSimSerialBootLoader::EEnd::LineCut);
    // The first write went through, the second was cut.
    EXPECT_EQ(m_chip->GetWrites().size(), 1u);
}
