/*
 * Reads and writes the file header and the parameter values of a configuration document held in
 * m_document. WriteParameterValues walks the dictionary and, for each persistent entry, has
 * WriteActualValue find the element with the same index and sub-index and add the text from
 * FormatActualValue. One cursor is shared by all these searches and keeps its place between them,
 * so the helpers must leave it on a parameter element. A value that cannot be written is reported
 * and the walk goes on, whereas a fallen run flag ends it.
 */
#include "exportimport/formats/profile/ProfileConfigurationFile.h"

#include "core/text/DvxDataConversion.h"
#include "core/xml/XmlHandle.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/EddFileInfo.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr unsigned kInternalError = 9296;
constexpr int32_t kObjectErrorWritingFile = 3;

bool IsRunning(const std::atomic<int>* runFlag)
{
    return runFlag == nullptr || runFlag->load() != 0;
}

// The index and subIndex children of the parameter element under the cursor.
bool ReadObjectAddress(CXmlHandle& cursor, uint16_t* index, uint8_t* subIndex)
{
    // The signed types hold the upper half of the range as negative numbers, and the casts below
    // restore them: index 0xA000 is -24576 as int16_t and becomes 40960 again.
    int16_t readIndex = 0;
    int8_t readSubIndex = 0;
    if (!cursor.GetChildElementInt16("index", &readIndex) || !cursor.GetChildElementInt8("subIndex", &readSubIndex))
    {
        return false;
    }
    *index = static_cast<uint16_t>(readIndex);
    *subIndex = static_cast<uint8_t>(readSubIndex);
    return true;
}

// The cursor on ProfileBody, true; false (the cursor reset) without Profile or ProfileBody.
bool EnterProfileBody(CXmlHandle& cursor)
{
    cursor.ResetCursor();
    if (cursor.GoToChildElement("Profile", 0) && cursor.GoToChildElement("ProfileBody", 0))
    {
        return true;
    }
    cursor.ResetCursor();
    return false;
}
} // namespace

bool CProfileConfigurationFile::ReadFileInfo(CEddFileInfo& fileInfo)
{
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    if (!m_document || !EnterProfileBody(cursor))
    {
        return false;
    }
    CStdStr text;
    cursor.GetAttributeText("fileCreator", &text);
    fileInfo.SetFileCreator(text);
    // Without this, a missing fileName attribute could leave the creator's text to be taken as the
    // file name.
    text.clear();
    cursor.GetAttributeText("fileName", &text);
    fileInfo.SetFileName(text);
    int64_t time = 0;
    if (!ReadDateAttribute(cursor, "fileCreationDate", &time))
    {
        // A missing or malformed date is no failure; the current time stands in for it.
        time = static_cast<int64_t>(std::time(nullptr));
    }
    fileInfo.SetCreationDate(&time);
    cursor.ResetCursor();
    return true;
}

bool CProfileConfigurationFile::WriteFileInfo(const CEddFileInfo& fileInfo)
{
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    if (!m_document || !EnterProfileBody(cursor))
    {
        return false;
    }
    // The chain ends at the first attribute that fails, so those before it may already have been
    // changed when the answer is false.
    const bool written = cursor.SetAttributeText("fileCreator", fileInfo.FileCreator) &&
                         cursor.SetAttributeText("fileName", fileInfo.FileName) &&
                         WriteDateAttribute(cursor, "fileCreationDate", fileInfo.CreationTime);
    cursor.ResetCursor();
    return written;
}

bool CProfileConfigurationFile::ReadDateAttribute(CXmlHandle& cursor, const CStdStr& name, int64_t* time)
{
    CStdStr text;
    if (!cursor.GetAttributeText(name, &text) || text.empty())
    {
        return false;
    }
    const size_t first = text.find('.');
    // Two dots are required. For "05.03.2024" they are at 2 and 5, and atoi, which stops at a dot,
    // gives day 5, month 3 and year 2024; "05.03" has no second dot and is refused.
    const size_t second = first == CStdStr::npos ? CStdStr::npos : text.find('.', first + 1);
    if (second == CStdStr::npos)
    {
        return false;
    }
    const int day = std::atoi(text.c_str());
    const int month = std::atoi(text.c_str() + first + 1);
    const int year = std::atoi(text.c_str() + second + 1);
    // A coarse check that does not know the length of the month: 31.02.2024 passes it, and the
    // answer is then that of LocalTimeToCalendarTime.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31)
    {
        return false;
    }
    // 01:00 of the day, so that a change of the daylight-saving state at midnight keeps the date.
    return LocalTimeToCalendarTime(year, month, day, 1, 0, 0, time);
}

bool CProfileConfigurationFile::WriteDateAttribute(CXmlHandle& cursor, const CStdStr& name, int64_t time)
{
    std::tm local{};
    char text[128];
    // Only the local date goes into the file. The time of day is lost, and ReadDateAttribute later
    // gives 01:00 of that day.
    if (!CalendarTimeToLocalTime(time, &local) || std::strftime(text, sizeof text, "%d.%m.%Y", &local) == 0)
    {
        return false;
    }
    return cursor.SetAttributeText(name, text);
}

