/*
 * Asks the log about type and level first, so filtered lines are dropped here.
 */
#include "firmware/package/PackageLog.h"

#include "core/log/Log.h"

void LogPackageLine(int type, const CStdStr& text)
{
    const CUserDefinedMessageLevel level("Firmware");
    if (IsLogEnabled(type, level))
    {
        Log(type, level, text);
    }
}
