// The reading side of the DCF file: the section records and the object dictionary.
#include "core/error/ErrorCodes.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/text/AsciiDataConversion.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/dcf/DcfValueText.h"
#include "parameters/description/DcfSections.h"

#include <map>
#include <vector>
#include <thread>

namespace
{
using CSection = CIniFileParser::CSection;

constexpr const char* kReadingObjectDictionary = "Reading ObjectDictionary from File";
// The highest sub-index; the probe for the sub-sections of a structured object ends after it.
constexpr unsigned kLastSubIndex = 255;

// The typed reads of one section's keys: each false when the key is missing or does not convert,
// the output then unchanged.
class CSectionKeys
{
public:
    // The document is held by reference and the section by pointer, so both must stay in place for
    // as long as this object is used; the readers build one on the stack for a single call.
    CSectionKeys(CIniFileParser& document, CSection* section) : m_document(document), m_section(section) {}

    bool Text(const char* key, CStdStr* value) const { return m_document.GetSectionValue(m_section, key, value); }
    bool UInt8(const char* key, uint8_t* value) const { return Dcf::GetSectionNumber(m_document, m_section, key, value); }
    bool UInt16(const char* key, uint16_t* value) const
    {
        return Dcf::GetSectionNumber(m_document, m_section, key, value);
    }
    bool UInt32(const char* key, uint32_t* value) const
    {
        return Dcf::GetSectionNumber(m_document, m_section, key, value);
    }
    // A text handed to the record's setter.
    template <typename TSetter>
    bool TextTo(const char* key, TSetter set) const
    {
        // The setter runs only once the key has been read, so a missing key leaves the record's
        // field as it was and the false tells the caller.
        CStdStr value;
        if (!Text(key, &value))
        {
            return false;
        }
        set(value);
        return true;
    }
    template <typename T>
    T UInt8Or(const char* key, T fallback) const
    {
        // A missing key and an unreadable one give the same fallback, so this suits only keys
        // whose absence is allowed, such as ObjectType or PDOMapping. Required keys go through
        // UInt8, whose false can fail the reading.
        uint8_t value = 0;
        return UInt8(key, &value) ? static_cast<T>(value) : fallback;
    }
    CStdStr TextOr(const char* key, const char* fallback) const
    {
        CStdStr value;
        return Text(key, &value) ? value : CStdStr(fallback);
    }

private:
    CIniFileParser& m_document;
    CSection* m_section;
};

bool FindSection(CIniFileParser* document, const char* name, CSection** section)
{
    // The null test comes first because callers pass m_document.get() without checking it. They
    // dereference m_document only after this has answered true.
    return document != nullptr && document->FindSection(name, section);
}

// "[section] key" or "[section] key=value", as a report line names where a file fails.
CStdStr Where(const CSection& section, const CStdStr& key)
{
    // For the section 6040 and the key ParameterName this gives "[6040] ParameterName".
    return "[" + section.GetName() + "] " + key;
}

CStdStr Where(const CSection& section, const CStdStr& key, const CStdStr& value)
{
    // Adds the offending text: the section 6040, the key ParameterValue and the text abc give
    // "[6040] ParameterValue=abc".
    return Where(section, key) + "=" + value;
}
} // namespace

// Gathers what the elements of one compact array share, filled by ReadCompactObject and only read
// by BuildCompactSubEntries. It lives for that one call.
struct CDcfParameterFile::SCompactElement
{
    CObjectEntry entry;
    // Kept apart from the text because an empty ParameterValue still counts as given: for a string
    // type it means the empty string.
    bool hasValue = false;
    CStdStr value;
    // This pointer and the next refer to sections that the document owns; null means the file has
    // no such section.
    CSection* names = nullptr;
    CSection* values = nullptr;
};

