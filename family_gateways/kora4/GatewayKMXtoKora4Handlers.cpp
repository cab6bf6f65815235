// The handlers that the Kora4 family base serves for its drive gateways, each with the value in
// which the families differ (their tables give it through RunWith): the scanning reset and the
// clearing of the recorder channels.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "core/gateway/RecorderChannelObjects.h"

int CGatewayKMXtoKora4::ScanningReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint32_t pauseMilliseconds)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const bool broadcast = InputValue<uint32_t>(*command, 0) != 0;
    const bool waitForReboot = InputValue<uint32_t>(*command, 1) != 0;
    const int ok = ResetDevice(command, dcsManager, dcsHandle, transactionHandle, broadcast, waitForReboot,
                               pauseMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoKora4::ClearRecorderChannels(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle,
                                              uint16_t channelVariables)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CRecorderChannelObjects* channels = GetRecorderChannelObjects();
    int ok = channels != nullptr;
    for (uint16_t channel = 1; ok && channel <= channels->GetChannelCount(); ++channel)
    {
        // The channel variables are 4-byte objects.
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, channelVariables,
                               static_cast<uint8_t>(channel), 0, &errorInfo) &&
             channels->SetChannel(static_cast<uint16_t>(channel - 1), 0, 0, 0);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}
