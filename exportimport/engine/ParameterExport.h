// CParameterExport: a job that reads parameters from a device and writes them into a file of
// its type, optionally built from a template file of another type.
#pragma once

#include "exportimport/engine/ParameterProcessBase.h"

class CParameterDevice;
class CParameterDictionary;
class CParameterFile;
class CParameterFilter;

class CParameterExport : public CParameterProcessBase
{
public:
    CParameterExport();
    ~CParameterExport() override;

    void AddClassTag() override;
    virtual int SetParameterFile(CParameterFile* file);
    virtual int SetParameterDevice(CParameterDevice* device) = 0;
    // The type of the file the job writes.
    virtual int GetFileType(CStdStr& description, CStdStr& extension) = 0;
    virtual int GetParameterDictionary(CParameterDictionary& dictionary);
    virtual int SetParameterFilter(const CParameterFilter& filter);
    virtual int SetParameterDictionary(const CParameterDictionary& dictionary);

    const CStdStr& GetFileName() const { return m_fileName; }
    void SetFileName(const CStdStr& fileName) { m_fileName = fileName; }
    // "Parameter Export Report", or its upload and download wording; empty without a report.
    CStdStr GetReportTitle() const;

protected:
    CStdStr m_fileName;
};
