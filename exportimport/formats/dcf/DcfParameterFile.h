// CDcfParameterFile: the CANopen device configuration file (DCF, and the EDS it is made from), an
// INI document whose sections describe the file, the device and its commissioning, list the
// objects and give one section per object with its attributes and its value. A DCF is written
// from scratch (section by section, in the order the engine calls the writers), read, or loaded
// as a template and updated in place. On disk it is Windows-1252 with CR LF line ends; it is read
// as UTF-8 when its bytes are UTF-8 (with or without a byte order mark), else as Windows-1252,
// with CR LF or LF line ends. The document holds UTF-8.
#pragma once

#include "core/ini/IniFileParser.h"
#include "exportimport/formats/CANopenParameterFile.h"
#include "exportimport/formats/dcf/DcfValueText.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDummyUsage;
class CObjectEntry;
class CStructuredObjectEntry;

class CDcfParameterFile : public CCANopenParameterFile
{
public:
    CDcfParameterFile();
    ~CDcfParameterFile() override;

    void AddClassTag() override;

    // Replaces the document by the file's text; a syntax error is the file error of kind 1 with
    // the parser's message.
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // Writes the document into the file; 0 without a document. A text that the document cannot
    // write as it is (a line break in a value, say) is the file error "Error Storing File"; a
    // character that Windows-1252 lacks is written as '?' with a remark in the report.
    int Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;

