// CLumoCommunicationParameterException: the Lumo family's communication settings: the CAN bit rate
// (0x5001) unless the download runs over CANopen, the serial settings (0x2002, 0x5005) unless it
// runs over "INFOTEAM SERIAL".
#pragma once

#include "exportimport/engine/exceptions/CommunicationParameterException.h"

class CLumoCommunicationParameterException : public CCommunicationParameterException
{
public:
    CLumoCommunicationParameterException();
};
