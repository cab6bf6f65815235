// CKora4InputOutputParameterException: the input and output rule of the Kora4 and Quel drives,
// over the configuration objects 0x3142, 0x3151, 0x3161 and 0x3181 (every sub-index claimed, the
// count in sub-index 0 never written). Each object is prepared and written in turn.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CInputOutputConfigurationException;

class CKora4InputOutputParameterException : public CParameterException
{
public:
    CKora4InputOutputParameterException();
    ~CKora4InputOutputParameterException() override;

    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

protected:
    // A family's configuration objects; sub-index 0 is claimed or left to the walk.
    CKora4InputOutputParameterException(std::initializer_list<uint16_t> indices, bool claimsSubIndex0);

    // The per-index object of the family.
    virtual std::unique_ptr<CInputOutputConfigurationException> MakeConfiguration(uint16_t index);

    // In the order in which each index was first claimed.
    std::vector<std::unique_ptr<CInputOutputConfigurationException>> m_configurations;

private:
    std::vector<uint16_t> m_indices;
    bool m_claimsSubIndex0;
};
