// CEddFile: the reader of an XML device description (XDD). It parses the document (any of the
// encodings of DescriptionText.h), walks the profile frame and reads the application process into
// a CApplicationProcess: data types, units, templates, parameters and parameter groups; then its
// link pass replaces the references (texts) by copies of the objects they name. The reader keeps
// the cursor where each reader found it, shows no message and never waits: it runs on export
// worker threads. What is malformed beyond a dropped item (an impossible data type size, nesting
// beyond kMaxNestingDepth, a loop of value references) fails the whole read, with one log line
// naming the element, and the process is left empty. One reader serves one load.
#pragma once

#include "core/gateway/FunctionRef.h"
#include "parameters/description/XmlReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CAnalogInput;
class CApplicationProcess;
class CCommErrors;
class CConfiguration;
class CConnectors;
class CConnectorsList;
class CDataRecorder;
class CDataRecorderList;
class CDescriptionLoadProgress;
class CDeviceDiagnosis;
class CDeviceErrors;
class CDeviceHardware;
class CDeviceIdentity;
class CDeviceManager;
class CDigitalInput;
class CDigitalInputOutputDirection;
class CEddDeviceError;
class CEddDeviceErrorBitfield;
class CEddDeviceErrorSolution;
class CEdsDevice;
class CEsiDevice;
class CInputsOutputs;
class CInputsOutputsList;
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
class CParameterEntryBase;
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
class CRecorderChannel;
class CRecorderConfiguration;
class CRecorderTemplates;
class CStructuredParameterEntry;
class CTrigger;
class CTriggerAttribute;
class CTriggerBase;
class CTriggerCondition;
class CTriggerConfiguration;
class CTriggerGroup;
class CTriggerMode;
class CUserLevels;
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
    // Items copied into every item beside them (the solutions of each history, the template
    // conditions of each trigger configuration) grow with the product of two counts; beyond this
    // many copies in one load the item fails.
    static constexpr size_t kMaxRepeatedCopies = 100000;

    CEddFile();
    ~CEddFile() override;

    // The whole load: parse, profile (language "en", the progress when given), the four sections
    // (each runs whatever the others answered), then the link pass, whose answer goes to *linked
    // when asked for. True when the document parsed and all four sections read.
    bool Load(const char* bytes, size_t size, CDeviceIdentity* identity, CDeviceManager* manager,
              CDeviceHardware* hardware, CApplicationProcess* process, bool* linked = nullptr,
              CDescriptionLoadProgress* progress = nullptr);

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

    // Identity and device manager.
    bool ReadDeviceIdentity(CDeviceIdentity* identity);
    bool ReadDeviceManager(CDeviceManager* manager);
    bool ReadCanOpenInformation(CEdsDevice& information);
    bool ReadBaudRate(const CStdStr& name, CEdsDevice& information);
    bool ReadEthercatSlaveInformation(CEsiDevice& information);
    bool ReadDataRecorderList(CDataRecorderList& list);
    bool ReadUserLevels(CUserLevels& levels);

    // Diagnosis and errors (the cursor on DeviceManager; on deviceErrors for the error readers).
    bool ReadDeviceDiagnosis(CDeviceDiagnosis& diagnosis);
    bool ReadErrorSolutions(std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& solutions);
    bool ReadErrorSolution(CEddDeviceErrorSolution& solution);
    bool ReadDeviceErrorBitfields(CDeviceErrors& errors);
    bool ReadDeviceErrorBits(CEddDeviceErrorBitfield& bitfield);
    bool ReadErrorWizards(CEddDeviceError& error);
    bool ReadDeviceErrorHistory(CDeviceErrors& errors);
    bool ReadCommunicationErrors(CCommErrors& errors);

    // Inputs, outputs and hardware.
    bool ReadInputsOutputs(CInputsOutputsList& list);
    bool ReadDigitalInputOutputs(CInputsOutputs& group);
    bool ReadDigitalInputs(CInputsOutputs& group);
    bool ReadDigitalOutputs(CInputsOutputs& group);
    bool ReadAnalogInputs(CInputsOutputs& group);
    bool ReadAnalogOutputs(CInputsOutputs& group);
    bool ReadDirection(const CStdStr& childName, CDigitalInputOutputDirection& direction);
    bool ReadDeviceHardware(CDeviceHardware* hardware);
    bool ReadPotentiometers(CDeviceHardware& hardware);
    bool ReadConnectors(CConnectorsList& list);
    bool ReadConnector(CConnectors& connectors);

    // Data recorder elements (the cursor on recorderTemplateList for the template readers, on
    // dataRecorder for the others).
    bool ReadChannelSelections(CRecorderTemplates& templates);
    bool ReadParameterSelections(CRecorderTemplates& templates);
    bool ReadTriggerAttributes(CRecorderTemplates& templates);
    bool ReadTriggerAttribute(CTriggerAttribute& attribute);
    bool ReadTriggerConditions(CRecorderTemplates& templates);
    bool ReadTriggerCondition(CTriggerCondition& condition);
    bool ReadRecorderBuffer(CDataRecorder& recorder);
    bool ReadRecorderParameters(CDataRecorder& recorder);
    bool ReadRecorderChannels(CDataRecorder& recorder);
    bool ReadChannelBuffers(CRecorderChannel& channel);
    bool ReadChannelSubBuffers(CRecorderChannel& channel);
    bool ReadTriggerGroups(CDataRecorder& recorder);
    bool ReadTriggerGroup(CTriggerGroup& group, CRecorderTemplates& templates);
    bool ReadChannelTriggers(CTriggerGroup& group, CRecorderTemplates& templates);
    bool ReadParameterTriggers(CTriggerGroup& group, CRecorderTemplates& templates);
    bool ReadTriggers(CTriggerGroup& group, CRecorderTemplates& templates);
    bool ReadTrigger(CTrigger& trigger, CRecorderTemplates& templates);
    bool ReadTriggerModes(CTriggerBase& trigger, CRecorderTemplates& templates);
    bool ReadTriggerMode(CTriggerMode& mode, CRecorderTemplates& templates);
    bool ReadTriggerConditionRefs(CTriggerConfiguration& configuration, CRecorderTemplates& templates);
    bool ReadTriggerConditionValues(CTriggerCondition& condition);
    bool ReadTriggerConditionParam(CParameterReference& reference, bool* selectedChannel, bool* selectedParameter);
    bool ReadRecorderConfigurations(CDataRecorder& recorder);
    bool ReadRecorderConfiguration(CRecorderConfiguration& configuration);

    // Shared element readers.
    bool ReadParameterReference(std::string_view childName, CParameterReference& reference);
    bool ReadMathFunction(CParameterMathFunction& function);
    bool ReadMathArguments(CParameterMathFunction& function);
    bool ReadLabels(CLabels& labels);

    // Value elements and user messages; an entry-family value keeps the user message it carries.
    bool ReadValueEntry(CParameterValue& value, bool nested, std::string_view elementName);
    bool ReadValueText(std::string_view childName, CStdStr* text, CStdStr* encoding);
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
    // Adds the parameter as the last entry of its index, under a structured entry of the index or
    // beside a parameter of it; a sub-index 0 parameter of the index becomes a structured entry.
    bool AddParameterEntry(CParameterDictionary& dictionary, std::unique_ptr<CParameterEntry> entry);
    bool AddSubIndexRange(CParameterDictionary& dictionary, const CParameterEntry& entry, uint8_t first,
                                 uint8_t last);

    // Parameter groups.
    bool ReadParameterGroups(CParameterGroups& groups);
    bool ReadParameterGroupMembers(CParameterGroup& group);
    bool ReadParameterRange(CParameterGroup& group, int n, int position);

    // Link pass.
    bool ResolveApplicationProcess(CParameterDataTypes& types, CParameterUnitsList& units,
                                   CParameterTemplates& templates, CParameterDictionary& dictionary,
                                   CParameterGroups& groups, const CCommErrors& commErrors);
    bool ResolveDeviceManager(CDeviceManager& manager, CDeviceHardware& hardware, CApplicationProcess& process);
    bool ResolveDataRecorder(CDataRecorder& recorder);
    bool ResolveTrigger(CTriggerBase& trigger, CRecorderTemplates& templates);
    bool ResolveTriggerCondition(CTriggerCondition& condition);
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
    bool ForEachChild(std::string_view name, CFunctionRef<bool()> item, bool step = false);
    // The uniqueIDRef of every child of the name, appended to the list; false when one lacks it.
    bool ReadIDRefs(std::string_view name, std::vector<CStdStr>& list);
    // Logs "XDD reader: <element> in <item being read>: <reason>" (at Error, or at Warning).
    void LogLine(const CStdStr& element, const CStdStr& reason, bool warning = false);
    // The number of an attribute (attribute set) or of a child element's text: decimal, or
    // hexadecimal after "0x" or "#x", fitting bits as a signed or an unsigned number. False when
    // missing; false with a log line when it is no number or does not fit.
    bool ReadNumber(bool attribute, const CStdStr& name, int bits, int64_t* value);
    // Counts copies of repeated items against kMaxRepeatedCopies; false with a log line beyond.
    bool TakeCopies(size_t count, const CStdStr& element);
    bool ReadDigitalPin(CDigitalInput& pin);
    bool ReadPotentiometerRefs(CAnalogInput& input);
    // The functionalityStates child of the current element: each state handed to add.
    bool ReadFunctionalityStates(const std::function<void(int32_t, const CParameterReference&)>& add);
    // The reference children of the element, in order, into the references; false at the first
    // that is missing.
    bool ReadReferenceChildren(const CStdStr& element, const std::vector<const char*>& names,
                               const std::function<CParameterReference&(size_t)>& reference);
    // Logs as LogLine and marks the read as failed as a whole.
    void Refuse(const CStdStr& element, const CStdStr& reason);
    bool ReadValueConfigurationList(std::vector<std::unique_ptr<CParameterConfiguration>>& target);
    bool ReadFieldbusRestrictions(CParameterFlags& flags);
    bool ReadUserMessageLabelRun(CUserMessage& message, int firstLabel, int* consumed);
    bool ReadEntryValue(CParameterValue& value, bool nested, std::string_view elementName);
    bool ReadDefaultFamilyValue(CParameterValue& value, bool nested, std::string_view elementName);
    // Whether the actual values that name other parameters run in a loop (refused).
    bool CheckReferenceLoops();
    bool LinkValueList(std::vector<std::unique_ptr<CParameterValue>>& values, CParameterEntry* entry,
                       const CStdStr& member);
    const CParameterDataType* FindTypeOrNull(const CStdStr& uniqueID) const;
    // Notes the last top-level entry of each index of the dictionary, which the parameter list
    // readers then keep up to date, so that an entry finds the one it joins without a search.
    void IndexEntries(const CParameterDictionary& dictionary);
    void AddEntry(CParameterDictionary& dictionary, std::unique_ptr<CParameterEntryBase> entry);

    // The parsed document, lent to the cursor so that a parse failure can be told.
    std::unique_ptr<XML_PARSER> m_document;
    CStdStr m_language;
    CDescriptionLoadProgress* m_progress = nullptr;  // not owned
    int32_t m_position = 0;
    std::vector<CStdStr> m_logLines;
    bool m_malformed = false;
    size_t m_copies = 0;  // of repeated items in this load
    int m_depth = 0;  // of valueConfiguration elements and math arguments being read
    // A list item being read, named for the log lines: the element name and its uniqueID, both
    // lent (by the caller and the parsed document) for the time the item is read.
    struct SItemName
    {
        std::string_view element;
        std::string_view uniqueID;
        bool named = false;  // it has a uniqueID attribute (which may be empty)

        bool empty() const { return element.empty(); }
        // "element" or "element \"uniqueID\"".
        CStdStr Text() const;
    };
    SItemName m_item;       // the innermost one
    SItemName m_outerItem;  // and the outermost one
    // What ReadLabels reads each label into: the strings keep their room from label to label.
    CStdStr m_labelLanguage;
    CStdStr m_labelText;
    // uniqueID of each parameter whose actual value names another parameter, and that one.
    std::map<CStdStr, CStdStr, CStdStrLess> m_valueReferences;
    std::unordered_map<uint16_t, CParameterEntryBase*> m_entryOfIndex;  // not owned

    // What the link pass resolves against (not owned; set for the pass only).
    CParameterDataTypes* m_types = nullptr;
    CParameterUnitsList* m_units = nullptr;
    CParameterTemplates* m_templates = nullptr;
    CParameterDictionary* m_dictionary = nullptr;
    const CCommErrors* m_commErrors = nullptr;
};
