// CSorivParameterExport: what the Soriv family's upload jobs share: a device of the Soriv class, and
// the job's parameter dictionary and filter, with which the engine carries the values that the
// dictionary job read into the jobs that store them.
#pragma once

#include "exportimport/formats/profile/ProfileParameterExport.h"
#include "parameters/model/ParameterDictionary.h"

class CSorivParameterExport : public CProfileParameterExport
{
public:
    ~CSorivParameterExport() override;

    // A copy of the job's dictionary into the caller's; 1.
    int GetParameterDictionary(CParameterDictionary& dictionary) override;
    // The job's filter becomes a copy; 1.
    int SetParameterFilter(const CParameterFilter& filter) override;

    const CParameterDictionary& GetJobDictionary() const { return m_dictionary; }
    const CParameterFilter& GetJobFilter() const { return m_filter; }

protected:
    CSorivParameterExport();

    const char* GetDeviceClassName() const override;

    CParameterDictionary m_dictionary;
    CParameterFilter m_filter;
};
