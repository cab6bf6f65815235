/*
 * Builds and empties the identity record; the constructor runs Reset, so new and reset objects
 * hold the same values. A new field needs its line there.
 */
#include "parameters/description/DeviceIdentity.h"

CDeviceIdentity::CDeviceIdentity()
{
    Reset();
}

CDeviceIdentity::~CDeviceIdentity() = default;

void CDeviceIdentity::Reset()
{
    vendorName.clear();
    deviceFamily.RemoveAll();
    productFamily.clear();
    productName.clear();
    productPicture.clear();
    productText.RemoveAll();
    orderNumber = 0;
    softwareVersion = 0;
    hardwareVersion = 0;
    applicationNumber = 0;
    applicationVersion = 0;
}
