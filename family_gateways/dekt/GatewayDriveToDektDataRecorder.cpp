// The data recorder handlers of the Dekt drive gateway. The recorder is one per device (no axis);
// only the trigger setups name the axis or the input of the handle. Beside the device's objects
// the gateway keeps its list of 20 channels (CRecorderChannelObjects), which the channel commands
// keep in step with the device.
//
// The sample memory is object 0x2706 sub 1: the recorded samples oldest first, each sample the
// active channels in channel order, each channel in the 16-bit words its size takes (1 and 2
// bytes one word, 4 bytes two), least significant byte first.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/RecorderChannelObjects.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// Configures the Dekt data recorder and reads back its samples; each handler takes its inputs from
// the command, accesses device objects and puts the result and return values into the same
// command. The two commands that enable a trigger meet in EnableTriggerType, the two channel
// queries in AnswerChannelVariable. They share the gateway's channel list, which is changed only
// after the device access has succeeded. ReadDataBuffer takes the sample size from that list and
// refuses to run while it has no active channel. A chain of accesses joined by && stops at the
// first failure, and what it wrote before stays in the device.
constexpr uint16_t kChannelVariables = 0x2700;
constexpr uint16_t kRecorderSettings = 0x2701;
constexpr uint8_t kSamplingPeriod = 1;
constexpr uint8_t kMaxSamples = 4;
constexpr uint16_t kRecorderTrigger = 0x2702;
constexpr uint8_t kPrecedingSamples = 6;
constexpr uint16_t kRecorderControl = 0x2704;
constexpr uint16_t kRecordedSamples = 0x2705;
constexpr uint16_t kSampleMemory = 0x2706;
constexpr uint16_t kInputTriggerWords = 0x3101;
constexpr uint16_t kStatusword = 0x6041;
// The device holds the host's sampling period times this factor: a host period of 5 is written as
// 50, and 50 read back is answered as 5.
constexpr uint16_t kPeriodFactor = 10;
constexpr uint16_t kChannelCount = 20;
constexpr uint32_t kStatusTriggered = 0x0002;
// The most the gateway fetches of the sample memory in one read.
constexpr uint32_t kMaxSampleMemoryRead = 8000;

// Packs an object address as the channel and trigger objects hold it: index in the upper 16 bits,
// sub-index in bits 8 to 15, low byte zero. Object 0x3105 sub 1 gives 0x31050100.
// AnswerChannelVariable unpacks the same layout, so both must change together.
uint32_t VariableCode(uint16_t index, uint8_t subIndex)
{
    return (static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(subIndex) << 8);
}
}

// Writes the scaled period first and the preceding samples second. If the second write fails the
// command fails, but the new period is already in the device.
int CGatewayDriveToDekt::SetRecorderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto period = InputValue<uint16_t>(*command, 0);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod, 2,
                              static_cast<uint16_t>(period * kPeriodFactor), &errorInfo) &&
                   WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, kPrecedingSamples, 2,
                              InputValue<uint16_t>(*command, 1), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads back the two values that SetRecorderParameter writes. The return values are set on failure
// too; the second is 0 when the first read fails, because its own read is then skipped.
int CGatewayDriveToDekt::GetRecorderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t period = 0;
    uint32_t preceding = 0;
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod, 2, &period,
                             &errorInfo) &&
                   ReadValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, kPrecedingSamples, 2,
                             &preceding, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The integer division drops a remainder: a device value of 57 is answered as 5.
    SetReturnValue(*command, 0, static_cast<uint16_t>(period / kPeriodFactor));
    SetReturnValue(*command, 1, static_cast<uint16_t>(preceding));
    return ok;
}

int CGatewayDriveToDekt::GetSamplingPeriod(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t period = 0;
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod, 2, &period,
                             &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint16_t>(period / kPeriodFactor));
    return ok;
}

