// CParameterConversion: a job that turns a parameter file of one type into a file of another.
#pragma once

#include "exportimport/engine/ParameterProcessBase.h"

class CParameterDevice;

class CParameterConversion : public CParameterProcessBase
{
public:
    CParameterConversion();
    ~CParameterConversion() override;

    void AddClassTag() override;
    virtual int SetParameterDevice(CParameterDevice* device) = 0;
    virtual int GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension, CStdStr& targetDescription,
                             CStdStr& targetExtension) = 0;

    const CStdStr& GetSourceFileName() const { return m_sourceFileName; }
    void SetSourceFileName(const CStdStr& fileName) { m_sourceFileName = fileName; }
    const CStdStr& GetTargetFileName() const { return m_targetFileName; }
    void SetTargetFileName(const CStdStr& fileName) { m_targetFileName = fileName; }
    // "Parameter Conversion Report", or its upload and download wording; empty without a report.
    CStdStr GetReportTitle() const;

protected:
    CStdStr m_sourceFileName;
    CStdStr m_targetFileName;
};
