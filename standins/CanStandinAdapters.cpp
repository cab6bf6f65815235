#include "standins/CanStandinAdapters.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace
{
constexpr const char* kAdaptersVariable = "ZELTO_CAN_ADAPTERS";
constexpr uint32_t kMaxChannels = 16;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseAdapter(const std::string& line, SCanStandinAdapter& adapter)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '|'))
    {
        fields.push_back(Trim(field));
    }
    if (fields.size() != 5 || fields[0].empty() || fields[1].empty())
    {
        return false;
    }
    char* end = nullptr;
    const unsigned long channels = std::strtoul(fields[3].c_str(), &end, 10);
    if (fields[3].empty() || *end != '\0' || channels > kMaxChannels)
    {
        return false;
    }
    adapter = {fields[0], fields[1], fields[2], static_cast<uint32_t>(channels), fields[4]};
    return true;
}
}

SCanStandinConfiguration ReadCanStandinConfiguration()
{
    SCanStandinConfiguration configuration;
    const char* path = std::getenv(kAdaptersVariable);
    if (path == nullptr)
    {
        return configuration;
    }
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        line = Trim(line.substr(0, line.find('#')));
        SCanStandinAdapter adapter;
        if (line.rfind("vci-major ", 0) == 0)
        {
            configuration.vciMajorVersion = static_cast<uint32_t>(std::strtoul(line.c_str() + 10, nullptr, 10));
        }
        else if (ParseAdapter(line, adapter))
        {
            configuration.adapters.push_back(adapter);
        }
    }
    return configuration;
}

std::vector<SCanStandinAdapter> ReadCanStandinAdapters(const std::string& library)
{
    std::vector<SCanStandinAdapter> adapters;
    for (const SCanStandinAdapter& adapter : ReadCanStandinConfiguration().adapters)
    {
        if (adapter.library == library)
        {
            adapters.push_back(adapter);
        }
    }
    return adapters;
}

void RecordCanStandinCall(const std::string& line)
{
    static std::mutex mutex;
    const char* path = std::getenv(kAdaptersVariable);
    if (path == nullptr)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    std::ofstream calls(std::string(path) + ".calls", std::ios::app);
    calls << line << '\n';
}
