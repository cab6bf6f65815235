// The template side of the DCF file: a loaded document receives new records and the object
// values, everything else in it staying as it was loaded.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/dcf/DcfValueText.h"
#include "parameters/description/DcfSections.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{
using CSection = CIniFileParser::CSection;

constexpr const char* kWritingObjectDictionary = "Writing ObjectDictionary to File";
constexpr const char* kFailedExtractingCompactObjects = "Failed Extracting Compact Objects!";
constexpr const char* kWriteOnlyValueNotWritten = "Write-only object: its value is not written";

// The section of the name, or a new one: right after the anchor section when that exists, else
// at the end of the document.
CSection* FindOrCreateSection(CIniFileParser& document, const char* name, const char* anchor)
{
    CSection* section = nullptr;
    if (document.FindSection(name, &section))
    {
        return section;
    }
    CSection* after = nullptr;
    if (anchor != nullptr && document.FindSection(anchor, &after))
    {
        return document.InsertSection(name, after);
    }
    return document.AddSection(name);
}
} // namespace

int CDcfParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>* runFlag)
{
    std::vector<Dcf::SKey> keys;
    if (m_document == nullptr || !Dcf::FileInfoKeys(info, false, &keys))
    {
        return 0;
    }
    return Dcf::SetKeys(*m_document, FindOrCreateSection(*m_document, Dcf::kFileInfo, nullptr), keys, true, runFlag);
}

int CDcfParameterFile::WriteDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                       const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    return Dcf::SetKeys(*m_document, FindOrCreateSection(*m_document, Dcf::kDeviceInfo, nullptr),
                        Dcf::DeviceInfoKeys(info), true, runFlag);
}

int CDcfParameterFile::WriteToolInfos(CParameterProcessBase*, CToolInfos& infos, const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CSection* section = FindOrCreateSection(*m_document, Dcf::kToolInfos, Dcf::kFileInfo);
    const int result = Dcf::SetKeys(*m_document, section, {{"ToolVersion", infos.ToolVersion}}, true, runFlag);
    section->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning& commissioning,
                                                const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CSection* section = FindOrCreateSection(*m_document, Dcf::kDeviceCommissioning, Dcf::kDeviceInfo);
    const int result =
        Dcf::SetKeys(*m_document, section, Dcf::DeviceCommissioningKeys(commissioning), true, runFlag);
    section->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                             const std::atomic<int>* runFlag)
{
    uint32_t unwritten = 0;
    return WriteObjectDictionary(process, dictionary, runFlag, unwritten) != 0 && unwritten == 0 ? 1 : 0;
}

int CDcfParameterFile::WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                             const std::atomic<int>* runFlag, uint32_t& unwritten)
{
    unwritten = 0;
    if (m_document == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, kWritingObjectDictionary);
    if (Dcf::IsRunning(runFlag) && !ExpandCompactObjects(runFlag))
    {
        if (m_report != nullptr)
        {
            m_report->AddObjectError(kObjectErrorWritingFile, 0xFFFF, 0xFF, CStdStr(), CStdStr(), 0xFFFFFFFF,
                                     kFailedExtractingCompactObjects);
        }
        return 0;
    }
    const SectionIndex sections = IndexSections();
    m_refusedValues = 0;
    const auto iterator = CObjectEntryIterator::Create(&dictionary);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        const CObjectEntry* entry = iterator->GetCurrent();
        if (entry == nullptr)
        {
            continue;
        }
        if (!Dcf::IsRunning(runFlag))
        {
            return 0;
        }
        // An entry the document has no section for, and a value the file cannot carry, are
        // reported; the entries after them still get their values.
        const uint32_t refused = m_refusedValues;
        if (!WriteParameterValue(sections, *entry))
        {
            if (m_refusedValues == refused)
            {
                ReportObjectError(kObjectErrorWritingFile, entry, Dcf::kInternalError);
            }
            ++unwritten;
        }
    }
    return 1;
}

int CDcfParameterFile::WriteParameterValue(const SectionIndex& sections, const CObjectEntry& entry)
{
    CSection* section = FindIndexed(sections, Dcf::SubObjectSectionName(entry.GetIndex(), entry.GetSubIndex()));
    if (section == nullptr && entry.GetSubIndex() == 0)
    {
        section = FindIndexed(sections, Dcf::ObjectSectionName(entry.GetIndex()));
    }
    if (section == nullptr)
    {
        return 0;
    }
    // A file holds no value of a write-only object; one that came with the entry is reported as
    // left out (with its value), and the entries after it still get theirs.
    if (entry.m_accessType == AccessWO && !entry.m_value.empty())
    {
        const std::unique_ptr<CObjectEntryBase> copy = entry.Clone();
        auto& readable = static_cast<CObjectEntry&>(*copy);
        readable.m_accessType = AccessRW;
        ReportObjectError(kObjectErrorWritingFile, &readable, kWriteOnlyValueNotWritten);
        return 1;
    }
    CStdStr value;
    CStdStr reason;
    switch (Dcf::GetWritableValueText(entry, &value, &reason))
    {
    case Dcf::EWritableValue::Text:
        return m_document->SetSectionValueText(section, "ParameterValue", value, true);
    case Dcf::EWritableValue::Refused:
        ReportValueRefusal(entry, section->GetName(), reason);
        return 0;
    default:
        return 1;
    }
}

