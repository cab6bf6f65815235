// The ESC registers and the slave information EEPROM (SII) of the Kora3 family base.
#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"

#include <algorithm>
#include <array>
#include <vector>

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
constexpr uint32_t kSiiStep = 4;

void SetPlainError(uint32_t code, CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(code);
    }
}
}

int CGatewayKMXtoKora3::ReadRegisterExact(const SDcsRoute& route, uint16_t address, uint16_t length, void* buffer,
                                          CErrorInfo* errorInfo)
{
    uint16_t lengthRead = 0;
    if (!DcsReadRegister(route, address, length, buffer, &lengthRead, errorInfo))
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

int CGatewayKMXtoKora3::WriteSiiControl(const SDcsRoute& route, uint16_t length, const void* data,
                                        CErrorInfo* errorInfo)
{
    uint16_t written = 0;
    if (!DcsWriteRegister(route, kSiiControl, length, data, &written, errorInfo))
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

int CGatewayKMXtoKora3::ReadSiiEeprom(const SDcsRoute& route, uint32_t wordAddress, void* buffer, uint32_t length,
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
        if (!WriteSiiControl(route, sizeof(clear), &clear, errorInfo))
        {
            return 0;
        }
        const uint32_t address = wordAddress + offset / 2;
        const std::array<uint8_t, 6> readCommand = {
            static_cast<uint8_t>(kSiiReadCommand & 0xFF), static_cast<uint8_t>(kSiiReadCommand >> 8),
            static_cast<uint8_t>(address & 0xFF),         static_cast<uint8_t>((address >> 8) & 0xFF),
            static_cast<uint8_t>((address >> 16) & 0xFF), static_cast<uint8_t>(address >> 24)};
        if (!WriteSiiControl(route, readCommand.size(), readCommand.data(), errorInfo))
        {
            return 0;
        }
        const uint32_t start = CDvxClock::GetTickCount();
        for (;;)
        {
            uint16_t status = 0;
            if (!ReadRegisterExact(route, kSiiControl, sizeof(status), &status, errorInfo))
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
            CDvxClock::Sleep(0);
        }
        const uint16_t chunk = static_cast<uint16_t>(std::min(length, kSiiStep));
        if (!ReadRegisterExact(route, kSiiData, chunk, target + offset, errorInfo))
        {
            return 0;
        }
        offset += chunk;
        length -= chunk;
    }
    return 1;
}

int CGatewayKMXtoKora3::FindSiiCategory(const SDcsRoute& route, uint16_t categoryType, uint32_t* wordAddress,
                                        uint32_t* sizeInWords, uint32_t* eepromBytes, CErrorInfo* errorInfo)
{
    uint16_t sizeCode = 0;
    if (!ReadSiiEeprom(route, kSiiSizeWord, &sizeCode, sizeof(sizeCode), errorInfo))
    {
        return 0;
    }
    const uint32_t bytes = (static_cast<uint32_t>(sizeCode) + 1) * 128;
    uint32_t offset = 0;
    while ((kSiiFirstCategory + offset) * 2 + 4 <= bytes)
    {
        std::array<uint16_t, 2> header{};
        if (!ReadSiiEeprom(route, kSiiFirstCategory + offset, header.data(), 4, errorInfo))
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
    SetPlainError(ErrorCode::kBadSiiCategoryType, errorInfo);
    return 0;
}

int CGatewayKMXtoKora3::ReadSiiCategory(const SDcsRoute& route, uint16_t categoryType, void* buffer, uint32_t length,
                                        CErrorInfo* errorInfo)
{
    if (buffer == nullptr || length == 0)
    {
        SetPlainError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(route, categoryType, &wordAddress, &sizeInWords, &eepromBytes, errorInfo))
    {
        return 0;
    }
    length = std::min(length, sizeInWords * 2);
    if (wordAddress * 2 + 4 + length > eepromBytes)
    {
        SetPlainError(ErrorCode::kBadSiiCategoryType, errorInfo);
        return 0;
    }
    return ReadSiiEeprom(route, wordAddress + 2, buffer, length, errorInfo);
}

int CGatewayKMXtoKora3::ReadSiiString(const SDcsRoute& route, uint8_t stringNumber, CStdStr* text,
                                      CErrorInfo* errorInfo)
{
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(route, kSiiStringsCategory, &wordAddress, &sizeInWords, &eepromBytes, errorInfo))
    {
        return 0;
    }
    if (sizeInWords == 0)
    {
        SetPlainError(ErrorCode::kBadSiiStringTable, errorInfo);
        return 0;
    }
    std::vector<uint8_t> table(sizeInWords * 2);
    if (!ReadSiiCategory(route, kSiiStringsCategory, table.data(), static_cast<uint32_t>(table.size()), errorInfo))
    {
        return 0;
    }
    const uint8_t count = table[0];
    size_t position = 1;
    for (uint16_t number = 1; number <= count && number <= stringNumber; ++number)
    {
        if (position >= table.size() || position + 1 + table[position] > table.size())
        {
            SetPlainError(ErrorCode::kBadSiiStringTable, errorInfo);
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
