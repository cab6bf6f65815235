// CLumo2CommunicationParameterException: the Lumo2 family's communication settings: the CAN bit
// rate (0x2001) and 0x2007 unless the download runs over CANopen, the RS232 settings (0x2002,
// 0x2005) unless it runs over "ZELTO SERIAL V2" on RS232, the USB setting (0x2006) unless it runs
// over "ZELTO SERIAL V2" on USB.
#pragma once

#include "exportimport/engine/exceptions/CommunicationParameterException.h"

class CLumo2CommunicationParameterException : public CCommunicationParameterException
{
public:
    CLumo2CommunicationParameterException();
};
