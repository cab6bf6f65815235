// CMappingObjectException: the common part of the rules for objects that accept new sub-entries
// only while their sub-index 0 (the number of valid sub-entries) is 0: PDO mappings and sync
// manager PDO assignments. It claims every sub-index of the objects its member names and writes
// each object after the plain download as the standard asks: sub-index 0 set to 0, then the
// sub-entries in the order they were claimed, then sub-index 0 with the file's value. TEntry is
// the kind of dictionary entry (object entries, or the parameters of a parameter dictionary).
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <cstdint>
#include <memory>
#include <vector>

template <class TEntry>
class CMappingObjectException : public CParameterException
{
public:
    // The claimed entries of one object index and their writing.
    class CMappingObject
    {
    public:
        CMappingObject(uint16_t index, CExportImportCommunicationWrapper* wrapper, CMappingObjectException* owner);

        uint16_t GetIndex() const { return m_index; }
        const std::vector<TEntry*>& GetEntries() const { return m_entries; }
        void AddEntry(TEntry* entry) { m_entries.push_back(entry); }
        // Sub-index 0 = 0, the sub-entries, sub-index 0 = the file's value, while the run flag
        // stays set; a failed write is reported and ends the object's writing. A file that gives
        // no value for the count, or none for an entry the count names, writes nothing of the
        // object: one report line ("Bad file content") and the result 0. A file that gives no
        // value at all for the object writes nothing, with the result 1. The sub-entries and the
        // final write each take one step of the counter.
        int Write(CParameterProcessBase* job, uint32_t& counter, const std::atomic<int>& runFlag);

    private:
        uint16_t m_index;
        CExportImportCommunicationWrapper* m_wrapper;
        CMappingObjectException* m_owner;
        std::vector<TEntry*> m_entries;
    };

    // The PDO mapping objects (0x1600 to 0x17FF, 0x1A00 to 0x1BFF) and the sync manager PDO
    // assignments (0x1C12, 0x1C13).
    static bool IsPdoMappingIndex(uint16_t index);
    static bool IsSyncManagerAssignmentIndex(uint16_t index);

    int Reset() override;
    // The objects in the order their first entry was claimed.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

    const std::vector<std::unique_ptr<CMappingObject>>& GetMappingObjects() const { return m_objects; }

protected:
    // Whether the member handles the object of that index.
    virtual bool IsClaimedIndex(uint16_t index) const = 0;
    // Claims an entry of a handled index, whatever its sub-index.
    int Claim(TEntry* entry);

private:
    std::vector<std::unique_ptr<CMappingObject>> m_objects;
};
