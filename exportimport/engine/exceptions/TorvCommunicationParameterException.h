// CTorvCommunicationParameterException: the Torv family's communication settings, written as the Kora4
// family's are.
#pragma once

#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"

class CTorvCommunicationParameterException : public CKora4CommunicationParameterException
{
};
