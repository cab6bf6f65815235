// CVintoInputOutputParameterException: the input and output rule of the Vinto drives, which is
// the Torv rule.
#pragma once

#include "exportimport/engine/exceptions/TorvInputOutputParameterException.h"

class CVintoInputOutputParameterException : public CTorvInputOutputParameterException
{
};
