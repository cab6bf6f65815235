/*
 * Copies the device description out of a firmware package into a memory file, and answers a
 * request for the package's XDD template with that same description.
 */
#include "firmware/DeviceApplicationAdjustment.h"

#include "core/platform/MemFile.h"
#include "firmware/package/DeviceFirmwareFile.h"

CDeviceApplicationAdjustment::~CDeviceApplicationAdjustment() = default;

int CDeviceApplicationAdjustment::GetXddTemplateFromPackage(CStdStr packagePath, CMemFile* file)
{
    return ReadDeviceDescription(std::move(packagePath), file);
}

int CDeviceApplicationAdjustment::ReadDeviceDescription(CStdStr packagePath, CMemFile* file)
{
    CDeviceFirmwareFile package;
    if (packagePath.empty() || file == nullptr || !package.Open(packagePath))
    {
        return 0;
    }
    int result = 0;
    CStdStr folder;
    // The package is open from here on, so both outcomes of the selection must run on to the Close
    // below.
    if (package.SelectFirmware(&folder, false))
    {
        // Emptied and rewound before the copy, so that no tail of longer earlier content stays
        // behind the description.
        file->SetLength(0);
        file->SeekToBegin();
        result = package.ReadStream(folder + "\\Parameter", "DeviceDescription.xdd", file) ? 1 : 0;
    }
    package.Close();
    return result;
}

CTarvexApplicationAdjustment::~CTarvexApplicationAdjustment() = default;
