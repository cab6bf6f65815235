// CFirmwareDeviceDefinition: what a package holds for one device family: the name of its firmware
// folder and the two names its code file can have in the folder's "BinaryFiles" storage (the code
// file and the enciphered code file). CFirmwareTarvexDefinition is the product-level row.
#pragma once

#include "core/text/StdStr.h"

class CFirmwareDeviceDefinition
{
public:
    CFirmwareDeviceDefinition() = default;
    CFirmwareDeviceDefinition(CStdStr folderName, CStdStr codeFileName, CStdStr cipherCodeFileName);
    virtual ~CFirmwareDeviceDefinition();
    CFirmwareDeviceDefinition(const CFirmwareDeviceDefinition&) = default;
    CFirmwareDeviceDefinition& operator=(const CFirmwareDeviceDefinition&) = default;

    virtual CStdStr GetFolderName() const;
    virtual CStdStr GetCodeFileName() const;
    virtual CStdStr GetCipherCodeFileName() const;
    // The text after the last '.' of the name; empty for a name without one.
    virtual CStdStr GetCodeFileExtension() const;
    virtual CStdStr GetCipherCodeFileExtension() const;
    // The folder is the one of the device's family: its name is the device's name followed by
    // "Firmware" and the release ("Prax2Firmware1" for "PRAX2"), letter case ignored.
    bool IsForDevice(const CStdStr& deviceName) const;

private:
    CStdStr m_folderName;
    CStdStr m_codeFileName;
    CStdStr m_cipherCodeFileName;
};

class CFirmwareTarvexDefinition : public CFirmwareDeviceDefinition
{
public:
    using CFirmwareDeviceDefinition::CFirmwareDeviceDefinition;
};
