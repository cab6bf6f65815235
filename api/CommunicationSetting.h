// CCommunicationSetting: one communication setting of a device, as the communication searches
// try them and hand them back: the five names of the combination (virtual device, device,
// protocol stack, interface, port), the baud rate in bit/s and the time-out in ms (each 0 when
// not known).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CVirtualCommandSet_Manager;

class CCommunicationSetting
{
public:
    CCommunicationSetting() = default;
    CCommunicationSetting(const CCommunicationSetting&) = default;
    CCommunicationSetting& operator=(const CCommunicationSetting&) = default;
    virtual ~CCommunicationSetting();

    void SetNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                  const CStdStr& interfaceName, const CStdStr& portName);
    // Names, baud rate and time-out of the other setting.
    void Assign(const CCommunicationSetting& other);
    // Whether both name the same five names, without regard to case.
    bool HasSameNames(const CCommunicationSetting& other) const;

    // The five names and the protocol stack settings of an open handle; false (and the setting
    // as it was) when one of them cannot be read.
    bool ReadFromHandle(CVirtualCommandSet_Manager& manager, uint32_t handle);
    // Opens the five names and, on a handle, gives it the baud rate and the time-out (with the
    // flag that changes only what differs). The handle, or 0 when the open failed; applied tells
    // whether the settings were taken.
    uint32_t Open(CVirtualCommandSet_Manager& manager, bool* applied) const;

    CStdStr virtualDeviceName;
    CStdStr deviceName;
    CStdStr stackName;
    CStdStr interfaceName;
    CStdStr portName;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
};
