/*
 * Passes the base class a table that pairs six object indices with their conditions, with separate
 * conditions for RS232 and USB over the same stack; the class adds no logic of its own.
 */
#include "exportimport/engine/exceptions/Lumo2CommunicationParameterException.h"

CLumo2CommunicationParameterException::CLumo2CommunicationParameterException()
    : CCommunicationParameterException({{0x2000, ECondition::Never},
                                        {0x2001, ECondition::SwitchOnNotCanopen},
                                        {0x2007, ECondition::SwitchOnNotCanopen},
                                        {0x2002, ECondition::NotZeltoSerialV2OverRs232},
                                        {0x2005, ECondition::NotZeltoSerialV2OverRs232},
                                        {0x2006, ECondition::NotZeltoSerialV2OverUsb}})
{
}
