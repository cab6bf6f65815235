// The load of a real-sized device description through CEddFile::Load (parse, the four sections,
// link pass) against RapidXML's bare parse of the same bytes, in the same run. The description is
// made by the fixture generator (5,000 parameters and every section, about 4 MB) unless a file is
// given. Prints both times per load and their ratio; Google Benchmark options apply.
//
//   XddLoadBenchmark [--file=PATH] [--parameters=N] [benchmark options]
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"

#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
std::string g_document;

void LoadThroughTheReader(benchmark::State& state)
{
    for (auto _ : state)
    {
        CEddFile reader;
        CDeviceIdentity identity;
        CDeviceManager manager;
        CDeviceHardware hardware;
        CApplicationProcess process;
        bool linked = false;
        const bool read =
            reader.Load(g_document.data(), g_document.size(), &identity, &manager, &hardware, &process, &linked);
        if (!read || !linked)
        {
            state.SkipWithError("the description did not load and link");
            break;
        }
        benchmark::DoNotOptimize(process);
    }
}

void BareParse(benchmark::State& state)
{
    for (auto _ : state)
    {
        // RapidXML parses in place: a fresh copy each time, as the reader makes one.
        std::vector<char> text(g_document.begin(), g_document.end());
        text.push_back('\0');
        rapidxml::xml_document<> document;
        document.parse<rapidxml::parse_full | rapidxml::parse_no_data_nodes>(text.data());
        benchmark::DoNotOptimize(document.first_node());
    }
}

// Keeps the time per iteration of each benchmark beside the console output.
class CTimesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
            {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> m_times;
};

const char* Option(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int k = 1; k < argc; ++k)
    {
        if (std::strncmp(argv[k], name, length) == 0 && argv[k][length] == '=')
        {
            return argv[k] + length + 1;
        }
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    std::string path = Option(argc, argv, "--file") != nullptr ? Option(argc, argv, "--file") : "";
    if (path.empty())
    {
        const char* count = Option(argc, argv, "--parameters");
        path = "/tmp/XddLoadBenchmark-" + std::to_string(::getpid()) + ".xdd";
        const std::string command = std::string("/usr/bin/python3 ") + TARVEX_SOURCE_DIR +
                                    "/tests/data/xdd/generate_xdd.py --whole " + (count != nullptr ? count : "5000") +
                                    " " + path;
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "the generator did not write %s\n", path.c_str());
            return 1;
        }
    }
    std::ifstream file(path, std::ios::binary);
    g_document.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (Option(argc, argv, "--file") == nullptr)
    {
        std::remove(path.c_str());
    }
    if (g_document.empty())
    {
        std::fprintf(stderr, "no description in %s\n", path.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("XddLoad/CEddFile::Load", LoadThroughTheReader)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("XddLoad/RapidXML parse", BareParse)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    CTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.m_times["XddLoad/CEddFile::Load"];
    const double parse = reporter.m_times["XddLoad/RapidXML parse"];
    if (load > 0 && parse > 0)
    {
        std::printf("%zu bytes: load %.3f ms, bare parse %.3f ms, ratio %.1f\n", g_document.size(), load, parse,
                    load / parse);
    }
    benchmark::Shutdown();
    return 0;
}
