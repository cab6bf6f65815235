// The initial download method through the product's download manager on a Kora4 opened with
// KMX2_OpenDevice on the simulator's pseudo-terminal: a test control sends the simulated chip into
// its serial boot loader, the method programs it over the handle's RS232 port and restarts it, and
// the device answers on the same line again. The simulator leaves the chip's memory in a file.
#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "firmware/bootloader/BootLoaderResetProgram.h"
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloader.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/TarvexFirmwareDownloadManager.h"
#include "firmware/download/TarvexInitialFirmwareDownloadMethod.h"
#include "simulator/SimSerialBootLoader.h"
#include "tests/firmware/bootloader/BootLoaderImages.h"
#include "tests/firmware/download/CodeFilePackage.h"
#include "tests/firmware/download/MethodSteps.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

namespace
{
using codefiletest::Pattern;

constexpr uint32_t kFlash = CSimSerialBootLoader::kFlashStart;
constexpr uint32_t kChipRamStart = 0x20002000; // of the simulator's default chip, 0x413
// The simulator's control that sends the chip into its boot loader, and a readout-protected chip.
constexpr WORD kControl = 0x5F00;
constexpr BYTE kEnterBootLoader = 4;
constexpr DWORD kReadoutProtectedChip = 1U << 17;

// The download communication the manager installs, recording the port modes it is asked for.
class CPortModeRecordingCommunication : public CDeviceFirmwareDownloadCommunication
{
public:
    int SetPortMode(uint16_t mode) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_modes.push_back(mode);
        }
        return CDeviceFirmwareDownloadCommunication::SetPortMode(mode);
    }
    std::vector<uint16_t> Modes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_modes;
    }

private:
    std::mutex m_lock;
    std::vector<uint16_t> m_modes;
};

class InitialDownloadOnSimulatorTest : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return "Kora4"; }
    std::string DeviceName() const override { return "KORA4"; }
    std::vector<std::string> SimulatorOptions() const override { return {"--boot-memory:" + MemoryFile()}; }

    std::string MemoryFile() const { return m_folder.PathOf("chip.memory"); }

    void SetUp() override
    {
        CExportsOnSimulatorTest::SetUp();
        ASSERT_NE(m_handle, nullptr);
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        auto communication = std::make_unique<CPortModeRecordingCommunication>();
        m_communication = communication.get();
        m_communication->SetCommunicationModel(m_model.get());
        m_communication->SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_manager.SetCommunication(std::move(communication));
        ASSERT_TRUE(m_manager.GetMethodFactory()->SelectMethod(CTarvexInitialFirmwareDownloadMethod::kMethodId));
        m_method = m_manager.GetMethodFactory()->GetCurrentMethod();
        ASSERT_NE(m_method, nullptr);
        // The method is chosen here; no method detects itself as the initial one.
        m_manager.GetDownloader()->SetAutoDetect(0);
    }

    void EnterBootLoader(DWORD chip)
    {
        DWORD written = 0;
        DWORD code = 0;
        ASSERT_TRUE(KMX2_SetObject(m_handle, kControl, kEnterBootLoader, reinterpret_cast<BYTE*>(&chip), 4, &written,
                                   &code))
            << std::hex << code;
    }

    // The checks and the start as the export makes them, then the download to its end; the
    // download state at the end.
    int Download(const std::string& package, CFirmwareDownloadCallback& callback)
    {
        m_manager.GetDownloader()->SetCallback(&callback);
        uint32_t code = 0;
        EXPECT_TRUE(m_manager.GetDownloader()->CheckAndStartDownload(package, 0, &code)) << std::hex << code;
        int state = CFirmwareDownloadMethodFactory::kStateRunning;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (state == CFirmwareDownloadMethodFactory::kStateRunning && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_manager.GetMethodFactory()->GetDownloadState(state);
        }
        EXPECT_TRUE(WaitUntil([this] { return !m_method->IsThreadAlive(); }));
        return state;
    }

    // The chip's memory as the simulator left it: the Go address, then flash and RAM.
    std::vector<uint8_t> MemoryFileBytes() const
    {
        const std::string bytes = m_folder.ReadFile("chip.memory");
        const SSimBootChip chip;
        EXPECT_EQ(bytes.size(), 4 + chip.flashSize + chip.ramSize);
        return {bytes.begin(), bytes.end()};
    }

    std::vector<uint8_t> ChipMemory(uint32_t address, uint32_t count) const
    {
        const std::vector<uint8_t> bytes = MemoryFileBytes();
        const uint64_t offset = address >= CSimSerialBootLoader::kRamStart
                                    ? uint64_t{4} + SSimBootChip().flashSize + (address - CSimSerialBootLoader::kRamStart)
                                    : uint64_t{4} + (address - kFlash);
        if (offset + count > bytes.size())
        {
            return {};
        }
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

    uint32_t GoAddress() const
    {
        const std::vector<uint8_t> bytes = MemoryFileBytes();
        return bytes.size() >= 4 ? static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24)
                                 : 0;
    }

    // The device answers its identity again: its program runs.
    void ExpectDeviceAnswers()
    {
        DWORD vendor = 0;
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1018, 1, &vendor, 4, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, 4u);
    }

    // A program for the chip's flash (its vector table first, so that the restarted chip runs it)
    // in the static blocks, and program blocks behind it.
    static std::vector<SImageBlock> StaticBlocks()
    {
        std::vector<SImageBlock> blocks{{"S_Table", kFlash, Pattern(513, 2)}};
        const uint8_t vectors[] = {0x00, 0x00, 0x02, 0x20, 0x01, 0x01, 0x00, 0x08};
        std::copy(std::begin(vectors), std::end(vectors), blocks[0].data.begin());
        return blocks;
    }
    static std::vector<SImageBlock> ProgramBlocks()
    {
        return {{"P_Main", kFlash + 0x4000, Pattern(300, 1)}, {"P_Tail", kFlash + 0x8000, Pattern(40, 3)}};
    }

    void ExpectFlashHolds(const std::vector<SImageBlock>& blocks)
    {
        for (const SImageBlock& block : blocks)
        {
            EXPECT_EQ(ChipMemory(block.address, static_cast<uint32_t>(block.data.size())), block.data) << block.name;
        }
    }

    // Long waits of the method (the reconnect, the erase) take no time; reads still wait.
    CSleepSkippingClock m_clock{20};
    PackageFixture::CPackageFolder m_folder;
    std::shared_ptr<CCommunicationModel> m_model;
    CTarvexFirmwareDownloadManager m_manager;
    CPortModeRecordingCommunication* m_communication = nullptr;
    CFirmwareDownloadMethod* m_method = nullptr;
};

