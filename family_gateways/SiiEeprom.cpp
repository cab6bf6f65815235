/*
 * Reads the slave's EEPROM through two register callbacks and finds categories and strings in it.
 * Read cuts a byte count into steps of up to four bytes, each of which clears the control
 * register, issues the read command, polls the status and fetches the data. These accesses belong
 * together, since another command to the same registers in between would change what the data
 * register holds. FindCategory walks the category headers with Read, and ReadCategory and
 * ReadString build on it. Nothing found is kept, so each lookup walks the headers again from the
 * first one.
 */
#include "family_gateways/SiiEeprom.h"

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kBusyTimeout = 100;
constexpr uint16_t kControl = 0x0502;
constexpr uint16_t kData = 0x0508;
constexpr uint16_t kReadCommand = 0x0100;
constexpr uint16_t kErrorBits = 0x3800;
// Includes the read command bit 0x0100, so a status that still shows the command counts as busy.
constexpr uint16_t kBusyBits = 0x8100;
constexpr uint32_t kSizeWord = 0x3E;
constexpr uint32_t kFirstCategory = 0x40;
constexpr uint16_t kStringsCategory = 10;
constexpr uint32_t kStep = 4;

// The category and string errors carry no producer.
void SetPlainError(uint32_t code, CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(code);
    }
}
}

// The gateway is held by reference and must outlive this object; the two callbacks are owned.
CSiiEeprom::CSiiEeprom(const CGateway& gateway, ReadRegister readRegister, WriteRegister writeRegister,
                       uint32_t pollPause)
    : m_gateway(gateway), m_readRegister(std::move(readRegister)), m_writeRegister(std::move(writeRegister)),
      m_pollPause(pollPause)
{
}

int CSiiEeprom::ReadExact(uint16_t address, uint16_t length, void* buffer, CErrorInfo* errorInfo) const
{
    uint16_t lengthRead = 0;
    const int ok = m_readRegister(address, length, buffer, &lengthRead, errorInfo);
    return MovedAll(ok, lengthRead, length, errorInfo);
}

int CSiiEeprom::WriteExact(uint16_t address, uint16_t length, const void* data, CErrorInfo* errorInfo) const
{
    uint16_t written = 0;
    const int ok = m_writeRegister(address, length, data, &written, errorInfo);
    return MovedAll(ok, written, length, errorInfo);
}

