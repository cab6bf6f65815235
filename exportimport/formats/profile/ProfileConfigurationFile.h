// CProfileConfigurationFile: what the profile files that carry values share (the controller and
// axis configuration files and the device configuration file): the file header in the attributes
// of ProfileBody (fileCreator, fileName, fileCreationDate as day.month.year), the writing of the
// persistent entries' values as actualValue elements of their parameter elements, and the report
// of a value that found no element. How a value is written (scaled or raw) is the file's choice.
// Like its base it adds no class tag.
#pragma once

#include "exportimport/formats/profile/ProfileParameterFile.h"

#include <cstdint>

class CEddFileInfo;
class CParameterDictionary;
class CParameterEntry;

class CProfileConfigurationFile : public CProfileParameterFile
{
public:
    // The header attributes into the record; a missing or invalid date gives the current time.
    // False without Profile or ProfileBody.
    bool ReadFileInfo(CEddFileInfo& fileInfo);
    // The header attributes from the record (existing ones replaced, missing ones appended);
    // false without Profile or ProfileBody, or when the time cannot be made a local date.
    bool WriteFileInfo(const CEddFileInfo& fileInfo);
    // An actualValue for every persistent entry of the dictionary (as its iteration visits them)
    // into its parameter element. An entry without an element is reported as "Internal Error"
    // and the others are still written; false then, when the run flag falls to 0 (the rest is
    // not written), or without Profile, ProfileBody or ApplicationProcess.
    bool WriteParameterValues(const CParameterDictionary& dictionary, const std::atomic<int>* runFlag);
    // Reports the entry's value as not written to the file (object error kind 3); false without
    // a report.
    bool ReportValueError(const CParameterEntry& entry, const CStdStr& message);

    // From the cursor's parameter element on, the next parameter element (wrapping round to the
    // first one once) whose index and subIndex children are these; count is the number of
    // parameter elements. The cursor stays where the search ended. Elements without a readable
    // index or subIndex are passed over.
    static bool FindParameterElement(uint16_t index, uint8_t subIndex, CXmlHandle& cursor, int count,
                                     const std::atomic<int>* runFlag);
    // A date attribute "day.month.year" (5.3.2024 or 05.03.2024) at 01:00:00 local time; false
    // for a missing or empty text, one without two dots, a year before 1970, a month outside
    // 1-12 or a day outside 1-31 (a day beyond its month rolls over into the next one).
    static bool ReadDateAttribute(CXmlHandle& cursor, const CStdStr& name, int64_t* time);
    // The local date of the time as "%d.%m.%Y"; false, and nothing written, when it has none.
    static bool WriteDateAttribute(CXmlHandle& cursor, const CStdStr& name, int64_t time);

protected:
    CProfileConfigurationFile() = default;

    // The text of the entry's value as this file writes it; false when it has none.
    virtual bool FormatActualValue(const CParameterEntry& entry, CStdStr* text) const = 0;
    // Whether the entry's data type is a floating-point one (single: 32 bits).
    static bool IsFloatEntry(const CParameterEntry& entry, bool* single);
    // The shortest fixed-point text that reads back as the same number: a floating-point value is
    // written this way, as the decimal places of its display would cut its fraction away.
    static bool ShortestFloatText(double number, bool single, CStdStr* text);

private:
    // Appends the actualValue to the entry's parameter element, searched from the cursor on.
    bool WriteActualValue(CXmlHandle& cursor, const CParameterEntry& entry, int count,
                          const std::atomic<int>* runFlag) const;
};
