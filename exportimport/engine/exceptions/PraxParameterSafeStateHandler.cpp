/*
 * Brings a device into its disabled state ahead of a parameter download, and puts its old enable
 * value back when the user cancels. PrepareDownload notes the file's and the device's enable
 * values, has ForceDisableState write 0, then alternates CheckDigitalInputs with a question to the
 * user. The file's one enable entry carries the file's value, the device's value and 0 in turn, so
 * the order of loading and writing it matters.
 */
#include "exportimport/engine/exceptions/PraxParameterSafeStateHandler.h"

#include "exportimport/engine/ParameterDevice.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint16_t kEnableIndex = 0x4122;
constexpr uint8_t kEnableSubIndex = 2;
constexpr uint16_t kInputStatesIndex = 0x3012;
constexpr uint16_t kControlIndex = 0x2000;
constexpr uint16_t kStatusIndex = 0x2003;
constexpr uint16_t kPolarityIndex = 0x4120;
constexpr uint16_t kFunctionIndex = 0x4121;
constexpr int kInputs = 8;
constexpr int kOk = 1;
constexpr const char* kSetInputsText = "Set digital inputs to ensure <Disable> state.";
constexpr const char* kDigitalInputText = "Digital Input";

// The entry's value scaled by its unit (factor 1 and offset 0 without one); 0 for none.
double ScaledValue(const CParameterEntry* entry)
{
    double number = 0.0;
    if (entry == nullptr || !entry->GetScaledValue(&entry->GetValue(), &number, nullptr))
    {
        return 0.0;
    }
    return number;
}

// A remembered value of 16 bits.
uint16_t ToWord(double number)
{
    // Clamping comes before the conversion, so 70000 gives 65535 and -3 gives 0 instead of
    // wrapping around.
    return static_cast<uint16_t>(std::lround(std::clamp(number, 0.0, 65535.0)));
}

// The 32 bits of the file's parameter, scaled by its unit; 0 when the file lacks it.
uint32_t FileWord(CParameterDictionary* dictionary, uint16_t index)
{
    const double number = ScaledValue(dictionary->FindEntryByIndex(index, 0));
    // llround is needed because long, the result of lround, may have only 32 bits and could not
    // hold 4294967295.
    return static_cast<uint32_t>(std::llround(std::clamp(number, 0.0, 4294967295.0)));
}

// The number of the temporary entry's value.
uint64_t EntryNumber(const CParameterEntry& entry)
{
    // Starts at 0, the result when GetUInt64 fills nothing in.
    uint64_t number = 0;
    entry.GetValue().GetUInt64(&number);
    return number;
}
} // namespace

CPraxParameterSafeStateHandler::CPraxParameterSafeStateHandler(CParameterDevice* device)
    : CParameterSafeStateHandler(device)
{
}

int CPraxParameterSafeStateHandler::PrepareDownload(CParameterDictionary* dictionary, int& proceed)
{
    proceed = 0;
    CParameterEntry* enable =
        dictionary != nullptr ? dictionary->FindEntryByIndex(kEnableIndex, kEnableSubIndex) : nullptr;
    if (m_device != nullptr && enable != nullptr)
    {
        // The file's value has to be saved first, because ReadParameter puts the device's value
        // into the same entry.
        m_fileValue = ToWord(ScaledValue(enable));
        m_device->ReadParameter(enable);
        m_deviceValue = ToWord(ScaledValue(enable));
    }
    // Without a device, an enable entry or a successful write there is nothing to ask the user.
    // Past this test enable cannot be null, which the restore at the end relies on.
    if (!ForceDisableState(dictionary, 0))
    {
        return 0;
    }
    CStdStr text;
    if (CheckDigitalInputs(dictionary, text))
    {
        return 1;
    }
    for (;;)
    {
        // Only OK asks for another look; Cancel, or a question nobody could answer (0), ends it.
        const int answer = AskUser(text.c_str(), kSetInputsText, "");
        // Checked before the answer is judged, which also renews the input named in the next
        // question.
        const int safe = CheckDigitalInputs(dictionary, text);
        if (answer != kOk)
        {
            break;
        }
        if (safe)
        {
            return 1;
        }
    }
    // The entry must hold the device's value before the call, since a restore of 1 writes the
    // entry as it stands.
    enable->SetValueFromScaled(m_deviceValue);
    ForceDisableState(dictionary, 1);
    return 0;
}

