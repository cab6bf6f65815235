/*
 * Turns the section records into ordered lists of keys and value texts, which SetKeys then carries
 * into a section of the document. The list builders do not touch a document, so the order of the
 * keys is settled before anything is written. NumberedKeys goes the other way and gathers the
 * numbered lines of a section that was read. IsRunning is the one test for a stop, and a stop
 * counts as success, not as failure.
 */
#include "exportimport/formats/dcf/DcfKeys.h"

#include "core/text/DvxDataConversion.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"

#include <ctime>
#include <string>

namespace Dcf
{
namespace
{
// A time before 1970 is refused here, which makes FormatTime and FormatDate fail for it; 0 is
// accepted.
bool LocalTime(int64_t time, std::tm* local)
{
    return time >= 0 && CalendarTimeToLocalTime(time, local);
}

// Pads to eight digits, so 0x1A2 gives 0x000001A2; ShortHexText is the form without padding.
CStdStr HexText(uint32_t value)
{
    CStdStr text;
    text.Format("0x%.8X", value);
    return text;
}

// Only the low byte reaches the file: 1 gives 1, and 0x101 gives 1 as well.
CStdStr FlagText(uint32_t flag)
{
    return DecimalText(flag & 0xFF);
}
} // namespace

bool IsRunning(const std::atomic<int>* runFlag)
{
    return runFlag == nullptr || runFlag->load() != 0;
}

int RunSteps(std::initializer_list<std::function<bool()>> steps, const std::atomic<int>* runFlag)
{
    for (const auto& step : steps)
    {
        // The flag is read between steps only, so a step that has begun runs to its end. A caller
        // that must tell a stop from a finished run has to read the flag itself.
        if (!IsRunning(runFlag))
        {
            return 1;
        }
        if (!step())
        {
            return 0;
        }
    }
    return 1;
}

int SetKeys(CIniFileParser& document, CIniFileParser::CSection* section, const std::vector<SKey>& keys,
            bool insert, const std::atomic<int>* runFlag)
{
    if (section == nullptr)
    {
        return 0;
    }
    for (const SKey& key : keys)
    {
        if (!IsRunning(runFlag))
        {
            break;
        }
        // Keys set before a refusal or a stop stay in the section; nothing is rolled back.
        if (!document.SetSectionValueText(section, key.key, key.value, insert))
        {
            return 0;
        }
    }
    return 1;
}

bool FormatTime(int64_t time, CStdStr* text)
{
    std::tm local{};
    if (!LocalTime(time, &local))
    {
        return false;
    }
    // The 12-hour clock has no hour 0: 00:07 gives 12:07AM, 12:07 gives 12:07PM and 15:07 gives
    // 03:07PM.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    text->Format("%02d:%02d%s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return true;
}

bool FormatDate(int64_t time, CStdStr* text)
{
    std::tm local{};
    if (!LocalTime(time, &local))
    {
        return false;
    }
    // tm_mon counts from 0 and tm_year from 1900, so month 2, day 5 and year 124 give 03-05-2024.
    text->Format("%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return true;
}

bool FileInfoKeys(const CFileInfo& info, bool descriptionFirst, std::vector<SKey>* keys)
{
    CStdStr creationTime;
    CStdStr creationDate;
    CStdStr modificationTime;
    CStdStr modificationDate;
    // All four texts are made before the output is assigned, so a failure leaves the caller's list
    // as it was.
    if (!FormatTime(info.CreationTime, &creationTime) || !FormatDate(info.CreationTime, &creationDate) ||
        !FormatTime(info.ModificationTime, &modificationTime) ||
        !FormatDate(info.ModificationTime, &modificationDate))
    {
        return false;
    }
    SKey description{"Description", info.Description};
    SKey edsVersion{"EDSVersion", info.EDSVersion};
    *keys = {{"FileName", info.FileName},
             {"FileVersion", DecimalText(info.FileVersion)},
             {"FileRevision", DecimalText(info.FileRevision)},
             descriptionFirst ? description : edsVersion,
             descriptionFirst ? edsVersion : description,
             {"CreationTime", creationTime},
             {"CreationDate", creationDate},
             {"CreatedBy", info.CreatedBy},
             {"ModificationTime", modificationTime},
             {"ModificationDate", modificationDate},
             {"ModifiedBy", info.ModifiedBy}};
    return true;
}

std::vector<SKey> DeviceInfoKeys(const FileSection::CDeviceInfo& info)
{
    std::vector<SKey> keys = {{"VendorName", info.VendorName},       {"VendorNumber", HexText(info.VendorNumber)},
                              {"ProductName", info.ProductName},     {"ProductNumber", HexText(info.ProductNumber)},
                              {"RevisionNumber", HexText(info.RevisionNumber)}, {"OrderCode", info.OrderCode}};
    // Each listed rate gets its key, with 0 when it is not supported. A supported rate outside
    // kBaudrates has no key and does not reach the file.
    for (const int32_t rate : kBaudrates)
    {
        keys.push_back({"BaudRate_" + std::to_string(rate), info.IsBaudrateSupported(rate) ? "1" : "0"});
    }
    keys.insert(keys.end(), {{"SimpleBootUpMaster", FlagText(info.SimpleBootUpMaster)},
                             {"SimpleBootUpSlave", FlagText(info.SimpleBootUpSlave)},
                             {"Granularity", DecimalText(info.Granularity)},
                             {"DynamicChannelsSupported", FlagText(info.DynamicChannelsSupported)},
                             {"GroupMessaging", FlagText(info.GroupMessaging)},
                             {"NrOfRXPDO", DecimalText(info.NrOfRXPDO)},
                             {"NrOfTXPDO", DecimalText(info.NrOfTXPDO)},
                             {"LSS_Supported", FlagText(info.LSS_Supported)}});
    return keys;
}

std::vector<SKey> DeviceCommissioningKeys(const CDeviceCommissioning& commissioning)
{
    return {{"NodeID", DecimalText(commissioning.NodeID)},
            {"NodeName", commissioning.NodeName},
            {"Baudrate", DecimalText(commissioning.Baudrate)},
            {"NetNumber", DecimalText(commissioning.NetNumber)},
            {"NetworkName", commissioning.NetworkName},
            {"CANopenManager", DecimalText(commissioning.CANopenManager)},
            {"LSS_SerialNumber", HexText(commissioning.LSS_SerialNumber)}};
}

CStdStr ObjectSectionName(uint16_t index)
{
    CStdStr name;
    name.Format("%.4X", static_cast<unsigned>(index));
    return name;
}

CStdStr SubObjectSectionName(uint16_t index, uint8_t subIndex)
{
    CStdStr name;
    // The index is padded to four digits but the subindex is not: 0x1018 with 1 gives 1018sub1,
    // and with 0x1A gives 1018sub1A.
    name.Format("%.4Xsub%X", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
    return name;
}

CStdStr ShortHexText(uint32_t value)
{
    CStdStr text;
    text.Format("0x%X", value);
    return text;
}

CStdStr DecimalText(uint32_t value)
{
    return std::to_string(value);
}

namespace
{
// A key that is the decimal text of a number from 1 on, without leading zeros, as the writer
// makes them.
bool KeyNumber(const CStdStr& key, uint32_t* number)
{
    // Ten digits are enough for the largest 32-bit number, 4294967295. The limit also keeps
    // std::stoull from throwing on a long run of digits, and the digit test keeps it from throwing
    // on other text.
    if (key.empty() || key[0] == '0' || key.size() > 10 || key.find_first_not_of("0123456789") != CStdStr::npos)
    {
        return false;
    }
    const uint64_t value = std::stoull(key);
    // Ten digits can still be too many: 9999999999 gets this far and is refused here.
    if (value > UINT32_MAX)
    {
        return false;
    }
    *number = static_cast<uint32_t>(value);
    return true;
}
} // namespace

std::map<uint32_t, CStdStr> NumberedKeys(const CIniFileParser::CSection& section, std::vector<CStdStr>* others)
{
    std::map<uint32_t, CStdStr> keys;
    for (const auto& element : section.GetElements())
    {
        // Elements that are not lines are passed over; the cast below relies on this test.
        if (!element->IsLine())
        {
            continue;
        }
        uint32_t number = 0;
        const auto& line = static_cast<const CIniFileParser::CSectionLine&>(*element);
        if (KeyNumber(line.GetText(), &number))
        {
            // emplace leaves a number that is already there alone, which is what makes the first
            // key count. The later duplicate goes nowhere, not even to others.
            keys.emplace(number, line.GetValue());
        }
        else if (others != nullptr)
        {
            others->push_back(line.GetText());
        }
    }
    return keys;
}
}
