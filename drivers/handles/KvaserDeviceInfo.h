// CKvaserDeviceInfo: the record of one Kvaser CAN card: its name, its channel names, its position
// number and the card serial number by which the Kvaser handle gathers the card's channels.
#pragma once

#include "drivers/handles/DeviceInfo.h"

#include <vector>

class CKvaserDeviceInfo : public CDeviceInfo
{
public:
    CKvaserDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;

    const CStdStr& GetName() const { return m_name; }
    void SetName(CStdStr name) { m_name = std::move(name); }
    const std::vector<CStdStr>& GetChannelNames() const { return m_channelNames; }
    void AddChannelName(CStdStr name) { m_channelNames.push_back(std::move(name)); }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    int GetCardSerialNumber() const { return m_cardSerialNumber; }
    void SetCardSerialNumber(int serialNumber) { m_cardSerialNumber = serialNumber; }
    // The name while the number is -1, else "%s %i" of name and number.
    CStdStr GetPortName() const;

private:
    CStdStr m_name;
    std::vector<CStdStr> m_channelNames;
    int m_number = -1;
    int m_cardSerialNumber = -1;
};
