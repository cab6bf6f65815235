// The slave information EEPROM (SII) of EtherCAT slaves of the Kora4 family base, read through
// the ESC registers.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"

#include <algorithm>
#include <array>

namespace
{
constexpr uint32_t kSiiBusyTimeout = 100;

constexpr uint16_t kSiiControl = 0x0502;
constexpr uint16_t kSiiData = 0x0508;
constexpr uint16_t kSiiReadCommand = 0x0100;
constexpr uint16_t kSiiErrorBits = 0x3800;
constexpr uint16_t kSiiBusyBits = 0x8100;
constexpr uint32_t kSiiSizeWord = 0x3E;
constexpr uint32_t kSiiFirstCategory = 0x40;
constexpr uint16_t kSiiStringsCategory = 10;
}

int CGatewayKMXtoKora4::WriteSiiRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t address, uint16_t length,
                                         const void* data, CErrorInfo* errorInfo)
{
    uint16_t written = 0;
    if (!DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, address, length, data, &written, errorInfo))
    {
        return 0;
    }
    if (written != length)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return 1;
}

int CGatewayKMXtoKora4::ReadSiiRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t address, uint16_t length, void* buffer,
                                        CErrorInfo* errorInfo)
{
    uint16_t lengthRead = 0;
    if (!DcsReadRegister(dcsManager, dcsHandle, transactionHandle, address, length, buffer, &lengthRead, errorInfo))
    {
        return 0;
    }
    if (lengthRead != length)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return 1;
}

int CGatewayKMXtoKora4::ReadSiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint32_t wordAddress, void* buffer, uint32_t length,
                                      CErrorInfo* errorInfo)
{
    if (buffer == nullptr && length != 0)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    auto* target = static_cast<uint8_t*>(buffer);
    uint32_t offset = 0;
    while (length != 0)
    {
        const uint16_t clear = 0;
        if (!WriteSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, sizeof(clear), &clear, errorInfo))
        {
            return 0;
        }
        const uint32_t address = wordAddress + offset / 2;
        const std::array<uint8_t, 6> readCommand = {
            static_cast<uint8_t>(kSiiReadCommand & 0xFF), static_cast<uint8_t>(kSiiReadCommand >> 8),
            static_cast<uint8_t>(address & 0xFF),         static_cast<uint8_t>((address >> 8) & 0xFF),
            static_cast<uint8_t>((address >> 16) & 0xFF), static_cast<uint8_t>(address >> 24)};
        if (!WriteSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, readCommand.size(),
                              readCommand.data(), errorInfo))
        {
            return 0;
        }
        const uint32_t start = CDvxClock::GetTickCount();
        for (;;)
        {
            uint16_t status = 0;
            if (!ReadSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, sizeof(status), &status,
                                 errorInfo))
            {
                return 0;
            }
            if ((status & kSiiErrorBits) != 0)
            {
                SetGatewayError(ErrorCode::kInternal, errorInfo);
                return 0;
            }
            if ((status & kSiiBusyBits) == 0)
            {
                break;
            }
            if (CDvxClock::TicksSince(start) > kSiiBusyTimeout)
            {
                SetGatewayError(ErrorCode::kInternal, errorInfo);
                return 0;
            }
            CDvxClock::Sleep(1);
        }
        const uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(length, 4));
        if (!ReadSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiData, chunk, target + offset, errorInfo))
        {
            return 0;
        }
        offset += chunk;
        length -= chunk;
    }
    return 1;
}

int CGatewayKMXtoKora4::FindSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t categoryType, uint32_t* wordAddress,
                                        uint32_t* sizeInWords, uint32_t* eepromBytes, CErrorInfo* errorInfo)
{
    uint16_t sizeCode = 0;
    if (!ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, kSiiSizeWord, &sizeCode, sizeof(sizeCode), errorInfo))
    {
        return 0;
    }
    const uint32_t bytes = (static_cast<uint32_t>(sizeCode) + 1) * 128;
    uint32_t offset = 0;
    while ((kSiiFirstCategory + offset) * 2 + 4 <= bytes)
    {
        std::array<uint16_t, 2> header{};
        if (!ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, kSiiFirstCategory + offset, header.data(), 4,
                           errorInfo))
        {
            return 0;
        }
        if ((header[0] & 0x7FFF) == categoryType)
        {
            *wordAddress = kSiiFirstCategory + offset;
            *sizeInWords = header[1];
            *eepromBytes = bytes;
            return 1;
        }
        offset += static_cast<uint32_t>(header[1]) + 2;
    }
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadSiiCategoryType);
    }
    return 0;
}

int CGatewayKMXtoKora4::ReadSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t categoryType, void* buffer,
                                        uint32_t length, CErrorInfo* errorInfo)
{
    if (buffer == nullptr || length == 0)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kInternal);
        }
        return 0;
    }
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(dcsManager, dcsHandle, transactionHandle, categoryType, &wordAddress, &sizeInWords,
                         &eepromBytes, errorInfo))
    {
        return 0;
    }
    length = std::min(length, sizeInWords * 2);
    if (wordAddress * 2 + 4 + length > eepromBytes)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kBadSiiCategoryType);
        }
        return 0;
    }
    return ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, wordAddress + 2, buffer, length, errorInfo);
}

int CGatewayKMXtoKora4::ReadSiiString(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint8_t stringNumber, CStdStr* text,
                                      CErrorInfo* errorInfo)
{
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiStringsCategory, &wordAddress, &sizeInWords,
                         &eepromBytes, errorInfo))
    {
        return 0;
    }
    if (sizeInWords == 0)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kBadSiiStringTable);
        }
        return 0;
    }
    std::vector<uint8_t> table(sizeInWords * 2);
    if (!ReadSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiStringsCategory, table.data(),
                         static_cast<uint32_t>(table.size()), errorInfo))
    {
        return 0;
    }
    const uint8_t count = table[0];
    size_t position = 1;
    for (uint16_t number = 1; number <= count && number <= stringNumber; ++number)
    {
        if (position >= table.size() || position + 1 + table[position] > table.size())
        {
            if (errorInfo != nullptr)
            {
                errorInfo->SetError(ErrorCode::kBadSiiStringTable);
            }
            return 0;
        }
        const uint8_t length = table[position];
        if (number == stringNumber)
        {
            if (text != nullptr)
            {
                text->assign(reinterpret_cast<const char*>(table.data() + position + 1), length);
            }
            return 1;
        }
        position += 1 + length;
    }
    return 0;
}
