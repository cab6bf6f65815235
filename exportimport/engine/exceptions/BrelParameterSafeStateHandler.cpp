#include "exportimport/engine/exceptions/BrelParameterSafeStateHandler.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"

#include <algorithm>

namespace
{
constexpr uint16_t kInputFunctions = 0x3142;
constexpr uint16_t kInputStates = 0x3141;
constexpr uint8_t kDeviceStates = 1;
constexpr uint8_t kFilePolarities = 2;
constexpr uint16_t kModesOfOperation = 0x6060;
// The inputs a 16-bit state word carries.
constexpr int kStateInputs = 16;
constexpr int kYes = 6;
constexpr const char* kContinueQuestion = "Do you want to continue?";
constexpr uint8_t kFunctions[] = {CBrelParameterSafeStateHandler::kEnableFunction,
                                  CBrelParameterSafeStateHandler::kFunction30,
                                  CBrelParameterSafeStateHandler::kFunction31};

// The file's value of the object when it has exactly that many bytes.
bool FileValue(CObjectDictionary* dictionary, uint16_t index, uint8_t subIndex, size_t size, uint32_t& value)
{
    const CObjectEntry* entry = dictionary != nullptr ? dictionary->FindEntry(index, subIndex) : nullptr;
    if (entry == nullptr || entry->m_value.size() != size)
    {
        return false;
    }
    value = 0;
    for (size_t i = size; i > 0; --i)
    {
        value = (value << 8) | entry->m_value[i - 1];
    }
    return true;
}

int FunctionSlot(uint8_t function)
{
    const auto found = std::find(std::begin(kFunctions), std::end(kFunctions), function);
    return found != std::end(kFunctions) ? static_cast<int>(found - std::begin(kFunctions)) : -1;
}
} // namespace

CBrelParameterSafeStateHandler::CBrelParameterSafeStateHandler(CCANopenParameterDevice* device)
    : CParameterSafeStateHandler(device), m_canDevice(device)
{
}

int CBrelParameterSafeStateHandler::GetRememberedInput(uint8_t function) const
{
    const int slot = FunctionSlot(function);
    return slot >= 0 ? m_inputs[slot] : 0;
}

int CBrelParameterSafeStateHandler::FindFunctionOnDevice(uint8_t function, int& input)
{
    if (m_canDevice == nullptr)
    {
        return 0;
    }
    // A device that answers every sub-index must not keep the search going: sub-index 0 counts
    // the inputs.
    uint8_t count = 0;
    int inputs = kMaxInputs;
    if (m_canDevice->ReadObjectData(kInputFunctions, 0, &count, 1, nullptr))
    {
        inputs = std::min<int>(count, kMaxInputs);
    }
    for (int i = 1; i <= inputs; ++i)
    {
        uint8_t value = 0;
        if (!m_canDevice->ReadObjectData(kInputFunctions, static_cast<uint8_t>(i), &value, 1, nullptr))
        {
            return 0;
        }
        if (value == function)
        {
            input = i;
            return 1;
        }
    }
    return 0;
}

int CBrelParameterSafeStateHandler::FindFunctionInFile(uint8_t function, CObjectDictionary* dictionary, int& input)
{
    CObjectEntryBase* configuration = dictionary != nullptr ? dictionary->FindEntryByIndex(kInputFunctions) : nullptr;
    if (configuration == nullptr)
    {
        return 0;
    }
    const int subEntries = configuration->GetObjectCount();
    for (int i = 1; i < subEntries && i <= kMaxInputs; ++i)
    {
        const CObjectEntry* entry = configuration->Find(kInputFunctions, static_cast<uint8_t>(i));
        if (entry != nullptr && entry->m_value.size() == 1 && entry->m_value[0] == function)
        {
            input = i;
            return 1;
        }
    }
    return 0;
}

int CBrelParameterSafeStateHandler::WriteInputFunction(int input, uint8_t value)
{
    if (input <= 0 || input > kMaxInputs || m_canDevice == nullptr)
    {
        return 0;
    }
    return m_canDevice->WriteObjectData(kInputFunctions, static_cast<uint8_t>(input), &value, 1, nullptr);
}

