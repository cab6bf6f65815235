// CBrelCommunicationParameterException: the communication settings of the Brel and Prax2
// families: the CAN bit rate (0x2001) unless the download runs over CANopen, whatever the switch.
#pragma once

#include "exportimport/engine/exceptions/CommunicationParameterException.h"

class CBrelCommunicationParameterException : public CCommunicationParameterException
{
public:
    CBrelCommunicationParameterException();
};
