// The slave information EEPROM (SII) of EtherCAT slaves of the Kora4 family base, read through
// the ESC registers.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "family_gateways/SiiEeprom.h"

// Builds a reader whose two callbacks turn its register accesses into DcsReadRegister and
// DcsWriteRegister on this device. The callbacks copy the manager pointer, handle and transaction
// but reach the gateway through its this pointer, so the reader must not outlive the gateway or
// the manager.
CSiiEeprom CGatewayKMXtoKora4::SiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle)
{
    return CSiiEeprom(
        *this,
        [=, this](uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead, CErrorInfo* errorInfo) {
            return DcsReadRegister(dcsManager, dcsHandle, transactionHandle, address, length, buffer, lengthRead,
                                   errorInfo);
        },
        [=, this](uint16_t address, uint16_t length, const void* data, uint16_t* lengthWritten,
                  CErrorInfo* errorInfo) {
            // Reading needs the write callback as well: the SII is reached by writing an address
            // and a read command to ESC registers before the data is fetched.
            return DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, address, length, data, lengthWritten,
                                    errorInfo);
        },
        1);
}

int CGatewayKMXtoKora4::ReadSiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint32_t wordAddress, void* buffer, uint32_t length,
                                      CErrorInfo* errorInfo)
{
    // The reader lives for this one expression, so the pointers its callbacks hold are needed no
    // longer than the call, and each call starts with a fresh reader.
    return SiiEeprom(dcsManager, dcsHandle, transactionHandle).Read(wordAddress, buffer, length, errorInfo);
}

int CGatewayKMXtoKora4::ReadSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t categoryType, void* buffer,
                                        uint32_t length, CErrorInfo* errorInfo)
{
    return SiiEeprom(dcsManager, dcsHandle, transactionHandle).ReadCategory(categoryType, buffer, length, errorInfo);
}

int CGatewayKMXtoKora4::ReadSiiString(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint8_t stringNumber, CStdStr* text,
                                      CErrorInfo* errorInfo)
{
    return SiiEeprom(dcsManager, dcsHandle, transactionHandle).ReadString(stringNumber, text, errorInfo);
}
