// CDeviceIdentity: what the DeviceIdentity section of a device description says: the vendor, the
// device and product family, the product's name, picture, text and order number, and the four
// version words (software, hardware, application number, application version).
#pragma once

#include "parameters/model/Labels.h"

#include <cstdint>

class CDeviceIdentity
{
public:
    CDeviceIdentity();
    virtual ~CDeviceIdentity();
    CDeviceIdentity(const CDeviceIdentity&) = delete;
    CDeviceIdentity& operator=(const CDeviceIdentity&) = delete;

    // Empty texts and labels, order number and versions 0.
    void Reset();

    CStdStr vendorName;
    CLabels deviceFamily;
    CStdStr productFamily;
    CStdStr productName;
    CStdStr productPicture;
    CLabels productText;
    uint32_t orderNumber = 0;
    uint32_t softwareVersion = 0;
    uint32_t hardwareVersion = 0;
    uint32_t applicationNumber = 0;
    uint32_t applicationVersion = 0;
};
