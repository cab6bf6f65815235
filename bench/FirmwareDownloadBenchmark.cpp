// Firmware downloads of 256 KiB against raw clients of the same device, in interleaved blocks in
// one run, as medians over the blocks:
//
// - standard: KMX2_FirmwareDownload (without dialog) of a package for the simulated Brel behind
//   the stand-in USB bridge (the simulator's USB socket, listed as USB0), whose code file is 256
//   KiB, against the same bytes written to the program data 0x1F50:1 with KMX2_SetObject (which
//   sends them in segments), between the program commands stop, clear and start on 0x1F51:1;
// - boot loader: the initial method through the product's download manager on the simulated
//   Kora4 on a pseudo-terminal, whose chip the simulator's control sends into its serial boot
//   loader, with a code file of 256 KiB of blocks, against a raw client on a descriptor of its own
//   on the same pseudo-terminal that sends the same blocks as boot-loader write frames (after the
//   synchronisation and the global erase; then Go into the flash). Both sides send the chip into
//   its boot loader through the library first, and the device answers on the line again after
//   each download.
//
//   FirmwareDownloadBenchmark [--blocks=N] [--calls=N] [--kib=N]
//
// --calls is the number of downloads of one side in one block, --kib the size of each (256 unless
// given; the smoke test takes 16 in one block). The library is linked in (the initial method is
// not reached through the exports); the program starts itself again with the stand-in libraries
// first on LD_LIBRARY_PATH when they are not. Besides the transfer, the standard download waits
// as its program commands prescribe (2 s after the start and after the reset, the progress fills),
// and the boot loader's download one read time-out of the port while it drains the line at
// connect.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "bench/GsfPackage.h"
#include "bench/InterleavedBlocks.h"
#include "bench/StandinsFirst.h"
#include "bench/UsbBenchTree.h"
#include "firmware/download/CommFirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloader.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/TarvexFirmwareDownloadManager.h"
#include "firmware/download/TarvexInitialFirmwareDownloadMethod.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/firmware/bootloader/BootLoaderImages.h"
#include "tests/firmware/code/CodeFileTools.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
using codefiletest::Bytes;

constexpr const char* kSerialNumber = "FT12AB34";
// The bytes of one download (--kib).
uint32_t g_downloadBytes = 256 * 1024;
constexpr uint32_t kFlash = 0x08000000;
constexpr uint32_t kChunk = 256;
constexpr uint8_t kAck = 0x79;
constexpr int kReadMilliseconds = 2000;

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
    {
        return false;
    }
    text.replace(at, from.size(), to);
    return true;
}

// A copy of the fixture tests/data/packages/<fixture> in the folder as <name>/; its path.
std::string CopyFixture(const std::string& folder, const std::string& fixture, const std::string& name)
{
    const std::string tree = folder + "/" + name;
    std::filesystem::copy(std::string(TARVEX_SOURCE_DIR) + "/tests/data/packages/" + fixture, tree,
                          std::filesystem::copy_options::recursive);
    return tree;
}

// The Prax2 fixture as a package for the Brel model (hardware version 0x0200) whose code file is
// the bytes.
bool WriteBrelPackage(const std::string& folder, const Bytes& code, const std::string& package)
{
    const std::string tree = CopyFixture(folder, "prax2", "brel");
    std::filesystem::rename(tree + "/Prax2Firmware1", tree + "/BrelFirmware1");
    const std::string firmware = tree + "/BrelFirmware1/";
    std::string summary = ReadAll(firmware + "Summary.txt");
    if (!Replace(summary, "HardwareVersion=0x6050", "HardwareVersion=0x0200") ||
        !Replace(summary, "Prax2Code.vbnc", "BrelCode.vbnc"))
    {
        return false;
    }
    std::ofstream(firmware + "Summary.txt", std::ios::binary | std::ios::trunc) << summary;
    std::filesystem::remove(firmware + "BinaryFiles/Prax2Code.vbnc");
    codefiletest::WriteBytes(firmware + "BinaryFiles/BrelCode.vbnc", code);
    return bench::WriteGsfPackage(tree, package);
}

