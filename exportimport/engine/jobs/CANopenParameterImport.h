// CCANopenParameterImport: the base of the import jobs that write a CANopen file's objects into
// a CANopen device (DCF, XDC, Qpf). It holds the device the values go to, prepares the report of
// an import and forwards the restoring of the device's default parameters.
#pragma once

#include "exportimport/engine/ParameterImport.h"

class CParameterFile;

class CCANopenParameterImport : public CParameterImport
{
public:
    CCANopenParameterImport();
    ~CCANopenParameterImport() override;

    void AddClassTag() override;
    // Keeps a CANopen parameter device (not owned); any other device is refused (0) and the one
    // held stays.
    int SetParameterDevice(CParameterDevice* device) override;
    // The device's restore with this job and the flag; 0 without a device.
    int RestoreDefaultParameters(int showMessages) override;

    // The device held, of kind CCANopenParameterDevice, or null.
    CParameterDevice* GetParameterDevice() const { return m_device; }

protected:
    // Resets the report and heads it with the input path, the device text and the import title,
    // then gives it to the device and the file; 0 without report, device or file, or when the
    // reset fails.
    int InitReport(CParameterFile* file);

    CParameterDevice* m_device = nullptr;
};
