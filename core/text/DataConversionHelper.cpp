#include "core/text/DataConversionHelper.h"

#include "core/text/DvxDataConversion.h"

// Both readers are the core's conversions without messages.

bool CDataConversionHelper::HexTextToUInt16(CStdStr text, uint16_t* value) const
{
    return CDvxDataConversion().HexTextToUInt16(text, value, false);
}

bool CDataConversionHelper::DateTimeTextToTime(CStdStr text, int64_t* time) const
{
    return CDvxDataConversion().DateTimeTextToTime(text, time);
}
