// CBrelInputOutputConfigurationException: a configuration object of the Brel and Prax2 drives,
// whose values are read only from entries that may be read.
#pragma once

#include "exportimport/engine/exceptions/InputOutputConfigurationException.h"

class CBrelInputOutputConfigurationException : public CInputOutputConfigurationException
{
public:
    using CInputOutputConfigurationException::CInputOutputConfigurationException;

protected:
    bool ReadByte(const CObjectEntry& entry, uint8_t* value) const override;
};
