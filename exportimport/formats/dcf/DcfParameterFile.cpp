/*
 * Moves a device configuration between records in memory, an INI document and a file. Load
 * replaces the document with one parsed from the file's decoded bytes. For writing, CreateDocument
 * comes first, the section writers then add to the document in the order they are called, and
 * Store encodes the result as Windows-1252. They share m_document, and Store and the record
 * writers return 0 without it. Refused object values are counted in m_refusedValues during the
 * run, so that WriteObjectLists can report them all and fail at its end.
 */
#include "exportimport/formats/dcf/DcfParameterFile.h"

#include "core/error/ErrorCodes.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/File.h"
#include "core/text/Utf8.h"
#include "core/text/Windows1252.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "exportimport/formats/dcf/DcfValueText.h"
#include "parameters/description/DcfSections.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace
{
constexpr unsigned kFailedParsingFile = 9292;
constexpr unsigned kErrorStoringFile = 9264;
constexpr const char* kLoadingFile = "Loading File";
constexpr const char* kStoringFile = "Storing File";
constexpr const char* kDefaultDescription = "Device Configuration File";
constexpr const char* kPublisherNotice = " Device configuration file written by the Tarvex Library of Zelto";
constexpr size_t kBannerWidth = 65;
constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kLineEnd = "\r\n";
// The size of the pieces a file is read in.
constexpr size_t kReadPieceSize = 65536;

// Every byte of the file from its start.
std::string ReadWholeFile(CFile& file)
{
    std::string bytes;
    file.SeekToBegin();
    std::vector<char> piece(kReadPieceSize);
    for (;;)
    {
        const size_t count = file.Read(piece.data(), piece.size());
        if (count == 0)
        {
            return bytes;
        }
        // A read may fill only part of the piece, so just the count that was read is appended; the
        // rest still holds older bytes.
        bytes.append(piece.data(), count);
    }
}

// The file's text as UTF-8: UTF-8 bytes (a byte order mark dropped) as they are, any other as
// Windows-1252; *utf8 says which.
CStdStr DecodeFileText(const std::string& bytes, bool* utf8)
{
    std::string_view text(bytes);
    *utf8 = true;
    // This test must come first: a byte order mark is itself well-formed UTF-8 and would otherwise
    // stay as the first character of the text. When the bytes after the mark are not well-formed,
    // the whole text, mark included, ends up decoded as Windows-1252.
    if (text.substr(0, 3) == kUtf8ByteOrderMark && IsWellFormedUtf8(text.substr(3)))
    {
        return CStdStr(std::string(text.substr(3)));
    }
    // Plain ASCII passes as UTF-8, which gives the same characters either way. A lone byte 0xE4
    // before an ASCII letter is not well-formed and sends the whole file to Windows-1252.
    if (IsWellFormedUtf8(text))
    {
        return CStdStr(bytes);
    }
    *utf8 = false;
    return Windows1252ToUtf8(text);
}

// Which list an object of the index is listed in: 0 mandatory, 1 optional, 2 manufacturer.
size_t ListOf(uint16_t index)
{
    // The result is the position in Dcf::kObjectLists, so the two must keep the same order. For
    // example 0x1018 gives 0, 0x2001 gives 2, and both 0x1008 and 0x6040 give 1.
    if (index == 0x1000 || index == 0x1001 || index == 0x1018)
    {
        return 0;
    }
    return index >= 0x2000 && index <= 0x5FFF ? 2 : 1;
}

CStdStr AccessTypeText(int accessType)
{
    // The access type is the position in this table, so 4 gives ro. A number outside it gives an
    // empty text, and WritePlainObjectSection then leaves the AccessType key out.
    static const char* const kTexts[] = {"rw", "rwr", "rww", "wo", "ro", "const"};
    return accessType >= 0 && accessType < static_cast<int>(std::size(kTexts)) ? kTexts[accessType] : "";
}
} // namespace

CDcfParameterFile::CDcfParameterFile()
{
    // The call is qualified because a virtual call in a constructor does not reach a derived
    // class; this class adds just its own tag, in front of those already there.
    CDcfParameterFile::AddClassTag();
    m_description = kDefaultDescription;
    m_extension = "dcf";
    m_textFormat = 1;
}

CDcfParameterFile::~CDcfParameterFile() = default;

void CDcfParameterFile::AddClassTag()
{
    m_classTags = "-CDcfParameterFile" + m_classTags;
}

// Never replaces an existing document: the call then answers 0 and the content stays.
// DeleteDocument has to come first to start anew.
int CDcfParameterFile::CreateDocument()
{
    if (m_document != nullptr)
    {
        return 0;
    }
    m_document = std::make_unique<CIniFileParser>();
    return 1;
}

