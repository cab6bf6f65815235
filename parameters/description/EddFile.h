// CEddFile: the reader of an XML device description (XDD). It parses the document (any of the
// encodings of DescriptionText.h), walks the profile frame and reads the application process into
// a CApplicationProcess: data types, units, templates, parameters and parameter groups; then its
// link pass replaces the references (texts) by copies of the objects they name. The reader keeps
// the cursor where each reader found it, shows no message and never waits: it runs on export
// worker threads. What is malformed beyond a dropped item (an impossible data type size, nesting
// beyond kMaxNestingDepth, a loop of value references) fails the whole read, with one log line
// naming the element, and the process is left empty. One reader serves one load.
#pragma once

#include "parameters/description/XmlReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CApplicationProcess;
class CCommErrors;
class CConfiguration;
class CDescriptionLoadProgress;
class CDeviceHardware;
class CDeviceIdentity;
class CDeviceManager;
class CLabels;
class CParameterAllowedValues;
class CParameterCondition;
class CParameterConditionalSupport;
class CParameterConfiguration;
class CParameterConfigurationSet;
class CParameterDataType;
class CParameterDataTypes;
class CParameterDefaultCondition;
class CParameterDefaultConfiguration;
class CParameterDictionary;
class CParameterEntry;
class CParameterFlags;
class CParameterGroup;
class CParameterGroups;
class CParameterMathFunction;
class CParameterPhysicalQuantity;
class CParameterRange;
class CParameterReference;
class CParameterSimpleDataType;
class CParameterSpinnerMode;
class CParameterTemplates;
class CParameterUnit;
class CParameterUnits;
class CParameterUnitsList;
class CParameterValue;
class CStructuredParameterEntry;
class CUserMessage;

namespace DescriptionProgress
{
constexpr uint32_t kCaption = 1125;
constexpr uint32_t kDetail = 1126;
constexpr uint32_t kTotal = 1127;
constexpr uint32_t kStep = 1128;
}

class CEddFile : public CXmlReader
{
public:
    // Nesting of valueConfiguration elements and of math-function arguments deeper than this
    // fails the read.
    static constexpr int kMaxNestingDepth = 64;

    CEddFile();
    ~CEddFile() override;

    // Frame.
    bool ParseDocument(const char* bytes, size_t size);
    bool ReadProfile(const CStdStr& language, CDescriptionLoadProgress* progress, CDeviceIdentity* identity,
                     CDeviceManager* manager, CDeviceHardware* hardware, CApplicationProcess* process);
    bool ReadApplicationProcess(CApplicationProcess* process);
    bool ResolveReferences(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                           CApplicationProcess* process);
    int16_t CountDeviceManagerElements(CDeviceManager* manager);
    int16_t CountDeviceHardwareElements(CDeviceHardware* hardware);
    int16_t CountApplicationProcessElements(CApplicationProcess* process);
    // The lines this reader logged, in order.
    const std::vector<CStdStr>& GetLogLines() const { return m_logLines; }
    const CStdStr& GetLanguage() const { return m_language; }

    // A version word: "0x" (lower-case x) and hexadecimal digits, else decimal digits. Shows
    // nothing: a text that is no version gives 0, false and a log line.
    bool ReadVersionText(const CStdStr& text, uint16_t* value);

    // Shared element readers.
    bool ReadParameterReference(const CStdStr& childName, CParameterReference& reference);
    bool ReadMathFunction(CParameterMathFunction& function);
    bool ReadMathArguments(CParameterMathFunction& function);
    bool ReadLabels(CLabels& labels);

    // Value elements and user messages.
    bool ReadValueEntry(CParameterValue& value, bool nested, const CStdStr& elementName,
                        CUserMessage* message = nullptr);
    bool ReadValueText(const CStdStr& childName, CStdStr* text, CStdStr* encoding);
    bool ReadUserMessage(CUserMessage& message);

    // Data types.
    bool ReadDataType(CParameterSimpleDataType& type);
    bool ReadArrayTypes(CParameterDataTypes& types);
    bool ReadEnumTypes(CParameterDataTypes& types);
    bool ReadStructTypes(CParameterDataTypes& types);

    // Templates.
    bool ReadAllowedValuesTemplates(CParameterTemplates& templates);
    bool ReadConditionalSupportTemplates(CParameterTemplates& templates);
    bool ReadValueConfigurationSetTemplates(CParameterTemplates& templates);
    bool ReadFlagsTemplates(CParameterTemplates& templates);
    bool ReadAllowedValues(CParameterAllowedValues& set);
    bool ReadRange(CParameterRange& range);
    bool ReadConditionalSupport(CParameterConditionalSupport& support, bool nested);
    bool ReadConditionalSupportIDRef(CStdStr* uniqueIDRef);
    bool ReadCondition(CParameterCondition& condition);
    bool ReadValueConfigurationSet(CParameterConfigurationSet& set);
    bool ReadValueConfiguration(CParameterConfiguration& configuration);
    bool ReadDefaultValueConfiguration(CParameterDefaultConfiguration& configuration);
    bool ReadDefaultCondition(CParameterDefaultCondition& condition);
    bool ReadFlags(CParameterFlags& flags);

