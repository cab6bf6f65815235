// CXdcParameterExport: the upload of a CANopen device into an XDC file. It fills the file from a
// source description (an ESI file, whose device information and objects go into the built-in
// skeleton, or an XDC file, which itself becomes the document that is stored) with the values read
// from the device, then does the same for each further device the source lists, reaching it
// through the device as a gateway. Each device's findings go to the report section of its network.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterExport.h"

#include <memory>

class CDeviceCommissioning;
class CFileInfo;
class CObjectDictionary;
class CXdcParameterFile;

class CXdcParameterExport : public CCANopenParameterExport
{
public:
    CXdcParameterExport();
    ~CXdcParameterExport() override;

    void AddClassTag() override;
    // The network of the device being exported (empty outside a device export); 0 without a device.
    int GetCurrentNetworkName(CStdStr& name) override;
    // The device's versions through its communication; 0 without device or communication.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    // The type of the file the job writes ("XDC", xdc).
    int GetFileType(CStdStr& description, CStdStr& extension) override;

    // The device itself, and the n-th further device behind it. continueRun is cleared when the
    // job must export no further device and store nothing.
    int ExportMainDevice(int& continueRun);
    int ExportDevice(uint32_t device, int& continueRun);

protected:
    uint32_t Run() override;

private:
    // The network name of the device the communication now reaches becomes the job's and the
    // report's current network; EndNetwork forgets it.
    void BeginNetwork();
    void EndNetwork();
    bool IsRunning() const { return m_runFlag != 0; }
    // The main device without a device number, else the further device of that number.
    int ExportDeviceAt(const uint32_t* device, int& continueRun);
    bool IsXdcSource() const;
    // The common reads of a device export: its file information and objects from the source, the
    // file information and commissioning values it gets; false (nothing further to do) when one
    // fails or the run flag falls.
    bool ReadDevice(const uint32_t* device, CFileInfo& fileInfo, CObjectDictionary& dictionary,
                    CDeviceCommissioning& commissioning);

    // The file the job writes: its own target, or during a run from an XDC source that source.
    std::unique_ptr<CXdcParameterFile> m_ownTarget;
    CXdcParameterFile* m_target = nullptr;
    CStdStr m_currentNetworkName;
};
