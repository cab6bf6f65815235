/*
 * Passes the base class a table that pairs four object indices with their conditions; the class
 * adds no logic of its own.
 */
#include "exportimport/engine/exceptions/KoraCommunicationParameterException.h"

CKoraCommunicationParameterException::CKoraCommunicationParameterException()
    : CCommunicationParameterException({{0x2000, ECondition::Never},
                                        {0x2001, ECondition::SwitchOnNotCanopen},
                                        {0x2002, ECondition::NotZeltoRs232},
                                        {0x2005, ECondition::NotZeltoRs232}})
{
}
