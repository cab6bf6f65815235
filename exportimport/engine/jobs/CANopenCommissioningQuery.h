// CCANopenCommissioningQuery: the device-commissioning answers that the CANopen export, import
// and conversion jobs write into the files they make (node id, node name, bit rate, net number,
// network name, LSS serial number), taken from a CANopen parameter device and its communication.
// The device is one of kind CCANopenParameterDevice. Every answer is false without a device (or, where the wrapper is asked, without a wrapper) or
// when the call it forwards fails; the output then stays as it was.
#pragma once

#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>

class CCANopenParameterDevice;
class CParameterDevice;
class CDeviceCommissioning;

class CCANopenCommissioningQuery
{
public:
    // The low byte of the wrapper's 16-bit node id.
    static int GetNodeId(CParameterDevice* device, uint8_t& nodeId);
    // The device name of the open handle.
    static int GetNodeName(CParameterDevice* device, CStdStr& name);
    // The CAN bit rate in kbit/s.
    static int GetBaudrate(CParameterDevice* device, uint32_t& kbitPerSecond);
    // The remote network id of the route (0 without routing).
    static int GetNetNumber(CParameterDevice* device, uint32_t& netNumber);
    static int GetNetworkName(CParameterDevice* device, CStdStr& name);
    static int GetLssSerialNumber(CParameterDevice* device, uint32_t& serialNumber);
    // The device held by a CANopen job (which took it only by its kind) as what it is.
    static CCANopenParameterDevice* AsCANopen(CParameterDevice* device);
};