// The keys are read as a chain of steps, each of them required. When one fails the result is 0,
// but the fields read before it are already changed in the record. A stop gives 1 as well, so a
// caller that needs a complete record must also look at the run flag.
int CDcfParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    if (!FindSection(m_document.get(), Dcf::kFileInfo, &section))
    {
        return 0;
    }
    const CSectionKeys keys(*m_document, section);
    // The document's time reader takes the section's name instead of the section found above. The
    // setter gets the address of a local variable, which is valid only during the call.
    const auto time = [this](const char* key, auto apply) {
        int64_t value = 0;
        if (!m_document->GetValueTime(Dcf::kFileInfo, key, &value))
        {
            return false;
        }
        apply(&value);
        return true;
    };
    const auto date = [this](const char* key, auto apply) {
        int64_t value = 0;
        if (!m_document->GetValueDate(Dcf::kFileInfo, key, &value))
        {
            return false;
        }
        apply(&value);
        return true;
    };
    // The time goes in before the date, so the record ends with the file's date and time.
    return Dcf::RunSteps(
        {[&] { return keys.TextTo("FileName", [&](const CStdStr& v) { info.SetFileName(v); }); },
         [&] { return keys.UInt8("FileVersion", &info.FileVersion); },
         [&] { return keys.UInt8("FileRevision", &info.FileRevision); },
         [&] { return keys.TextTo("EDSVersion", [&](const CStdStr& v) { info.SetEdsVersion(v); }); },
         [&] { return keys.TextTo("Description", [&](const CStdStr& v) { info.SetDescription(v); }); },
         [&] { return time("CreationTime", [&](const int64_t* t) { info.SetCreationTime(t); }); },
         [&] { return date("CreationDate", [&](const int64_t* t) { info.SetCreationDate(t); }); },
         [&] { return keys.TextTo("CreatedBy", [&](const CStdStr& v) { info.SetCreatedBy(v); }); },
         [&] { return time("ModificationTime", [&](const int64_t* t) { info.SetModificationTime(t); }); },
         [&] { return date("ModificationDate", [&](const int64_t* t) { info.SetModificationDate(t); }); },
         [&] { return keys.TextTo("ModifiedBy", [&](const CStdStr& v) { info.SetModifiedBy(v); }); }},
        runFlag);
}

int CDcfParameterFile::ReadComments(CParameterProcessBase*, CComments& comments, const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    uint32_t lines = 0;
    // The order of the two tests matters: the second one dereferences the document, which is known
    // to exist only after the first has succeeded.
    if (!FindSection(m_document.get(), Dcf::kComments, &section) ||
        !CSectionKeys(*m_document, section).UInt32("Lines", &lines))
    {
        return 0;
    }
    comments.lineCount = static_cast<uint16_t>(lines);
    // A missing line ends the reading, so the count never leads past the lines the file has.
    for (uint32_t line = 1; line <= lines; ++line)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 1;
        }
        CStdStr text;
        // The keys are Line1, Line2 and so on. With Lines=3 and no Line3, the first two lines are
        // added to the record and the result is then 0.
        if (!m_document->GetSectionValue(section, "Line" + std::to_string(line), &text))
        {
            return 0;
        }
        comments.AddLine(text);
    }
    return 1;
}

// Reads in three stages: the identity keys, one key for each known baud rate, then the remaining
// features. A missing key in any stage gives 0 and leaves the fields of the earlier stages filled.
int CDcfParameterFile::ReadDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                      const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    if (!FindSection(m_document.get(), Dcf::kDeviceInfo, &section))
    {
        return 0;
    }
    const CSectionKeys keys(*m_document, section);
    // The number is read into a local byte first and assigned only on success, so the target may
    // have another type than uint8_t and keeps its content when the key fails.
    const auto flag = [&keys](const char* key, auto* value) {
        uint8_t number = 0;
        if (!keys.UInt8(key, &number))
        {
            return false;
        }
        *value = number;
        return true;
    };
    const auto count = [&keys](const char* key, uint16_t* value) {
        uint32_t number = 0;
        if (!keys.UInt32(key, &number))
        {
            return false;
        }
        *value = static_cast<uint16_t>(number);
        return true;
    };
    const auto baudrate = [&](int32_t rate) {
        uint8_t supported = 0;
        // A rate of 500 gives the key "BaudRate_500". The temporary string lives until the call
        // has returned, so handing on its c_str() is sound.
        if (!keys.UInt8(("BaudRate_" + std::to_string(rate)).c_str(), &supported))
        {
            return false;
        }
        // Any number other than 0 counts as supported.
        info.SetBaudrate(rate, supported != 0);
        return true;
    };
    const int identity = Dcf::RunSteps(
        {[&] { return keys.TextTo("VendorName", [&](const CStdStr& v) { info.SetVendorName(v); }); },
         [&] { return keys.UInt32("VendorNumber", &info.VendorNumber); },
         [&] { return keys.TextTo("ProductName", [&](const CStdStr& v) { info.SetProductName(v); }); },
         [&] { return keys.UInt32("ProductNumber", &info.ProductNumber); },
         [&] { return keys.UInt32("RevisionNumber", &info.RevisionNumber); },
         [&] { return keys.TextTo("OrderCode", [&](const CStdStr& v) { info.SetOrderCode(v); }); }},
        runFlag);
    // RunSteps answers 1 for a stop too, so the flag is asked again here. Returning its result
    // covers both cases: 0 for a missing key, 1 for a stop.
    if (!identity || !Dcf::IsRunning(runFlag))
    {
        return identity;
    }
    for (const int32_t rate : Dcf::kBaudrates)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 1;
        }
        if (!baudrate(rate))
        {
            return 0;
        }
    }
    return Dcf::RunSteps({[&] { return flag("SimpleBootUpMaster", &info.SimpleBootUpMaster); },
                          [&] { return flag("SimpleBootUpSlave", &info.SimpleBootUpSlave); },
                          [&] { return flag("Granularity", &info.Granularity); },
                          [&] { return flag("DynamicChannelsSupported", &info.DynamicChannelsSupported); },
                          [&] { return flag("GroupMessaging", &info.GroupMessaging); },
                          [&] { return count("NrOfRXPDO", &info.NrOfRXPDO); },
                          [&] { return count("NrOfTXPDO", &info.NrOfTXPDO); },
                          [&] { return flag("LSS_Supported", &info.LSS_Supported); }},
                         runFlag);
}

