// CFirmwareDownloadCommunication: the one road of a firmware download to the open device. The
// download methods, the flash programming, the boot loader and the serial-number handler reach
// the device only through it. Every operation answers non-zero for success, except the two
// handle getters.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CFirmwareDownloadCommunication
{
public:
    virtual ~CFirmwareDownloadCommunication() = default;

    // The device's name ("BREL", "PRAX2"): the family a package must be for.
    virtual int GetDeviceName(CStdStr& name) = 0;
    // Names of the interface and protocol stack under the device.
    virtual int GetInterfaceName(CStdStr& name) = 0;
    virtual int GetProtocolStackName(CStdStr& name) = 0;
    virtual uint32_t GetHandle() = 0;
    // The device through which this device is reached, and its interface.
    virtual int GetGatewayInterfaceName(CStdStr& name) = 0;
    virtual uint32_t GetGatewayHandle() = 0;
    virtual bool IsRS232Interface() = 0;
    virtual bool IsUSBInterface() = 0;

    // Settings of the protocol stack and of the interface port (0 "Standard", 1 "EvenParity").
    virtual int GetBaudrate(uint32_t& baudrate) = 0;
    virtual int SetBaudrate(uint32_t baudrate) = 0;
    virtual int GetTimeout(uint32_t& timeout) = 0;
    virtual int SetTimeout(uint32_t timeout) = 0;
    virtual int GetPortMode(uint16_t& mode) = 0;
    virtual int SetPortMode(uint16_t mode) = 0;

    // Raw bytes over an RS232 port.
    virtual int ReadByte(uint8_t& byte, uint32_t* errorCode) = 0;
    virtual int ReadData(void* buffer, uint32_t count, uint32_t* errorCode) = 0;
    virtual int WriteByte(uint8_t byte, uint32_t* errorCode) = 0;
    virtual int WriteData(const void* buffer, uint32_t count, uint32_t* errorCode) = 0;

    // Objects of the device's object dictionary and the segmented write of a large object.
    virtual int ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size, uint32_t* errorCode) = 0;
    virtual int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size,
                            uint32_t* errorCode) = 0;
    virtual int InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size) = 0;
    virtual int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) = 0;
};
