// CUsbDeviceInfo: the record of one USB device: its place in the USB tree (port chain), a second
// key for records without one, the path by which its driver opens it, its ids and serial number,
// the port name the interface layer gives it ("USB%i") and its open state, which the USB device
// cache shares between processes through the record's registry form. The records of the USB
// drivers derive from it.
#pragma once

#include "drivers/handles/DeviceInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvxUserSettings;

class CUsbDeviceInfo : public CDeviceInfo
{
public:
    CUsbDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
    // Sets the five identity fields; the open state, the port name and the second key stay.
    virtual bool Init(CStdStr portChain, CStdStr devicePath, uint16_t vendorId, uint16_t productId,
                      CStdStr serialNumber);
    // False without change unless the other is a kind of "CUsbDeviceInfo"; otherwise takes port
    // chain, second key, device path, ids and serial number (not the port name, not the open
    // state).
    virtual bool CopyFrom(const CDeviceInfo* other);
    // False unless the other is a kind of "CUsbDeviceInfo"; takes its serial number when that is
    // not empty.
    virtual bool UpdateSerialNumber(const CDeviceInfo* other);
    // Mode 0 the short line, mode 1 the long line with the open state; any other mode answers
    // false and leaves the text untouched.
    virtual bool GetTraceText(CStdStr& text, int mode) const;
    // The registry form in the record's own subkey; false for a null key. Writing stops at the
    // first value that fails; reading never fails on missing values.
    virtual bool WriteToRegistry(CDvxUserSettings* key) const;
    virtual bool ReadFromRegistry(CDvxUserSettings* key);

    // Copies all eleven fields; nothing for the record itself.
    void Assign(const CUsbDeviceInfo& other);
    // Whether the other is a record of the same class with the same values in every field.
    virtual bool IsSameRecord(const CUsbDeviceInfo& other) const;
    // Mode 0 compares the port chains, mode 1 the second keys, mode 2 both (byte for byte); any
    // other mode answers false.
    bool Matches(const CUsbDeviceInfo& other, int mode) const;
    bool SetPortName(CStdStr portName);
    bool SetOpenedBy(CStdStr openedBy);
    // False for a null other; else takes its port name.
    bool CopyPortName(const CUsbDeviceInfo* other);
    // False for a null other; else takes its open state and plugged-in value.
    bool CopyOpenState(const CUsbDeviceInfo* other);
    // The ids as "0x%.4X".
    CStdStr GetVendorIdText() const;
    CStdStr GetProductIdText() const;

    const CStdStr& GetPortChain() const { return m_portChain; }
    const CStdStr& GetDeviceKey() const { return m_deviceKey; }
    const CStdStr& GetDevicePath() const { return m_devicePath; }
    uint16_t GetVendorId() const { return m_vendorId; }
    uint16_t GetProductId() const { return m_productId; }
    const CStdStr& GetSerialNumber() const { return m_serialNumber; }
    const CStdStr& GetPortName() const { return m_portName; }
    int32_t GetPluggedIn() const { return m_pluggedIn; }
    void SetPluggedIn(int32_t pluggedIn) { m_pluggedIn = pluggedIn; }
    int32_t GetOpenedByProcess() const { return m_openedByProcess; }
    void SetOpenedByProcess(int32_t processId) { m_openedByProcess = processId; }
    int32_t GetOpenedByInstance() const { return m_openedByInstance; }
    void SetOpenedByInstance(int32_t instanceKey) { m_openedByInstance = instanceKey; }
    const CStdStr& GetOpenedBy() const { return m_openedBy; }

protected:
    // The second identity; the derived records set it.
    void SetDeviceKey(CStdStr deviceKey) { m_deviceKey = std::move(deviceKey); }

private:
    CStdStr m_portChain;
    CStdStr m_deviceKey;
    CStdStr m_devicePath;
    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
    CStdStr m_serialNumber;
    CStdStr m_portName;
    int32_t m_pluggedIn = 0;
    int32_t m_openedByProcess = 0;
    int32_t m_openedByInstance = 0;
    CStdStr m_openedBy;
};

using CUsbDeviceInfoList = std::vector<std::unique_ptr<CUsbDeviceInfo>>;

// The hexadecimal digits at the start of the text, up to the first character that is not one; 0
// when there are none. Digits beyond the sixteen bits shift out at the top.
uint16_t ReadHexId(const CStdStr& text);