int CSiiEeprom::MovedAll(int ok, uint16_t moved, uint16_t length, CErrorInfo* errorInfo) const
{
    // Only a short or long count on a successful access gets an error here; a failed access keeps
    // the error its callback reported.
    if (ok && moved != length)
    {
        m_gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return ok ? 1 : 0;
}

int CSiiEeprom::Read(uint32_t wordAddress, void* buffer, uint32_t length, CErrorInfo* errorInfo) const
{
    if (buffer == nullptr && length != 0)
    {
        m_gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    auto* target = static_cast<uint8_t*>(buffer);
    uint32_t offset = 0;
    // A length of 0 succeeds without any register access. Only the last step can be shorter than 4
    // bytes, so offset / 2 is exact: 10 bytes from word 0x40 are read as 4, 4 and 2 at words 0x40,
    // 0x42 and 0x44.
    while (length != 0)
    {
        const uint16_t clear = 0;
        if (!WriteExact(kControl, sizeof(clear), &clear, errorInfo))
        {
            return 0;
        }
        const uint32_t address = wordAddress + offset / 2;
        // One write covers the control word and the 32-bit word address right behind it, low byte
        // first; word 0x40 gives 00 01 40 00 00 00.
        const std::array<uint8_t, 6> readCommand = {
            static_cast<uint8_t>(kReadCommand & 0xFF),    static_cast<uint8_t>(kReadCommand >> 8),
            static_cast<uint8_t>(address & 0xFF),         static_cast<uint8_t>((address >> 8) & 0xFF),
            static_cast<uint8_t>((address >> 16) & 0xFF), static_cast<uint8_t>(address >> 24)};
        if (!WriteExact(kControl, readCommand.size(), readCommand.data(), errorInfo))
        {
            return 0;
        }
        const uint32_t start = CDvxClock::GetTickCount();
        for (;;)
        {
            uint16_t status = 0;
            if (!ReadExact(kControl, sizeof(status), &status, errorInfo))
            {
                return 0;
            }
            // Errors are tested before busy, so a status with both ends at once instead of polling
            // until the timeout.
            if ((status & kErrorBits) != 0)
            {
                m_gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
                return 0;
            }
            if ((status & kBusyBits) == 0)
            {
                break;
            }
            // The limit applies to each step, not to the whole read, and is tested only after a
            // status was read, so a late but finished step still succeeds.
            if (CDvxClock::TicksSince(start) > kBusyTimeout)
            {
                m_gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
                return 0;
            }
            CDvxClock::Sleep(m_pollPause);
        }
        const auto chunk = static_cast<uint16_t>(std::min(length, kStep));
        if (!ReadExact(kData, chunk, target + offset, errorInfo))
        {
            return 0;
        }
        offset += chunk;
        length -= chunk;
    }
    return 1;
}

int CSiiEeprom::FindCategory(uint16_t categoryType, uint32_t* wordAddress, uint32_t* sizeInWords,
                             uint32_t* eepromBytes, CErrorInfo* errorInfo) const
{
    uint16_t sizeCode = 0;
    if (!Read(kSizeWord, &sizeCode, sizeof(sizeCode), errorInfo))
    {
        return 0;
    }
    // A size code of 15 gives (15 + 1) * 128 = 2048 bytes; the largest code, 65535, still fits in
    // 32 bits.
    const uint32_t bytes = (static_cast<uint32_t>(sizeCode) + 1) * 128;
    uint32_t offset = 0;
    // The 4 header bytes must lie inside the EEPROM; with size code 0 the first header would end
    // at byte 132 of 128, so no category is read.
    while ((kFirstCategory + offset) * 2 + 4 <= bytes)
    {
        std::array<uint16_t, 2> header{};
        if (!Read(kFirstCategory + offset, header.data(), 4, errorInfo))
        {
            return 0;
        }
        // The top bit of the type is ignored: 0x800A matches category 10.
        if ((header[0] & 0x7FFF) == categoryType)
        {
            *wordAddress = kFirstCategory + offset;
            *sizeInWords = header[1];
            *eepromBytes = bytes;
            return 1;
        }
        // The size excludes the two header words: a category of 16 words at 0x40 is followed by
        // one at 0x52. The added 2 also moves the walk past an empty category.
        offset += static_cast<uint32_t>(header[1]) + 2;
    }
    SetPlainError(ErrorCode::kBadSiiCategoryType, errorInfo);
    return 0;
}

int CSiiEeprom::ReadCategory(uint16_t categoryType, void* buffer, uint32_t length, CErrorInfo* errorInfo) const
{
    if (buffer == nullptr || length == 0)
    {
        SetPlainError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindCategory(categoryType, &wordAddress, &sizeInWords, &eepromBytes, errorInfo))
    {
        return 0;
    }
    // The caller is not told about a shortened length, and the rest of its buffer stays as it was.
    length = std::min(length, sizeInWords * 2);
    // Checks only the bytes to be read, after the 4 header bytes: 32 bytes of a category at word
    // 0x40 end at byte 128 + 4 + 32 = 164.
    if (wordAddress * 2 + 4 + length > eepromBytes)
    {
        SetPlainError(ErrorCode::kBadSiiCategoryType, errorInfo);
        return 0;
    }
    return Read(wordAddress + 2, buffer, length, errorInfo);
}

int CSiiEeprom::ReadString(uint8_t stringNumber, CStdStr* text, CErrorInfo* errorInfo) const
{
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindCategory(kStringsCategory, &wordAddress, &sizeInWords, &eepromBytes, errorInfo))
    {
        return 0;
    }
    if (sizeInWords == 0)
    {
        SetPlainError(ErrorCode::kBadSiiStringTable, errorInfo);
        return 0;
    }
    std::vector<uint8_t> table(sizeInWords * 2);
    if (!ReadCategory(kStringsCategory, table.data(), static_cast<uint32_t>(table.size()), errorInfo))
    {
        return 0;
    }
    const uint8_t count = table[0];
    size_t position = 1;
    // The 16-bit counter can pass 255, so the loop ends even with a count of 255. Number 0 never
    // enters it and fails like a number beyond the count.
    for (uint16_t number = 1; number <= count && number <= stringNumber; ++number)
    {
        // The first test keeps the read of the length byte inside the table, the second the text
        // behind it. Entries before the wanted one are checked too.
        if (position >= table.size() || position + 1 + table[position] > table.size())
        {
            SetPlainError(ErrorCode::kBadSiiStringTable, errorInfo);
            return 0;
        }
        const uint8_t length = table[position];
        if (number == stringNumber)
        {
            // Without a text target the call only tells whether the string exists.
            if (text != nullptr)
            {
                text->assign(reinterpret_cast<const char*>(table.data() + position + 1), length);
            }
            return 1;
        }
        // Skips the length byte and the text: a 3-byte string at position 1 puts the next entry at
        // 5.
        position += 1 + length;
    }
    return 0;
}