int CDcfParameterFile::ReadDummyUsageSection(CParameterProcessBase*, CDummyUsage& usage,
                                             const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    if (!FindSection(m_document.get(), Dcf::kDummyUsage, &section))
    {
        return 0;
    }
    const CSectionKeys keys(*m_document, section);
    // A stop ends the loop early and the result is still 1; the entries not reached keep what they
    // held before the call.
    for (size_t i = 0; i < usage.dummies.size() && Dcf::IsRunning(runFlag); ++i)
    {
        CStdStr key;
        // The key numbers start at 1 and are padded to four digits while the array starts at 0:
        // Dummy0005 goes into dummies[4].
        key.Format("Dummy%.4zu", i + 1);
        usage.dummies[i] = keys.UInt8Or<uint8_t>(key.c_str(), 0);
    }
    return 1;
}

int CDcfParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos& infos, const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    if (!FindSection(m_document.get(), Dcf::kToolInfos, &section))
    {
        return 0;
    }
    if (!Dcf::IsRunning(runFlag))
    {
        // A stop empties the version, so the record does not carry a text from an earlier reading.
        infos.SetToolVersion(CStdStr());
        return 1;
    }
    return CSectionKeys(*m_document, section).TextTo("ToolVersion", [&](const CStdStr& v) { infos.SetToolVersion(v); });
}

// Each key is required here too. The NodeID goes into the record only: "$NODEID" in object values
// is worked out with the id given to SetNodeId, so a caller that wants this node id used there has
// to pass it on before the objects are read.
int CDcfParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning& commissioning,
                                               const std::atomic<int>* runFlag)
{
    CSection* section = nullptr;
    if (!FindSection(m_document.get(), Dcf::kDeviceCommissioning, &section))
    {
        return 0;
    }
    const CSectionKeys keys(*m_document, section);
    return Dcf::RunSteps(
        {[&] { return keys.UInt8("NodeID", &commissioning.NodeID); },
         [&] { return keys.TextTo("NodeName", [&](const CStdStr& v) { commissioning.SetNodeName(v); }); },
         [&] { return keys.UInt32("Baudrate", &commissioning.Baudrate); },
         [&] { return keys.UInt32("NetNumber", &commissioning.NetNumber); },
         [&] { return keys.TextTo("NetworkName", [&](const CStdStr& v) { commissioning.SetNetworkName(v); }); },
         [&] { return keys.UInt8("CANopenManager", &commissioning.CANopenManager); },
         [&] { return keys.UInt32("LSS_SerialNumber", &commissioning.LSS_SerialNumber); }},
        runFlag);
}

