/*
 * Turns the text file named by an environment variable into a list of adapters, and appends call
 * lines to a second file beside it. Each query reads the file's bytes and compares them with the
 * bytes kept from the last parse, so an edit shows up at the next query while an unchanged file
 * costs no parsing. The kept text and its result are shared by all threads under one mutex;
 * callers receive copies. Call recording uses a mutex of its own.
 */
#include "standins/CanStandinAdapters.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr const char* kAdaptersVariable = "ZELTO_CAN_ADAPTERS";
constexpr uint32_t kMaxChannels = 16;

// The carriage return is among the trimmed characters, so lines that end in CR LF parse as well.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Wants exactly five fields and writes adapter only on success. "kvaser|Leaf|123|2|virtual"
// passes; "kvaser|Leaf|123|2|" has four fields and fails, since nothing follows its last
// separator. The serial number may be empty, but library, description and channel count may not.
bool ParseAdapter(std::string_view line, SCanStandinAdapter& adapter)
{
    constexpr size_t kFields = 5;
    std::string_view fields[kFields];
    size_t count = 0;
    // The fields as a line read up to each separator gives them: none after a last separator.
    for (size_t start = 0; start < line.size();)
    {
        const size_t end = line.find('|', start);
        // A sixth field is refused here, before it would be written past the array.
        if (count == kFields)
        {
            return false;
        }
        fields[count++] = Trim(line.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? line.size() : end + 1;
    }
    if (count != kFields || fields[0].empty() || fields[1].empty() || fields[3].empty())
    {
        return false;
    }
    const std::string channelText(fields[3]);
    char* end = nullptr;
    const unsigned long channels = std::strtoul(channelText.c_str(), &end, 10);
    // The number must fill the whole field, so "2x" is refused. Zero channels are accepted.
    if (*end != '\0' || channels > kMaxChannels)
    {
        return false;
    }
    adapter = {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
               static_cast<uint32_t>(channels), std::string(fields[4])};
    return true;
}

SCanStandinConfiguration Parse(std::string_view text)
{
    SCanStandinConfiguration configuration;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Everything from '#' on is a comment. A line without one is kept whole, since find then
        // gives npos.
        line = Trim(line.substr(0, line.find('#')));
        SCanStandinAdapter adapter;
        // True only when the line begins with this text, whose 10 characters are skipped below.
        // With several such lines the last one counts.
        if (line.rfind("vci-major ", 0) == 0)
        {
            configuration.vciMajorVersion =
                static_cast<uint32_t>(std::strtoul(std::string(line.substr(10)).c_str(), nullptr, 10));
        }
        else if (ParseAdapter(line, adapter))
        {
            configuration.adapters.push_back(std::move(adapter));
        }
    }
    return configuration;
}

// The file's bytes; none when it does not open.
std::string ReadFileText(const char* path)
{
    std::string text;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        return text;
    }
    char buffer[4096];
    ssize_t count = 0;
    // A read of a file that gives less than asked has reached its end.
    while ((count = ::read(descriptor, buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, static_cast<size_t>(count));
        if (static_cast<size_t>(count) < sizeof(buffer))
        {
            break;
        }
    }
    ::close(descriptor);
    return text;
}

// The file is read at every call; it is parsed again only when its bytes differ from the last.
struct SParsedFile
{
    std::mutex mutex;
    std::string text;
    SCanStandinConfiguration configuration;
};

// Made at the first call; the language guarantees that threads arriving together see it built
// once.
SParsedFile& LastParsed()
{
    static SParsedFile parsed;
    return parsed;
}
}

SCanStandinConfiguration ReadCanStandinConfiguration()
{
    const char* path = std::getenv(kAdaptersVariable);
    if (path == nullptr)
    {
        return SCanStandinConfiguration();
    }
    // Read outside the lock, so threads wait for each other only while comparing and parsing.
    std::string text = ReadFileText(path);
    SParsedFile& last = LastParsed();
    const std::lock_guard<std::mutex> lock(last.mutex);
    // An empty file equals the initial empty text, and the default configuration is already the
    // right answer for it.
    if (text != last.text)
    {
        last.configuration = Parse(text);
        last.text = std::move(text);
    }
    return last.configuration;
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
    // Opened for appending and closed again at each call, so the line has been handed to the file
    // when the call returns.
    std::ofstream calls(std::string(path) + ".calls", std::ios::app);
    calls << line << '\n';
}