// Fills sub 1 to 5 of the trigger object in ascending order: the variable, the mode, then three
// 32-bit values of which the middle one is 0 for each type. Sub 6 is left alone, as it belongs to
// SetRecorderParameter.
bool CGatewayDriveToDekt::ConfigureTrigger(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint8_t triggerType, CErrorInfo* errorInfo)
{
    // The statusword of the handle's own axis is the variable for types 1, 2 and 8; type 4
    // replaces it with an object of the input.
    const uint16_t statusword = AxisCiA402Index(kStatusword, GetHandleAxis(dcsManager, dcsHandle));
    uint32_t variable = VariableCode(statusword, 0);
    uint8_t mode = 9;
    uint32_t first = 0;
    uint32_t third = 0;
    // The type is compared as a whole, not bit by bit: 3 does not mean 1 plus 2 but ends in the
    // default branch, before anything is written.
    switch (triggerType)
    {
    case 1:
        first = third = 0x1000;
        break;
    case 2:
        // Types 1 and 8 keep the preset mode 9; among the statusword types only this one needs
        // another.
        mode = 8;
        first = third = 0x0008;
        break;
    case 8:
        first = third = 0x0400;
        break;
    case 4:
    {
        uint8_t input = 0;
        GetHandleByte(dcsManager, dcsHandle, "InputId", &input, nullptr);
        // The objects of consecutive inputs are four apart: input 1 gives 0x3101 + 4 = 0x3105,
        // input 3 gives 0x310D.
        const auto words = static_cast<uint16_t>(kInputTriggerWords + 4 * input);
        variable = VariableCode(words, 1);
        mode = 13;
        third = 0xFFFFFFFF;
        // Receives the input's present word, which then goes into sub 3. The trigger is thus set
        // up with the input as it is at this moment, and a later state needs a new setup.
        uint16_t inputWord = 0;
        // The input's word is read between the mode and the first value.
        return WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 1, 4, variable, errorInfo) &&
               WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 2, 1, mode, errorInfo) &&
               ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, words, 1, &inputWord, errorInfo) &&
               WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 3, 4, inputWord, errorInfo) &&
               WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 4, 4, 0, errorInfo) &&
               WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 5, 4, third, errorInfo);
    }
    default:
        return false;
    }
    return WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 1, 4, variable, errorInfo) &&
           WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 2, 1, mode, errorInfo) &&
           WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 3, 4, first, errorInfo) &&
           WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 4, 4, 0, errorInfo) &&
           WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 5, 4, third, errorInfo);
}

