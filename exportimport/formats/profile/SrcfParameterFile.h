// CSrcfParameterFile: the controller configuration file of the Soriv family ("SORIV Controller
// Configuration", srcf): the controller's description document cut down to the parameters with
// Backup set (and in the job's filter, when it has one), with the values written as scaled
// actualValue elements and the file header in ProfileBody. The axis configuration file is the
// same file under another name (CSrafParameterFile).
#pragma once

#include "exportimport/formats/profile/ProfileConfigurationFile.h"

class CParameterDictionary;
class CParameterFilter;

class CSrcfParameterFile : public CProfileConfigurationFile
{
public:
    CSrcfParameterFile();
    ~CSrcfParameterFile() override;

    void AddClassTag() override;
    // A copy of the filter; true.
    bool SetParameterFilter(const CParameterFilter& filter);
    // The filter the file was given, or null.
    const CParameterFilter* GetParameterFilter() const { return m_filter.get(); }
    bool ReduceDocument() override;
    // The document's parameters in place of the dictionary's; false, the dictionary unchanged,
    // when the document does not hold them or a reference names nothing.
    bool ReadParameterValues(CParameterDictionary& dictionary);

protected:
    // For the axis configuration file, which differs only in its type.
    CSrcfParameterFile(const char* description, const char* extension);

    // The value in its unit (factor, offset, decimal places), in its own format (a label decimal);
    // a floating-point value in full.
    bool FormatActualValue(const CParameterEntry& entry, CStdStr* text) const override;

private:
    std::unique_ptr<CParameterFilter> m_filter;
};