// Runs down the lists; ReadObjectList takes the object numbers of one list, and ReadObject picks
// the reader that fits each object's section. The first failure ends the whole reading with 0, and
// the objects added until then stay in the dictionary.
int CDcfParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                            const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, kReadingObjectDictionary);
    // The dictionary is emptied only after the document is known to exist, so a call without one
    // leaves it untouched.
    dictionary.Clear();
    // One counter runs through all the lists, so the reported progress keeps rising from one list
    // to the next.
    uint32_t counter = 0;
    for (const char* list : Dcf::kObjectLists)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 1;
        }
        // Each list section has to be there with a readable SupportedObjects, even when it lists
        // nothing; SupportedObjects=0 passes as an empty list.
        if (!ReadObjectList(process, list, dictionary, counter, runFlag))
        {
            return 0;
        }
    }
    return 1;
}

int CDcfParameterFile::ReadObjectList(CParameterProcessBase* process, CStdStr sectionName,
                                      CObjectDictionary& dictionary, uint32_t& counter,
                                      const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    if (!Dcf::IsRunning(runFlag))
    {
        return 1;
    }
    CSection* section = nullptr;
    uint32_t supported = 0;
    if (!m_document->FindSection(sectionName, &section) ||
        !Dcf::GetSectionNumber(*m_document, section, "SupportedObjects", &supported))
    {
        return 0;
    }
    // The numbered keys from 1 to SupportedObjects, in the order of their numbers. Walking the
    // keys the list has, not every number it announces, keeps a count of 4294967295 from
    // running for hours.
    std::map<uint32_t, CStdStr> indexTexts = Dcf::NumberedKeys(*section, nullptr);
    // With SupportedObjects=2 and the keys 1, 2 and 3, the key 3 is dropped. Fewer keys than
    // announced are accepted: with SupportedObjects=5 and the keys 1 to 3, three objects are read
    // and nothing is reported.
    indexTexts.erase(indexTexts.upper_bound(supported), indexTexts.end());
    // Built once per list because a structured object alone can need up to 256 lookups. It holds
    // pointers into the document, so no section may be added or removed while the list is being
    // read.
    const SectionIndex sections = IndexSections();
    const CAsciiDataConversion conversion;
    for (const auto& [number, text] : indexTexts)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 0;
        }
        uint16_t index = 0;
        const CStdStr key = Dcf::DecimalText(number);
        if (!conversion.TextToUInt16(text, &index))
        {
            // The text gave no index, so 0xFFFF and 0xFF fill the places of index and sub-index,
            // and the list's section and key tell where to look.
            ReportReadRefusal(0xFFFF, 0xFF, CStdStr(), Where(*section, key, text), "no object index");
            return 0;
        }
        // ReadObject looks the section up again but answers a missing one with a bare 0. Testing
        // here lets the report name the list line that announced the object.
        if (FindIndexed(sections, Dcf::ObjectSectionName(index)) == nullptr)
        {
            ReportReadRefusal(index, 0xFF, CStdStr(), Where(*section, key, text),
                              "the file has no section [" + Dcf::ObjectSectionName(index) + "]");
            return 0;
        }
        if (!ReadObject(sections, index, dictionary, runFlag))
        {
            return 0;
        }
        // Counted only after the object has been read completely, so a refused object does not
        // raise the count.
        ++counter;
        if (process != nullptr)
        {
            process->ReportProgress(counter);
            // Gives other threads a chance to run between two objects of a long dictionary.
            std::this_thread::yield();
        }
    }
    return 1;
}

void CDcfParameterFile::SetNodeId(uint8_t nodeId)
{
    // Counts for values read from now on. Terms are worked out while an object is being read, so
    // objects already in a dictionary keep the values they got with the earlier id.
    m_valueContext.nodeId = nodeId;
}

void CDcfParameterFile::ReportReadRefusal(uint16_t index, uint8_t subIndex, const CStdStr& name, const CStdStr& where,
                                          const CStdStr& reason)
{
    // Without a report the refusal leaves no trace but the caller's failing result. With one, the
    // line reads like "Failed Reading Parameter: [6040] ParameterValue=abc: " followed by the
    // reason.
    if (m_report != nullptr)
    {
        m_report->AddObjectError(kObjectErrorReadingFile, index, subIndex, name, CStdStr(), ErrorCode::kBadFileContent,
                                 CStdStr(Dcf::kFailedReadingParameter) + ": " + where + ": " + reason);
    }
}

