// The data recorder handlers of CGatewayDriveToKora4 (KMX set 0x3). The device samples up to
// four variables into its buffer, which carries no description of its layout; the gateway keeps
// the channel configuration in its recorder channel objects to take the buffer apart.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/RecorderChannelObjects.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace
{
using Kora4Object::kRecorderChannelVariables;
using Kora4Object::kRecorderSettings;
// Subindices of kRecorderSettings; both are read as 16-bit values.
constexpr uint8_t kSamplingPeriod = 1;
constexpr uint8_t kMaxNbOfSamples = 2;
using Kora4Object::kRecorderTrigger;
// Subindex of kRecorderTrigger that SetRecorderParameter writes. Subindices 1 to 5 of the same
// object describe the trigger itself and are rewritten by ConfigureTrigger and DisableAllTrigger,
// which leave this one alone.
constexpr uint8_t kPrecedingSamples = 6;
using Kora4Object::kRecorderControl;
// Subindices of kRecorderControl: commands are written to the first, the state bits are read from
// the second.
constexpr uint8_t kControl = 1;
constexpr uint8_t kStatus = 2;
constexpr uint16_t kRecordedSamples = 0x31E5;
// First of kDataObjectCount consecutive objects. ReadDataBuffer adds the chunk number, so it reads
// 0x31E6 to 0x31E9, at subindex 1 of each.
constexpr uint16_t kFirstDataObject = 0x31E6;

// Values for the control subindex. DisableAllTrigger writes them as idle, start, idle to restart
// the recorder and leave it stopped.
constexpr uint16_t kControlIdle = 0;
constexpr uint16_t kControlStart = 1;
// A bit mask for the status word, so it is tested with a bitwise and, not by comparison.
constexpr uint16_t kStatusTriggered = 0x0002;

// The device's sampling period counts tenths of the KMX unit.
constexpr uint32_t kPeriodFactor = 10;

// The recorded data: four objects of up to 2000 bytes, one block per channel, each sample in 4
// bytes.
constexpr uint32_t kDataObjectCount = 4;
constexpr uint32_t kDataObjectSize = 2000;
// ReadDataBuffer steps through a block by this size even when a channel uses just the first 2
// bytes of an item.
constexpr uint32_t kRawItemSize = 4;
// The bytes the four data objects hold together.
constexpr uint32_t kRecorderCapacity = kDataObjectCount * kDataObjectSize;

// The one trigger type whose mask is not taken from the table but read from the device when the
// trigger is configured.
constexpr uint8_t kTriggerTypeDigitalInput = 4;
using Kora4Object::kDigitalInputs;

// One row of the trigger table. The type is the search key; variable, mode, mask and value go to
// subindices 1, 2, 3 and 5 of kRecorderTrigger, while subindex 4 is written as 0 for every type.
struct STriggerRow
{
    uint8_t type;
    uint32_t variable;
    uint8_t mode;
    // Not used from the row of type 4, where ConfigureTrigger replaces it with the inputs it has
    // just read.
    uint32_t mask;
    uint32_t value;
};

// A recorder variable: object index in bits 16-31, subindex in bits 8-15.
constexpr uint32_t Variable(uint16_t index, uint8_t subIndex)
{
    // Index 0x1234 with subindex 5 gives 0x12340500; the low byte stays zero. The index is widened
    // before the shift because a 16-bit value would be promoted to a signed int, which an index
    // from 0x8000 upwards would overflow.
    return (static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(subIndex) << 8);
}

// The trigger of each type; type 4 takes its mask from the digital inputs.
constexpr STriggerRow kTriggers[] = {
    {1, Variable(CiA402Object::kStatusword, 0), 9, 0x1000, 0x1000},
    {2, Variable(CiA402Object::kStatusword, 0), 8, 0x0008, 0x0008},
    {kTriggerTypeDigitalInput, Variable(kDigitalInputs, 1), 13, 0, 0xFFFFFFFF},
    {8, Variable(CiA402Object::kStatusword, 0), 9, 0x0400, 0x0400},
};

// Writes the trigger objects of the trigger type and keeps the type; a type without a trigger
// fails without an error code and writes nothing.
int ConfigureTrigger(CGatewayDriveToKora4& gateway, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                     uint32_t dcsHandle, uintptr_t transactionHandle, uint8_t triggerType)
{
    CErrorInfo errorInfo;
    // May be null; a missing channel list then counts as a failure before anything is written.
    CRecorderChannelObjects* channels = gateway.GetRecorderChannelObjects();
    const auto row =
        std::find_if(std::begin(kTriggers), std::end(kTriggers),
                     [triggerType](const STriggerRow& candidate) { return candidate.type == triggerType; });
    // Stays 0 when there is no channel list or no row for the type, so the command fails with an
    // error info that nobody has filled.
    int ok = 0;
    if (channels != nullptr && row != std::end(kTriggers))
    {
        // A copy, since the table is constant and type 4 needs a mask of its own.
        uint32_t mask = row->mask;
        // The chain stops at the first write that fails, so the error info belongs to that write.
        // The trigger objects written before it keep their new values; there is no rollback.
        ok = gateway.WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 1, row->variable,
                                       &errorInfo) &&
             gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 2, row->mode,
                                      &errorInfo);
        // The mask is the state of the inputs at this moment. If the inputs read 0x0005, subindex
        // 3 receives 0x00000005; a later change of the inputs does not alter it.
        if (ok && triggerType == kTriggerTypeDigitalInput)
        {
            uint16_t inputs = 0;
            ok = gateway.ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kDigitalInputs, 1, &inputs,
                                          &errorInfo);
            mask = inputs;
        }
        ok = ok &&
             gateway.WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 3, mask,
                                       &errorInfo) &&
             gateway.WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 4, 0, &errorInfo) &&
             gateway.WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 5, row->value,
                                       &errorInfo);
        // The type is kept only after all five writes have succeeded, so a partly written trigger
        // does not change what the gateway remembers.
        if (ok)
        {
            channels->SetTriggerType(triggerType);
        }
    }
    // The command is used without a null check here; both callers have checked it before.
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads the variable of a channel (from 0); a variable that another program configured becomes the
// channel's, with the adopted size.
int ReadChannelVariable(CGatewayDriveToKora4& gateway, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                        uint32_t dcsHandle, uintptr_t transactionHandle, uint32_t channel, uint8_t adoptedSize,
                        uint16_t* objectIndex, uint8_t* objectSubIndex)
{
    CErrorInfo errorInfo;
    *objectIndex = 0;
    *objectSubIndex = 0;
    CRecorderChannelObjects* channels = gateway.GetRecorderChannelObjects();
    int ok = 0;
    // The comparison is made on the full 32 bits, before the channel is narrowed for the subindex
    // and the list. ActiveChannel relies on this: its channel 0 arrives as 0xFFFFFFFF and is
    // turned away here, whereas a narrowed value might look like a real channel.
    if (channels != nullptr && channel < channels->GetChannelCount())
    {
        uint32_t variable = 0;
        // The device counts its channel variables from subindex 1, so channel 0 is read from
        // subindex 1.
        ok = gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderChannelVariables,
                                      static_cast<uint8_t>(channel + 1), &variable, &errorInfo);
        if (ok)
        {
            *objectIndex = static_cast<uint16_t>(variable >> 16);
            *objectSubIndex = static_cast<uint8_t>(variable >> 8);
            // A channel that already has this object keeps its stored size. Only a differing
            // object replaces the entry, and with it the size.
            if (!channels->IsChannelObject(static_cast<uint16_t>(channel), *objectIndex, *objectSubIndex))
            {
                // If the list refuses the entry, the command fails, but the caller still gets the
                // index and subindex that were read from the device.
                ok = channels->SetChannel(static_cast<uint16_t>(channel), *objectIndex, *objectSubIndex,
                                          adoptedSize);
            }
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}
}