int CPraxParameterSafeStateHandler::ForceDisableState(CParameterDictionary* dictionary, int restore)
{
    CParameterEntry* enable =
        dictionary != nullptr ? dictionary->FindEntryByIndex(kEnableIndex, kEnableSubIndex) : nullptr;
    if (m_device == nullptr || enable == nullptr)
    {
        return 0;
    }
    if (restore == 0)
    {
        enable->SetValueFromScaled(0);
    }
    int claimed = 0;
    const int result = m_device->WriteParameter(enable, claimed);
    if (restore == 0)
    {
        // Done after a failed write too, so that the entry carries the file's value again and not
        // 0. It relies on m_fileValue having been set by PrepareDownload.
        enable->SetValueFromScaled(m_fileValue);
    }
    return result;
}

int CPraxParameterSafeStateHandler::CheckDigitalInputs(CParameterDictionary* dictionary, CStdStr& text)
{
    if (m_device == nullptr || dictionary == nullptr)
    {
        return 1;
    }
    // Declared before the probe that is given its address, so it is destroyed after it.
    CParameterSimpleDataType byteType;
    byteType.SetTypeName("BYTE");
    CParameterEntry probe;
    SParameterEntryAttributes attributes;
    attributes.index = kInputStatesIndex;
    attributes.dataType = &byteType;
    probe.SetAttributes(std::move(attributes));
    if (!m_device->ReadParameter(&probe))
    {
        return 1;
    }
    const auto states = static_cast<uint8_t>(EntryNumber(probe));

    int claimed = 0;
    probe.SetObjectAddress(kControlIndex, 0);
    // The results of both writes are ignored; what counts is the status read that follows.
    for (const int64_t command : {0, 8})
    {
        probe.SetValueFromScaled(command);
        m_device->WriteParameter(&probe, claimed);
    }
    probe.SetObjectAddress(kStatusIndex, 1);
    // A failed read, or bit 1 set in the status, ends the check with 1 before the file's functions
    // and polarities are looked at.
    if (!m_device->ReadParameter(&probe) || (EntryNumber(probe) & 0x2) != 0)
    {
        return 1;
    }

    const uint32_t polarities = FileWord(dictionary, kPolarityIndex);
    const uint32_t functions = FileWord(dictionary, kFunctionIndex);
    uint8_t enabling = 0;
    uint8_t activeHigh = 0;
    // Each input has four bits in both words, input 1 in the lowest. A function word of 0x20 gives
    // input 2 the function 2, which is within 1 to 3, so enabling becomes 0x02.
    for (int input = 1; input <= kInputs; ++input)
    {
        const int shift = 4 * (input - 1);
        const uint32_t function = (functions >> shift) & 0xF;
        const uint32_t polarity = (polarities >> shift) & 0xF;
        const auto bit = static_cast<uint8_t>(1u << (input - 1));
        enabling |= (function >= 1 && function <= 3) ? bit : 0;
        activeHigh |= (polarity & 0x2) != 0 ? bit : 0;
    }
    // An enabling input counts when its state bit differs from its polarity bit. With enabling
    // 0x02 and states 0x02, a polarity word of 0 leaves 0x02 and input 2 is named; a polarity word
    // of 0x20 leaves 0 and the check passes.
    const auto active = static_cast<uint8_t>(enabling & (activeHigh ^ states));
    if (active == 0)
    {
        return 1;
    }
    int highest = kInputs;
    // Ends at input 1 at the latest, because active is not 0 here.
    while ((active & (1u << (highest - 1))) == 0)
    {
        --highest;
    }
    text.Format("- %s %i", kDigitalInputText, highest);
    return 0;
}
