// CParameterImport: a job that reads parameters from a file of its type and writes them into
// a device.
#pragma once

#include "exportimport/engine/ParameterProcessBase.h"

class CParameterDevice;
class CParameterDictionary;
class CParameterFilter;

class CParameterImport : public CParameterProcessBase
{
public:
    CParameterImport();
    ~CParameterImport() override;

    void AddClassTag() override;
    virtual int SetParameterDevice(CParameterDevice* device) = 0;
    // The type of the file the job reads.
    virtual int GetFileType(CStdStr& description, CStdStr& extension) = 0;
    // Restores the device's default parameters; the base has no device (0).
    virtual int RestoreDefaultParameters(int showMessages);
    virtual int GetParameterDictionary(CParameterDictionary& dictionary);
    virtual int SetParameterFilter(const CParameterFilter& filter);
    virtual int SetParameterDictionary(const CParameterDictionary& dictionary);

    const CStdStr& GetFileName() const { return m_fileName; }
    void SetFileName(const CStdStr& fileName) { m_fileName = fileName; }
    // "Parameter Import Report", or its upload and download wording; empty without a report.
    CStdStr GetReportTitle() const;

protected:
    CStdStr m_fileName;
};
