// CCANopenParameterExport: the base of the export jobs that write a CANopen device's parameters
// into a CANopen configuration file (DCF, XDC). It holds the template file the job reads first
// and the device it reads the values from, answers the device-commissioning questions and
// prepares the report of an export.
#pragma once

#include "exportimport/engine/ParameterExport.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CCANopenParameterFile;
class CDeviceCommissioning;

class CCANopenParameterExport : public CParameterExport
{
public:
    CCANopenParameterExport();
    ~CCANopenParameterExport() override;

    void AddClassTag() override;
    // Takes a CANopen parameter file as the template (owned; the one held before is deleted); any
    // other file is refused (0), stays the caller's, and the template held stays.
    int SetParameterFile(CParameterFile* file) override;
    // Keeps a CANopen parameter device (not owned); any other device is refused (0).
    int SetParameterDevice(CParameterDevice* device) override;
    // The template's type; 0 without a template.
    int GetTemplateFileType(CStdStr& description, CStdStr& extension) override;

    // The device-commissioning values of the connected device; 0 without device (or wrapper)
    // or when the device cannot tell.
    virtual int GetNodeId(uint8_t& nodeId);
    virtual int GetNodeName(CStdStr& name);
    virtual int GetBaudrate(uint32_t& kbitPerSecond);
    virtual int GetNetNumber(uint32_t& netNumber);
    virtual int GetNetworkName(CStdStr& name);
    virtual int GetLssSerialNumber(uint32_t& serialNumber);

    CCANopenParameterFile* GetTemplateParameterFile() const { return m_templateParameterFile.get(); }
    // The device held, of kind CCANopenParameterDevice, or null.
    CParameterDevice* GetParameterDevice() const { return m_device; }

protected:
    // Resets the report and heads it with the output path, the device text and the export
    // title, then gives it to the device and the file; 0 without report, device or file, or when
    // the reset fails.
    int InitReport(CParameterFile* file);
    // The six values in order into the record while the run flag is set, CANopenManager 0 before
    // the serial number; a value the device cannot tell is 0 or empty. 1.
    int FillDeviceCommissioning(CDeviceCommissioning& commissioning, const std::atomic<int>* runFlag);

    std::unique_ptr<CCANopenParameterFile> m_templateParameterFile;
    CParameterDevice* m_device = nullptr;
};
