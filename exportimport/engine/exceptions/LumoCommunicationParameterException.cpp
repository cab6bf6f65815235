/*
 * Passes the base class a table pairing 0x5000, 0x5001, 0x2002 and 0x5005 with their conditions;
 * it adds no logic itself.
 */
#include "exportimport/engine/exceptions/LumoCommunicationParameterException.h"

CLumoCommunicationParameterException::CLumoCommunicationParameterException()
    : CCommunicationParameterException({{0x5000, ECondition::Never},
                                        {0x5001, ECondition::SwitchOnNotCanopen},
                                        {0x2002, ECondition::NotInfoteamSerial},
                                        {0x5005, ECondition::NotInfoteamSerial}})
{
}
