// The records of the USB drivers that add nothing but their class and their trace text:
// CHidDeviceInfo for HID devices, CMcpDeviceInfo for the USB-to-SPI bridges (a kind of HID
// record, kept apart by its class name) and CCdcDeviceInfo for CDC devices. Their trace texts show
// the device path by which the driver opens the device.
#pragma once

#include "drivers/handles/UsbDeviceInfo.h"

// The trace texts that show the device path, shared by the three classes below.
class CUsbPathDeviceInfo : public CUsbDeviceInfo
{
public:
    bool GetTraceText(CStdStr& text, int mode) const override;

protected:
    CUsbPathDeviceInfo() = default;
    // The base copy; true also when the other is a kind of the given class.
    bool CopyFromKind(const CDeviceInfo* other, const char* className);
    // False without change unless the other is a kind of the given class; else the base update.
    bool UpdateSerialNumberOfKind(const CDeviceInfo* other, const char* className);
};

class CHidDeviceInfo : public CUsbPathDeviceInfo
{
public:
    CHidDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
    bool CopyFrom(const CDeviceInfo* other) override;
    bool UpdateSerialNumber(const CDeviceInfo* other) override;
};

class CMcpDeviceInfo : public CHidDeviceInfo
{
public:
    CMcpDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
};

class CCdcDeviceInfo : public CUsbPathDeviceInfo
{
public:
    CCdcDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
    bool CopyFrom(const CDeviceInfo* other) override;
    bool UpdateSerialNumber(const CDeviceInfo* other) override;
};
