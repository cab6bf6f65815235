// CKora2InputOutputParameterException: the input and output rule of the Kora2 and Kora3 drives,
// over the configuration objects 0x2070, 0x2079 and 0x207B and the objects 0x2071, 0x2078 and
// 0x207D.
#pragma once

#include "exportimport/engine/exceptions/InputOutputParameterException.h"

class CKora2InputOutputParameterException : public CInputOutputParameterException
{
public:
    CKora2InputOutputParameterException()
        : CInputOutputParameterException({0x2070, 0x2079, 0x207B}, {0x2071, 0x2078, 0x207D})
    {
    }
};
