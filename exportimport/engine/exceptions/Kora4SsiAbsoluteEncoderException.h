// CKora4SsiAbsoluteEncoderException: the Kora4 SSI absolute encoder setting 0x3012. Sub-index 11
// follows sub-index 2; a file that lacks sub-index 11 gets it derived from sub-index 2 when the
// device's firmware (software version 0x0160 on) expects it.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <memory>

class CKora4SsiAbsoluteEncoderException : public CParameterException
{
public:
    static constexpr uint16_t kEncoderObject = 0x3012;
    static constexpr uint16_t kFirstDerivingVersion = 0x0160;

    CKora4SsiAbsoluteEncoderException();
    ~CKora4SsiAbsoluteEncoderException() override;

    int Reset() override;
    // Sub-indices 2 and 11; a later claim replaces an earlier one.
    int CollectObject(CObjectEntry* entry) override;
    // Sub-index 2, then sub-index 11 (the file's or the derived one), one progress step each.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    // Sub-index 11 made from sub-index 2: its 4-byte value shifted right by 8, low 16 bits.
    std::unique_ptr<CObjectEntry> DeriveFromSubIndex2() const;

    CObjectEntry* m_subIndex2 = nullptr;
    CObjectEntry* m_subIndex11 = nullptr;
    // The derived sub-index 11, which m_subIndex11 then points to.
    std::unique_ptr<CObjectEntry> m_derived;
};