    // Units list.
    bool ReadUnitsList(CParameterUnitsList& list);
    bool ReadPhysicalQuantities(CParameterUnits& units);
    bool ReadQuantityUnits(CParameterPhysicalQuantity& quantity);
    bool ReadUnit(CParameterUnit& unit);
    bool ReadConfiguration(CConfiguration& configuration);

    // Parameter list.
    bool ReadStructuredParameters(CParameterDictionary& dictionary);
    bool ReadParameters(CParameterDictionary& dictionary);
    bool ReadStructuredParameter(CStructuredParameterEntry& entry);
    bool ReadParameter(CParameterEntry& entry);
    bool ReadDefaultValues(CParameterEntry& entry);
    bool ReadSpinnerMode(CParameterSpinnerMode& mode);
    bool ReadUserLevels(CParameterEntry& entry);
    static bool AddParameterEntry(CParameterDictionary& dictionary, const CParameterEntry& entry);
    static bool AddSubIndexRange(CParameterDictionary& dictionary, const CParameterEntry& entry, uint8_t first,
                                 uint8_t last);

    // Parameter groups.
    bool ReadParameterGroups(CParameterGroups& groups);
    bool ReadParameterGroupMembers(CParameterGroup& group);
    bool ReadParameterRange(CParameterGroup& group, int n, int position);

    // Link pass.
    bool ResolveApplicationProcess(CParameterDataTypes& types, CParameterUnitsList& units,
                                   CParameterTemplates& templates, CParameterDictionary& dictionary,
                                   CParameterGroups& groups, const CCommErrors& commErrors);
    bool ResolveDataTypes(CParameterDataTypes& types);
    bool LinkParameterEntry(CParameterEntry& entry);
    bool LinkUnit(CParameterUnit& unit);
    bool LinkAllowedValues(CParameterAllowedValues& set, CParameterEntry* entry);
    bool LinkRange(CParameterRange& range, CParameterEntry* entry, const CStdStr& member);
    bool LinkValue(CParameterValue& value, CParameterEntry* entry, const CStdStr& member);
    bool LinkConditionalSupport(CParameterConditionalSupport& support);
    bool LinkCondition(CParameterCondition& condition);
    bool LinkReference(CParameterReference& reference);
    bool LinkConfiguration(CParameterConfiguration& configuration);
    bool LinkConfigurationValue(CParameterDefaultCondition& value);
    bool LinkConfigurationValues(CConfiguration& configuration);

private:
    // One step of the progress: message 1128 with the position, then the position counts up.
    void Step();
    void SetDetail(const char* text);
    // The list walk: every child of the name in document order, entered, read by item and left,
    // with a progress step after each when step is set. True when there is none or every item
    // read; a malformed item ends the walk.
    bool ForEachChild(const CStdStr& name, const std::function<bool()>& item, bool step = false);
    // The uniqueIDRef of every child of the name, appended to the list; false when one lacks it.
    bool ReadIDRefs(const CStdStr& name, std::vector<CStdStr>& list);
    // Logs "XDD reader: <element> in <item being read>: <reason>".
    void LogLine(const CStdStr& element, const CStdStr& reason);
    // Logs as LogLine and marks the read as failed as a whole.
    void Refuse(const CStdStr& element, const CStdStr& reason);
    bool ReadValueConfigurationList(std::vector<std::unique_ptr<CParameterConfiguration>>& target);
    bool ReadFieldbusRestrictions(CParameterFlags& flags);
    bool ReadUserMessageLabelRun(CUserMessage& message, int firstLabel, int* consumed);
    bool ReadEntryValue(CParameterValue& value, bool nested, const CStdStr& elementName, CUserMessage* message);
    bool ReadDefaultFamilyValue(CParameterValue& value, bool nested, const CStdStr& elementName);
    // Whether the actual values that name other parameters run in a loop (refused).
    bool CheckReferenceLoops();
    bool LinkValueList(std::vector<std::unique_ptr<CParameterValue>>& values, CParameterEntry* entry,
                       const CStdStr& member);
    const CParameterDataType* FindTypeOrNull(const CStdStr& uniqueID) const;

    // The parsed document, lent to the cursor so that a parse failure can be told.
    std::unique_ptr<XML_PARSER> m_document;
    CStdStr m_language;
    CDescriptionLoadProgress* m_progress = nullptr;  // not owned
    int32_t m_position = 0;
    std::vector<CStdStr> m_logLines;
    bool m_malformed = false;
    int m_depth = 0;  // of valueConfiguration elements and math arguments being read
    CStdStr m_item;       // the innermost list item being read, named for the log lines
    CStdStr m_outerItem;  // and the outermost one
    // uniqueID of each parameter whose actual value names another parameter, and that one.
    std::map<CStdStr, CStdStr, CStdStrLess> m_valueReferences;

    // What the link pass resolves against (not owned; set for the pass only).
    CParameterDataTypes* m_types = nullptr;
    CParameterUnitsList* m_units = nullptr;
    CParameterTemplates* m_templates = nullptr;
    CParameterDictionary* m_dictionary = nullptr;
    const CCommErrors* m_commErrors = nullptr;
};
