// CParameterDataConverter_2033hTo2100h: the controller gains, the gain scaling and the motor code between the
// software versions 0x2033 and 0x2100.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

class CParameterDataConverter_2033hTo2100h : public CParameterDataConverter
{
public:
    CParameterDataConverter_2033hTo2100h();

    using CParameterDataConverter::Convert;
    bool Convert(CObjectDictionary* dictionary, int direction) override;
};
