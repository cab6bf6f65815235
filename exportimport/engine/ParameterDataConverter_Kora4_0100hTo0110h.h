// CParameterDataConverter_Kora4_0100hTo0110h: the Kora4's main sensor objects, which moved from 0x324B to
// 0x3002 between the software versions 0x0100 and 0x0110.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

class CParameterDataConverter_Kora4_0100hTo0110h : public CParameterDataConverter
{
public:
    CParameterDataConverter_Kora4_0100hTo0110h();

    using CParameterDataConverter::Convert;
    bool Convert(CObjectDictionary* dictionary, int direction) override;
};
