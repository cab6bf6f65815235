// CSiiEeprom: the slave information EEPROM (SII) of an EtherCAT slave, read through its ESC
// registers (0x0502 control and status, 0x0508 data, 4 bytes a step), with the lookup of a
// category and of a string of the strings category. A family gateway lends it the register access
// of one route; its errors are stamped by that gateway.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <functional>

class CErrorInfo;
class CGateway;

class CSiiEeprom
{
public:
    // The DCS register commands of the route: length bytes at the address, the count moved back.
    using ReadRegister = std::function<int(uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead,
                                           CErrorInfo* errorInfo)>;
    using WriteRegister = std::function<int(uint16_t address, uint16_t length, const void* data,
                                            uint16_t* lengthWritten, CErrorInfo* errorInfo)>;

    // pollPause: the ms slept between two reads of a busy status.
    CSiiEeprom(const CGateway& gateway, ReadRegister readRegister, WriteRegister writeRegister, uint32_t pollPause);

    // length bytes from the word address on. A register access that moves another count, the
    // status's error bits or a status still busy after 100 ms fail with 0x10000001.
    int Read(uint32_t wordAddress, void* buffer, uint32_t length, CErrorInfo* errorInfo) const;
    // The first min(length, category size) bytes of the first category of the type; 0x51000003
    // when there is none or it runs past the EEPROM.
    int ReadCategory(uint16_t categoryType, void* buffer, uint32_t length, CErrorInfo* errorInfo) const;
    // String number from 1 of the strings category; a number beyond the count fails without an
    // error code, a table that runs past its category with 0x51000004.
    int ReadString(uint8_t stringNumber, CStdStr* text, CErrorInfo* errorInfo) const;

private:
    // Exactly length bytes moved, else 0x10000001.
    int ReadExact(uint16_t address, uint16_t length, void* buffer, CErrorInfo* errorInfo) const;
    int WriteExact(uint16_t address, uint16_t length, const void* data, CErrorInfo* errorInfo) const;
    // The outcome of a register access that moved `moved` of `length` bytes.
    int MovedAll(int ok, uint16_t moved, uint16_t length, CErrorInfo* errorInfo) const;
    // The word address, size in words and EEPROM size of the first category of the type;
    // 0x51000003 when there is none.
    int FindCategory(uint16_t categoryType, uint32_t* wordAddress, uint32_t* sizeInWords, uint32_t* eepromBytes,
                     CErrorInfo* errorInfo) const;

    const CGateway& m_gateway;
    ReadRegister m_readRegister;
    WriteRegister m_writeRegister;
    uint32_t m_pollPause = 0;
};