void CDcfParameterFile::DeleteDocument()
{
    m_document.reset();
}

// The document stays owned by this object; the pointer is no longer valid after DeleteDocument or
// another Load.
CIniFileParser* CDcfParameterFile::GetDocument() const
{
    return m_document.get();
}

int CDcfParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    // Without this, CreateDocument would refuse and the new file would be loaded into the old
    // document.
    DeleteDocument();
    CreateDocument();
    m_document->SetShowErrors(false);
    CParameterProcessBase::SetProcessText(process, kLoadingFile);
    // Decoding also records in m_valueContext whether the file was UTF-8.
    CIniMemoryStream text(DecodeFileText(ReadWholeFile(file), &m_valueContext.utf8File));
    // The parser reads the stream only while it loads.
    if (m_document->Load(&text))
    {
        return 1;
    }
    // The parser's own message is preferred, and the general one stands in when it has none. The
    // document remains set after a failed load, so the result, not GetDocument, tells whether
    // loading worked.
    const CStdStr message = m_document->GetLastError().empty() ? CStdStr(kFailedParsingFile) : m_document->GetLastError();
    ReportFileError(kFileErrorLoading, file.GetFilePath(), message);
    return 0;
}

int CDcfParameterFile::Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, kStoringFile);
    CIniMemoryStream text;
    if (!m_document->Save(&text))
    {
        ReportFileError(kFileErrorStoring, file.GetFilePath(), CStdStr(kErrorStoringFile));
        return 0;
    }
    const std::string utf8 = text.GetBytes();
    std::string bytes;
    bytes.reserve(utf8.size());
    uint32_t line = 0;
    // The text is converted line by line so that a remark can name the line whose characters were
    // replaced.
    for (size_t start = 0; start < utf8.size();)
    {
        // Every line the document writes ends with CR LF.
        size_t end = utf8.find(kLineEnd, start);
        // A last line without a line end runs to the end of the text and gets one. For "a", CR LF,
        // "bc" the first pass ends at 1 and goes on at 3; the second ends at 5, the size, and the
        // start of 7 ends the loop. A text that already ends with CR LF gains no empty line.
        end = end == std::string::npos ? utf8.size() : end;
        ++line;
        size_t replaced = 0;
        bytes += Utf8ToWindows1252(std::string_view(utf8).substr(start, end - start), &replaced);
        bytes += kLineEnd;
        if (replaced != 0)
        {
            ReportUnmappedCharacters(line, replaced);
        }
        start = end + 2;
    }
    // The file is first touched here, once all bytes are ready, so a document that cannot be saved
    // leaves the old content in place. Cutting the length to 0 keeps the tail of a longer old file
    // from surviving behind the new text.
    file.SeekToBegin();
    file.SetLength(0);
    file.Write(bytes.data(), bytes.size());
    return 1;
}

void CDcfParameterFile::ReportUnmappedCharacters(uint32_t line, size_t count)
{
    CParameterExportImportNetwork* network = nullptr;
    // The remark belongs to the report's current network; without a report or a network it is
    // dropped, and storing goes on either way.
    if (m_report == nullptr || !m_report->GetCurrentNetwork(&network) || network == nullptr)
    {
        return;
    }
    CStdStr remark;
    remark.Format("Line %u of the file: %zu character(s) that Windows-1252 lacks written as '?'", line, count);
    network->AddRemark(remark);
}

// Maps lower-case section names to their sections, so that many lookups need one pass over the
// document. The pointers belong to the document: an index made before a Load or DeleteDocument
// must not be used after it.
CDcfParameterFile::SectionIndex CDcfParameterFile::IndexSections() const
{
    SectionIndex sections;
    if (m_document == nullptr)
    {
        return sections;
    }
    for (const auto& element : m_document->GetElements())
    {
        if (element->IsSection())
        {
            CStdStr name = element->GetText();
            name.ToLower();
            sections.emplace(std::move(name), static_cast<CIniFileParser::CSection*>(element.get()));
        }
    }
    return sections;
}

CIniFileParser::CSection* CDcfParameterFile::FindIndexed(const SectionIndex& sections, const CStdStr& name)
{
    // Lowered the same way as the names in the index, so 1018SUB1 finds the section 1018sub1. A
    // name without a section gives null.
    CStdStr key = name;
    key.ToLower();
    const auto found = sections.find(key);
    return found != sections.end() ? found->second : nullptr;
}

int CDcfParameterFile::WriteBannerComments()
{
    if (m_document == nullptr)
    {
        return 0;
    }
    const CStdStr stars(kBannerWidth, '*');
    m_document->AddComment(stars);
    m_document->AddComment(kPublisherNotice);
    m_document->AddComment(stars);
    m_document->AddEmptyLine();
    return 1;
}