TEST_F(InitialDownloadOnSimulatorTest, TheChipGetsTheBlocksAndTheResetProgramAndTheDeviceAnswersAgain)
{
    const std::string package = Kora4PackageWithCode(m_folder, "kora4", BootLoaderImage(ProgramBlocks(), StaticBlocks()));
    ASSERT_NO_FATAL_FAILURE(EnterBootLoader(0));
    CRecordingCallback callback;

    EXPECT_EQ(Download(package, callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    // Even parity while the boot loader has the line, the mode before afterwards (as calls: a
    // pseudo-terminal takes no parity, its settings never show it).
    EXPECT_EQ(m_communication->Modes(), (std::vector<uint16_t>{1, 0}));
    ExpectDeviceAnswers();

    ExpectFlashHolds(StaticBlocks());
    ExpectFlashHolds(ProgramBlocks());
    const ResetProgramImage placed = ResetProgramAt(kChipRamStart);
    EXPECT_EQ(ChipMemory(kChipRamStart, kResetProgramLength), std::vector<uint8_t>(placed.begin(), placed.end()));
    EXPECT_EQ(GoAddress(), kChipRamStart);
    EXPECT_EQ(StartedStepTexts(*m_method),
              (std::vector<std::string>{"Loading program code source file", "Connecting to Bootloader",
                                        "Erasing Memory", "Downloading Firmware - Static Block",
                                        "Downloading Firmware - Program Block", "Disconnecting from Bootloader"}));
    EXPECT_EQ(EndedStepTexts(*m_method).back(), "+Disconnected from Bootloader");
}

TEST_F(InitialDownloadOnSimulatorTest, AReadoutProtectedChipIsUnprotectedAndReconnectedAfterHalfASecond)
{
    const std::string package =
        Kora4PackageWithCode(m_folder, "protected", BootLoaderImage(ProgramBlocks(), StaticBlocks()));
    ASSERT_NO_FATAL_FAILURE(EnterBootLoader(kReadoutProtectedChip));
    CRecordingCallback callback;

    EXPECT_EQ(Download(package, callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    const std::vector<std::string> started = StartedStepTexts(*m_method);
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(started[2], "Removing Readout Protection");
    const std::vector<std::string> ended = EndedStepTexts(*m_method);
    ASSERT_GE(ended.size(), 3u);
    EXPECT_EQ(ended[2], "+Readout Protection removed");
    // The chip restarts without its protection; the method waits, then connects again.
    EXPECT_EQ(m_clock.CountSleeps(CSerialBootLoader::kReconnectDelay), 1u);
    ExpectDeviceAnswers();
    ExpectFlashHolds(StaticBlocks());
    ExpectFlashHolds(ProgramBlocks());
}

TEST_F(InitialDownloadOnSimulatorTest, AStopDuringTheStaticBlocksEndsFailedWithThePortModeRestored)
{
    const std::string package = Kora4PackageWithCode(m_folder, "stopped", BootLoaderImage(ProgramBlocks(), StaticBlocks()));
    ASSERT_NO_FATAL_FAILURE(EnterBootLoader(0));
    CAtStaticBlocks callback(*m_method, [this] { m_method->RequestStop(); });

    EXPECT_EQ(Download(package, callback), CFirmwareDownloadMethodFactory::kStateFailed);
    EXPECT_EQ(m_communication->Modes(), (std::vector<uint16_t>{1, 0}));
    // The static blocks went whole; the program blocks and the disconnect were refused.
    const std::vector<std::string> started = StartedStepTexts(*m_method);
    EXPECT_EQ(started.back(), "Downloading Firmware - Program Block");
    EXPECT_EQ(EndedStepTexts(*m_method).back(), "+Firmware Downloaded - Static Block");
    EXPECT_EQ(callback.Take().back(), "finished 0");
}
} // namespace
