/*
 * Loads a description or configuration document, reduces it to the persistent parameters and reads
 * versions and values back from it. For an export, the text taken while parsing also feeds a
 * separate description model, which therefore keeps what the reduction removes from the document.
 * ReadVersions and ReadParameterValues need a loaded document and return false without one.
 * FormatActualValue supplies the text that the base class writes for a value.
 */
#include "exportimport/formats/profile/JdcParameterFile.h"

#include "core/xml/XmlHandle.h"
#include "exportimport/formats/profile/ProfileDocumentReader.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <cstdlib>
#include <string>

CJdcParameterFile::CJdcParameterFile()
{
    CJdcParameterFile::AddClassTag();
    m_description = "Prax Device Configuration";
    m_extension = "jdc";
}

CJdcParameterFile::~CJdcParameterFile() = default;

void CJdcParameterFile::AddClassTag()
{
    m_classTags = "-CJdcParameterFile" + m_classTags;
}

int CJdcParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    return LoadDocument(process, file, false) ? 1 : 0;
}

bool CJdcParameterFile::LoadDocument(CParameterProcessBase* process, CFile& file, bool readDescription)
{
    std::string text;
    if (!CProfileParameterFile::ParseFile(process, file, readDescription ? &text : nullptr))
    {
        return false;
    }
    ReduceDocument();
    return !readDescription || ReadDescription(text.data(), text.size());
}

bool CJdcParameterFile::ReadDescription(const char* text, size_t length)
{
    // The model is kept even when a section fails to read, so a second call returns false after a
    // failure too. A second LoadDocument with readDescription likewise returns false, although the
    // document has by then been parsed and reduced again.
    if (m_descriptionModel)
    {
        return false;
    }
    m_descriptionModel = std::make_unique<CApplicationProcess>();
    CEddFile reader;
    // These three only take in their sections, which count towards the answer; just the
    // application process outlives the call.
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    const bool read = reader.Load(text, length, &identity, &manager, &hardware, m_descriptionModel.get());
    m_descriptionModel->GetDictionary().ResolveAllReferences();
    return read;
}

bool CJdcParameterFile::ReduceDocument()
{
    // The predicate keeps a parameter by its own attribute: a missing persistent, or a text other
    // than "true" such as "1", drops it.
    return ReduceParameters({"ProfileHeader/SecurityCode", "ProfileBody/DeviceManager", "ProfileBody/DeviceHardware",
                             "ProfileBody/ApplicationProcess/templateList",
                             "ProfileBody/ApplicationProcess/parameterGroupList"},
                            [](CXmlHandle& cursor) {
                                CStdStr persistent;
                                return cursor.GetAttributeText("persistent", &persistent) && persistent == "true";
                            },
                            true);
}

bool CJdcParameterFile::ReadVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                     uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    if (!m_document)
    {
        return false;
    }
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    if (!cursor.GoToChildElement("Profile", 0) || !cursor.GoToChildElement("ProfileBody", 0) ||
        !cursor.GoToChildElement("DeviceIdentity", 0) || !cursor.GoToChildElement("version", 0))
    {
        cursor.ResetCursor();
        return false;
    }
    const struct
    {
        const char* type;
        uint16_t* output;
    } kinds[] = {{"SW", softwareVersion}, {"HW", hardwareVersion}, {"APPNB", applicationNumber},
                 {"APPVER", applicationVersion}};
    bool typed = false;
    do
    {
        CStdStr type;
        // Set anew for each element, so the answer follows the last one; outputs written for
        // earlier elements stay written even when it is false.
        typed = cursor.GetAttributeText("versionType", &type);
        if (!typed)
        {
            continue;
        }
        CStdStr text;
        cursor.GetElementText(&text);
        for (const auto& kind : kinds)
        {
            // Base 16 takes both spellings: "0x0120" and "0120" give 288. The cast keeps the low
            // 16 bits, so "12345" gives 0x2345, and a text that does not begin with a hexadecimal
            // number gives 0.
            if (type.CompareNoCase(kind.type) == 0 && kind.output != nullptr)
            {
                *kind.output = static_cast<uint16_t>(std::strtol(text.c_str(), nullptr, 16));
            }
        }
    } while (cursor.GoToNextSiblingElement("version"));
    cursor.ResetCursor();
    return typed;
}

bool CJdcParameterFile::ReadParameterValues(CParameterDictionary& dictionary)
{
    if (!m_document)
    {
        return false;
    }
    CProfileDocumentReader reader(*m_document, EProfileVariant::DeviceConfiguration);
    return reader.ReadParameterDictionary(m_labelLanguage, dictionary);
}

bool CJdcParameterFile::FormatActualValue(const CParameterEntry& entry, CStdStr* text) const
{
    const CParameterValue& value = entry.GetValue();
    bool single = false;
    double number = 0.0;
    if (IsFloatEntry(entry, &single))
    {
        return value.GetScaledDouble(1.0, 0.0, &number) != 0 && ShortestFloatText(number, single, text);
    }
    int32_t format = value.GetFormat();
    // The file holds the raw number, so formats meant for scaled or label text become decimal: a
    // stored 1500 is written as 1500 whatever the unit's factor.
    if (format == ParameterFormat::kScaled || format == ParameterFormat::kLabel)
    {
        format = ParameterFormat::kDecimal;
    }
    return value.FormatScaledText(1.0, 0.0, 0, text, format) != 0;
}