// The Kora4 fixture whose code file for the boot loader is the bytes.
bool WriteKora4Package(const std::string& folder, const Bytes& code, const std::string& package)
{
    const std::string tree = CopyFixture(folder, "kora4-lower-case", "kora4");
    codefiletest::WriteBytes(tree + "/kora4firmware1/BinaryFiles/Kora4Code.vbn", code);
    return bench::WriteGsfPackage(tree, package);
}

bool SetObject(HANDLE handle, WORD index, BYTE subIndex, const void* data, DWORD size)
{
    DWORD written = 0;
    DWORD code = 0;
    if (!KMX2_SetObject(handle, index, subIndex, const_cast<void*>(data), size, &written, &code) || written != size)
    {
        std::fprintf(stderr, "KMX2_SetObject 0x%04X:%u failed: 0x%08X\n", index, subIndex, static_cast<unsigned>(code));
        return false;
    }
    return true;
}

bool SetByte(HANDLE handle, WORD index, BYTE subIndex, BYTE value)
{
    return SetObject(handle, index, subIndex, &value, 1);
}

// The device's identity answers: its program runs.
bool DeviceAnswers(HANDLE handle)
{
    DWORD vendor = 0;
    DWORD read = 0;
    DWORD code = 0;
    if (!KMX2_GetObject(handle, 0x1018, 1, &vendor, 4, &read, &code) || read != 4)
    {
        std::fprintf(stderr, "the device does not answer: 0x%08X\n", static_cast<unsigned>(code));
        return false;
    }
    return true;
}

HANDLE Open(const char* device, const char* interfaceName, const std::string& port)
{
    std::string portName = port;
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(const_cast<char*>(device), const_cast<char*>("ZELTO SERIAL V2"),
                                    const_cast<char*>(interfaceName), portName.data(), &code);
    if (handle == nullptr)
    {
        std::fprintf(stderr, "KMX2_OpenDevice of %s failed: 0x%08X\n", device, static_cast<unsigned>(code));
    }
    return handle;
}

// Both sides' blocks in turn, each call one download; then the byte rates of the medians.
bool Compare(const char* title, int blocks, int calls, const std::function<bool()>& library,
             const std::function<bool()>& raw)
{
    const auto block = [calls](const std::function<bool()>& download) {
        return [calls, &download](bench::STimes& times) { return bench::TimeBlock(calls, download, times); };
    };
    bench::SMedianCalls medians;
    if (!bench::CompareInBlocks(title, blocks, calls, block(library), block(raw), &medians))
    {
        return false;
    }
    const double kib = g_downloadBytes / 1024.0;
    std::printf("  a download of %.0f KiB: library %.1f ms (%.0f KiB/s), raw client %.1f ms (%.0f KiB/s)\n", kib,
                medians.library / 1e3, kib * 1e6 / medians.library, medians.raw / 1e3, kib * 1e6 / medians.raw);
    return true;
}

// The end of a comparison: every device closed and the simulator stopped; answers ok.
bool CloseAllAndStop(CSimulatorProcess& simulator, bool ok)
{
    KMX2_CloseAllDevices(nullptr);
    int simulatorExit = 0;
    simulator.Stop(SIGTERM, 5000, simulatorExit);
    return ok;
}

// ---- the standard download ----

