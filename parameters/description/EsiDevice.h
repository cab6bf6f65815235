// CEsiDevice: the EtherCAT slave data of a device description ("esiDevice"): product code and
// revision, the four sync manager records (8 bytes each in the slave controller's register
// layout) and the two FMMU records (16 bytes each), and the boot-strap mailbox word.
#pragma once

#include "core/text/StdStr.h"

#include <array>
#include <cstdint>

class CEsiDevice
{
public:
    static constexpr int kMailboxOut = 0;
    static constexpr int kMailboxIn = 1;
    static constexpr int kOutputs = 2;
    static constexpr int kInputs = 3;
    using SyncManagerRecord = std::array<uint8_t, 8>;
    using FmmuRecord = std::array<uint8_t, 16>;

    CEsiDevice();
    virtual ~CEsiDevice();
    CEsiDevice(const CEsiDevice&) = delete;
    CEsiDevice& operator=(const CEsiDevice&) = delete;

    void CopyFrom(const CEsiDevice& other);
    // "MBoxOut", "MBoxIn", "Outputs" or "Inputs" (exactly) replaces that record by start address,
    // length, control, status 0, enable, PDI control 0; any other text changes nothing.
    void SetSyncManager(CStdStr text, uint16_t length, uint16_t startAddress, uint8_t control, uint8_t enable);
    // "Outputs" or "Inputs" (exactly) sets that FMMU record to its fixed values; any other text
    // changes nothing.
    void SetFmmu(CStdStr text);

    uint32_t GetProductCode() const { return m_productCode; }
    void SetProductCode(uint32_t productCode) { m_productCode = productCode; }
    uint32_t GetRevisionNumber() const { return m_revisionNumber; }
    void SetRevisionNumber(uint32_t revisionNumber) { m_revisionNumber = revisionNumber; }
    // The record of sync manager 0 to 3 (kMailboxOut .. kInputs).
    const SyncManagerRecord& GetSyncManager(int number) const { return m_syncManagers.at(static_cast<size_t>(number)); }
    // The record read as one little-endian word: enable << 48 | control << 32 | length << 16 | start.
    uint64_t GetSyncManagerWord(int number) const;
    const FmmuRecord& GetOutputsFmmu() const { return m_outputsFmmu; }
    const FmmuRecord& GetInputsFmmu() const { return m_inputsFmmu; }
    uint64_t GetBootStrap() const { return m_bootStrap; }
    void SetBootStrap(uint64_t bootStrap) { m_bootStrap = bootStrap; }

private:
    uint32_t m_productCode = 0;
    uint32_t m_revisionNumber = 0;
    std::array<SyncManagerRecord, 4> m_syncManagers{};
    FmmuRecord m_outputsFmmu{};
    FmmuRecord m_inputsFmmu{};
    uint64_t m_bootStrap = 0;
};
