// The load of a real-sized device description through CEddFile::Load (parse, the four sections,
// link pass, and the release of what it made) against RapidXML's bare parse of the same bytes
// (a fresh copy of the text, as the reader makes one), in interleaved blocks in one run. The
// description is made by the fixture generator (5,000 parameters and every section, about 4 MB)
// unless a file is given. Prints the median time of a load and of a bare parse, their ratio (of
// wall time, and of the calling thread's CPU time, steadier on a loaded machine), and
// the peak memory of one load against the file's size: the most bytes that the load had allocated
// through operator new and not yet released at any moment (counted in one untimed load).
//
//   XddLoadBenchmark [--blocks=N] [--calls=N] [--file=PATH] [--parameters=N] [--library-only=load]
//                    [--raw-only=parse]
//
// --calls is the number of loads (and of bare parses) in one block. --library-only=load (or
// --raw-only=parse) runs only that side for --calls calls, so that `strace -c -f` counts the
// system calls per call.
#include "bench/HeapAllocationCounter.h"
#include "bench/InterleavedBlocks.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"

#include <rapidxml/rapidxml.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string g_document;

bool LoadThroughTheReader()
{
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    CApplicationProcess process;
    bool linked = false;
    return reader.Load(g_document.data(), g_document.size(), &identity, &manager, &hardware, &process, &linked) &&
           linked;
}

bool BareParse()
{
    std::vector<char> text(g_document.begin(), g_document.end());
    text.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<rapidxml::parse_full | rapidxml::parse_no_data_nodes>(text.data());
    return document.first_node() != nullptr;
}

// The peak of the bytes a load had allocated and not yet released, at any moment of it.
size_t PeakBytesOfOneLoad()
{
    bench::StartCountingBytes();
    const bool loaded = LoadThroughTheReader();
    bench::StopCountingBytes();
    return loaded ? static_cast<size_t>(bench::PeakLiveBytes()) : 0;
}

std::string ReadDescription(int argc, char** argv)
{
    const char* file = bench::OptionValue(argc, argv, "--file");
    std::string path = file != nullptr ? file : "";
    if (file == nullptr)
    {
        const char* count = bench::OptionValue(argc, argv, "--parameters");
        path = "/tmp/XddLoadBenchmark-" + std::to_string(::getpid()) + ".xdd";
        const std::string command = std::string("/usr/bin/python3 ") + TARVEX_SOURCE_DIR +
                                    "/tests/data/xdd/generate_xdd.py --whole " + (count != nullptr ? count : "5000") +
                                    " " + path;
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "the generator did not write %s\n", path.c_str());
            return std::string();
        }
    }
    std::ifstream stream(path, std::ios::binary);
    std::string document((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (file == nullptr)
    {
        std::remove(path.c_str());
    }
    if (document.empty())
    {
        std::fprintf(stderr, "no description in %s\n", path.c_str());
    }
    return document;
}

// Runs one side alone for the given number of calls.
int RunOneSide(const char* side, int calls, bool (*call)())
{
    int failed = 0;
    for (int k = 0; k < calls; ++k)
    {
        failed += call() ? 0 : 1;
    }
    std::printf("%s only: %d calls (%d failed)\n", side, calls, failed);
    return failed == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    g_document = ReadDescription(argc, argv);
    if (g_document.empty())
    {
        return 1;
    }
    const int blocks = bench::IntOption(argc, argv, "--blocks", 11);
    const int calls = bench::IntOption(argc, argv, "--calls", 3);
    const char* libraryOnly = bench::OptionValue(argc, argv, "--library-only");
    const char* rawOnly = bench::OptionValue(argc, argv, "--raw-only");
    if (libraryOnly != nullptr || rawOnly != nullptr)
    {
        const bool load = libraryOnly != nullptr && std::strcmp(libraryOnly, "load") == 0;
        const bool parse = rawOnly != nullptr && std::strcmp(rawOnly, "parse") == 0;
        if (!load && !parse)
        {
            std::fprintf(stderr, "the cases are --library-only=load and --raw-only=parse\n");
            return 2;
        }
        return load ? RunOneSide("load", calls, LoadThroughTheReader) : RunOneSide("bare parse", calls, BareParse);
    }

    const size_t peak = PeakBytesOfOneLoad();
    if (peak == 0)
    {
        std::printf("the description did not load and link\n");
        return 1;
    }
    std::vector<double> loads;
    std::vector<double> parses;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> loadsCpu;
    std::vector<double> parsesCpu;
    for (int block = 0; block < blocks; ++block)
    {
        bench::STimes load;
        bench::STimes parse;
        const bool ok = block % 2 == 0 ? bench::TimeBlock(calls, LoadThroughTheReader, load) &&
                                             bench::TimeBlock(calls, BareParse, parse)
                                       : bench::TimeBlock(calls, BareParse, parse) &&
                                             bench::TimeBlock(calls, LoadThroughTheReader, load);
        if (!ok)
        {
            std::printf("a load or a parse failed in block %d\n", block);
            return 1;
        }
        loads.push_back(load.wall);
        parses.push_back(parse.wall);
        loadsCpu.push_back(load.cpu);
        parsesCpu.push_back(parse.cpu);
        ratios.push_back(load.wall / parse.wall);
        cpuRatios.push_back(load.cpu / parse.cpu);
    }
    std::printf("description of %zu bytes (%d blocks of %d loads and %d bare parses, medians):\n", g_document.size(),
                blocks, calls, calls);
    std::printf("  load %.3f ms, bare parse %.3f ms, ratio load/parse %.1f (blocks %.1f .. %.1f)\n",
                bench::Median(loads) / 1e3, bench::Median(parses) / 1e3, bench::Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  thread CPU time per call: load %.3f ms, bare parse %.3f ms, ratio %.1f\n",
                bench::Median(loadsCpu) / 1e3, bench::Median(parsesCpu) / 1e3, bench::Median(cpuRatios));
    std::printf("  peak memory of one load %.1f MB, %.1f times the file's size\n", peak / 1e6,
                static_cast<double>(peak) / static_cast<double>(g_document.size()));
    return 0;
}
