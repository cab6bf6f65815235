// CParameterDictionaryParameterFile: the "SORIV ParameterDictionary" file type. It is handed the
// device's description document, cuts it down to the parameters that the job's filter selects
// and that are saved (Backup set, and the product code and revision number always), and reads
// what is left into a parameter dictionary. No job stores it.
#pragma once

#include "exportimport/formats/profile/ProfileParameterFile.h"

class CParameterDictionary;
class CParameterFilter;

class CParameterDictionaryParameterFile : public CProfileParameterFile
{
public:
    CParameterDictionaryParameterFile();
    ~CParameterDictionaryParameterFile() override;

    void AddClassTag() override;
    // A copy of the filter, to which "PARAM_ProductCode" (0x1018 sub 2) and "PARAM_RevisionNumber"
    // (0x1018 sub 3) are added. True.
    bool SetParameterFilter(const CParameterFilter& filter);
    // The filter the file was given, or null.
    const CParameterFilter* GetParameterFilter() const { return m_filter.get(); }
    // Without a filter every parameter goes.
    bool ReduceDocument() override;
    // The document's parameters in place of the dictionary's; false, the dictionary unchanged,
    // when the document does not hold them or a reference names nothing.
    bool ReadParameterDictionary(CParameterDictionary& dictionary);

private:
    std::unique_ptr<CParameterFilter> m_filter;
};