// Common end of EnableTrigger and SetRecorderConfiguration, which differ only in how they obtain
// the type. Both have already ruled out a null command, which this method relies on.
int CGatewayDriveToDekt::EnableTriggerType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle, uint8_t triggerType)
{
    CErrorInfo errorInfo;
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    // The list is tested first, so without it the device's trigger is not touched.
    const int ok = channels != nullptr &&
                   ConfigureTrigger(dcsManager, dcsHandle, transactionHandle, triggerType, &errorInfo);
    if (ok)
    {
        // The type is noted only once the whole setup has succeeded; after a failure the list
        // keeps the earlier type.
        channels->SetTriggerType(triggerType);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::EnableTrigger(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    return EnableTriggerType(command, dcsManager, dcsHandle, transactionHandle, InputValue<uint8_t>(*command, 0));
}

int CGatewayDriveToDekt::SetRecorderConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                  uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // Only the low byte of the 16-bit input selects the trigger: 0x0104 is handled as type 4.
    return EnableTriggerType(command, dcsManager, dcsHandle, transactionHandle,
                             static_cast<uint8_t>(InputValue<uint16_t>(*command, 0) & 0xFF));
}

// Clears the five values that ConfigureTrigger sets, re-arms the recorder if it has already
// triggered, and notes type 0 in the list when all of this went well.
int CGatewayDriveToDekt::DisableAllTrigger(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    int ok = channels != nullptr &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 1, 4, 0, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 2, 1, 0, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 3, 4, 0, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 4, 4, 0, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 5, 4, 0, &errorInfo);
    uint32_t status = 0;
    // The status read has its own error object because its failure does not fail the command: the
    // recorder then counts as not triggered and the re-arm is left out.
    CErrorInfo statusError;
    if (ok && ReadValue(dcsManager, dcsHandle, transactionHandle, kRecorderControl, 2, 2, &status, &statusError) &&
        (status & kStatusTriggered) != 0)
    {
        // A triggered recorder is re-armed; only the last of the three writes decides.
        CErrorInfo ignored;
        // The control object goes through 0, 1 and 0. The writes are not joined by &&, so the
        // final 0 is sent even if one of the first two fails.
        WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderControl, 1, 2, 0, &ignored);
        WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderControl, 1, 2, 1, &ignored);
        ok = WriteValue(dcsManager, dcsHandle, transactionHandle, kRecorderControl, 1, 2, 0, &errorInfo);
    }
    if (ok)
    {
        channels->SetTriggerType(0);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Assigns a variable to a recorder channel, in the device first and then in the list. The host
// counts channels from 1 like the device's sub-indexes, the list from 0: channel 1 is sub 1 and
// list position 0.
int CGatewayDriveToDekt::ActivateChannel(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    const auto index = InputValue<uint16_t>(*command, 1);
    const auto subIndex = InputValue<uint8_t>(*command, 2);
    const auto size = InputValue<uint8_t>(*command, 3);
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    int ok = 0;
    // The range must be checked before the cast to an 8-bit sub-index: 257 would become 1 and
    // replace the variable of the first channel.
    if (channel < 1 || channel > kChannelCount)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else if (channels != nullptr)
    {
        // The size is not sent to the device; it goes only to the list. The command succeeds only
        // if the list accepts the entry as well.
        ok = WriteValue(dcsManager, dcsHandle, transactionHandle, kChannelVariables, static_cast<uint8_t>(channel), 4,
                        VariableCode(index, subIndex), &errorInfo) &&
             channels->SetChannel(static_cast<uint16_t>(channel - 1), index, subIndex, size);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads a channel's variable from the device and brings the list in line with it. The position
// counts from 0, and named tells whether it is valid, because the two callers number channels
// differently. The third return value is adoptedSize itself, not the size held in the list.
int CGatewayDriveToDekt::AnswerChannelVariable(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle, bool named,
                                               uint16_t position, uint8_t adoptedSize)
{
    CErrorInfo errorInfo;
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    uint32_t variable = 0;
    int ok = 0;
    if (!named)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else if (channels != nullptr)
    {
        ok = ReadValue(dcsManager, dcsHandle, transactionHandle, kChannelVariables, static_cast<uint8_t>(position + 1),
                       4, &variable, &errorInfo);
    }
    // Reverses VariableCode: 0x60410000 gives index 0x6041 and sub-index 0. If no read took place,
    // variable is still 0 and both answers are 0.
    const auto index = static_cast<uint16_t>(variable >> 16);
    const auto subIndex = static_cast<uint8_t>(variable >> 8);
    // An entry that already names this object is left alone, so the size given to ActivateChannel
    // is not replaced by adoptedSize. A nonzero ok also implies that channels is not null.
    if (ok && !channels->IsChannelObject(position, index, subIndex))
    {
        channels->SetChannel(position, index, subIndex, adoptedSize);
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, index);
    SetReturnValue(*command, 1, static_cast<uint16_t>(subIndex));
    SetReturnValue(*command, 2, static_cast<uint16_t>(adoptedSize));
    return ok;
}

int CGatewayDriveToDekt::ActiveChannel(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    const auto channel = InputValue<uint16_t>(*command, 0);
    // This command counts from 1. Channel 0 wraps to position 65535, but named is then false and
    // the position is not used.
    return AnswerChannelVariable(command, dcsManager, dcsHandle, transactionHandle,
                                 channel >= 1 && channel <= kChannelCount, static_cast<uint16_t>(channel - 1), 0);
}

int CGatewayDriveToDekt::GetVariable(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    const auto channel = InputValue<uint16_t>(*command, 0);
    // This command counts from 0: its channel 19 is the last one, read from sub 20, and is channel
    // 20 for ActiveChannel. The two also differ in the size an adopted variable gets, 2 here and 0
    // there.
    return AnswerChannelVariable(command, dcsManager, dcsHandle, transactionHandle, channel < kChannelCount, channel,
                                 2);
}

int CGatewayDriveToDekt::ReadDataBuffer(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t bufferSize = InputValue<uint32_t>(*command, 0);
    const CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    uint32_t maxSamples = 0;
    uint32_t recordedSamples = 0;
    uint32_t bytesRead = 0;
    std::vector<uint8_t> data;
    int ok = 0;
    // Without an active channel there is no sample size to compute with, so the device is not
    // accessed at all.
    if (channels == nullptr || channels->GetNbOfActiveChannels() == 0)
    {
        SetGatewayError(ErrorCode::kDataRecorderNotConfigured, &errorInfo);
    }
    else
    {
        ok = ReadValue(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kMaxSamples, 2, &maxSamples,
                       &errorInfo) &&
             ReadValue(dcsManager, dcsHandle, transactionHandle, kRecordedSamples, 1, 2, &recordedSamples,
                       &errorInfo);
        // A 2-byte and a 4-byte channel make a sample of 3 words or 6 bytes: 500 samples want 3000
        // bytes, while 2000 would want 12000 and are limited to 8000.
        const uint32_t sampleBytes = 2U * channels->GetSampleSizeInWords();
        const uint32_t wanted = std::min(recordedSamples * sampleBytes, kMaxSampleMemoryRead);
        // A buffer that is too small is refused, not filled in part. The sample counts are still
        // returned, so the host can work out a larger one.
        if (ok && wanted > bufferSize)
        {
            SetGatewayError(ErrorCode::kBufferTooSmall, &errorInfo);
            ok = 0;
        }
        // With nothing recorded the memory is not read, and the command succeeds with empty data.
        if (ok && wanted != 0)
        {
            data.assign(wanted, 0);
            ok = ReadObject(dcsManager, dcsHandle, transactionHandle, kSampleMemory, 1, data.data(), wanted,
                            &bytesRead, &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    // The buffer the host asked for: what arrived, zeros beyond (the export fills a larger one).
    data.resize(ok ? bytesRead : 0);
    command->SetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    SetReturnValue(*command, 1, ok ? bytesRead : 0U);
    SetReturnValue(*command, 2, static_cast<uint16_t>(0));
    SetReturnValue(*command, 3, static_cast<uint16_t>(maxSamples));
    // This is the device's count, not the number of samples fetched: it stays 2000 in the case
    // where the read was limited to 8000 bytes.
    SetReturnValue(*command, 4, static_cast<uint16_t>(recordedSamples));
    return ok;
}
