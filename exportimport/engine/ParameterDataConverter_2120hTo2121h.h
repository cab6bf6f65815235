// CParameterDataConverter_2120hTo2121h: the position gains and the feed-forward gains between the software
// versions 0x2120 and 0x2121; it leaves a remark to tune the system anew.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

class CParameterDataConverter_2120hTo2121h : public CParameterDataConverter
{
public:
    CParameterDataConverter_2120hTo2121h();

    using CParameterDataConverter::Convert;
    bool Convert(CObjectDictionary* dictionary, int direction) override;
};
