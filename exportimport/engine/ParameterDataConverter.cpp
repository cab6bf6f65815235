/*
 * Does the arithmetic and bookkeeping that the version-specific converters build on. CanConvert
 * decides whether a step fits between two software versions and which end it starts from. A
 * derived Convert looks up its entries and passes them in groups to ConvertGroup, which reads the
 * words, lets a formula compute each result, stores it and records the change. Without a report,
 * values are still converted but nothing is recorded.
 */
#include "exportimport/engine/ParameterDataConverter.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"

#include <algorithm>
#include <cmath>
#include <vector>

CParameterDataConverter::CParameterDataConverter(SVersionRecord from, SVersionRecord to, int kind)
    : m_from(from), m_to(to), m_kind(kind)
{
}

bool CParameterDataConverter::Convert(CObjectDictionary*, int)
{
    return false;
}

bool CParameterDataConverter::Convert(CParameterDictionary*, int)
{
    return false;
}

bool CParameterDataConverter::CanConvert(const SVersionRecord& source, const SVersionRecord& target,
                                         SVersionRecord& start, SVersionRecord& end) const
{
    const uint16_t s = source.softwareVersion;
    const uint16_t t = target.softwareVersion;
    const uint16_t f = m_from.softwareVersion;
    const uint16_t g = m_to.softwareVersion;
    const bool upward = s < t;
    // A one-way converter runs only in the direction from its from version to its to version, so
    // two equal versions rule it out; a kind other than the two known ones is refused.
    if (m_kind == kOneWay ? (upward ? f >= g : f <= g) : m_kind != kBothWays)
    {
        return false;
    }
    const uint16_t low = upward ? s : t;
    const uint16_t high = upward ? t : s;
    // Both ends must lie in the span, limits included: between 0x2033 and 0x2110 the step 0x2033
    // to 0x2100 fits, while a target of 0x2080 would refuse it.
    if (f < low || f > high || g < low || g > high)
    {
        return false;
    }
    const bool fromIsLower = f < g;
    // Upward the step starts at the lower record, downward at the higher.
    const bool startAtFrom = upward ? fromIsLower : !fromIsLower;
    // The outputs are written only on success. Going down from 0x2110 to 0x2033, that same step
    // starts at 0x2100 and ends at 0x2033.
    start = startAtFrom ? m_from : m_to;
    end = startAtFrom ? m_to : m_from;
    return true;
}

bool CParameterDataConverter::ReportConversion(int direction, const CObjectEntry& entry,
                                               const CStdStr& valueTextBefore)
{
    CStdStr valueText;
    entry.GetValueText(&valueText);
    if (m_report == nullptr || valueText == valueTextBefore)
    {
        return false;
    }
    const bool upward = direction == kUpward;
    return m_report->AddObjectConversion(entry.GetIndex(), entry.GetSubIndex(), entry.m_parameterName,
                                         upward ? m_from.softwareVersion : m_to.softwareVersion,
                                         upward ? m_to.softwareVersion : m_from.softwareVersion, valueTextBefore,
                                         valueText);
}

bool CParameterDataConverter::ReportValueRange(CObjectEntry* entry, CStdStr valueText)
{
    if (m_report == nullptr || entry == nullptr)
    {
        return false;
    }
    CStdStr errorText;
    if (m_wrapper != nullptr)
    {
        m_wrapper->GetErrorText(kValueRangeCode, errorText);
    }
    return m_report->AddObjectError(4, entry->GetIndex(), entry->GetSubIndex(), entry->m_parameterName, valueText,
                                    kValueRangeCode, errorText);
}

bool CParameterDataConverter::ReadWord(const CObjectEntry* entry, double& value)
{
    if (entry == nullptr || entry->m_value.size() != 2)
    {
        return false;
    }
    // The old firmware keeps these values unsigned.
    value = static_cast<uint16_t>(entry->m_value[0] | (entry->m_value[1] << 8));
    return true;
}

void CParameterDataConverter::StoreWord(CObjectEntry* entry, double value)
{
    const double whole = std::trunc(value);
    // Ties go up: 2.5 is 0.5 away from both neighbours and becomes 3, while 2.4 becomes 2.
    double rounded = value - whole >= whole + 1 - value ? whole + 1 : whole;
    // The limit must come before the cast, since converting a double outside the range of uint16_t
    // is undefined; a negative result becomes 0.
    rounded = std::clamp(rounded, 0.0, static_cast<double>(kMaxValue));
    const auto word = static_cast<uint16_t>(rounded);
    const uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    entry->SetValue(bytes, 2);
}

void CParameterDataConverter::ConvertGroup(int direction, std::initializer_list<CObjectEntry*> entries,
                                           const std::function<double(size_t, double)>& compute)
{
    std::vector<double> values;
    // All values are read before the first is stored, so a missing or wrongly sized entry leaves
    // the whole group untouched.
    for (CObjectEntry* entry : entries)
    {
        double value = 0;
        if (!ReadWord(entry, value))
        {
            return;
        }
        values.push_back(value);
    }
    size_t position = 0;
    for (CObjectEntry* entry : entries)
    {
        CStdStr before;
        entry->GetValueText(&before);
        StoreWord(entry, compute(position, values[position]));
        ReportConversion(direction, *entry, before);
        ++position;
    }
}
