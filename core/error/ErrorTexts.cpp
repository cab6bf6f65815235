/*
 * Finds the text of an error code by scanning text tables from the start. Each look-up ends in
 * LookUpErrorText, and the device look-ups chain several scans with a short-circuit or, so the
 * first hit writes the text and ends the chain.
 */
#include "core/error/ErrorTexts.h"

#include <span>

#include "core/error/ErrorTextTables.h"

namespace
{
// The one look-up over a text table.
bool LookUpErrorText(std::span<const CErrorTextEntry> table, uint32_t code, CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    // If a code stood twice in one table, the earlier entry would win.
    for (const CErrorTextEntry& entry : table)
    {
        if (entry.code == code)
        {
            text->assign(entry.text);
            return true;
        }
    }
    return false;
}
}

bool GetLibraryErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kLibraryErrorTexts, code, text);
}

bool GetInterfaceErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kInterfaceErrorTexts, code, text);
}

bool GetProtocolErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kProtocolErrorTexts, code, text);
}

bool GetDeviceLevelErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kDeviceLevelErrorTexts, code, text);
}

bool GetDeviceCommunicationErrorText(uint32_t code, CStdStr* text)
{
    // CErrorInfo::IsDeviceReportedError uses this answer as a membership test, so adding a code to
    // one of these tables also makes it count as reported by the device.
    return GetSdoAbortText(code, text) || GetDeviceNetworkErrorText(code, text) ||
           LookUpErrorText(kDeviceTransferErrorTexts, code, text);
}

bool GetSdoAbortText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kSdoAbortTexts, code, text);
}

bool GetDeviceNetworkErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kDeviceNetworkErrorTexts, code, text) || GetDeviceSdoErrorText(code, text);
}

bool GetDeviceSdoErrorText(uint32_t code, CStdStr* text)
{
    return LookUpErrorText(kDeviceSdoErrorTexts, code, text);
}

bool GetDeviceErrorRegisterText(uint16_t code, CStdStr* text)
{
    // The code widens to 32 bits for the comparison, so an entry above 0xFFFF could not match.
    return LookUpErrorText(kDeviceErrorRegisterTexts, code, text);
}