// Converts the sampling period to device units and writes it, then writes the number of preceding
// samples. If the second write fails, the new period stays in the device.
int CGatewayDriveToKora4::SetRecorderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        // Without a command there is no place for a result, so nothing is sent to the device.
        return 0;
    }
    CErrorInfo errorInfo;
    const auto samplingPeriod = InputValue<uint16_t>(*command, 0);
    const auto precedingSamples = InputValue<uint16_t>(*command, 1);
    int ok = 0;
    // A period whose device value does not fit the 16-bit object is refused rather than cut.
    if (samplingPeriod > 0xFFFF / kPeriodFactor)
    {
        // The refusal comes from the gateway itself; neither value has been written at this point.
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
    }
    else
    {
        // The largest accepted period is 0xFFFF / 10 = 6553, which is written as 65530. A period
        // of 6554 would need 65540, and the cast would turn that into 4.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod,
                               static_cast<uint16_t>(samplingPeriod * kPeriodFactor), &errorInfo) &&
             WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, kPrecedingSamples,
                               precedingSamples, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads back the two values that SetRecorderParameter writes. The second read is skipped when the
// first fails, yet both return values are set in every case, from variables that start at 0.
int CGatewayDriveToKora4::GetRecorderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t period = 0;
    uint16_t precedingSamples = 0;
    const int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod,
                                    &period, &errorInfo) &&
                   ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, kPrecedingSamples,
                                    &precedingSamples, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The division drops the remainder: a device value of 25, which this gateway would not write
    // itself, is reported as 2.
    SetReturnValue(*command, 0, static_cast<uint16_t>(period / kPeriodFactor));
    SetReturnValue(*command, 1, precedingSamples);
    return ok;
}