bool CompareStandard(const std::string& folder, int blocks, int calls)
{
    CSimulatorProcess simulator;
    const std::string socketPath = simulator.GetRuntimeFolder() + "/brel-usb.sock";
    bench::WriteUsbBridgeFixtures(folder, kSerialNumber, socketPath);
    std::ifstream modelStream(std::string(PRAXSIMULATOR_MODELS_DIR) + "/brel.sim");
    std::stringstream modelText;
    modelText << modelStream.rdbuf();
    const std::string model = simulator.WriteFile("brel.sim", modelText.str());
    std::string printed;
    if (!simulator.Start({"--usb:" + socketPath, "-cf:" + model, "--program-time:0"}) ||
        !simulator.ReadLine(printed, 5000))
    {
        std::fprintf(stderr, "the Brel simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return false;
    }
    // A code file of one record, 256 KiB in all.
    const size_t overhead = codefiletest::SingleImage(kFlash, codefiletest::Pattern(16, 0)).size() - 16;
    const Bytes code = codefiletest::SingleImage(kFlash, codefiletest::Pattern(g_downloadBytes - overhead, 5));
    std::string package = folder + "/brel.pkg";
    HANDLE handle = WriteBrelPackage(folder, code, package) ? Open("BREL", "USB", "USB0") : nullptr;
    DWORD errorCode = 0;
    bool ok = handle != nullptr && KMX2_SetNodeId(handle, 1, &errorCode);
    const auto library = [&] {
        const BOOL done = KMX2_FirmwareDownload(handle, package.data(), 0, 0, 0, &errorCode);
        if (!done)
        {
            std::fprintf(stderr, "KMX2_FirmwareDownload failed: 0x%08X\n", static_cast<unsigned>(errorCode));
        }
        return done != 0;
    };
    const auto raw = [&] {
        return SetByte(handle, 0x1F51, 1, 0) && SetByte(handle, 0x1F51, 1, 3) &&
               SetObject(handle, 0x1F50, 1, code.data(), static_cast<DWORD>(code.size())) &&
               SetByte(handle, 0x1F51, 1, 1);
    };
    return CloseAllAndStop(simulator, ok && Compare("Standard download (KMX2_FirmwareDownload) against "
                                                    "KMX2_SetObject of 0x1F50",
                                                    blocks, calls, library, raw));
}

// ---- the boot-loader download ----

// The raw side: boot-loader frames written on a descriptor of its own, the answers read there.
class CRawBootClient
{
public:
    ~CRawBootClient()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
        }
    }

    bool Open(const std::string& port)
    {
        m_fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return m_fd >= 0;
    }

    // Synchronisation, global erase, the blocks in write frames of 256 bytes, Go into the flash.
    // The line's settings stay as the library left them: a pseudo-terminal takes no parity.
    bool Download(const std::vector<SImageBlock>& blocks)
    {
        bool ok = Send({0x7F}) && Command(0x43) && Send({0xFF, 0x00});
        for (const SImageBlock& block : blocks)
        {
            for (size_t offset = 0; ok && offset < block.data.size(); offset += kChunk)
            {
                const size_t length = std::min<size_t>(kChunk, block.data.size() - offset);
                const size_t padded = (length + 7) & ~size_t{7};
                Bytes frame = {static_cast<uint8_t>(padded - 1)};
                frame.insert(frame.end(), block.data.begin() + static_cast<std::ptrdiff_t>(offset),
                             block.data.begin() + static_cast<std::ptrdiff_t>(offset + length));
                frame.resize(padded + 1, 0xFF);
                uint8_t checksum = 0;
                for (uint8_t byte : frame)
                {
                    checksum ^= byte;
                }
                frame.push_back(checksum);
                ok = Command(0x31) && Address(block.address + static_cast<uint32_t>(offset)) && Send(frame);
            }
        }
        ok = ok && Command(0x21) && Address(kFlash);
        if (!ok)
        {
            std::fprintf(stderr, "the raw client's download failed\n");
        }
        return ok;
    }

