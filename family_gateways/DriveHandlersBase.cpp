/*
 * Passes command inputs and returns through a 64-bit value, and turns a float scaling into the
 * 16-bit numerator and power of ten that ActivateAnalogSetpoint writes to the drive.
 */
#include "family_gateways/DriveHandlersBase.h"

#include "core/command/CommandRoot.h"
#include "core/log/Log.h"
#include "core/text/DvxDataConversion.h"

#include <algorithm>

uint64_t CDriveHandlersBase::Input(const CCommandRoot& command, int index)
{
    // Zeroed first because a narrower parameter fills just part of it; nothing is sign-extended,
    // so a 2-byte -1 arrives as 65535.
    uint64_t value = 0;
    command.GetParameterData(index, &value, std::min<uint32_t>(command.GetParameterLength(index), sizeof(value)));
    return value;
}

void CDriveHandlersBase::SetReturn(CCommandRoot& command, int index, uint64_t value)
{
    command.SetReturnParameterData(index, &value,
                                   std::min<uint32_t>(command.GetReturnParameterLength(index), sizeof(value)));
}

// Both outputs stay untouched on failure.
bool CDriveHandlersBase::ScalingToFraction(float scaling, uint16_t* numerator, int8_t* exponent)
{
    const CDvxDataConversion conversion;
    CStdStr text;
    uint16_t top = 0;
    uint16_t bottom = 1;
    // The conversion's own message would be a dialog inside a device command; the log tells it.
    if (!conversion.DoubleToText(static_cast<double>(scaling), 3, &text) ||
        !conversion.DecTextToFraction(text, &top, &bottom, false))
    {
        CStdStr line;
        FormatWithString(line, "The scaling %s of an analog set-point has no fraction of 16 bits", text);
        Log(LogTypeWarning, CLogMessageLevel("KMX"), line);
        return false;
    }
    int8_t power = 0;
    // Counts the tens in the denominator, which must be a power of ten: 1000 takes three passes
    // and gives -3, 1 takes none and leaves 0.
    for (uint16_t rest = bottom; rest > 1; rest = static_cast<uint16_t>(rest / 10))
    {
        --power;
    }
    *numerator = top;
    *exponent = power;
    return true;
}
