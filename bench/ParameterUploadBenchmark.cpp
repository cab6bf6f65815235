// KMX2_ParameterUpload of the simulated Brel's dictionary (the device description of the test
// package tests/data/packages/brel, made into a package with `gsf createole`) on a
// pseudo-terminal, against raw KMX2_GetObject calls of the same objects (those the upload wrote
// a value for), in interleaved blocks in one run: the median time of one upload and of one round
// of raw reads, and their ratio (of wall time, and of the calling thread's CPU time). The ratio
// shows what the engine adds (the description's load, the job's thread, the file) over reading
// the values alone.
//
//   ParameterUploadBenchmark [--blocks=N] [--calls=N]
//
// --calls is the number of uploads (and of rounds of raw reads) in one block. The library is
// loaded with dlopen, so that the calls go through the exports of the shared library;
// TARVEX_BENCH_LIBRARY names another build of it.
#include "api/Tarvex.h"
#include "bench/GsfPackage.h"
#include "bench/InterleavedBlocks.h"
#include "bench/TarvexLibrary.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace
{
struct SExports
{
    decltype(&KMX2_OpenDevice) openDevice = nullptr;
    decltype(&KMX2_CloseAllDevices) closeAllDevices = nullptr;
    decltype(&KMX2_GetObject) getObject = nullptr;
    decltype(&KMX2_ParameterUpload) parameterUpload = nullptr;
} g_library;

struct SObject
{
    WORD index;
    BYTE subIndex;
};

bool LoadLibrary()
{
    void* library = OpenTarvexLibrary();
    if (library == nullptr)
    {
        return false;
    }
    g_library.openDevice = reinterpret_cast<decltype(&KMX2_OpenDevice)>(::dlsym(library, "KMX2_OpenDevice"));
    g_library.closeAllDevices =
        reinterpret_cast<decltype(&KMX2_CloseAllDevices)>(::dlsym(library, "KMX2_CloseAllDevices"));
    g_library.getObject = reinterpret_cast<decltype(&KMX2_GetObject)>(::dlsym(library, "KMX2_GetObject"));
    g_library.parameterUpload =
        reinterpret_cast<decltype(&KMX2_ParameterUpload)>(::dlsym(library, "KMX2_ParameterUpload"));
    return g_library.openDevice != nullptr && g_library.closeAllDevices != nullptr && g_library.getObject != nullptr &&
           g_library.parameterUpload != nullptr;
}

// The objects of a written DCF that carry a value: "[2200sub1]" is 0x2200 sub 1, "[6081]" 0x6081
// sub 0.
std::vector<SObject> ObjectsWithValues(const std::string& dcfPath)
{
    std::ifstream stream(dcfPath, std::ios::binary);
    std::vector<SObject> objects;
    SObject current{};
    bool inObject = false;
    for (std::string line; std::getline(stream, line);)
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[')
        {
            unsigned index = 0;
            unsigned subIndex = 0;
            char end = 0;
            inObject = std::sscanf(line.c_str(), "[%4xsub%x%c", &index, &subIndex, &end) == 3 && end == ']';
            if (!inObject)
            {
                subIndex = 0;
                inObject = line.size() == 6 && std::sscanf(line.c_str(), "[%4x%c", &index, &end) == 2 && end == ']';
            }
            current = {static_cast<WORD>(index), static_cast<BYTE>(subIndex)};
        }
        else if (inObject && line.rfind("ParameterValue=", 0) == 0)
        {
            objects.push_back(current);
            inObject = false;
        }
    }
    return objects;
}
} // namespace