    // The readers: each answers 0 without a document or its section and when a required key is
    // missing or does not convert; a stop ends them with 1.
    int ReadComments(CParameterProcessBase* process, CComments& comments, const std::atomic<int>* runFlag) override;
    int ReadDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                       const std::atomic<int>* runFlag) override;
    int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    int ReadToolInfos(CParameterProcessBase* process, CToolInfos& infos, const std::atomic<int>* runFlag) override;
    int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                const std::atomic<int>* runFlag) override;
    // The objects of [MandatoryObjects], [OptionalObjects] and [ManufacturerObjects] in the order
    // of their lists; the dictionary is emptied first.
    int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                             const std::atomic<int>* runFlag) override;
    // The node id of the device the file goes to, which "$NODEID" in a value stands for; 0 (the
    // start) when there is none: a ParameterValue that needs one is refused, a DefaultValue
    // keeps its text.
    void SetNodeId(uint8_t nodeId);
    // [DummyUsage]: a missing or unreadable key gives 0; 1 whenever the section exists.
    int ReadDummyUsageSection(CParameterProcessBase* process, CDummyUsage& usage, const std::atomic<int>* runFlag);
    // The objects of one list section, appended to the dictionary in the order of their numbers;
    // counter grows by one for each object read.
    int ReadObjectList(CParameterProcessBase* process, CStdStr sectionName, CObjectDictionary& dictionary,
                       uint32_t& counter, const std::atomic<int>* runFlag);

    // The template updates of a loaded document: a section that is missing is created, a key
    // that is there gets the new value in its place, a new key goes after the section's last key.
    int WriteDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                        const std::atomic<int>* runFlag) override;
    int WriteFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    int WriteToolInfos(CParameterProcessBase* process, CToolInfos& infos, const std::atomic<int>* runFlag) override;
    int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                 const std::atomic<int>* runFlag) override;
    // Expands the compact arrays into explicit sections, then sets ParameterValue of every
    // object's section; 0 when any value was not written.
    int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                              const std::atomic<int>* runFlag) override;
    // The same, going on past an entry whose value cannot be set: each such entry is reported and
    // counted in unwritten. The value of a write-only entry is reported as left out, not counted.
    // 0 when the values could not be written at all (no document, compact arrays that do not
    // expand, a stop).
    int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                              const std::atomic<int>* runFlag, uint32_t& unwritten);

    // A new, empty document; 0 (and nothing changed) when there is one already.
    int CreateDocument();
    void DeleteDocument();
    // The document, or null.
    CIniFileParser* GetDocument() const;

    // The writers of a DCF from scratch; each appends its section and a top-level empty line and
    // answers 0 without a document.
    // The banner: a row of stars, the publisher's notice, a row of stars.
    int WriteBannerComments();
    // Fills an empty Description of the record with "Device Configuration File" first.
    int WriteFileInfoSection(CFileInfo& info);
    int WriteToolInfosSection(const CToolInfos& infos);
    int WriteCommentsSection(const CComments& comments);
    int WriteDeviceInfoSection(const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    int WriteDeviceCommissioningSection(const CDeviceCommissioning& commissioning);
    int WriteDummyUsageSection(const CDummyUsage& usage, const std::atomic<int>* runFlag);
    // The three list sections and then every object's sections; a stop leaves the lists with the
    // counts reached and writes no further object. A value that the file cannot carry is
    // reported and left out, the other objects are still written, and the result is 0.
    int WriteObjectLists(const CObjectDictionary& dictionary, const std::atomic<int>* runFlag);

private:
    // The sections of the document by their names without regard to case (the first of a name),
    // for the many lookups of an object dictionary.
    using SectionIndex = std::unordered_map<std::string, CIniFileParser::CSection*>;

    SectionIndex IndexSections() const;
    static CIniFileParser::CSection* FindIndexed(const SectionIndex& sections, const CStdStr& name);

    int ReadObject(const SectionIndex& sections, uint16_t index, CObjectDictionary& dictionary,
                   const std::atomic<int>* runFlag);
    // The parts of a compact array's element: the entry every element is made from, the object's
    // own ParameterValue, and the [%.4XName] and [%.4XValue] sections when the file has them.
    struct SCompactElement;

    // A refused object of the file: an object error of kind 4 with the code of bad file content
    // and "Failed Reading Parameter", where in the file (section, key, value) and why.
    void ReportReadRefusal(uint16_t index, uint8_t subIndex, const CStdStr& name, const CStdStr& where,
                           const CStdStr& reason);
    // The DefaultValue text with its "$NODEID" terms added up when a node id is known.
    CStdStr ReadDefaultValue(const CStdStr& text) const;
    // The value text into the entry by its data type (an empty text is the empty string of a
    // string and no value of any other type); false, reported with where it stands, when the
    // text does not convert.
    bool ReadValue(CObjectEntry& entry, const CStdStr& text, const CStdStr& where);
    // The structured entry of the section: its index, name and object type (7 when none is
    // given); false, reported, when the section names no parameter.
    bool StartStructuredObject(CIniFileParser::CSection* section, uint16_t index, CStructuredObjectEntry& structured);
    int ReadStructuredObject(const SectionIndex& sections, CIniFileParser::CSection* section, uint16_t index,
                             uint32_t subNumber, CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    // A CompactSubObj=N array: sub-index 0 holding N, and the elements 1 to N.
    int ReadCompactObject(const SectionIndex& sections, CIniFileParser::CSection* section, uint16_t index,
                          uint8_t count, CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    // Reads the object section (plain "%.4X" or "%.4Xsub%X") into the entry; 1 with the entry
    // cleared when there is no such section.
    int ReadObjectSection(const SectionIndex& sections, uint16_t index, uint8_t subIndex, CObjectEntry& entry,
                          bool plainSection, const std::atomic<int>* runFlag);
    int BuildCompactSubEntries(CStructuredObjectEntry& entry, uint8_t count, const CIniFileParser::CSection& section,
                               const SCompactElement& element, const std::atomic<int>* runFlag);
    int AddToDictionary(CObjectDictionary& dictionary, const CObjectEntryBase& entry, bool reportFailure);

    int WriteObjectSections(const CObjectEntryBase& entry, const std::atomic<int>* runFlag);
    int WritePlainObjectSection(const CObjectEntry& entry, CStdStr sectionName);
    int WriteParameterValue(const SectionIndex& sections, const CObjectEntry& entry);
    int ExpandCompactObjects(const std::atomic<int>* runFlag);
    // Replaces the compact section by explicit ones; its [%.4XName] and [%.4XValue] sections,
    // taken into them, are added to taken for removal once every array is expanded.
    int ExpandCompactObjectSection(CIniFileParser::CSection* section, uint8_t count, const std::atomic<int>* runFlag,
                                   std::vector<CIniFileParser::CSection*>& taken);

    void ReportUnmappedCharacters(uint32_t line, size_t count);
    // A value the file cannot carry: an object error of kind 3 with the code of data that cannot
    // be saved, the section and the reason; counted in m_refusedValues.
    void ReportValueRefusal(const CObjectEntry& entry, const CStdStr& sectionName, const CStdStr& reason);

    std::unique_ptr<CIniFileParser> m_document;
    Dcf::SValueContext m_valueContext;
    // The values refused since the object lists or the object values were begun.
    uint32_t m_refusedValues = 0;
};
