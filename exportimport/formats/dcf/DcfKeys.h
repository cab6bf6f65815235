// What the writer, the reader and the template update of the DCF file share: the texts of its
// sections and keys, the run-flag steps and the key lists of the section records (the value texts
// of an object's keys are DcfValueText's).
#pragma once

#include "core/ini/IniFileParser.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class CDeviceCommissioning;
class CFileInfo;
namespace FileSection
{
class CDeviceInfo;
}

namespace Dcf
{
constexpr const char* kFileInfo = "FileInfo";
constexpr const char* kToolInfos = "ToolInfos";
constexpr const char* kComments = "Comments";
constexpr const char* kDeviceInfo = "DeviceInfo";
// Spelled with one "m", as the standard spells it.
constexpr const char* kDeviceCommissioning = "DeviceComissioning";
constexpr const char* kDummyUsage = "DummyUsage";
constexpr const char* kObjectLists[] = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};

constexpr const char* kFailedReadingParameter = "Failed Reading Parameter";
constexpr const char* kInternalError = "Internal Error";

// The bit rates in kbit/s that [DeviceInfo] has a BaudRate_ key for, in the order of the keys.
constexpr int32_t kBaudrates[] = {1000, 800, 500, 250, 125, 50, 20, 10};

struct SKey
{
    CStdStr key;
    CStdStr value;
};

bool IsRunning(const std::atomic<int>* runFlag);
// Runs the steps in order while each succeeds: 0 at the first that fails, 1 when all succeeded
// or the run flag read 0 before a step.
int RunSteps(std::initializer_list<std::function<bool()>> steps, const std::atomic<int>* runFlag);
// Sets the keys in order while the run flag is set (a null flag always is), in the insert or the
// append form; 0 without a section.
int SetKeys(CIniFileParser& document, CIniFileParser::CSection* section, const std::vector<SKey>& keys,
            bool insert, const std::atomic<int>* runFlag);

// The key's value as an unsigned number of the output's width (decimal, "0x" hexadecimal or
// octal with a leading 0); false, and the output unchanged, when it is missing or does not fit.
template <typename T>
bool GetSectionNumber(CIniFileParser& document, CIniFileParser::CSection* section, const char* key, T* value)
{
    T number{};
    bool converted = false;
    if constexpr (sizeof(T) == 1)
    {
        converted = document.GetSectionValueUInt8(section, key, &number);
    }
    else if constexpr (sizeof(T) == 2)
    {
        converted = document.GetSectionValueUInt16(section, key, &number);
    }
    else
    {
        converted = document.GetSectionValueUInt32(section, key, &number);
    }
    if (converted)
    {
        *value = number;
    }
    return converted;
}

// "%I:%M%p" and "%m-%d-%Y" of the local time, written the same under every locale; false for a
// time the system cannot make local.
bool FormatTime(int64_t time, CStdStr* text);
bool FormatDate(int64_t time, CStdStr* text);

// The keys of [FileInfo] in the order of the new document, or with EDSVersion before
// Description as a template update sets them; false when a time cannot be written.
bool FileInfoKeys(const CFileInfo& info, bool descriptionFirst, std::vector<SKey>* keys);
std::vector<SKey> DeviceInfoKeys(const FileSection::CDeviceInfo& info);
std::vector<SKey> DeviceCommissioningKeys(const CDeviceCommissioning& commissioning);

// "%.4X" of the index, and "%.4Xsub%X" of index and subindex.
CStdStr ObjectSectionName(uint16_t index);
CStdStr SubObjectSectionName(uint16_t index, uint8_t subIndex);
// "0x" and at least one upper-case hexadecimal digit: 7 gives 0x7, 27 gives 0x1B.
CStdStr ShortHexText(uint32_t value);
CStdStr DecimalText(uint32_t value);

// The keys of a section that are numbers from 1 on in decimal (a list, or the names and the values
// of a compact array), by number in the order of the numbers, the first key of a number
// counting; the other keys' names go to others when it is given.
std::map<uint32_t, CStdStr> NumberedKeys(const CIniFileParser::CSection& section, std::vector<CStdStr>* others);
}