// The single input parameter is the trigger type; ConfigureTrigger does the work and sets the
// result of the command.
int CGatewayDriveToKora4::EnableTrigger(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    return ConfigureTrigger(*this, command, dcsManager, dcsHandle, transactionHandle, InputValue<uint8_t>(*command, 0));
}

// Has the same effect as EnableTrigger, but the type arrives in a 16-bit parameter, of which the
// low byte selects the trigger.
int CGatewayDriveToKora4::SetRecorderConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    const auto configuration = InputValue<uint16_t>(*command, 0);
    return ConfigureTrigger(*this, command, dcsManager, dcsHandle, transactionHandle,
                            static_cast<uint8_t>(configuration));
}

// Zeroes the five trigger objects, restarts a recorder that has already triggered, and finally
// sets the remembered trigger type to 0. The order matters: the restart must find the trigger
// already removed, or it could fire again.
int CGatewayDriveToKora4::DisableAllTrigger(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    int ok = 0;
    if (channels != nullptr)
    {
        // The same five subindices that ConfigureTrigger fills; the number of preceding samples is
        // kept.
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 1, 0, &errorInfo) &&
             WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 2, 0, &errorInfo) &&
             WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 3, 0, &errorInfo) &&
             WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 4, 0, &errorInfo) &&
             WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderTrigger, 5, 0, &errorInfo);
    }
    if (ok)
    {
        // A recorder that has triggered already is restarted so that it forgets the trigger; only
        // the last control write decides the outcome.
        CErrorInfo restartErrorInfo;
        uint16_t status = 0;
        // A failed status read, a clear trigger bit or a failure of the first two control writes
        // ends the restart and leaves ok at 1. Their errors go to a separate error info, so that a
        // successful command does not report them.
        if (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderControl, kStatus, &status,
                             &restartErrorInfo) &&
            (status & kStatusTriggered) != 0 &&
            WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderControl, kControl, kControlIdle,
                              &restartErrorInfo) &&
            WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderControl, kControl, kControlStart,
                              &restartErrorInfo))
        {
            // This write uses the command's own error info, since its outcome replaces ok. It also
            // leaves the recorder idle after the restart.
            ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderControl, kControl, kControlIdle,
                                   &errorInfo);
        }
    }
    if (ok)
    {
        // No null check is needed: ok can be nonzero only when the channel list was present.
        channels->SetTriggerType(0);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Assigns an object to a recorder channel, first in the device and then in the gateway's list, so
// the list does not change when the device refuses the variable.
int CGatewayDriveToKora4::ActivateChannel(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channelNumber = InputValue<uint8_t>(*command, 0);
    const auto objectIndex = InputValue<uint16_t>(*command, 1);
    const auto objectSubIndex = InputValue<uint8_t>(*command, 2);
    const auto objectSize = InputValue<uint8_t>(*command, 3);
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    int ok = 0;
    // Channels count from 1 here. Zero or a number beyond the list fails without an error code and
    // without a write.
    if (channels != nullptr && channelNumber >= 1 && channelNumber <= channels->GetChannelCount())
    {
        // The channel number serves directly as the subindex, while the list counts from 0:
        // channel 1 is written to subindex 1 and stored as entry 0.
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kRecorderChannelVariables, channelNumber,
                               Variable(objectIndex, objectSubIndex), &errorInfo) &&
             channels->SetChannel(channelNumber - 1, objectIndex, objectSubIndex, objectSize);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reports the object assigned to a channel that is counted from 1, as in ActivateChannel. A
// variable the gateway does not know yet is adopted with size 0, and the third return value is a
// constant 0.
int CGatewayDriveToKora4::ActiveChannel(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // Channel 0 does not exist; it wraps to a channel number that no list holds.
    const uint32_t channel = static_cast<uint32_t>(InputValue<uint8_t>(*command, 0)) - 1;
    uint16_t objectIndex = 0;
    uint8_t objectSubIndex = 0;
    const int ok = ReadChannelVariable(*this, command, dcsManager, dcsHandle, transactionHandle, channel, 0,
                                       &objectIndex, &objectSubIndex);
    // On failure the return values are still set; the helper zeroes both variables before it does
    // anything else.
    SetReturnValue(*command, 0, objectIndex);
    SetReturnValue(*command, 1, objectSubIndex);
    SetReturnValue(*command, 2, static_cast<uint8_t>(0));
    return ok;
}

// The counterpart of ActiveChannel with other conventions: the channel counts from 0, an unknown
// variable is adopted with size 2, and the subindex and size go back as 16-bit values.
int CGatewayDriveToKora4::GetVariable(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    const auto channel = InputValue<uint16_t>(*command, 0);
    uint16_t objectIndex = 0;
    uint8_t objectSubIndex = 0;
    const int ok = ReadChannelVariable(*this, command, dcsManager, dcsHandle, transactionHandle, channel, 2,
                                       &objectIndex, &objectSubIndex);
    SetReturnValue(*command, 0, objectIndex);
    SetReturnValue(*command, 1, static_cast<uint16_t>(objectSubIndex));
    SetReturnValue(*command, 2, static_cast<uint16_t>(2));
    return ok;
}


// Returns the period alone, with the same division by kPeriodFactor as GetRecorderParameter.
int CGatewayDriveToKora4::GetSamplingPeriod(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t period = 0;
    const int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kSamplingPeriod,
                                    &period, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint16_t>(period / kPeriodFactor));
    return ok;
}

// Reads all recorded data into one raw buffer, then copies the samples of the active channels into
// the result, channel after channel and without the unused bytes. The gateway's channel list
// decides which blocks count and how wide a sample is, so it must match the device's
// configuration.
int CGatewayDriveToKora4::ReadDataBuffer(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto bufferSizeToRead = InputValue<uint32_t>(*command, 0);
    const CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    std::vector<uint8_t> result;
    std::vector<uint8_t> raw;
    uint16_t maxNbOfSamples = 0;
    uint16_t nbOfRecordedSamples = 0;
    // A missing channel list fails the command without an error code, but the return values at the
    // end are still set.
    int ok = channels != nullptr;
    // The result never holds more than the recorder does: a larger size would only ask for a
    // buffer of zeros (up to 4 GiB), so it is refused before anything is allocated or read.
    const bool sizeFits = bufferSizeToRead <= kRecorderCapacity;
    if (ok && !sizeFits)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
    }
    if (ok)
    {
        try
        {
            // Reserving the full size here means that the inserts in the copy loop, which stand
            // outside this try block, never have to allocate.
            result.reserve(bufferSizeToRead);
            // Sized for four full chunks, since the reads below write straight into it.
            raw.resize(kRecorderCapacity);
        }
        catch (const std::bad_alloc&)
        {
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
            ok = 0;
        }
    }

    // The recorded data in four chunks, one after the other.
    uint32_t rawSize = 0;
    for (uint32_t chunk = 0; ok && chunk < kDataObjectCount; ++chunk)
    {
        uint32_t bytesRead = 0;
        // Each chunk is placed directly behind the bytes received so far, so a short chunk leaves
        // no gap.
        ok = ReadObject(dcsManager, dcsHandle, transactionHandle, static_cast<uint16_t>(kFirstDataObject + chunk), 1,
                        raw.data() + rawSize, kDataObjectSize, &bytesRead, &errorInfo);
        // The count is capped so that the write position stays within the raw buffer: before the
        // last chunk it is at most 6000, which leaves room for 2000 more bytes.
        rawSize += std::min(bytesRead, kDataObjectSize);
    }
    // Checked after the transfer, so a communication error is reported in preference to a missing
    // configuration.
    if (ok && channels->GetNbOfActiveChannels() == 0)
    {
        SetGatewayError(ErrorCode::kDataRecorderNotConfigured, &errorInfo);
        ok = 0;
    }

    // Block j of the raw data holds the samples of channel j, 4 bytes each; a channel's share of
    // the result is limited by its part of a whole sample.
    const uint32_t blockSize = rawSize / kDataObjectCount;
    // Zero after a failure, but then the loop below does not run and the value is never used as a
    // divisor.
    const uint32_t sampleWords = ok ? channels->GetSampleSizeInWords() : 0;
    for (uint32_t channel = 0; ok && channel < kDataObjectCount; ++channel)
    {
        // A skipped channel adds nothing to the result. Its block still counts in the position of
        // the later ones, because blocks are found by channel number and not by the number of
        // active channels.
        if (!channels->IsChannelActive(static_cast<uint16_t>(channel)))
        {
            continue;
        }
        const uint32_t words =
            CRecorderChannelObjects::WordsOfSize(channels->GetChannelSize(static_cast<uint16_t>(channel)));
        // A raw item of 4 bytes holds one or two words of 2 bytes. The check also keeps a zero out
        // of the division below.
        if (words != 1 && words != 2)
        {
            SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
            ok = 0;
            break;
        }
        // With 1200 bytes requested and a sample size of 3 words, a one-word channel gets limit
        // 400 and rawLimit 800, which is 200 items of 2 bytes. A two-word channel gets limit 200
        // and again rawLimit 800, which is 200 items of 4 bytes. Together they fill 400 + 800 =
        // 1200 bytes with 200 samples each.
        const uint32_t limit = bufferSizeToRead / (words * sampleWords);
        const uint32_t itemBytes = 2 * words;
        const uint64_t rawLimit = static_cast<uint64_t>(2 * words) * limit;
        const uint8_t* block = raw.data() + channel * blockSize;
        // The offset counts raw bytes, not result bytes, and ends at the channel's share or at the
        // received block, whichever comes first.
        for (uint32_t offset = 0; offset < rawLimit && offset < blockSize; offset += kRawItemSize)
        {
            // Stops before an item that would not fit whole, which keeps the result within the
            // reserved size.
            if (result.size() + itemBytes > bufferSizeToRead)
            {
                break;
            }
            // Copies the first 2 or 4 bytes of the raw item; for a one-word channel the other 2
            // bytes are dropped.
            result.insert(result.end(), block + offset, block + offset + itemBytes);
        }
    }

    // The sample counts are read last, and only when the data was taken apart successfully. If one
    // of these reads fails, the command fails, but the data already collected is still returned.
    ok = ok &&
         ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecorderSettings, kMaxNbOfSamples, &maxNbOfSamples,
                          &errorInfo) &&
         ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRecordedSamples, 1, &nbOfRecordedSamples,
                          &errorInfo);
    command->SetResult(ok, &errorInfo);

    // Taken before the resize below, which pads the buffer with zeros and would hide how much was
    // really read.
    const auto bufferSizeRead = static_cast<uint32_t>(result.size());
    // The buffer goes back whole, zero beyond what was read; empty for a refused size.
    const uint32_t returned = sizeFits ? bufferSizeToRead : 0;
    try
    {
        // Stays within the reserved memory in the normal case. After a failed reservation it has
        // to allocate again, which is why it needs its own handler.
        result.resize(returned);
        command->SetReturnParameterData(0, result.data(), returned);
    }
    catch (const std::bad_alloc&)
    {
        command->SetReturnParameterData(0, nullptr, 0);
    }
    // Lets the caller tell recorded bytes from the zero padding behind them.
    SetReturnValue(*command, 1, bufferSizeRead);
    SetReturnValue(*command, 2, static_cast<uint16_t>(0));
    SetReturnValue(*command, 3, maxNbOfSamples);
    SetReturnValue(*command, 4, nbOfRecordedSamples);
    return ok;
}
