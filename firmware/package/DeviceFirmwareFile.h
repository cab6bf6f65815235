// CDeviceFirmwareFile: the firmware package as the download code of a device family uses it. It
// keeps the family's definition, checks that a firmware folder holds what a download needs, reads
// a folder's header together with the product name of its device description, and exports the
// folder's object dictionary as an EDS file and its code file, through the folder picker or into a
// given folder. CTarvexFirmwareFile is the product-level class.
#pragma once

#include "firmware/package/FirmwareDeviceDefinition.h"
#include "firmware/package/FirmwareFile.h"

class CDeviceFirmwareFile : public CFirmwareFile
{
public:
    CDeviceFirmwareFile();
    ~CDeviceFirmwareFile() override;

    void SetDefinition(CFirmwareDeviceDefinition definition);

    // The folder's header and product name read, its path ending with the family's folder name,
    // and its header listing the code file (either name), "DeviceDescription.xdd" and a read-me.
    bool CheckFormat(const CStdStr& folderPath, bool showMessages) override;
    // The header, and the product name out of the folder's "Parameter\DeviceDescription.xdd".
    bool ReadHeader(const CStdStr& folderPath, CFirmwareInfo* info) override;
    // Asks for a folder and writes the record's folder's "Parameter\ObjectDictionary.eds" there,
    // named by the record's versions; the text is not used.
    bool ExportObjectDictionary(const CStdStr& text, const CFirmwareInfo* info, bool showMessages) override;
    // Asks for a folder and writes the chosen firmware folder's "BinaryFiles\DeviceCode.vbn" there.
    virtual bool ExportFirmware(bool showMessages);
    // Writes the chosen firmware folder's enciphered code file of the package at the path into the
    // target folder.
    virtual bool ExportFirmwareTo(const CStdStr& packagePath, const CStdStr& targetFolder, bool showMessages);

    // "Zelto_motor_Device_%.4Xh_%.4Xh_%.4Xh_%.4Xh.eds" of software and hardware version,
    // application number and version.
    static CStdStr MakeEdsFileName(const CFirmwareInfo& info);
    // The package's file name up to its last '.', followed by ".vbnc"; empty without a '.'.
    static CStdStr MakeCodeFileExportName(const CStdStr& packagePath);

protected:
    CFirmwareDeviceDefinition m_definition;
};

class CTarvexFirmwareFile : public CDeviceFirmwareFile
{
public:
    ~CTarvexFirmwareFile() override;
};
