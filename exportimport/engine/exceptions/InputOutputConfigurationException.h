// CInputOutputConfigurationException: the claimed sub-entries of one input or output
// configuration object of the Kora4, Quel, Torv, Vinto, Brel and Prax2 drives. Before the file's
// values are written, every sub-entry of the device that will change, and every sub-entry that
// the file does not give, is set to 255 (no function), so that no function stands in two
// sub-entries at once.
#pragma once

#include "exportimport/engine/exceptions/IndexGroup.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CExportImportCommunicationWrapper;
class CObjectEntry;
class CParameterException;
class CParameterProcessBase;

class CInputOutputConfigurationException : public CIndexGroup<CObjectEntry>
{
public:
    // The value of a sub-entry without a function.
    static constexpr uint8_t kUnassigned = 255;
    // The highest sub-index that may stand for an input or output the file does not give.
    static constexpr uint8_t kHighestSubIndex = 126;

    CInputOutputConfigurationException(uint16_t index, CExportImportCommunicationWrapper* wrapper,
                                       CParameterException* owner);
    CInputOutputConfigurationException(const CInputOutputConfigurationException&) = delete;
    CInputOutputConfigurationException& operator=(const CInputOutputConfigurationException&) = delete;
    virtual ~CInputOutputConfigurationException();

    // Prepare, then WriteEntries.
    int Write(CParameterProcessBase* job, uint32_t& counter, const std::atomic<int>& runFlag);
    // Reads the device's values of the claimed entries; when all could be read, the sub-entries
    // the file does not give are unassigned; then every sub-entry whose device value differs from
    // the file's is. With a progress position, each write of 255 is one step on from it.
    int Prepare(CParameterProcessBase* job = nullptr, uint32_t* position = nullptr);
    // The claimed entries from sub-index 1 with the file's values while the run flag is set, one
    // progress step each; the result is also that of the preparation.
    int WriteEntries(CParameterProcessBase* job, uint32_t& counter, const std::atomic<int>& runFlag, int prepared);

protected:
    // The entry's value when it is one byte.
    virtual bool ReadByte(const CObjectEntry& entry, uint8_t* value) const;

private:
    // 255 into the device's sub-entry (whatever the run flag); the entry keeps its own value.
    int WriteUnassigned(CObjectEntry* entry);
    // Unassigns the device's sub-entries (up to its sub-index 0's count) that no claimed entry
    // names; always 1.
    int UnassignMissingSubentries();
    bool IsClaimed(uint8_t subIndex) const;

    // The device's values of the claimed entries, during a preparation.
    std::vector<std::unique_ptr<CObjectEntry>> m_deviceCopies;
    // The progress of the preparation under way (none: no steps).
    CParameterProcessBase* m_progressJob = nullptr;
    uint32_t* m_progressPosition = nullptr;
};
