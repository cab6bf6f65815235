/*
 * Fills the byte records that a slave controller reads from its registers. Callers name a sync
 * manager or FMMU by its text, and the matching record is rebuilt in full through PutLittleEndian,
 * so its bytes do not depend on the host's byte order. GetSyncManagerWord does the reverse and
 * folds a record back into one number. A text that matches no name is dropped without a report.
 */
#include "parameters/description/EsiDevice.h"

namespace
{
template <size_t Size>
void PutLittleEndian(std::array<uint8_t, Size>& record, size_t offset, uint64_t value, size_t size)
{
    // Lowest byte first: 0x00010000 in 4 bytes is stored as 00 00 01 00. The index is not checked,
    // so offset + size must stay within Size.
    for (size_t i = 0; i < size; ++i)
    {
        record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The fixed FMMU record: logical start 0x00010000, 20 bytes, bits 0 to 7, the physical start and
// type given, physical bit 0, active.
CEsiDevice::FmmuRecord MakeFmmu(uint16_t physicalStart, uint8_t type)
{
    CEsiDevice::FmmuRecord record{};
    PutLittleEndian(record, 0, 0x00010000, 4);
    PutLittleEndian(record, 4, 20, 2);
    record[6] = 0;
    record[7] = 7;
    PutLittleEndian(record, 8, physicalStart, 2);
    record[10] = 0;
    record[11] = type;
    record[12] = 1;
    return record;
}

constexpr uint16_t kOutputsPhysicalStart = 0x1800;
constexpr uint16_t kInputsPhysicalStart = 0x1C00;
constexpr uint8_t kFmmuWrite = 2;
constexpr uint8_t kFmmuRead = 1;
}

CEsiDevice::CEsiDevice() = default;

CEsiDevice::~CEsiDevice() = default;

void CEsiDevice::CopyFrom(const CEsiDevice& other)
{
    if (&other == this)
    {
        return;
    }
    m_productCode = other.m_productCode;
    m_revisionNumber = other.m_revisionNumber;
    m_syncManagers = other.m_syncManagers;
    m_outputsFmmu = other.m_outputsFmmu;
    m_inputsFmmu = other.m_inputsFmmu;
    m_bootStrap = other.m_bootStrap;
}

void CEsiDevice::SetSyncManager(CStdStr text, uint16_t length, uint16_t startAddress, uint8_t control, uint8_t enable)
{
    static const char* const kNames[] = {"MBoxOut", "MBoxIn", "Outputs", "Inputs"};
    for (size_t number = 0; number < m_syncManagers.size(); ++number)
    {
        // The position of a name in kNames is the number of its record, so the order must stay
        // that of kMailboxOut to kInputs.
        if (text == kNames[number])
        {
            SyncManagerRecord& record = m_syncManagers[number];
            PutLittleEndian(record, 0, startAddress, 2);
            PutLittleEndian(record, 2, length, 2);
            record[4] = control;
            record[5] = 0;
            record[6] = enable;
            record[7] = 0;
            return;
        }
    }
}

uint64_t CEsiDevice::GetSyncManagerWord(int number) const
{
    const SyncManagerRecord& record = GetSyncManager(number);
    uint64_t word = 0;
    // Going from byte 7 down to byte 0 leaves record[0] in the lowest bits: bytes 00 18 in front
    // give 0x1800 there.
    for (size_t i = record.size(); i-- > 0;)
    {
        word = word << 8 | record[i];
    }
    return word;
}

void CEsiDevice::SetFmmu(CStdStr text)
{
    if (text == "Outputs")
    {
        m_outputsFmmu = MakeFmmu(kOutputsPhysicalStart, kFmmuWrite);
    }
    else if (text == "Inputs")
    {
        m_inputsFmmu = MakeFmmu(kInputsPhysicalStart, kFmmuRead);
    }
}