// With node id 5, "$NODEID+0x200" adds up to 0x205. If the terms cannot be worked out, the
// original text is returned and the reason is dropped, so a default value does not fail its object
// here, whereas a ParameterValue can.
CStdStr CDcfParameterFile::ReadDefaultValue(const CStdStr& text) const
{
    CStdStr resolved;
    CStdStr reason;
    // Without a device a default keeps its "$NODEID" form, which describes it as well.
    return Dcf::HasNodeIdTerm(text) && Dcf::ResolveNodeId(text, m_valueContext.nodeId, &resolved, &reason) ? resolved
                                                                                                          : text;
}

int CDcfParameterFile::ReadObject(const SectionIndex& sections, uint16_t index, CObjectDictionary& dictionary,
                                  const std::atomic<int>* runFlag)
{
    CSection* section = FindIndexed(sections, Dcf::ObjectSectionName(index));
    if (section == nullptr)
    {
        return 0;
    }
    const CSectionKeys keys(*m_document, section);
    uint32_t subNumber = 0;
    // The order of the tests decides the kind of object. A SubNumber other than 0 wins, so a
    // section with SubNumber=3 and CompactSubObj=8 is read from its sub-sections. A zero or
    // unreadable number counts as absent, and with neither key the section is a single variable.
    if (keys.UInt32("SubNumber", &subNumber) && subNumber != 0)
    {
        return ReadStructuredObject(sections, section, index, subNumber, dictionary, runFlag);
    }
    uint8_t compactCount = 0;
    if (keys.UInt8("CompactSubObj", &compactCount) && compactCount != 0)
    {
        return ReadCompactObject(sections, section, index, compactCount, dictionary, runFlag);
    }
    CObjectEntry entry;
    if (!ReadObjectSection(sections, index, 0, entry, true, runFlag))
    {
        return 0;
    }
    // A stop during the section gives 1 with an entry that may be half filled, so the flag is
    // asked before adding: a stopped reading answers 1 and adds nothing. A refusal by the
    // dictionary is not reported for a single variable, only answered with 0.
    return !Dcf::IsRunning(runFlag) || AddToDictionary(dictionary, entry, false);
}

bool CDcfParameterFile::StartStructuredObject(CSection* section, uint16_t index, CStructuredObjectEntry& structured)
{
    const CSectionKeys keys(*m_document, section);
    structured.SetIndex(index);
    CStdStr name;
    // The name is the one key a structured object cannot do without. It is set before the
    // sub-entries are read, so later reports about the object can show it.
    if (!keys.Text("ParameterName", &name))
    {
        ReportReadRefusal(index, 0xFF, CStdStr(), Where(*section, "ParameterName"), "missing");
        return false;
    }
    structured.SetName(name);
    structured.m_objectType = keys.UInt8Or<uint8_t>("ObjectType", 7);
    return true;
}

int CDcfParameterFile::ReadStructuredObject(const SectionIndex& sections, CSection* section, uint16_t index,
                                            uint32_t subNumber, CObjectDictionary& dictionary,
                                            const std::atomic<int>* runFlag)
{
    CStructuredObjectEntry structured;
    if (!StartStructuredObject(section, index, structured))
    {
        return 0;
    }
    // A sub-section counts when it names its parameter. The sub-index is 8 bits wide: a SubNumber
    // that the sub-sections up to sub-index 255 do not reach fails the object.
    uint32_t found = 0;
    // Gaps are allowed: with SubNumber=3 and the sub-sections 0, 1 and 5, the loop ends after 5.
    // The counter is wider than the sub-index on purpose, since an 8-bit one would wrap from 255
    // to 0 and never end the loop.
    for (unsigned subIndex = 0; subIndex <= kLastSubIndex && found < subNumber; ++subIndex)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 0;
        }
        const auto sub = static_cast<uint8_t>(subIndex);
        CSection* subSection = FindIndexed(sections, Dcf::SubObjectSectionName(index, sub));
        CStdStr subName;
        // A sub-section without a ParameterName is passed over as if it were not there. It shows
        // up only if the count then falls short of SubNumber.
        if (subSection == nullptr || !m_document->GetSectionValue(subSection, "ParameterName", &subName))
        {
            continue;
        }
        CObjectEntry entry;
        if (!ReadObjectSection(sections, index, sub, entry, false, runFlag))
        {
            return 0;
        }
        // Asked again because ReadObjectSection also answers 1 after a stop; a half-read sub-entry
        // must not get into the object.
        if (!Dcf::IsRunning(runFlag))
        {
            return 0;
        }
        structured.AddSubEntry(&entry);
        ++found;
    }
    if (found < subNumber)
    {
        ReportReadRefusal(index, 0xFF, structured.m_parameterName,
                          Where(*section, "SubNumber", Dcf::DecimalText(subNumber)),
                          "the file has " + Dcf::DecimalText(found) + " sub-sections that name their parameter");
        return 0;
    }
    return AddToDictionary(dictionary, structured, true);
}

