// CParameterDictionaryParameterExport: the Soriv upload's first job. It reads the device's values
// of the parameters that the device description and the job's filter select into the job's
// dictionary, from which the controller and axis configuration jobs store them; it writes no file.
#pragma once

#include "exportimport/formats/profile/SorivParameterExport.h"

class CParameterDictionaryParameterExport : public CSorivParameterExport
{
public:
    CParameterDictionaryParameterExport();
    ~CParameterDictionaryParameterExport() override;

    void AddClassTag() override;

protected:
    std::unique_ptr<CProfileParameterFile> CreateParameterFile() const override;
    int RunSteps() override;
    // "Parameter Dictionary".
    CStdStr GetReportFileText() const override;

private:
    // Reads the values of the dictionary's visible entries; 0 when one failed or the run flag fell.
    int ReadEntries(CParameterDictionary& dictionary);
};
