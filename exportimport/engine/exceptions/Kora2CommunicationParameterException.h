// CKora2CommunicationParameterException: the Kora2 family's communication settings, written as the Kora
// family's are.
#pragma once

#include "exportimport/engine/exceptions/KoraCommunicationParameterException.h"

class CKora2CommunicationParameterException : public CKoraCommunicationParameterException
{
};
