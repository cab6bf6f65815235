/*
 * Opens the package in a local object, finds the definition's folder and hands it to the content
 * check, so the answer depends on nothing kept from an earlier call and leaves no package open
 * behind it.
 */
#include "firmware/package/DeviceSerialBootLoader.h"

#include "firmware/package/DeviceFirmwareFile.h"

#include <utility>

int CDeviceSerialBootLoader::CheckFirmwarePackage(CStdStr packagePath, CFirmwareDeviceDefinition definition,
                                                  int showMessages) const
{
    CDeviceFirmwareFile package;
    if (!package.Open(packagePath))
    {
        return 0;
    }
    // The content check compares the folder with the package object's own definition.
    const CStdStr folderName = definition.GetFolderName();
    package.SetDefinition(std::move(definition));
    const int result = package.CheckFormat(package.FindStoragePath(folderName), showMessages != 0) ? 1 : 0;
    package.Close();
    return result;
}
