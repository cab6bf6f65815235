// CSrcfParameterExport: the Soriv job that stores the job's dictionary (the values the dictionary
// job read) into a controller configuration file built from the controller's description. The
// description is found by the versions the dictionary records in its product code and revision
// number, else by the device's. The axis configuration job is the same job with another file
// (CSrafParameterExport).
#pragma once

#include "exportimport/formats/profile/SorivParameterExport.h"

class CSrcfParameterExport : public CSorivParameterExport
{
public:
    CSrcfParameterExport();
    ~CSrcfParameterExport() override;

    void AddClassTag() override;
    // The job's dictionary becomes a copy; 1.
    int SetParameterDictionary(const CParameterDictionary& dictionary) override;
    // The versions from the dictionary's "PARAM_ProductCode" (hardware version, application
    // number) and "PARAM_RevisionNumber" (software version, application version), else the
    // device's.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;

protected:
    // For the axis configuration job; a tag chain that names only that job.
    explicit CSrcfParameterExport(bool axisFile);

    std::unique_ptr<CProfileParameterFile> CreateParameterFile() const override;
    int RunSteps() override;
    // Whether versions taken from the dictionary must name a hardware and a software version.
    virtual bool NeedsBothVersions() const;

private:
    // The 32-bit value of the dictionary entry: read, const or readWrite access, and four bytes of
    // its own without a function, or of the parameter it refers to.
    bool ReadDictionaryNumber(const CStdStr& uniqueID, uint32_t* number) const;

    bool m_axisFile;
};
