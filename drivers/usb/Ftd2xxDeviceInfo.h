// CFtd2xxDeviceInfo: the record of a device behind an FTDI USB-to-serial bridge, as the FTDI
// driver handle lists it. Beside the common USB fields it keeps the FTDI location id, which also
// gives the record its second key ("Ftd2xx-LocId-%i"), so that a device that the FTDI library
// reports without a place in the USB tree is still recognised from one listing to the next.
#pragma once

#include "drivers/handles/UsbDeviceInfo.h"

class CFtd2xxDeviceInfo : public CUsbDeviceInfo
{
public:
    CFtd2xxDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
    // The base copy; from another FTDI record also its location id and flags.
    bool CopyFrom(const CDeviceInfo* other) override;
    // False without change unless the other is an FTDI record; else the base update and the
    // other's location id (not its flags).
    bool UpdateSerialNumber(const CDeviceInfo* other) override;
    bool GetTraceText(CStdStr& text, int mode) const override;
    // The base form and the DWORD "LocationId"; the flags are not stored. A record without
    // "LocationId" reads location id 0 and keeps its second key.
    bool WriteToRegistry(CDvxUserSettings* key) const override;
    bool ReadFromRegistry(CDvxUserSettings* key) override;
    // The common fields, the location id and the flags.
    bool IsSameRecord(const CUsbDeviceInfo& other) const override;

    // A non-zero id also sets the second key "Ftd2xx-LocId-%i" (the id as a signed number); 0
    // leaves the key as it was. Always true.
    bool SetLocationId(uint32_t locationId);
    uint32_t GetLocationId() const { return m_locationId; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

private:
    uint32_t m_locationId = 0;
    uint32_t m_flags = 0;
};
