/*
 * Writes the two sub-indices 2 and 11 of one encoder object, in that order. CollectObject keeps
 * borrowed pointers to the file's entries, and Execute writes them, deriving sub-index 11 first
 * when it is needed and absent. Execute ends with Reset, so a further run needs its entries
 * collected again.
 */
#include "exportimport/engine/exceptions/Kora4SsiAbsoluteEncoderException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

CKora4SsiAbsoluteEncoderException::CKora4SsiAbsoluteEncoderException() = default;

CKora4SsiAbsoluteEncoderException::~CKora4SsiAbsoluteEncoderException() = default;

int CKora4SsiAbsoluteEncoderException::Reset()
{
    m_subIndex2 = nullptr;
    m_subIndex11 = nullptr;
    // The pointers are cleared first because m_subIndex11 may point into the entry freed here.
    m_derived.reset();
    return ResetCount();
}

int CKora4SsiAbsoluteEncoderException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() != kEncoderObject ||
        (entry->GetSubIndex() != 2 && entry->GetSubIndex() != 11))
    {
        return 0;
    }
    (entry->GetSubIndex() == 2 ? m_subIndex2 : m_subIndex11) = entry;
    AddCount();
    return 1;
}

std::unique_ptr<CObjectEntry> CKora4SsiAbsoluteEncoderException::DeriveFromSubIndex2() const
{
    auto derived = std::make_unique<CObjectEntry>();
    derived->Assign(*m_subIndex2);
    derived->SetSubIndex(11);
    const std::vector<uint8_t>& value = m_subIndex2->m_value;
    if (value.size() == 4)
    {
        // Little-endian v becomes (v >> 8) & 0xFFFF.
        derived->m_value = {value[1], value[2], 0, 0};
    }
    return derived;
}

int CKora4SsiAbsoluteEncoderException::Execute(CParameterProcessBase* job, uint32_t& position,
                                               const std::atomic<int>& runFlag)
{
    uint32_t step = position;
    position += m_count;
    int result = 0;
    if (m_wrapper != nullptr)
    {
        result = 1;
        // A failed write turns the result to 0 for good, yet the next write is still attempted.
        const auto write = [&](CObjectEntry* entry) {
            result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, step) ? result : 0;
        };
        if (m_subIndex2 != nullptr)
        {
            write(m_subIndex2);
        }
        uint16_t software = 0;
        uint32_t code = 0;
        // The version query runs only when sub-index 2 is there to derive from, and a failed query
        // derives nothing.
        if (m_subIndex11 == nullptr && m_subIndex2 != nullptr &&
            m_wrapper->GetDeviceVersions(&software, nullptr, nullptr, nullptr, &code) &&
            software >= kFirstDerivingVersion)
        {
            m_derived = DeriveFromSubIndex2();
            m_subIndex11 = m_derived.get();
        }
        if (m_subIndex11 != nullptr)
        {
            write(m_subIndex11);
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
