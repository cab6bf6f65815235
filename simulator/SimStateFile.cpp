/*
 * Reads and writes the saved parameters of a device as text lines. Save formats each key and value
 * into a line that Load takes apart again into the same key, so a change to the format must be
 * made in both. Neither keeps anything in the object except the path.
 */
#include "simulator/SimStateFile.h"

#include "simulator/SimConfigFile.h"
#include "simulator/SimText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kHeader = "# PraxSimulator state: the parameters the device saved";
constexpr const char* kParameterKeyword = "Parameter";

// A 0x-hexadecimal number up to the limit.
bool ParseHexNumber(const std::string& text, uint32_t limit, uint32_t& value)
{
    // At most eight characters may follow the prefix, so eight digits still fit the 32-bit result.
    if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0)
    {
        return false;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str() + 2, &end, 16);
    // Anything strtoul left unread, such as the "G" in "0x12G", refuses the whole word.
    if (end == nullptr || *end != '\0' || number > limit)
    {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}
} // namespace

CSimStateFile::CSimStateFile(std::string path) : m_path(std::move(path))
{
}

bool CSimStateFile::Load(Values& values, CStdStr& error) const
{
    values.clear();
    struct stat status = {};
    // Only a missing file counts as an empty state; any other stat error goes on to the read
    // below, which has to report it.
    if (stat(m_path.c_str(), &status) != 0 && errno == ENOENT)
    {
        return true;
    }
    std::string text;
    if (!CSimConfigFile::ReadFileText(m_path, text, error))
    {
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    for (unsigned number = 1; std::getline(lines, line); ++number)
    {
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        std::string indexText;
        std::string subIndexText;
        std::string valueText;
        std::string rest;
        uint32_t index = 0;
        uint32_t subIndex = 0;
        std::vector<uint8_t> value;
        CStdStr valueError;
        // An object whose value is empty has no value word.
        if (!(words >> keyword >> indexText >> subIndexText) || ((words >> valueText) && (words >> rest)) ||
            keyword != kParameterKeyword || !ParseHexNumber(indexText, 0xFFFF, index) ||
            !ParseHexNumber(subIndexText, 0xFF, subIndex) || !ParseSimHexBytes(valueText, value, valueError))
        {
            error.Format("%s:%u: not a line \"Parameter <index> <subindex> <hex bytes>\"",
                         MakeSimPrintable(m_path).c_str(), number);
            return false;
        }
        // Index 0x2081 with subindex 0x03 gives key 0x208103. When a key occurs twice, the later
        // line wins.
        values[index << 8 | subIndex] = std::move(value);
    }
    return true;
}

bool CSimStateFile::Save(const Values& values, CStdStr& error) const
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : values)
    {
        char prefix[40];
        std::snprintf(prefix, sizeof(prefix), "%s 0x%04X 0x%02X%s", kParameterKeyword, key >> 8, key & 0xFF,
                      value.empty() ? "" : " ");
        text += prefix;
        for (const uint8_t byte : value)
        {
            char digits[3];
            std::snprintf(digits, sizeof(digits), "%02X", byte);
            text += digits;
        }
        text += '\n';
    }
    // The new file lies in the same directory as the old one, because rename can replace a file
    // only within one file system.
    const std::string temporary = m_path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr)
    {
        // The data is forced to disk before the rename, so the name does not move to a file still
        // waiting to be written. ok comes last in both conditions so that the flush and the close
        // run even after a failed write.
        ok = std::fflush(file) == 0 && fsync(fileno(file)) == 0 && ok;
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok || std::rename(temporary.c_str(), m_path.c_str()) != 0)
    {
        error.Format("%s: cannot write: %s", MakeSimPrintable(m_path).c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
