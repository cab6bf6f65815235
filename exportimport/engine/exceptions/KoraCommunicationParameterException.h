// CKoraCommunicationParameterException: the Kora family's communication settings: the CAN bit rate
// (0x2001) unless the download runs over CANopen, the serial settings (0x2002, 0x2005) unless it
// runs over the serial stack "ZELTO_RS232".
#pragma once

#include "exportimport/engine/exceptions/CommunicationParameterException.h"

class CKoraCommunicationParameterException : public CCommunicationParameterException
{
public:
    CKoraCommunicationParameterException();
};
