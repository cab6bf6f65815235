// CParameterDataConverter: turns the objects of a dictionary read from a parameter file from one
// software version of a device family into another, in either direction (controller gains of a
// new scaling, renumbered codes, objects that moved). The base holds the two version records, the
// kind, the communication wrapper and the report, and the mechanics the converters share: 16-bit
// values read from 2-byte entries, results rounded half up and limited to 0..32767, and a report
// record for every value that changed.
#pragma once

#include "core/text/StdStr.h"
#include "exportimport/engine/VersionRecord.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

class CExportImportCommunicationWrapper;
class CObjectDictionary;
class CObjectEntry;
class CParameterDictionary;
class CParameterExportImportReportHandling;

class CParameterDataConverter
{
public:
    // Kinds: only from the from version to the to version, or both ways.
    static constexpr int kOneWay = 1;
    static constexpr int kBothWays = 2;
    // Directions: from the lower version to the higher one, or back.
    static constexpr int kUpward = 1;
    static constexpr int kDownward = 2;
    // The largest value a conversion stores.
    static constexpr uint16_t kMaxValue = 0x7FFF;
    // The error code of a value out of range.
    static constexpr uint32_t kValueRangeCode = 0x06090030;

    CParameterDataConverter(SVersionRecord from, SVersionRecord to, int kind);
    CParameterDataConverter(const CParameterDataConverter&) = delete;
    CParameterDataConverter& operator=(const CParameterDataConverter&) = delete;
    virtual ~CParameterDataConverter() = default;

    // The conversions of the dictionary; the base converts nothing (false).
    virtual bool Convert(CObjectDictionary* dictionary, int direction);
    virtual bool Convert(CParameterDictionary* dictionary, int direction);

    // Whether both versions of the converter lie between source and target (software versions,
    // in the direction its kind allows); the step then starts at the record nearer the source and
    // ends at the other.
    bool CanConvert(const SVersionRecord& source, const SVersionRecord& target, SVersionRecord& start,
                    SVersionRecord& end) const;

    void SetCommunication(CExportImportCommunicationWrapper* wrapper) { m_wrapper = wrapper; }
    void SetReportHandling(CParameterExportImportReportHandling* report) { m_report = report; }
    const SVersionRecord& GetFromVersion() const { return m_from; }
    const SVersionRecord& GetToVersion() const { return m_to; }

protected:
    // An object conversion of the entry when its value text differs from the one before.
    bool ReportConversion(int direction, const CObjectEntry& entry, const CStdStr& valueTextBefore);
    // An object error of kind 4 with the range code and its text.
    bool ReportValueRange(CObjectEntry* entry, CStdStr valueText);

    // The 16-bit value of an entry that holds exactly 2 bytes.
    static bool ReadWord(const CObjectEntry* entry, double& value);
    // The result rounded half up and limited to 0..32767, as the entry's new 2-byte value.
    static void StoreWord(CObjectEntry* entry, double value);
    // A step over a group: when every entry is there with a 2-byte value, each gets
    // compute(position in the group, its value) and the changes are reported; otherwise the
    // group is left as it is. Both succeed.
    void ConvertGroup(int direction, std::initializer_list<CObjectEntry*> entries,
                      const std::function<double(size_t, double)>& compute);

    SVersionRecord m_from;
    SVersionRecord m_to;
    int m_kind;
    CExportImportCommunicationWrapper* m_wrapper = nullptr;
    CParameterExportImportReportHandling* m_report = nullptr;
};
