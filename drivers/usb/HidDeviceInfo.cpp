/*
 * Implements the USB records that are opened by device path. The shared base class formats the
 * trace text and does the copying and updating, with the class name passed in by the derived class
 * to say which records count as its kind. Each constructor prepends its own name to the type
 * chain, on which those kind checks rest.
 */
#include "drivers/usb/HidDeviceInfo.h"

bool CUsbPathDeviceInfo::GetTraceText(CStdStr& text, int mode) const
{
    switch (mode)
    {
    case 0:
        text.Format("%s PortChain *%s* DevicePath %s; ", GetPortName().c_str(), GetPortChain().c_str(),
                    GetDevicePath().c_str());
        return true;
    case 1:
        text.Format("%s PortChain *%s* DevicePath %s PluggedIn %i OpenedByProcess %i OpenedByInstance %i OpenedBy %s; ",
                    GetPortName().c_str(), GetPortChain().c_str(), GetDevicePath().c_str(),
                    GetPluggedIn() != 0 ? 1 : 0, GetOpenedByProcess(), GetOpenedByInstance(), GetOpenedBy().c_str());
        return true;
    default:
        return false;
    }
}

bool CUsbPathDeviceInfo::CopyFromKind(const CDeviceInfo* other, const char* className)
{
    // The base copy runs first whatever the kind, so the class name affects just the result.
    return CUsbDeviceInfo::CopyFrom(other) || IsKindOf(other, className);
}

bool CUsbPathDeviceInfo::UpdateSerialNumberOfKind(const CDeviceInfo* other, const char* className)
{
    // Here the kind is tested first, so a record of another kind never reaches the base update.
    return IsKindOf(other, className) && CUsbDeviceInfo::UpdateSerialNumber(other);
}

CHidDeviceInfo::CHidDeviceInfo()
{
    CHidDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CHidDeviceInfo::Clone() const
{
    auto clone = std::make_unique<CHidDeviceInfo>();
    clone->Assign(*this);
    return clone;
}

void CHidDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CHidDeviceInfo");
}

bool CHidDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    return CopyFromKind(other, "CHidDeviceInfo");
}

bool CHidDeviceInfo::UpdateSerialNumber(const CDeviceInfo* other)
{
    return UpdateSerialNumberOfKind(other, "CHidDeviceInfo");
}

CMcpDeviceInfo::CMcpDeviceInfo()
{
    // The HID constructor has already added its name, so an MCP record also counts as HID. It
    // inherits the HID copy and update, which therefore test for "CHidDeviceInfo".
    CMcpDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CMcpDeviceInfo::Clone() const
{
    // Without this override the inherited Clone would return a plain HID record.
    auto clone = std::make_unique<CMcpDeviceInfo>();
    clone->Assign(*this);
    return clone;
}

void CMcpDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CMcpDeviceInfo");
}

CCdcDeviceInfo::CCdcDeviceInfo()
{
    // The HID class is not a base here, so the chain gains no HID name.
    CCdcDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CCdcDeviceInfo::Clone() const
{
    auto clone = std::make_unique<CCdcDeviceInfo>();
    clone->Assign(*this);
    return clone;
}

void CCdcDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CCdcDeviceInfo");
}

bool CCdcDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    return CopyFromKind(other, "CCdcDeviceInfo");
}

bool CCdcDeviceInfo::UpdateSerialNumber(const CDeviceInfo* other)
{
    return UpdateSerialNumberOfKind(other, "CCdcDeviceInfo");
}
