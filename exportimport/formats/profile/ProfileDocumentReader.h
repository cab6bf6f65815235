// CProfileDocumentReader: reads the ApplicationProcess section of an XML profile file (the
// parameter dictionary, controller and axis configuration and device configuration files, which
// are cut-down device descriptions) into a parameter dictionary. The data types, labels, value
// elements and flags templates are read by the description reader's own element readers, so that
// both read one element alike; this class adds the profile files' parameter element in its three
// variants, the grouping of parameters by index and the resolution of their references. It works
// on a document that a file has parsed and never changes it.
#pragma once

#include "parameters/description/EddFile.h"
#include "parameters/description/ParameterUnitsList.h"

#include <cstdint>

class CParameterDataType;
class CParameterDataTypes;
class CParameterDictionary;
class CParameterEntry;
class CParameterTemplates;
class CParameterValue;
class XML_PARSER;

// Which file family's parameter element is read.
enum class EProfileVariant
{
    // The parameter dictionary file: access and Backup come from the flagsIDRef template.
    Dictionary,
    // The controller and axis configuration files: as the dictionary, and the default value is kept.
    Configuration,
    // The device configuration file: access from an access child (else a flagsIDRef attribute),
    // no display format, and only data types are resolved.
    DeviceConfiguration,
};

class CProfileDocumentReader : public CEddFile
{
public:
    // Borrows the document, which must outlive the reader.
    CProfileDocumentReader(XML_PARSER& document, EProfileVariant variant);

    // Replaces the dictionary's content by the parameters of the document, with their labels in
    // the label language; false, and the dictionary unchanged, when Profile, ProfileBody or
    // ApplicationProcess is missing, a data type or flags reference names nothing, or an element
    // is malformed beyond a dropped item as the description reader judges it (a data type size
    // of 0 bits or beyond 64 KiB, an array whose upperLimit is below its lowerLimit).
    bool ReadParameterDictionary(const CStdStr& labelLanguage, CParameterDictionary& dictionary);

    // The cursor on ProfileBody: data types, flags templates (not for the device configuration)
    // and the parameters grouped by index, into the process; false without ApplicationProcess.
    bool ReadProfileApplicationProcess(CApplicationProcess& process);
    // The cursor on a parameter element; the entry is reset first. False when it is rejected.
    bool ReadParameterElement(CParameterEntry& entry);
    // Adds a copy of the entry as the last of its index: beside a plain entry of another
    // subIndex, into the structured entry of the index, or, after a subIndex 0 entry, into a new
    // structured entry that holds both and takes the place at the end of the dictionary.
    static bool InsertParameterEntry(CParameterDictionary& dictionary, const CParameterEntry& entry);

    // The entry's data type reference (and, with templates, its flags reference) resolved; false
    // when one names nothing.
    static bool ResolveEntryReferences(CParameterEntry& entry, const CParameterTemplates* templates,
                                       const CParameterDataTypes& types);
    // A value text that equals a label of an enumeration entry becomes that entry's number.
    static void ConvertEnumValueText(CParameterValue& value, const CParameterDataType& type);
    // The cursor on templateList: the flags children in order, the first one that fails ending
    // the list. A flags element without uniqueID is kept (with an empty one); only the access and
    // Backup are read, for the reductions' question whether a parameter is saved.
    static bool ReadBackupTemplates(CXmlHandle& cursor, CParameterTemplates& templates);

private:
    bool ReadVariantAccess(CStdStr* flagsIDRef, int32_t* access);
    // The cursor on a parameter element: the factor and offset of the unit its value is written
    // in, the first of its units that applies to the whole value. False when it has none, or when
    // that one applies only under a configuration or a condition, which the file cannot settle.
    bool ReadValueUnit(double* factor, double* offset);
    // The named value child, or the text "0" when there is none; false when it is there and bad.
    bool ReadValueOrZero(CParameterValue& value, std::string_view elementName);

    EProfileVariant m_variant;
    // The document's unitsList (configuration files only).
    CParameterUnitsList m_documentUnits;
};
