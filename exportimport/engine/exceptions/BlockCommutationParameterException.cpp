#include "exportimport/engine/exceptions/BlockCommutationParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include <vector>

namespace
{
struct SAddress
{
    uint16_t index;
    uint8_t subIndex;
};

constexpr SAddress kAddresses[] = {{0x2210, 1}, {0x2210, 2}, {0x607F, 0}, {0x6081, 0},
                                   {0x6402, 0}, {0x6410, 3}, {0x6410, 4}};

constexpr uint16_t kKindWithoutSubIndex1 = 3;
} // namespace

int CBlockCommutationParameterException::Reset()
{
    m_slots.fill(nullptr);
    return ResetCount();
}

int CBlockCommutationParameterException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr)
    {
        return 0;
    }
    for (int slot = 0; slot < kObjectCount; ++slot)
    {
        if (kAddresses[slot].index == entry->GetIndex() && kAddresses[slot].subIndex == entry->GetSubIndex())
        {
            m_slots[slot] = entry;
            return AddCount();
        }
    }
    return 0;
}

int CBlockCommutationParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                 const std::atomic<int>& runFlag)
{
    uint32_t step = position;
    position += m_count;
    uint16_t hardwareVersion = 0;
    int result = m_wrapper != nullptr && m_wrapper->GetHardwareVersion(hardwareVersion, nullptr) ? 1 : 0;
    if (result != 0)
    {
        CObjectEntry* kind = m_slots[k2210Sub2];
        const bool twoBytes = kind != nullptr && kind->m_value.size() == 2;
        const uint16_t fileKind = twoBytes ? static_cast<uint16_t>(kind->m_value[0] | kind->m_value[1] << 8) : 0;
        const auto write = [&](EObject object, bool counted) {
            if (m_slots[object] == nullptr || (object == k2210Sub1 && fileKind == kKindWithoutSubIndex1))
            {
                return;
            }
            if (!WriteReported(*this, m_wrapper, m_slots[object], &runFlag))
            {
                result = 0;
            }
            if (counted)
            {
                UpdateProgress(job, ++step);
            }
        };
        if (hardwareVersion < kSecondOrderHardware)
        {
            for (EObject object : {k6402, k2210Sub2, k6410Sub3, k2210Sub1, k607F, k6410Sub4, k6081})
            {
                write(object, true);
            }
        }
        else
        {
            // The file's bytes go back in place of the 1, so a value of another size reaches the
            // wrapper as the file has it (and is refused there) instead of as a made-up number.
            const std::vector<uint8_t> fileBytes = kind != nullptr ? kind->m_value : std::vector<uint8_t>{};
            if (twoBytes)
            {
                kind->m_value = {1, 0};
                write(k2210Sub2, false);
                kind->m_value = fileBytes;
            }
            for (EObject object : {k6410Sub3, k2210Sub1, k6402, k2210Sub2, k607F, k6410Sub4, k6081})
            {
                write(object, true);
            }
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