int CDcfParameterFile::ReadCompactObject(const SectionIndex& sections, CSection* section, uint16_t index,
                                         uint8_t count, CObjectDictionary& dictionary,
                                         const std::atomic<int>* runFlag)
{
    const CSectionKeys keys(*m_document, section);
    CStructuredObjectEntry structured;
    if (!StartStructuredObject(section, index, structured))
    {
        return 0;
    }
    // The element every sub-entry is made from: a variable of the array's data type.
    SCompactElement element;
    element.entry.SetIndex(index);
    element.entry.SetName(structured.m_parameterName);
    uint16_t dataType = 0;
    // The result is not tested: without a readable DataType the 0 goes on to DataTypeOfFile, as
    // for a plain object section.
    keys.UInt16("DataType", &dataType);
    element.entry.SetDataType(Dcf::DataTypeOfFile(dataType, 7));
    element.entry.SetLowLimitText(keys.TextOr("LowLimit", ""));
    element.entry.SetHighLimitText(keys.TextOr("HighLimit", ""));
    element.entry.SetAccessTypeText(keys.TextOr("AccessType", ""));
    // Worked out once and then copied into every element, so a "$NODEID" term gives the same
    // default for the whole array.
    element.entry.SetDefaultValueText(ReadDefaultValue(keys.TextOr("DefaultValue", "")));
    element.entry.m_pdoMapping = keys.UInt8Or<int>("PDOMapping", 0) != 0 ? 1 : 0;
    element.entry.SetObjFlagsText(keys.TextOr("ObjFlags", ""));
    // The object's own ParameterValue is every element's value, unless [%.4XValue] gives one.
    element.hasValue = keys.Text("ParameterValue", &element.value);
    // For the index 0x1003 these are the sections [1003Name] and [1003Value]. Both are optional.
    element.names = FindIndexed(sections, Dcf::ObjectSectionName(index) + "Name");
    element.values = FindIndexed(sections, Dcf::ObjectSectionName(index) + "Value");
    if (!BuildCompactSubEntries(structured, count, *section, element, runFlag))
    {
        return 0;
    }
    return !Dcf::IsRunning(runFlag) || AddToDictionary(dictionary, structured, true);
}

