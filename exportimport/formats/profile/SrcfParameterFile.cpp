/*
 * Decides which parameters of a loaded profile survive and how their values are written as text.
 * The filter must be set before Load, because ReduceDocument runs inside it and applies the filter
 * together with the Backup flag. Reading the values goes the other way, from the document into a
 * dictionary, in the label language set on the file.
 */
#include "exportimport/formats/profile/SrcfParameterFile.h"

#include "core/xml/XmlHandle.h"
#include "exportimport/formats/profile/ProfileDocumentReader.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterTemplates.h"

CSrcfParameterFile::CSrcfParameterFile() : CSrcfParameterFile("SORIV Controller Configuration", "srcf")
{
    CSrcfParameterFile::AddClassTag();
}

// Adds no class tag, so that a derived file's chain does not name the controller file.
CSrcfParameterFile::CSrcfParameterFile(const char* description, const char* extension)
{
    m_description = description;
    m_extension = extension;
}

CSrcfParameterFile::~CSrcfParameterFile() = default;

void CSrcfParameterFile::AddClassTag()
{
    m_classTags = "-CSrcfParameterFile" + m_classTags;
}

bool CSrcfParameterFile::SetParameterFilter(const CParameterFilter& filter)
{
    m_filter = std::make_unique<CParameterFilter>();
    m_filter->CopyFrom(filter);
    return true;
}

bool CSrcfParameterFile::ReduceDocument()
{
    CParameterTemplates templates;
    // Must run before the reduction, whose test looks each parameter's flags up in these
    // templates. Without a templateList they stay empty, no parameter passes HasBackup and all are
    // removed.
    ReadBackupTemplates(templates);
    return ReduceParameters({"ProfileHeader/SecurityCode", "ProfileBody/DeviceManager", "ProfileBody/DeviceHardware",
                             "ProfileBody/ApplicationProcess/parameterGroupList"},
                            [&](CXmlHandle& cursor) {
                                // Without a filter the Backup flag alone decides; with one, a
                                // parameter needs both.
                                return (!m_filter || IsInFilter(cursor, *m_filter)) && HasBackup(cursor, templates);
                            },
                            false);
}

bool CSrcfParameterFile::ReadParameterValues(CParameterDictionary& dictionary)
{
    if (!m_document)
    {
        return false;
    }
    CProfileDocumentReader reader(*m_document, EProfileVariant::Configuration);
    return reader.ReadParameterDictionary(m_labelLanguage, dictionary);
}

bool CSrcfParameterFile::FormatActualValue(const CParameterEntry& entry, CStdStr* text) const
{
    const CParameterValue& value = entry.GetValue();
    CStdStr unit;
    bool single = false;
    double number = 0.0;
    if (IsFloatEntry(entry, &single))
    {
        // The unit is asked for only because the call returns it; the text holds the number alone.
        return entry.GetScaledValue(&value, &number, &unit) != 0 && ShortestFloatText(number, single, text);
    }
    // A label would depend on the language, so such a value is written as a decimal number.
    const int32_t format = value.GetFormat() == ParameterFormat::kLabel ? ParameterFormat::kDecimal : value.GetFormat();
    return entry.FormatScaledValue(&value, text, &unit, format) != 0;
}
