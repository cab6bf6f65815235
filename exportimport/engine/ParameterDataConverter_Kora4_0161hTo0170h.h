// CParameterDataConverter_Kora4_0161hTo0170h: the Kora4's position controller setting 0x30A1 sub 2 and its
// scaling word sub 9 between the software versions 0x0161 and 0x0170.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

class CParameterDataConverter_Kora4_0161hTo0170h : public CParameterDataConverter
{
public:
    CParameterDataConverter_Kora4_0161hTo0170h();

    using CParameterDataConverter::Convert;
    bool Convert(CObjectDictionary* dictionary, int direction) override;
};