// Builds sub-index 0 from the count and then each element as a copy of the shared entry with its
// own sub-index, name and value. The value section is checked first, so a bad key there is refused
// before any sub-entry is made.
int CDcfParameterFile::BuildCompactSubEntries(CStructuredObjectEntry& entry, uint8_t count, const CSection& section,
                                              const SCompactElement& element, const std::atomic<int>* runFlag)
{
    const uint16_t index = element.entry.GetIndex();
    // Sub-index 0 holds the count; the elements are sub-indices 1 to the count.
    std::map<uint32_t, CStdStr> names;
    if (element.names != nullptr)
    {
        // No list for other keys is asked for, so a key in the name section that is no number is
        // not refused, unlike in the value section. A name beyond the count is never looked up.
        names = Dcf::NumberedKeys(*element.names, nullptr);
    }
    std::map<uint32_t, CStdStr> values;
    if (element.values != nullptr)
    {
        std::vector<CStdStr> others;
        values = Dcf::NumberedKeys(*element.values, &others);
        for (const CStdStr& key : others)
        {
            // NrOfEntries is the one other key allowed, in any letter case. Its number is not
            // compared with the entries present.
            if (key.CompareNoCase("NrOfEntries") != 0)
            {
                ReportReadRefusal(index, 0xFF, entry.m_parameterName, Where(*element.values, key), "no sub-index");
                return 0;
            }
        }
        // A value for a sub-index the array does not have is refused, not dropped.
        if (!values.empty() && values.rbegin()->first > count)
        {
            // The map is sorted, so the test on the last key proves that upper_bound finds an
            // entry. It finds the lowest one beyond the array: with CompactSubObj=4 and values for
            // 2, 6 and 9, the report names 6.
            const auto& [beyond, text] = *values.upper_bound(count);
            ReportReadRefusal(index, 0xFF, entry.m_parameterName,
                              Where(*element.values, Dcf::DecimalText(beyond), text),
                              "a sub-index beyond CompactSubObj=" + Dcf::DecimalText(count));
            return 0;
        }
    }
    CObjectEntry numberOfEntries;
    numberOfEntries.SetIndex(index);
    numberOfEntries.m_objectType = 7;
    numberOfEntries.SetName("Internal Number of Entries");
    numberOfEntries.SetDataTypeText("UInt8");
    numberOfEntries.SetAccessTypeText("ro");
    numberOfEntries.SetDefaultValueText(Dcf::DecimalText(count));
    // The count is the default and the value alike, so CompactSubObj=8 gives a read-only UInt8 of
    // 8 at sub-index 0.
    numberOfEntries.SetValue(&count, sizeof(count));
    if (!entry.AddSubEntry(&numberOfEntries))
    {
        ReportStructuredObjectError(&entry, Dcf::kInternalError);
        return 0;
    }
    // The count can be 255, which an 8-bit loop variable could never exceed; hence the wider type
    // and the cast below.
    for (unsigned subIndex = 1; subIndex <= count; ++subIndex)
    {
        if (!Dcf::IsRunning(runFlag))
        {
            return 0;
        }
        CObjectEntry subEntry;
        // Limits, access type, default, mapping and flags come with this copy, so it has to
        // precede the setters below, which replace what differs from element to element.
        subEntry.Assign(element.entry);
        subEntry.SetSubIndex(static_cast<uint8_t>(subIndex));
        subEntry.m_objectType = 7;
        const auto name = names.find(subIndex);
        // Without a name of its own, element 3 of an array called "Error Field" becomes "Error
        // Field 3".
        subEntry.SetName(name != names.end() ? name->second
                                             : element.entry.m_parameterName + " " + std::to_string(subIndex));
        const auto value = values.find(subIndex);
        const bool fromValues = value != values.end();
        // The element's own value goes before the array's. With CompactSubObj=3, ParameterValue=5
        // and 2=9 in the value section, the elements get 5, 9 and 5. With neither, the element is
        // given no value here.
        if (fromValues || element.hasValue)
        {
            const CStdStr& text = fromValues ? value->second : element.value;
            // Names the line the text really came from, so a report on a shared value points to
            // the object's section and not to the value section.
            const CStdStr where = fromValues ? Where(*element.values, Dcf::DecimalText(subIndex), text)
                                             : Where(section, "ParameterValue", text);
            if (!ReadValue(subEntry, text, where))
            {
                return 0;
            }
        }
        if (!entry.AddSubEntry(&subEntry))
        {
            ReportStructuredObjectError(&entry, Dcf::kInternalError);
            return 0;
        }
    }
    return 1;
}

// The entry must already have its data type, which decides the conversion, and its index,
// sub-index and name, which a refusal reports. Both callers set these first.
bool CDcfParameterFile::ReadValue(CObjectEntry& entry, const CStdStr& text, const CStdStr& where)
{
    const bool isString = entry.m_dataType == DataTypeString || entry.m_dataType == DataTypeUnicodeString;
    // An empty value is the empty string of a string, and no value of any other type.
    if (text.empty() && !isString)
    {
        // This is a success and not a refusal: a file may leave ParameterValue empty for a number,
        // and the entry then simply has no value.
        entry.ClearValue();
        return true;
    }
    CStdStr reason;
    if (Dcf::SetParameterValueText(entry, text, m_valueContext, &reason))
    {
        return true;
    }
    ReportReadRefusal(entry.GetIndex(), entry.GetSubIndex(), entry.m_parameterName, where, reason);
    return false;
}

int CDcfParameterFile::AddToDictionary(CObjectDictionary& dictionary, const CObjectEntryBase& entry,
                                       bool reportFailure)
{
    // Callers with a structured or compact object ask for a report of a failure; ReadObject does
    // not for a single variable.
    if (dictionary.AddEntry(&entry))
    {
        return 1;
    }
    if (reportFailure)
    {
        ReportStructuredObjectError(&entry, Dcf::kInternalError);
    }
    return 0;
}

