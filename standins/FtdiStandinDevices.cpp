/*
 * Turns the text file named by an environment variable into the list of devices that the bridge
 * library offers. ReadFtdiStandinDevices strips comments from each line and hands the rest to
 * ParseLine, which splits it into words and checks the numbers through ParseNumber. Nothing is
 * cached, so each call sees the file as it is then.
 */
#include "standins/FtdiStandinDevices.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
constexpr const char* kDeviceListVariable = "ZELTO_FTD2XX_DEVICES";
// With the terminator this makes 16 bytes, the most that FT_GetDeviceInfoDetail copies into a
// caller's buffer of unknown size.
constexpr size_t kMaxSerialNumberLength = 15;

bool ParseNumber(const std::string& text, int base, unsigned long limit, unsigned long& value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, base);
    // The whole text must be used up, so "12x" fails. The minus sign is refused because strtoul
    // accepts it and wraps the value round.
    return *end == '\0' && value <= limit && text[0] != '-';
}

bool ParseLine(const std::string& line, SFtdiStandinDevice& device)
{
    std::istringstream words(line);
    std::string location;
    std::string ids;
    std::string target;
    std::string rest;
    // Exactly four words: a fifth one fails the line, so a path cannot contain spaces.
    if (!(words >> device.serialNumber >> location >> ids >> target) || (words >> rest) ||
        device.serialNumber.size() > kMaxSerialNumberLength)
    {
        return false;
    }
    unsigned long number = 0;
    // Base 0 goes by the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
    if (!ParseNumber(location, 0, 0xFFFFFFFFul, number))
    {
        return false;
    }
    device.locationId = static_cast<uint32_t>(number);
    const size_t colon = ids.find(':');
    unsigned long vendorId = 0;
    unsigned long productId = 0;
    // The colon at index 4 and a length of 9 force four characters on each side, as in
    // "1234:ABCD".
    if (colon != 4 || ids.size() != 9 || !ParseNumber(ids.substr(0, 4), 16, 0xFFFF, vendorId) ||
        !ParseNumber(ids.substr(5), 16, 0xFFFF, productId))
    {
        return false;
    }
    device.vendorId = static_cast<uint16_t>(vendorId);
    device.productId = static_cast<uint16_t>(productId);
    for (const auto& [prefix, kind] : {std::pair<const char*, SFtdiStandinDevice::EKind>{"socket:", SFtdiStandinDevice::EKind::Socket},
                                       {"script:", SFtdiStandinDevice::EKind::Script}})
    {
        const std::string start(prefix);
        // The longer-than test refuses a prefix with no path after it.
        if (target.compare(0, start.size(), start) == 0 && target.size() > start.size())
        {
            device.kind = kind;
            device.path = target.substr(start.size());
            return true;
        }
    }
    return false;
}
} // namespace

std::vector<SFtdiStandinDevice> ReadFtdiStandinDevices()
{
    std::vector<SFtdiStandinDevice> devices;
    const char* fileName = std::getenv(kDeviceListVariable);
    if (fileName == nullptr || *fileName == '\0')
    {
        return devices;
    }
    std::ifstream file(fileName);
    std::string line;
    while (std::getline(file, line))
    {
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
        {
            line.erase(comment);
        }
        // A new object for each line, so fields filled before a failed parse do not reach the next
        // device.
        SFtdiStandinDevice device;
        if (line.find_first_not_of(" \t\r") != std::string::npos && ParseLine(line, device))
        {
            devices.push_back(device);
        }
    }
    return devices;
}
