// CProfileParameterExport: the frame of the upload jobs that write (or only read into) an XML
// profile parameter file: it checks that the job has a device, a file object and the device
// description, recreates the file object around every run, prepares the report, runs the job's own
// steps while the run flag is set, adds the closing message and stores the final state. The
// device is lent; the file object is owned and never outlives a run's state.
#pragma once

#include "exportimport/engine/ParameterExport.h"

#include <memory>

class CEddFileInfo;
class CProfileParameterFile;

class CProfileParameterExport : public CParameterExport
{
public:
    ~CProfileParameterExport() override;

    // Keeps the device when it is of the family's class; 0 and nothing changed otherwise.
    int SetParameterDevice(CParameterDevice* device) override;
    // The file object's type; 0 without one.
    int GetFileType(CStdStr& description, CStdStr& extension) override;
    // The device's versions through its communication; 0 without device or communication.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;

    CParameterDevice* GetParameterDevice() const { return m_device; }
    CProfileParameterFile* GetParameterFile() const { return m_file.get(); }

    // The name of the account the library runs under (at most 256 characters; empty when it has
    // none), which the files name as their creator.
    static CStdStr GetUserName();

protected:
    CProfileParameterExport();

    uint32_t Run() override;
    // The class name the device must carry.
    virtual const char* GetDeviceClassName() const = 0;
    // A new file object of the job's class, given what the job hands its files.
    virtual std::unique_ptr<CProfileParameterFile> CreateParameterFile() const = 0;
    // The job's own steps; each runs only while the run flag is set. Their result.
    virtual int RunSteps() = 0;
    // The file name the report's header names: the target path.
    virtual CStdStr GetReportFileText() const;
    // Whether the thread's start and end hooks, not the body, tell the callback.
    virtual bool ReportsFromThreadHooks() const;

    // The header of the new file: the target's file name, today and the account's name. False
    // without the factory.
    bool FillFileHeader(CEddFileInfo& fileInfo) const;
    bool IsRunning() const { return m_runFlag != 0; }

    CParameterDevice* m_device = nullptr;
    std::unique_ptr<CProfileParameterFile> m_file;

private:
    void PrepareReport();
    // "Parameters exported" or its failure, in the wording of the report's manager.
    void AddClosingMessage(bool success);
};