int CDcfParameterFile::ReadObjectSection(const SectionIndex& sections, uint16_t index, uint8_t subIndex,
                                         CObjectEntry& entry, bool plainSection, const std::atomic<int>* runFlag)
{
    // Cleared before the lookup, so an entry that is used again carries nothing over, even when
    // the section turns out to be missing.
    entry.Clear();
    CSection* section = FindIndexed(sections, plainSection ? Dcf::ObjectSectionName(index)
                                                           : Dcf::SubObjectSectionName(index, subIndex));
    if (section == nullptr)
    {
        // The 1 does not prove that anything was read. ReadObject and ReadStructuredObject
        // therefore make sure that the section exists before they call.
        return 1;
    }
    const CSectionKeys keys(*m_document, section);
    // These two texts outlive the steps that read them because the last step chooses the number
    // format from them.
    CStdStr dataTypeText;
    CStdStr defaultValue;
    // Answers false in every case, so a step can end with "|| refuse(...)" and both report the
    // reason and fail.
    const auto refuse = [&](const CStdStr& where, const CStdStr& reason) {
        ReportReadRefusal(index, subIndex, entry.m_parameterName, where, reason);
        return false;
    };
    return Dcf::RunSteps(
        {[&] {
             // Index and sub-index go in before anything can be refused, because ReadValue takes
             // them from the entry for its report.
             entry.SetIndex(index);
             entry.SetSubIndex(subIndex);
             return keys.TextTo("ParameterName", [&](const CStdStr& v) { entry.SetName(v); }) ||
                    refuse(Where(*section, "ParameterName"), "missing");
         },
         [&] {
             // The object type has to be known before the data type, since DataTypeOfFile takes
             // both.
             entry.m_objectType = keys.UInt8Or<uint8_t>("ObjectType", 7);
             uint16_t dataType = 0;
             keys.UInt16("DataType", &dataType);
             // The same key is read a second time as text, because the number alone no longer
             // shows how it was written.
             keys.Text("DataType", &dataTypeText);
             entry.SetDataType(Dcf::DataTypeOfFile(dataType, entry.m_objectType));
             entry.SetLowLimitText(keys.TextOr("LowLimit", ""));
             entry.SetHighLimitText(keys.TextOr("HighLimit", ""));
             return true;
         },
         [&] {
             // A missing AccessType means "ro", while one that is present but not recognised
             // refuses the object.
             const CStdStr access = keys.TextOr("AccessType", "ro");
             return entry.SetAccessTypeText(access) || refuse(Where(*section, "AccessType", access), "no access type");
         },
         [&] {
             defaultValue = ReadDefaultValue(keys.TextOr("DefaultValue", ""));
             entry.SetDefaultValueText(defaultValue);
             entry.m_pdoMapping = keys.UInt8Or<int>("PDOMapping", 0) != 0 ? 1 : 0;
             uint32_t flags = 0;
             keys.UInt32("ObjFlags", &flags);
             // The flags go through a number, so 0x1 in the file is stored as "1"; a missing or
             // unreadable key is stored as "0".
             entry.SetObjFlagsText(Dcf::DecimalText(flags));
             return true;
         },
         [&] {
             // A domain's content in a file of its own is not taken: the file is refused rather
             // than downloaded without it.
             CStdStr downloadFile;
             if (keys.Text("DownloadFile", &downloadFile))
             {
                 return refuse(Where(*section, "DownloadFile", downloadFile),
                               "the library downloads no content from another file");
             }
             CStdStr value;
             // An object without a ParameterValue is accepted, so only a value that is there and
             // does not convert fails the step. The step must follow the one that sets the data
             // type.
             return !keys.Text("ParameterValue", &value) ||
                    ReadValue(entry, value, Where(*section, "ParameterValue", value));
         },
         [&] {
             // Values show as the default value is written, else as the data type is.
             if (defaultValue.empty() || !entry.SetNumberFormatFromText(defaultValue))
             {
                 // Reached when the default is empty or gives no format. With DataType=0x0007 the
                 // hexadecimal notation of that key is then the model. The result is ignored,
                 // since the format affects only how values are shown.
                 entry.SetNumberFormatFromText(dataTypeText);
             }
             return true;
         }},
        runFlag);
}