int CDcfParameterFile::WriteFileInfoSection(CFileInfo& info)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    // The default goes into the caller's record, not just into the file, so the record has a
    // description afterwards.
    if (info.Description.empty())
    {
        info.SetDescription(kDefaultDescription);
    }
    std::vector<Dcf::SKey> keys;
    // When a time cannot be written, the second half is not evaluated: no section is added and the
    // result is 0.
    const int result = Dcf::FileInfoKeys(info, true, &keys) &&
                       Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kFileInfo), keys, true, nullptr);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteToolInfosSection(const CToolInfos& infos)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kToolInfos),
                                    {{"ToolVersion", infos.ToolVersion}}, true, nullptr);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteCommentsSection(const CComments& comments)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    // Always four lines, the record's first four, empty where it has fewer.
    std::vector<Dcf::SKey> keys = {{"Lines", "4"}};
    const auto& lines = comments.GetLines();
    for (size_t i = 0; i < 4; ++i)
    {
        // Lines from the fifth on are not written. A record of two lines fills Line1 and Line2 and
        // leaves Line3 and Line4 empty.
        keys.push_back({"Line" + std::to_string(i + 1), i < lines.size() ? *lines[i] : CStdStr()});
    }
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kComments), keys, true, nullptr);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteDeviceInfoSection(const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    // The keys are set in the append form here. A stop leaves the section with the keys set so far
    // and still gives 1.
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kDeviceInfo), Dcf::DeviceInfoKeys(info),
                                    false, runFlag);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteDeviceCommissioningSection(const CDeviceCommissioning& commissioning)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kDeviceCommissioning),
                                    Dcf::DeviceCommissioningKeys(commissioning), true, nullptr);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteDummyUsageSection(const CDummyUsage& usage, const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    std::vector<Dcf::SKey> keys;
    for (size_t i = 0; i < usage.dummies.size(); ++i)
    {
        CStdStr key;
        // The key's number is one more than the position, in decimal with four digits: dummies[0]
        // becomes Dummy0001 and dummies[9] becomes Dummy0010.
        key.Format("Dummy%.4zu", i + 1);
        keys.push_back({key, Dcf::DecimalText(usage.dummies[i])});
    }
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(Dcf::kDummyUsage), keys, true, runFlag);
    m_document->AddEmptyLine();
    return result;
}

int CDcfParameterFile::WriteObjectLists(const CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    const CStdStr stars(kBannerWidth, '*');
    m_document->AddComment(stars);
    m_document->AddComment(" Object Dictionary");
    // The count starts anew with each run, so refusals of an earlier run do not fail this one.
    m_refusedValues = 0;
    m_document->AddComment(stars);
    m_document->AddEmptyLine();
    // Once a stop is seen it holds for the rest of the call, even if the flag is set again in
    // between.
    bool stopped = false;
    // Each list takes its own pass over the dictionary and numbers its entries from 1. With
    // 0x1000, 0x1008, 0x2001 and 0x2002, the first two lists get one entry each and the third gets
    // 1=0x2001 and 2=0x2002. After a stop the remaining sections are still added, with the count
    // 0.
    for (size_t list = 0; list < std::size(Dcf::kObjectLists); ++list)
    {
        CIniFileParser::CSection* section = m_document->AddSection(Dcf::kObjectLists[list]);
        // The count stands first and is set once the list is known.
        m_document->SetSectionValueText(section, "SupportedObjects", "0", true);
        uint32_t count = 0;
        for (const auto& entry : dictionary.GetEntries())
        {
            if (stopped || !Dcf::IsRunning(runFlag))
            {
                stopped = true;
                break;
            }
            if (ListOf(entry->GetIndex()) == list)
            {
                ++count;
                CStdStr index;
                index.Format("0x%.4X", static_cast<unsigned>(entry->GetIndex()));
                m_document->SetSectionValueText(section, Dcf::DecimalText(count), index, true);
            }
        }
        // The count is taken from what was listed, so it agrees with the numbered keys also when a
        // stop cut the list short.
        m_document->SetSectionValueText(section, "SupportedObjects", Dcf::DecimalText(count), true);
        m_document->AddEmptyLine();
    }
    for (const auto& entry : dictionary.GetEntries())
    {
        if (stopped || !Dcf::IsRunning(runFlag))
        {
            return 1;
        }
        if (!WriteObjectSections(*entry, runFlag))
        {
            return 0;
        }
    }
    // Every value the file cannot carry has its report line; the file is not to be stored.
    return m_refusedValues == 0 ? 1 : 0;
}

