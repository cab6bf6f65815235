// CTorvInputOutputParameterException: the input and output rule of the Torv drives, over the
// configuration objects 0x3142, 0x3151, 0x3161 and 0x3171 from sub-index 1 (sub-index 0 goes
// through the walk); otherwise the Kora4 rule.
#pragma once

#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"

class CTorvInputOutputParameterException : public CKora4InputOutputParameterException
{
public:
    CTorvInputOutputParameterException() : CKora4InputOutputParameterException({0x3142, 0x3151, 0x3161, 0x3171}, false)
    {
    }
};