int main(int argc, char** argv)
{
    if (!LoadLibrary())
    {
        return 1;
    }
    CSimulatorProcess simulator;
    const std::string registry = simulator.GetRuntimeFolder() + "/registry";
    ::setenv("ZELTO_REGISTRY_ROOT", registry.c_str(), 1);
    std::ifstream modelStream(std::string(PRAXSIMULATOR_MODELS_DIR) + "/brel.sim");
    std::stringstream modelText;
    // The model with the objects of the package's device description.
    std::ifstream packageObjects(std::string(TARVEX_SOURCE_DIR) + "/tests/data/packages/brel-objects.sim");
    modelText << modelStream.rdbuf() << packageObjects.rdbuf();
    const std::string model = simulator.WriteFile("brel.sim", modelText.str());
    std::string port;
    if (!simulator.Start({"--pty", "--register-port", "-cf:" + model}) || !simulator.ReadLine(port, 5000))
    {
        std::fprintf(stderr, "the simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return 1;
    }
    std::string package = simulator.GetRuntimeFolder() + "/brel.pkg";
    std::string target = simulator.GetRuntimeFolder() + "/brel.dcf";
    std::string author = "Benchmark";
    std::string description = "Brel dictionary";
    DWORD code = 0;
    HANDLE handle = bench::WriteGsfPackage(std::string(TARVEX_SOURCE_DIR) + "/tests/data/packages/brel", package)
                        ? g_library.openDevice(const_cast<char*>("BREL"), const_cast<char*>("ZELTO SERIAL V2"),
                                               const_cast<char*>("RS232"), port.data(), &code)
                        : nullptr;
    const auto upload = [&] {
        return g_library.parameterUpload(handle, package.data(), target.data(), author.data(), description.data(), 0,
                                         0, &code) != 0;
    };
    std::vector<SObject> objects;
    if (handle == nullptr || !upload() || (objects = ObjectsWithValues(target)).empty())
    {
        std::fprintf(stderr, "the first upload failed: 0x%08X\n", static_cast<unsigned>(code));
        int simulatorExit = 0;
        simulator.Stop(SIGTERM, 5000, simulatorExit);
        return 1;
    }
    const auto rawReads = [&] {
        for (const SObject& object : objects)
        {
            BYTE buffer[8];
            DWORD read = 0;
            if (!g_library.getObject(handle, object.index, object.subIndex, buffer, sizeof(buffer), &read, &code))
            {
                return false;
            }
        }
        return true;
    };

    const int blocks = bench::IntOption(argc, argv, "--blocks", 11);
    const int calls = bench::IntOption(argc, argv, "--calls", 5);
    std::vector<double> uploadWall, uploadCpu, rawWall, rawCpu, ratios, cpuRatios;
    bool ok = true;
    for (int block = 0; block < blocks && ok; ++block)
    {
        bench::STimes uploadTimes;
        bench::STimes rawTimes;
        ok = block % 2 == 0 ? bench::TimeBlock(calls, upload, uploadTimes) && bench::TimeBlock(calls, rawReads, rawTimes)
                            : bench::TimeBlock(calls, rawReads, rawTimes) && bench::TimeBlock(calls, upload, uploadTimes);
        uploadWall.push_back(uploadTimes.wall);
        uploadCpu.push_back(uploadTimes.cpu);
        rawWall.push_back(rawTimes.wall);
        rawCpu.push_back(rawTimes.cpu);
        ratios.push_back(uploadTimes.wall / rawTimes.wall);
        cpuRatios.push_back(uploadTimes.cpu / std::max(rawTimes.cpu, 1.0));
    }
    if (ok)
    {
        std::printf("KMX2_ParameterUpload of %zu objects against KMX2_GetObject of each (%d blocks of %d, medians):\n",
                    objects.size(), blocks, calls);
        std::printf("  upload %.2f ms, raw reads %.2f ms, ratio upload/raw %.2f (blocks %.2f .. %.2f)\n",
                    bench::Median(uploadWall) / 1e3, bench::Median(rawWall) / 1e3, bench::Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
        std::printf("  calling thread's CPU: upload %.2f ms, raw reads %.2f ms, ratio %.2f\n",
                    bench::Median(uploadCpu) / 1e3, bench::Median(rawCpu) / 1e3, bench::Median(cpuRatios));
    }
    else
    {
        std::printf("a call failed: 0x%08X\n", static_cast<unsigned>(code));
    }
    g_library.closeAllDevices(nullptr);
    int simulatorExit = 0;
    simulator.Stop(SIGTERM, 5000, simulatorExit);
    return ok ? 0 : 1;
}
