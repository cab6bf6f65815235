// CKoraInputOutputParameterException: the input and output rule of the Kora drives, over the
// configuration objects 0x2070 and 0x2079 and the objects 0x2071 and 0x2078.
#pragma once

#include "exportimport/engine/exceptions/InputOutputParameterException.h"

class CKoraInputOutputParameterException : public CInputOutputParameterException
{
public:
    CKoraInputOutputParameterException() : CInputOutputParameterException({0x2070, 0x2079}, {0x2071, 0x2078}) {}
};
