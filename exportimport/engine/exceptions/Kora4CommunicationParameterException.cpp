/*
 * Hands the base rule a table that pairs each communication object with the condition deciding on
 * its write; 0x2000 carries Never.
 */
#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"

CKora4CommunicationParameterException::CKora4CommunicationParameterException()
    : CCommunicationParameterException({{0x2000, ECondition::Never},
                                        {0x2001, ECondition::SwitchOnNotCanopen},
                                        {0x2002, ECondition::NotZeltoSerialV2},
                                        {0x2005, ECondition::NotZeltoRs232}})
{
}
