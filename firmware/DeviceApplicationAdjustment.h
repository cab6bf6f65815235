// CDeviceApplicationAdjustment: the application adjustment of the device level, which takes the
// device description out of a firmware package: the "Parameter\DeviceDescription.xdd" of the
// package's firmware folder (the user chooses one when there are several). It is also the XDD
// template of a package. CTarvexApplicationAdjustment is the product's, which the parameter
// exports hand to the engine.
#pragma once

#include "firmware/ApplicationAdjustment.h"

class CDeviceApplicationAdjustment : public CApplicationAdjustment
{
public:
    ~CDeviceApplicationAdjustment() override;

    // Reads the device description.
    int GetXddTemplateFromPackage(CStdStr packagePath, CMemFile* file) override;
    // 0 for an empty path, a package that does not open or when no folder was chosen (the file
    // untouched); else the file is emptied and the answer is whether the description was copied.
    int ReadDeviceDescription(CStdStr packagePath, CMemFile* file) override;
};

class CTarvexApplicationAdjustment : public CDeviceApplicationAdjustment
{
public:
    ~CTarvexApplicationAdjustment() override;
};
