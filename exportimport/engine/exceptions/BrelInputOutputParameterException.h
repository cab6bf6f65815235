// CBrelInputOutputParameterException: the input and output rule of the Brel and Prax2 drives,
// over the configuration objects 0x3142, 0x3151, 0x3161 and 0x3171 (every sub-index). Every
// object is prepared before the first file value is written, so all writes of 255 come first;
// each of them is one step of the position, past the rule's claims.
#pragma once

#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"

class CBrelInputOutputParameterException : public CKora4InputOutputParameterException
{
public:
    CBrelInputOutputParameterException();

    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

protected:
    std::unique_ptr<CInputOutputConfigurationException> MakeConfiguration(uint16_t index) override;
};