int CDcfParameterFile::ExpandCompactObjects(const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    // The sections as they stand before any expansion; each compact one is replaced in turn.
    std::vector<CSection*> sections;
    for (const auto& element : m_document->GetElements())
    {
        if (element->IsSection())
        {
            sections.push_back(static_cast<CSection*>(element.get()));
        }
    }
    std::vector<CSection*> taken;
    int result = 1;
    for (CSection* section : sections)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            break;
        }
        uint8_t count = 0;
        if (Dcf::GetSectionNumber(*m_document, section, "CompactSubObj", &count) && count != 0 &&
            !ExpandCompactObjectSection(section, count, runFlag, taken))
        {
            result = 0;
            break;
        }
    }
    // Removed only now, so that every section of the list above stays in place while it is walked.
    for (CSection* section : taken)
    {
        m_document->RemoveSection(section);
    }
    return result;
}

int CDcfParameterFile::ExpandCompactObjectSection(CSection* section, uint8_t count, const std::atomic<int>* runFlag,
                                                  std::vector<CSection*>& taken)
{
    CStdStr name;
    if (section == nullptr || !m_document->GetSectionValue(section, "ParameterName", &name))
    {
        return 0;
    }
    // ObjectType defaults to 7 as the reader's does, so that every compact array that reads
    // also expands.
    uint8_t objectType = 7;
    Dcf::GetSectionNumber(*m_document, section, "ObjectType", &objectType);
    uint16_t dataType = 0;
    Dcf::GetSectionNumber(*m_document, section, "DataType", &dataType);
    const auto text = [&](const char* key) {
        CStdStr value;
        m_document->GetSectionValue(section, key, &value);
        return value;
    };
    const CStdStr lowLimit = text("LowLimit");
    const CStdStr highLimit = text("HighLimit");
    const CStdStr accessType = text("AccessType");
    const CStdStr defaultValue = text("DefaultValue");
    const CStdStr objFlags = text("ObjFlags");
    // The value every element has, unless [%.4XValue] gives its own; element names from
    // [%.4XName]. Both sections are taken into the explicit sections and removed.
    const CStdStr sectionName = section->GetName();
    CStdStr parameterValue;
    const bool hasValue = m_document->GetSectionValue(section, "ParameterValue", &parameterValue);
    const auto numbered = [&](const char* suffix, CSection** found) {
        return m_document->FindSection(sectionName + suffix, found) ? Dcf::NumberedKeys(**found, nullptr)
                                                                    : std::map<uint32_t, CStdStr>();
    };
    CSection* namesSection = nullptr;
    CSection* valuesSection = nullptr;
    const std::map<uint32_t, CStdStr> names = numbered("Name", &namesSection);
    const std::map<uint32_t, CStdStr> values = numbered("Value", &valuesSection);
    uint8_t pdoMapping = 0;
    Dcf::GetSectionNumber(*m_document, section, "PDOMapping", &pdoMapping);

    // The explicit sections take the compact section's place, in order: the header, sub0, then
    // one section per element. A value stands also when its text is empty (the empty string).
    const auto addSection = [&](CStdStr newName, const std::vector<Dcf::SKey>& keys, const CStdStr* value = nullptr) {
        std::vector<Dcf::SKey> present;
        for (const Dcf::SKey& key : keys)
        {
            if (!key.value.empty())
            {
                present.push_back(key);
            }
        }
        if (value != nullptr)
        {
            present.push_back({"ParameterValue", *value});
        }
        CSection* added = m_document->InsertSectionBefore(std::move(newName), section);
        const int result = Dcf::SetKeys(*m_document, added, present, true, nullptr);
        if (added != nullptr)
        {
            added->AddEmptyLine();
        }
        return result;
    };
    // SubNumber counts the sub-sections: sub-index 0 and the elements.
    const std::vector<Dcf::SKey> header = {{"SubNumber", Dcf::DecimalText(count + 1U)},
                                           {"ParameterName", name},
                                           {"ObjectType", Dcf::DecimalText(objectType)}};
    const std::vector<Dcf::SKey> numberOfEntries = {{"ParameterName", "Internal Object Number of Entries"},
                                                    {"ObjectType", "7"},
                                                    {"DataType", "0x0005"},
                                                    {"AccessType", "ro"},
                                                    {"DefaultValue", Dcf::DecimalText(count)},
                                                    {"PDOMapping", "0"}};
    // The keys every element has; its name goes first.
    std::vector<Dcf::SKey> element = {{"ParameterName", CStdStr()},
                                      {"ObjectType", "7"},
                                      {"DataType", CStdStr()},
                                      {"LowLimit", lowLimit},
                                      {"HighLimit", highLimit},
                                      {"AccessType", accessType},
                                      {"DefaultValue", defaultValue},
                                      {"PDOMapping", Dcf::DecimalText(pdoMapping)},
                                      {"ObjFlags", objFlags}};
    if (dataType != 0)
    {
        element[2].value.Format("0x%.4X", static_cast<unsigned>(dataType));
    }
    int result = addSection(sectionName, header);
    result = result && addSection(sectionName + "sub0", numberOfEntries);
    for (unsigned subIndex = 1; result && subIndex <= count && Dcf::IsRunning(runFlag); ++subIndex)
    {
        CStdStr number;
        number.Format("%X", subIndex);
        const auto ownName = names.find(subIndex);
        element[0].value = ownName != names.end() ? ownName->second : CStdStr(name + " " + std::to_string(subIndex));
        const auto ownValue = values.find(subIndex);
        result = addSection(sectionName + "sub" + number, element,
                            ownValue != values.end() ? &ownValue->second : hasValue ? &parameterValue : nullptr);
    }
    // A compact section that another array's names or values were taken from is gone already.
    taken.erase(std::remove(taken.begin(), taken.end(), section), taken.end());
    m_document->RemoveSection(section);
    for (CSection* part : {namesSection, valuesSection})
    {
        if (part != nullptr && part != section && std::find(taken.begin(), taken.end(), part) == taken.end())
        {
            taken.push_back(part);
        }
    }
    return result;
}
