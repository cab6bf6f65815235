// The records of National Instruments CAN adapters: CNiDeviceInfo holds what both NI drivers
// report (name, form factor, transceiver type, position number, channel names); CNiCanDeviceInfo
// and CNiXnetDeviceInfo tell which driver listed the adapter. Records of one class are all equal:
// the interface layer merges fresh listings by class alone.
#pragma once

#include "drivers/handles/DeviceInfo.h"

#include <vector>

class CNiDeviceInfo : public CDeviceInfo
{
public:
    void AddClassToTypeChain() override;
    // The NI classes carry no key of their own: copying takes nothing and equality is the class
    // test alone. False (without change) when the other record is not of this record's class.
    virtual bool CopyFrom(const CDeviceInfo* other);
    virtual bool IsEqual(const CDeviceInfo* other) const;

    bool SetInfo(CStdStr name, CStdStr boardType, CStdStr transceiver);
    bool AddChannelName(CStdStr name);
    // Copies name, board type, transceiver, number and channel names; nothing for the record
    // itself.
    void Assign(const CNiDeviceInfo& other);
    // The name while the number is -1, else "%s %i" of name and number.
    CStdStr GetPortName() const;

    const CStdStr& GetName() const { return m_name; }
    const CStdStr& GetBoardType() const { return m_boardType; }
    const CStdStr& GetTransceiver() const { return m_transceiver; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::vector<CStdStr>& GetChannelNames() const { return m_channelNames; }

protected:
    CNiDeviceInfo();

    template <class TRecord>
    std::unique_ptr<CDeviceInfo> CloneAs() const
    {
        auto clone = std::make_unique<TRecord>();
        clone->Assign(*this);
        return clone;
    }

private:
    CStdStr m_name;
    CStdStr m_boardType;
    CStdStr m_transceiver;
    int m_number = -1;
    std::vector<CStdStr> m_channelNames;
};

class CNiCanDeviceInfo : public CNiDeviceInfo
{
public:
    CNiCanDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
};

class CNiXnetDeviceInfo : public CNiDeviceInfo
{
public:
    CNiXnetDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;
};