int CBrelParameterSafeStateHandler::ReadInputState(int input, int& state)
{
    if (input <= 0 || input > kStateInputs || m_canDevice == nullptr)
    {
        return 0;
    }
    uint16_t states = 0;
    if (!m_canDevice->ReadObjectData(kInputStates, kDeviceStates, &states, 2, nullptr))
    {
        return 0;
    }
    state = (states >> (input - 1)) & 1;
    return 1;
}

int CBrelParameterSafeStateHandler::DisableInputFunctions()
{
    int result = 1;
    for (int slot = 0; slot < 3; ++slot)
    {
        int input = 0;
        m_inputs[slot] = 0;
        if (!FindFunctionOnDevice(kFunctions[slot], input))
        {
            continue;
        }
        if (WriteInputFunction(input, kNoFunction))
        {
            m_inputs[slot] = input;
        }
        else
        {
            result = 0;
        }
    }
    return result;
}

int CBrelParameterSafeStateHandler::RestoreInputFunctions()
{
    int result = 1;
    for (int slot = 0; slot < 3; ++slot)
    {
        const int input = m_inputs[slot];
        if (input == 0)
        {
            continue;
        }
        uint32_t code = 0;
        const uint8_t function = kFunctions[slot];
        if (m_canDevice->WriteObjectData(kInputFunctions, static_cast<uint8_t>(input), &function, 1, &code))
        {
            continue;
        }
        result = 0;
        CParameterExportImportReportHandling* report = m_canDevice->GetReportHandling();
        CExportImportCommunicationWrapper* wrapper = m_canDevice->GetCommunication();
        if (report != nullptr && wrapper != nullptr)
        {
            CStdStr value;
            value.Format("%u", function);
            CStdStr errorText;
            wrapper->GetErrorText(code, errorText);
            report->AddObjectError(1, kInputFunctions, static_cast<uint8_t>(input), "", value, code, errorText);
        }
    }
    return result;
}

bool CBrelParameterSafeStateHandler::IsInputEnabling(CObjectDictionary* dictionary, int input, bool& known)
{
    uint32_t polarities = 0;
    int state = 0;
    known = input <= kStateInputs && FileValue(dictionary, kInputStates, kFilePolarities, 2, polarities) &&
            ReadInputState(input, state);
    if (!known)
    {
        return false;
    }
    const int enablingState = ((polarities >> (input - 1)) & 1) == 0 ? 1 : 0;
    return state == enablingState;
}

int CBrelParameterSafeStateHandler::AskToProceed(int& proceed)
{
    if (AskUser("", "", kContinueQuestion) == kYes)
    {
        proceed = 1;
        return 0;
    }
    proceed = 0;
    RestoreInputFunctions();
    return 0;
}

int CBrelParameterSafeStateHandler::CheckEnableFunction(CObjectDictionary* dictionary, int& proceed)
{
    int input = 0;
    if (!FindFunctionInFile(kEnableFunction, dictionary, input))
    {
        return 1;
    }
    bool known = false;
    if (!IsInputEnabling(dictionary, input, known) && known)
    {
        return 1;
    }
    return AskToProceed(proceed);
}

int CBrelParameterSafeStateHandler::CheckFunction(uint8_t function, CObjectDictionary* dictionary)
{
    int input = 0;
    uint32_t mode = 0;
    if (!FindFunctionInFile(function, dictionary, input) || !FileValue(dictionary, kModesOfOperation, 0, 1, mode) ||
        (mode != 135 && mode != 136))
    {
        return 1;
    }
    bool known = false;
    const bool enabling = IsInputEnabling(dictionary, input, known);
    return known && !enabling ? 1 : 0;
}

int CBrelParameterSafeStateHandler::CheckBeforeDownload(CObjectDictionary* dictionary, int& proceed)
{
    DisableInputFunctions();
    if (m_device != nullptr)
    {
        m_device->PrepareReset();
    }
    if (!CheckEnableFunction(dictionary, proceed))
    {
        return 0;
    }
    for (const uint8_t function : {kFunction30, kFunction31})
    {
        if (!CheckFunction(function, dictionary))
        {
            return AskToProceed(proceed);
        }
    }
    return 1;
}