// Uses the document without testing it; WriteObjectLists has done so before the call. An entry
// that is neither plain nor structured gives 0, which ends the whole run.
int CDcfParameterFile::WriteObjectSections(const CObjectEntryBase& entry, const std::atomic<int>* runFlag)
{
    const CStdStr name = Dcf::ObjectSectionName(entry.GetIndex());
    const auto* plain = dynamic_cast<const CObjectEntry*>(&entry);
    if (plain != nullptr && entry.IsKindOf("CObjectEntry"))
    {
        return WritePlainObjectSection(*plain, name);
    }
    const auto* structured = dynamic_cast<const CStructuredObjectEntry*>(&entry);
    if (structured == nullptr)
    {
        return 0;
    }
    // The sub-entries the dictionary's filter lets through; SubNumber counts what is written, so
    // that a reader finds as many sub-sections as it announces.
    std::vector<const CObjectEntry*> subEntries;
    // The sub-entries are collected before anything is written because the header stands first and
    // needs their number. With five children of which the filter hides two, SubNumber is 3.
    const auto iterator = CObjectEntryIterator::CreateForChildren(structured);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        if (const CObjectEntry* subEntry = iterator->GetCurrent())
        {
            subEntries.push_back(subEntry);
        }
    }
    const int header = Dcf::SetKeys(*m_document, m_document->AddSection(name),
                                    {{"SubNumber", Dcf::DecimalText(static_cast<uint32_t>(subEntries.size()))},
                                     {"ParameterName", entry.m_parameterName},
                                     {"ObjectType", Dcf::ShortHexText(entry.m_objectType)}},
                                    true, nullptr);
    m_document->AddEmptyLine();
    if (!header)
    {
        return 0;
    }
    for (const CObjectEntry* subEntry : subEntries)
    {
        // The header is already in the document, so after a stop SubNumber can be higher than the
        // number of sub-sections that follow.
        if (!Dcf::IsRunning(runFlag))
        {
            return 1;
        }
        if (!WritePlainObjectSection(*subEntry, Dcf::SubObjectSectionName(entry.GetIndex(), subEntry->GetSubIndex())))
        {
            return 0;
        }
    }
    return 1;
}

int CDcfParameterFile::WritePlainObjectSection(const CObjectEntry& entry, CStdStr sectionName)
{
    std::vector<Dcf::SKey> keys = {
        {"ParameterName", entry.m_parameterName},
        {"ObjectType", Dcf::ShortHexText(entry.m_objectType)},
        {"DataType", Dcf::ShortHexText(Dcf::FileDataType(entry.m_dataType))},
        {"AccessType", AccessTypeText(entry.m_accessType)},
        {"DefaultValue", entry.m_defaultValue},
        {"LowLimit", entry.m_lowLimit},
        {"HighLimit", entry.m_highLimit},
        {"PDOMapping", entry.m_pdoMapping != 0 ? "1" : "0"},
        {"ObjFlags", entry.m_objFlags},
    };
    // A key without a value is left out; the name and the mapping always stand.
    keys.erase(std::remove_if(keys.begin() + 1, keys.end(), [](const Dcf::SKey& key) { return key.value.empty(); }),
               keys.end());
    // A value stands also when its text is empty (the empty string).
    CStdStr value;
    CStdStr reason;
    // There are three outcomes: a text is written, a refusal is reported, and anything else leaves
    // the section without a ParameterValue key.
    const Dcf::EWritableValue writable = Dcf::GetWritableValueText(entry, &value, &reason);
    if (writable == Dcf::EWritableValue::Text)
    {
        // Added only after the empty keys were removed; earlier in the list, an empty value would
        // be lost with them.
        keys.push_back({"ParameterValue", value});
    }
    else if (writable == Dcf::EWritableValue::Refused)
    {
        // A refusal does not stop the section or change its result, so one run reports each
        // refused value it meets; the count makes WriteObjectLists fail at the end.
        ReportValueRefusal(entry, sectionName, reason);
    }
    // The section name is given away here, so the refusal above has to use it first.
    const int result = Dcf::SetKeys(*m_document, m_document->AddSection(std::move(sectionName)), keys, true, nullptr);
    m_document->AddEmptyLine();
    return result;
}

void CDcfParameterFile::ReportValueRefusal(const CObjectEntry& entry, const CStdStr& sectionName,
                                           const CStdStr& reason)
{
    // Counted before the report is looked at, so a refused value fails the run even when there is
    // no report. For subindex 3 of 0x2001 the message begins with [2001sub3] ParameterValue.
    ++m_refusedValues;
    if (m_report != nullptr)
    {
        m_report->AddObjectError(kObjectErrorWritingFile, entry.GetIndex(), entry.GetSubIndex(), entry.m_parameterName,
                                 CStdStr(), ErrorCode::kFailedSavingData,
                                 "[" + sectionName + "] ParameterValue: " + reason + "; no file is written");
    }
}
