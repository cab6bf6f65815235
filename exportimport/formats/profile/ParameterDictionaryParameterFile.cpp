/*
 * Cuts a description document down to the parameters a job wants and turns the remainder into a
 * dictionary. The filter has to be set before the document is reduced, as without one no parameter
 * is kept. The two identity parameters pass both tests of the reduction: SetParameterFilter adds
 * them to the filter, and the predicate exempts them from the backup test.
 */
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"

#include "core/xml/XmlHandle.h"
#include "exportimport/formats/profile/ProfileDocumentReader.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterTemplates.h"

namespace
{
const CStdStr kProductCode("PARAM_ProductCode");
const CStdStr kRevisionNumber("PARAM_RevisionNumber");
}

CParameterDictionaryParameterFile::CParameterDictionaryParameterFile()
{
    CParameterDictionaryParameterFile::AddClassTag();
    m_description = "SORIV ParameterDictionary";
}

CParameterDictionaryParameterFile::~CParameterDictionaryParameterFile() = default;

void CParameterDictionaryParameterFile::AddClassTag()
{
    m_classTags = "-CParameterDictionaryParameterFile" + m_classTags;
}

bool CParameterDictionaryParameterFile::SetParameterFilter(const CParameterFilter& filter)
{
    // Each call replaces the former filter object, so a pointer obtained earlier from
    // GetParameterFilter is no longer valid.
    m_filter = std::make_unique<CParameterFilter>();
    m_filter->CopyFrom(filter);
    m_filter->AddParameter(kProductCode, 0x1018, 2);
    m_filter->AddParameter(kRevisionNumber, 0x1018, 3);
    return true;
}

bool CParameterDictionaryParameterFile::ReduceDocument()
{
    CParameterTemplates templates;
    // Collected once before the walk, since HasBackup is given the templates for the parameters it
    // judges.
    ReadBackupTemplates(templates);
    return ReduceParameters({"ProfileHeader/SecurityCode", "ProfileBody/DeviceManager", "ProfileBody/DeviceHardware",
                             "ProfileBody/ApplicationProcess/parameterGroupList"},
                            [&](CXmlHandle& cursor) {
                                // The filter is asked first: a parameter outside it goes even when
                                // it has the backup mark.
                                if (!m_filter || !IsInFilter(cursor, *m_filter))
                                {
                                    return false;
                                }
                                CStdStr uniqueID;
                                cursor.GetAttributeText("uniqueID", &uniqueID);
                                return uniqueID == kProductCode || uniqueID == kRevisionNumber ||
                                       HasBackup(cursor, templates);
                            },
                            false);
}

bool CParameterDictionaryParameterFile::ReadParameterDictionary(CParameterDictionary& dictionary)
{
    if (!m_document)
    {
        return false;
    }
    CProfileDocumentReader reader(*m_document, EProfileVariant::Dictionary);
    return reader.ReadParameterDictionary(m_labelLanguage, dictionary);
}
