// CParameterDataConverterQueue: a chain of data converters in the order in which they run over a
// dictionary, and the direction of the chain. It borrows the converters.
#pragma once

#include "exportimport/engine/ParameterDataConverter.h"

#include <vector>

class CParameterDataConverterQueue
{
public:
    CParameterDataConverterQueue() = default;
    CParameterDataConverterQueue(const CParameterDataConverterQueue&) = default;
    CParameterDataConverterQueue& operator=(const CParameterDataConverterQueue&) = default;
    virtual ~CParameterDataConverterQueue() = default;

    std::vector<CParameterDataConverter*> m_converters;
    int m_direction = CParameterDataConverter::kUpward;
};
