// CKora4CommunicationParameterException: the communication settings of the Kora4 and Quel
// families: the CAN bit rate (0x2001) unless the download runs over CANopen, 0x2002 unless it runs
// over "ZELTO SERIAL V2", 0x2005 unless it runs over "ZELTO_RS232".
#pragma once

#include "exportimport/engine/exceptions/CommunicationParameterException.h"

class CKora4CommunicationParameterException : public CCommunicationParameterException
{
public:
    CKora4CommunicationParameterException();
};
