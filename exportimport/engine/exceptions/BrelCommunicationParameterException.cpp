#include "exportimport/engine/exceptions/BrelCommunicationParameterException.h"

CBrelCommunicationParameterException::CBrelCommunicationParameterException()
    : CCommunicationParameterException({{0x2000, ECondition::Never},
                                        {0x2001, ECondition::NotCanopen}})
{
}
