/*
 * Moves one controller setting and its scaling word across a firmware boundary. The two directions
 * work on different sides: upward, the device's scaling word is written and the dictionary stays
 * untouched, while downward only the dictionary changes and nothing is sent. A downward value that
 * no longer fits is reported and kept out of the download instead of failing the conversion.
 */
#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"

#include <cstring>

namespace
{
constexpr uint16_t kControllerObject = 0x30A1;
constexpr uint8_t kSettingSubIndex = 2;
constexpr uint8_t kScalingSubIndex = 9;
constexpr uint32_t kNewScaling = 0xFA040300;
constexpr uint8_t kOldScalingTopByte = 0xFD;
constexpr uint64_t kLargestSetting = 0xFFFFFFFE;
constexpr uint32_t kRefuseDownload = 1;

// Succeeds only for a value of exactly four bytes, so the copy cannot run past the buffer; on
// false the output keeps its old content.
bool ReadUInt32(const CObjectEntry* entry, uint32_t& value)
{
    if (entry == nullptr || entry->m_value.size() != 4)
    {
        return false;
    }
    std::memcpy(&value, entry->m_value.data(), 4);
    return true;
}

void RefuseDownload(CObjectEntry* entry)
{
    CStdStr flags;
    // The flags are set as decimal text, and the OR keeps the bits the entry already had.
    flags.Format("%i", static_cast<int>(entry->GetObjFlags() | kRefuseDownload));
    entry->SetObjFlagsText(flags);
}
} // namespace

CParameterDataConverter_Kora4_0161hTo0170h::CParameterDataConverter_Kora4_0161hTo0170h()
    : CParameterDataConverter({0x0161, 0, 0, 0}, {0x0170, 0, 0, 0}, kBothWays)
{
}

bool CParameterDataConverter_Kora4_0161hTo0170h::Convert(CObjectDictionary* dictionary, int direction)
{
    if (dictionary == nullptr)
    {
        return false;
    }
    CObjectEntry* setting = dictionary->FindEntry(kControllerObject, kSettingSubIndex);
    CObjectEntry* scaling = dictionary->FindEntry(kControllerObject, kScalingSubIndex);
    // A dictionary without the setting has nothing to convert, which counts as success. A missing
    // scaling entry is tolerated further down.
    if (setting == nullptr)
    {
        return true;
    }
    if (direction == kUpward)
    {
        // The device's own scaling word is set to the new one; the file's values stay.
        uint32_t deviceScaling = 0;
        uint32_t code = 0;
        if (m_wrapper == nullptr ||
            !m_wrapper->ReadObjectData(kControllerObject, kScalingSubIndex, &deviceScaling, 4, &code))
        {
            return false;
        }
        // The write is skipped when the device already holds the new word, so a repeated
        // conversion sends nothing.
        return deviceScaling == kNewScaling ||
               m_wrapper->WriteObjectData(kControllerObject, kScalingSubIndex, &kNewScaling, 4, &code);
    }
    uint32_t scalingValue = 0;
    // The top byte decides: 0xFD040300 >> 24 gives 0xFD and the setting is scaled, while
    // 0xFA040300 gives 0xFA and it keeps its number.
    if (ReadUInt32(scaling, scalingValue) && (scalingValue >> 24) == kOldScalingTopByte)
    {
        uint32_t settingValue = 0;
        if (!ReadUInt32(setting, settingValue))
        {
            return false;
        }
        // Widened before multiplying, since 5000000 * 1000 = 5000000000 already exceeds 32 bits.
        const uint64_t product = uint64_t{settingValue} * 1000;
        // The largest setting that still fits is 4294967, giving 4294967000; 4294968 gives
        // 4294968000, above the limit of 4294967294.
        if (product <= kLargestSetting)
        {
            const auto newValue = static_cast<uint32_t>(product);
            setting->SetValue(&newValue, 4);
        }
        else
        {
            RefuseDownload(setting);
            CStdStr text;
            text.Format("%lld", static_cast<long long>(product));
            ReportValueRange(setting, text);
        }
    }
    // The scaling entry is barred from the download whether or not the setting was rescaled.
    if (scaling != nullptr)
    {
        RefuseDownload(scaling);
    }
    return true;
}
