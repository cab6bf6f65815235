// The slave information EEPROM (SII) of the Kora3 family base, read through the ESC registers of
// the route.
#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include "family_gateways/SiiEeprom.h"

// Builds a new reader per call, so nothing is carried over from one EEPROM access to the next. The
// callbacks hold a copy of the route but the gateway itself by pointer, so a reader must not
// outlive the gateway.
CSiiEeprom CGatewayKMXtoKora3::SiiEeprom(const SDcsRoute& route)
{
    return CSiiEeprom(
        *this,
        [this, route](uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead, CErrorInfo* errorInfo) {
            return DcsReadRegister(route, address, length, buffer, lengthRead, errorInfo);
        },
        [this, route](uint16_t address, uint16_t length, const void* data, uint16_t* lengthWritten,
                      CErrorInfo* errorInfo) {
            return DcsWriteRegister(route, address, length, data, lengthWritten, errorInfo);
        },
        0);
}

// Addresses count 16-bit words while the length counts bytes: 4 bytes from word 8 take in words 8
// and 9.
int CGatewayKMXtoKora3::ReadSiiEeprom(const SDcsRoute& route, uint32_t wordAddress, void* buffer, uint32_t length,
                                      CErrorInfo* errorInfo)
{
    return SiiEeprom(route).Read(wordAddress, buffer, length, errorInfo);
}

int CGatewayKMXtoKora3::ReadSiiCategory(const SDcsRoute& route, uint16_t categoryType, void* buffer, uint32_t length,
                                        CErrorInfo* errorInfo)
{
    return SiiEeprom(route).ReadCategory(categoryType, buffer, length, errorInfo);
}

// The string number counts from 1, so 1 asks for the first string of the category.
int CGatewayKMXtoKora3::ReadSiiString(const SDcsRoute& route, uint8_t stringNumber, CStdStr* text,
                                      CErrorInfo* errorInfo)
{
    return SiiEeprom(route).ReadString(stringNumber, text, errorInfo);
}