private:
    bool Command(uint8_t code) { return Send({code, static_cast<uint8_t>(code ^ 0xFF)}); }

    bool Address(uint32_t address)
    {
        Bytes bytes = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                       static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
        bytes.push_back(static_cast<uint8_t>(bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3]));
        return Send(bytes);
    }

    // Writes the bytes and reads the acknowledge.
    bool Send(const Bytes& bytes)
    {
        if (::write(m_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        {
            return false;
        }
        pollfd wait = {m_fd, POLLIN, 0};
        uint8_t answer = 0;
        return ::poll(&wait, 1, kReadMilliseconds) == 1 && ::read(m_fd, &answer, 1) == 1 && answer == kAck;
    }

    int m_fd = -1;
};

// One download of the initial method through a new manager, as the firmware download export
// would make it: the checks, the start, the state polled until the end.
bool InitialDownload(CCommunicationModel& model, uint32_t handle, const std::string& package)
{
    CTarvexFirmwareDownloadManager manager;
    auto* communication = dynamic_cast<CCommFirmwareDownloadCommunication*>(manager.GetCommunication());
    CFirmwareDownloadMethodFactory* factory = manager.GetMethodFactory();
    if (communication == nullptr || factory == nullptr ||
        !factory->SelectMethod(CTarvexInitialFirmwareDownloadMethod::kMethodId))
    {
        std::fprintf(stderr, "the manager has no initial method\n");
        return false;
    }
    communication->SetCommunicationModel(&model);
    communication->SetHandle(handle);
    manager.GetDownloader()->SetAutoDetect(0);
    uint32_t code = 0;
    if (!manager.GetDownloader()->CheckAndStartDownload(package, 0, &code))
    {
        std::fprintf(stderr, "the initial download did not start: 0x%08X\n", static_cast<unsigned>(code));
        return false;
    }
    int state = CFirmwareDownloadMethodFactory::kStateRunning;
    while (state == CFirmwareDownloadMethodFactory::kStateRunning && factory->GetDownloadState(state))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (state != CFirmwareDownloadMethodFactory::kStateSucceeded)
    {
        std::fprintf(stderr, "the initial download ended in state %d\n", state);
        return false;
    }
    return true;
}

bool CompareBootLoader(const std::string& folder, int blocks, int calls)
{
    CSimulatorProcess simulator;
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText());
    std::string port;
    if (!simulator.Start({"--pty", "--register-port", "-cf:" + model}) || !simulator.ReadLine(port, 5000))
    {
        std::fprintf(stderr, "the Kora4 simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return false;
    }
    // 256 KiB of blocks: the static block at the flash start holds the program's vector table, so
    // that the restarted chip runs it.
    std::vector<SImageBlock> statics{{"S_Table", kFlash, codefiletest::Pattern(g_downloadBytes / 4, 2)}};
    const uint8_t vectors[] = {0x00, 0x00, 0x02, 0x20, 0x01, 0x01, 0x00, 0x08};
    std::copy(std::begin(vectors), std::end(vectors), statics[0].data.begin());
    const std::vector<SImageBlock> program{
        {"P_Main", kFlash + 0x10000, codefiletest::Pattern(g_downloadBytes - g_downloadBytes / 4, 1)}};
    const std::string package = folder + "/kora4.pkg";
    HANDLE handle = WriteKora4Package(folder, BootLoaderImage(program, statics), package)
                        ? Open("KORA4", "RS232", port)
                        : nullptr;
    const auto modelHolder = GetTarvexApp().GetExistingCommunicationModel();
    CRawBootClient client;
    bool ok = handle != nullptr && modelHolder != nullptr && client.Open(port);
    const DWORD defaultChip = 0;
    const auto kmxHandle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    const auto library = [&] {
        return SetObject(handle, 0x5F00, 4, &defaultChip, 4) && InitialDownload(*modelHolder, kmxHandle, package) &&
               DeviceAnswers(handle);
    };
    std::vector<SImageBlock> all = statics;
    all.insert(all.end(), program.begin(), program.end());
    const auto raw = [&] {
        return SetObject(handle, 0x5F00, 4, &defaultChip, 4) && client.Download(all) && DeviceAnswers(handle);
    };
    return CloseAllAndStop(simulator, ok && Compare("Boot-loader download (initial method) against raw "
                                                    "boot-loader write frames",
                                                    blocks, calls, library, raw));
}

int Run(int argc, char** argv)
{
    const int blocks = bench::IntOption(argc, argv, "--blocks", 7);
    const int calls = bench::IntOption(argc, argv, "--calls", 2);
    g_downloadBytes = static_cast<uint32_t>(bench::IntOption(argc, argv, "--kib", 256)) * 1024;
    char pattern[] = "/tmp/firmware-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
    {
        return 1;
    }
    const std::string folder = pattern;
    const bool ok = CompareStandard(folder, blocks, calls) && CompareBootLoader(folder, blocks, calls);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithStandinsFirst(STANDINS_DIR, argc, argv, Run);
}
