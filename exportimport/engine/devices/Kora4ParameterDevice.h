// CKora4ParameterDevice: the parameter device of the Kora4 drives (family "KORA4"): its download rules, in the order
// they run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CKora4ParameterDevice : public CCANopenParameterDevice
{
public:
    CKora4ParameterDevice();

    // A new Kora4 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
    // The fieldbus of 0x2010: "None", "CAN" or "EtherCAT"; another code leaves the text.
    int GetFieldbus(CStdStr& text) override;
    // The controller type of 0x2011: "Servo" or "Positioning"; another code empties the text.
    int GetControllerType(CStdStr& text) override;

    // The texts of a device of the Kora4 kind (the Quel devices answer the same).
    static int ReadFieldbus(CCANopenParameterDevice& device, CStdStr& text);
    static int ReadControllerType(CCANopenParameterDevice& device, CStdStr& text);
};