bool CProfileConfigurationFile::FindParameterElement(uint16_t index, uint8_t subIndex, CXmlHandle& cursor, int count,
                                                     const std::atomic<int>* runFlag)
{
    // Expects the cursor on a parameter element and tries that one first. With 4 elements and the
    // cursor on the third, the order is 3, 4, 1, 2. An element without a readable index or
    // subIndex does not match. After a full search without a match the cursor stays on the last
    // element tried, from which the next search can start.
    uint16_t readIndex = 0;
    uint8_t readSubIndex = 0;
    if (ReadObjectAddress(cursor, &readIndex, &readSubIndex) && readIndex == index && readSubIndex == subIndex)
    {
        return true;
    }
    // Each other element once, going on after the last one at the first.
    for (int step = 1; step < count && IsRunning(runFlag); ++step)
    {
        if (!cursor.GoToNextSiblingElement("parameter") &&
            !(cursor.GoToParentElement() && cursor.GoToChildElement("parameter", 0)))
        {
            return false;
        }
        if (ReadObjectAddress(cursor, &readIndex, &readSubIndex) && readIndex == index && readSubIndex == subIndex)
        {
            return true;
        }
    }
    return false;
}

bool CProfileConfigurationFile::WriteActualValue(CXmlHandle& cursor, const CParameterEntry& entry, int count,
                                                 const std::atomic<int>* runFlag) const
{
    // With a count of 0 the cursor was never moved onto a parameter element, so no search may
    // start from it.
    if (count == 0 || !FindParameterElement(entry.GetIndex(), entry.GetSubIndex(), cursor, count, runFlag))
    {
        return false;
    }
    CStdStr text;
    if (!FormatActualValue(entry, &text))
    {
        // A value that has no text (no data type) has nothing to write.
        return true;
    }
    return cursor.AddTextElement("actualValue", text);
}

bool CProfileConfigurationFile::WriteParameterValues(const CParameterDictionary& dictionary,
                                                     const std::atomic<int>* runFlag)
{
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    if (!m_document || !EnterProfileBody(cursor) || !cursor.GoToChildElement("ApplicationProcess", 0))
    {
        cursor.ResetCursor();
        return false;
    }
    // The elements are counted once; each search then starts at the element that received the
    // value before, so entries in the file's order cost one step each.
    int count = 0;
    if (cursor.GoToChildElement("parameterList", 0))
    {
        // Without a parameterList, or with an empty one, count stays 0 and each persistent entry
        // fails and is reported; a dictionary without persistent entries still gives true.
        count = cursor.CountChildElements("parameter");
        if (count > 0)
        {
            cursor.GoToChildElement("parameter", 0);
        }
    }
    bool written = true;
    auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        const CParameterEntry* entry = iterator->Current();
        if (entry == nullptr || entry->GetPersistent() == 0)
        {
            continue;
        }
        if (!IsRunning(runFlag))
        {
            written = false;
            break;
        }
        if (!WriteActualValue(cursor, *entry, count, runFlag))
        {
            written = false;
            // A search cut short by the run flag also returns false. Asking the flag again tells
            // the two cases apart, so that a stop is not reported as an error of this entry.
            if (!IsRunning(runFlag))
            {
                break;
            }
            ReportValueError(*entry, CStdStr(kInternalError));
        }
    }
    cursor.ResetCursor();
    return written;
}

bool CProfileConfigurationFile::IsFloatEntry(const CParameterEntry& entry, bool* single)
{
    // The cast gives null for a missing type as well as for one that is not simple, and *single is
    // then left unset.
    const auto* type = dynamic_cast<const CParameterSimpleDataType*>(entry.GetDataType());
    if (type == nullptr || type->GetTypeCode() != ParameterTypeCode::kFloat)
    {
        return false;
    }
    *single = !type->IsDoublePrecision();
    return true;
}

bool CProfileConfigurationFile::ShortestFloatText(double number, bool single, CStdStr* text)
{
    // Room for the longest fixed notation of a finite double: the smallest magnitudes need a
    // little under 330 characters.
    char buffer[400];
    // Without a precision, to_chars gives the shortest digits that read back as the same value of
    // the type passed in. The cast to float therefore matters: a single-precision 0.1 widened to
    // double would come out as 0.10000000149011612, but as a float it gives "0.1". Fixed notation
    // avoids exponents, and the decimal point does not depend on the locale.
    const auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(number),
                                               std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (result.ec != std::errc())
    {
        return false;
    }
    text->assign(buffer, result.ptr);
    return true;
}

bool CProfileConfigurationFile::ReportValueError(const CParameterEntry& entry, const CStdStr& message)
{
    if (m_report == nullptr)
    {
        return false;
    }
    CStdStr value;
    CStdStr unit;
    // The report shows the value in the entry's own format with its unit, unlike the text
    // FormatActualValue makes for the file.
    entry.FormatScaledValue(&entry.GetValue(), &value, &unit, ParameterFormat::kOwn);
    if (!unit.empty())
    {
        value += " " + unit;
    }
    CStdStr label;
    entry.GetLabelText(&label);
    return m_report->AddObjectError(kObjectErrorWritingFile, entry.GetIndex(), entry.GetSubIndex(), label, value,
                                    CParameterExportImportObjectError::CodeOrCause(kObjectErrorWritingFile, 0),
                                    message);
}
