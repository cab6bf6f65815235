// The records of IXXAT CAN adapters: CIxxatDeviceInfo holds the name, the position number and the
// channel names; CVci2DeviceInfo adds the board type and board index of a VCI 2 board, and
// CVci3DeviceInfo and CVci4DeviceInfo the enumeration index and the device information block the
// VCI delivered. Records are equal when of the same class with the same index.
#pragma once

#include "drivers/handles/DeviceInfo.h"

#include <array>
#include <cstdint>
#include <vector>

class CIxxatDeviceInfo : public CDeviceInfo
{
public:
    void AddClassToTypeChain() override;
    // False without change when the other record is not of this record's class; otherwise it
    // takes the key fields of the class from it.
    virtual bool CopyFrom(const CDeviceInfo* other) = 0;
    // True when the other record is of this record's class and the keys of the class agree.
    virtual bool IsEqual(const CDeviceInfo* other) const = 0;

    bool SetName(CStdStr name);
    bool AddChannelName(CStdStr name);
    // Copies name, number and channel names (the derived classes' Clone uses it).
    void Assign(const CIxxatDeviceInfo& other);
    // The name while the number is -1, else "%s %i" of name and number.
    CStdStr GetPortName() const;

    const CStdStr& GetName() const { return m_name; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::vector<CStdStr>& GetChannelNames() const { return m_channelNames; }

protected:
    CIxxatDeviceInfo();

private:
    CStdStr m_name;
    int m_number = -1;
    std::vector<CStdStr> m_channelNames;
};

class CVci2DeviceInfo : public CIxxatDeviceInfo
{
public:
    CVci2DeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
    // Takes board type and board index.
    bool CopyFrom(const CDeviceInfo* other) override;
    // Compares the board index only.
    bool IsEqual(const CDeviceInfo* other) const override;

    const CStdStr& GetBoardType() const { return m_boardType; }
    void SetBoardType(CStdStr boardType) { m_boardType = std::move(boardType); }
    uint16_t GetBoardIndex() const { return m_boardIndex; }
    void SetBoardIndex(uint16_t boardIndex) { m_boardIndex = boardIndex; }

private:
    CStdStr m_boardType;
    uint16_t m_boardIndex = 0;
};

// What the VCI 3 and VCI 4 records share: the device's position in the VCI device enumeration and
// the VCIDEVICEINFO block, kept as delivered and never interpreted. It adds nothing to the type
// chain; only its two derived classes are made.
class CVciDeviceInfo : public CIxxatDeviceInfo
{
public:
    static constexpr size_t kDeviceInfoBlockSize = 304;
    using DeviceInfoBlock = std::array<uint8_t, kDeviceInfoBlockSize>;

    // Takes the device index and the whole block.
    bool CopyFrom(const CDeviceInfo* other) override;
    // Compares the device index only.
    bool IsEqual(const CDeviceInfo* other) const override;

    uint16_t GetDeviceIndex() const { return m_deviceIndex; }
    void SetDeviceIndex(uint16_t deviceIndex) { m_deviceIndex = deviceIndex; }
    const DeviceInfoBlock& GetVciDeviceInfo() const { return m_vciDeviceInfo; }
    void SetVciDeviceInfo(const DeviceInfoBlock& block) { m_vciDeviceInfo = block; }

protected:
    CVciDeviceInfo() = default;

    template <class TRecord>
    std::unique_ptr<CDeviceInfo> CloneAs() const
    {
        auto clone = std::make_unique<TRecord>();
        CVciDeviceInfo& target = *clone;
        target.Assign(*this);
        target.m_deviceIndex = m_deviceIndex;
        target.m_vciDeviceInfo = m_vciDeviceInfo;
        return clone;
    }

private:
    uint16_t m_deviceIndex = 0;
    DeviceInfoBlock m_vciDeviceInfo{};
};

class CVci3DeviceInfo : public CVciDeviceInfo
{
public:
    CVci3DeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
};

class CVci4DeviceInfo : public CVciDeviceInfo
{
public:
    CVci4DeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
};
