/*
 * Turns each object dictionary access into one command: parameters are set by position,
 * RunWithLayerSettings runs it, and return data and error code are then read from the same command
 * object. Whole objects go through KMX commands. A segmented write spans several device commands,
 * first the initiating one and then one for each segment; nothing is remembered here between them,
 * so the caller keeps track of toggle, last and the bytes taken.
 */
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"
#include "device/Command_DCS_Brel.h"

#include <cstring>

namespace
{
constexpr uint32_t kInitiateSegmentedWrite = 0x90014;
constexpr uint32_t kSegmentedWrite = 0x90015;

// When the command holds a result: its error code (0 when the result holds none) to the output.
void CopyResultErrorCode(const CCommandRoot& command, uint32_t* errorCode)
{
    // A command without a result leaves the output untouched, so a caller should preset it.
    uint32_t code = 0;
    if (errorCode != nullptr && command.GetResultErrorInfo() != nullptr)
    {
        *errorCode = command.GetErrorCode(&code) ? code : 0;
    }
}
} // namespace

int CDeviceFirmwareDownloadCommunication::ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size,
                                                     uint32_t* errorCode)
{
    if (buffer == nullptr || GetModel() == nullptr)
    {
        return 0;
    }
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kGetObject);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    const int result = RunWithLayerSettings(command);
    // Cleared before the copy, so bytes the answer does not fill read as zero, whatever the buffer
    // held before.
    std::memset(buffer, 0, size);
    command.GetReturnParameterData(0, buffer, size);
    CopyResultErrorCode(command, errorCode);
    return result;
}

int CDeviceFirmwareDownloadCommunication::WriteObject(uint16_t index, uint8_t subIndex, const void* data,
                                                      uint32_t size, uint32_t* errorCode)
{
    if (data == nullptr)
    {
        return 0;
    }
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kSetObject);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    // The data takes position 2 and its size position 3, whereas ReadObject passes the size at 2.
    command.SetParameterData(2, data, size);
    command.SetParameterData(3, &size, sizeof(size));
    const int result = RunWithLayerSettings(command);
    CopyResultErrorCode(command, errorCode);
    return result;
}

int CDeviceFirmwareDownloadCommunication::InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size)
{
    CCommand_DCS_Brel command(kInitiateSegmentedWrite);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    return RunWithLayerSettings(command);
}

int CDeviceFirmwareDownloadCommunication::SegmentedWrite(int toggle, int last, const void* data, uint32_t size,
                                                         uint32_t& written)
{
    // Set before the null check, so a refused call also reports no bytes taken.
    written = 0;
    if (data == nullptr)
    {
        return 0;
    }
    CCommand_DCS_Brel command(kSegmentedWrite);
    // Only the lowest bit of each argument counts: toggle 1 with last 0 gives 1, toggle 0 with
    // last 1 gives 2, both set give 3.
    const uint8_t controlByte = static_cast<uint8_t>((toggle & 1) | ((last & 1) << 1));
    command.SetParameterData(0, &controlByte, sizeof(controlByte));
    command.SetParameterData(1, data, size);
    const int result = RunWithLayerSettings(command);
    command.GetReturnParameterData(2, &written, sizeof(written));
    return result;
}
