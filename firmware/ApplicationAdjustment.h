// CApplicationAdjustment: the provider of the template files that export jobs fill in, found for a
// device's version record or read out of a firmware package, and of the device description of a
// package. Each operation answers non-zero when it filled the memory file; this base finds none.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CMemFile;

class CApplicationAdjustment
{
public:
    virtual ~CApplicationAdjustment();

    virtual int GetDcfTemplate(uint16_t softwareVersion, uint16_t hardwareVersion, uint16_t applicationNumber,
                               uint16_t applicationVersion, CMemFile* file);
    virtual int GetDcfTemplateFromPackage(CStdStr packagePath, CMemFile* file);
    virtual int GetXmlTemplate(uint16_t softwareVersion, uint16_t hardwareVersion, uint16_t applicationNumber,
                               uint16_t applicationVersion, CMemFile* file);
    virtual int GetXmlTemplateFromPackage(CStdStr packagePath, CMemFile* file);
    virtual int GetXddTemplate(uint16_t softwareVersion, uint16_t hardwareVersion, uint16_t applicationNumber,
                               uint16_t applicationVersion, CMemFile* file);
    virtual int GetXddTemplateFromPackage(CStdStr packagePath, CMemFile* file);
    // Copies the device description of the package at the path into the memory file.
    virtual int ReadDeviceDescription(CStdStr packagePath, CMemFile* file);
};
