// CParameterDataConverter_2101hTo2110h: the controller gains between the software versions 0x2101 and
// 0x2110, scaled by the resolution of the position sensor.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

class CParameterDataConverter_2101hTo2110h : public CParameterDataConverter
{
public:
    CParameterDataConverter_2101hTo2110h();

    using CParameterDataConverter::Convert;
    bool Convert(CObjectDictionary* dictionary, int direction) override;
};
