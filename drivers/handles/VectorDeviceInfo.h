// CVectorDeviceInfo: the record of one CAN channel of a Vector adapter: its name (the port name),
// its position number, the name the driver reported for it and the channel names it offers.
#pragma once

#include "drivers/handles/DeviceInfo.h"

#include <vector>

class CVectorDeviceInfo : public CDeviceInfo
{
public:
    CVectorDeviceInfo();

    std::unique_ptr<CDeviceInfo> Clone() const override;
    void AddClassToTypeChain() override;

    const CStdStr& GetName() const { return m_name; }
    void SetName(CStdStr name) { m_name = std::move(name); }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const CStdStr& GetReportedName() const { return m_reportedName; }
    void SetReportedName(CStdStr name) { m_reportedName = std::move(name); }
    const std::vector<CStdStr>& GetChannelNames() const { return m_channelNames; }
    void AddChannelName(CStdStr name) { m_channelNames.push_back(std::move(name)); }
    // The port name: the record's name.
    const CStdStr& GetPortName() const { return m_name; }

private:
    CStdStr m_name;
    int m_number = -1;
    CStdStr m_reportedName;
    std::vector<CStdStr> m_channelNames;
};
