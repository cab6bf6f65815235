// CParameterSetEntry, CParameterSet and CLayerParameterSet: named byte values (the settings of
// a gateway, the layer settings that travel down with a command), looked up by name without
// regard to case; a layer set adds the number of the layer that reads it.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class CParameterSetEntry
{
public:
    virtual ~CParameterSetEntry() = default;

    // Name, type, default value and value.
    virtual void Assign(const CParameterSetEntry& source);
    // Same name (case-sensitive) and same value bytes; type and default are not compared.
    virtual bool IsEqual(const CParameterSetEntry& other) const;

    // Replace the block by a copy of the bytes; null data or size 0 leave it empty (false).
    bool SetDefaultValue(const void* data, uint32_t size);
    bool SetValue(const void* data, uint32_t size);
    // Name, type 0 and the text's bytes (without terminator) as the default value.
    bool InitFromText(const CStdStr& name, const CStdStr& text);

    void SetName(const CStdStr& name)
    {
        m_name = name;
        ChangeVersion();
    }
    const CStdStr& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    const std::vector<uint8_t>& GetDefaultValue() const { return m_defaultValue; }
    const std::vector<uint8_t>& GetValue() const { return m_value; }
    // A stamp of the name, type, default and value, unique in the process: it is new whenever one
    // of them is written and is taken over by Assign, so that two entries with the same stamp hold
    // the same contents (a fresh entry has stamp 0, as every fresh entry holds the same). A caller
    // that copied an entry tells with one compare whether the original is still the same.
    uint64_t GetVersion() const { return m_version; }

private:
    void ChangeVersion();

    CStdStr m_name;
    int m_type = 0;
    std::vector<uint8_t> m_defaultValue;
    std::vector<uint8_t> m_value;
    uint64_t m_version = 0;
};

class CParameterSet
{
public:
    CParameterSet();
    CParameterSet(const CParameterSet&) = delete;
    CParameterSet& operator=(const CParameterSet&) = delete;
    virtual ~CParameterSet() = default;

    // Replaces every entry by copies of the source's entries, in order.
    virtual void Assign(const CParameterSet& source);
    // The entries compared pairwise in order; sets of different sizes are not equal.
    virtual bool IsEqual(const CParameterSet& other) const;
    virtual std::unique_ptr<CParameterSet> Clone() const;

    // The first entry whose name equals the given one without regard to case, or null.
    CParameterSetEntry* FindEntry(const CStdStr& name) const;
    // Appends an entry with the bytes as its default value and no value yet; false and nothing
    // added when the name exists already. Callers follow with SetValue of the same bytes.
    bool AddEntry(const CStdStr& name, const void* data, uint32_t size);
    bool AddTextEntry(const CStdStr& name, const CStdStr& text);
    // Removes the first entry whose name equals the given one exactly (case-sensitive).
    bool RemoveEntry(const CStdStr& name);

    // True only when the entry has a value of exactly size bytes; nothing copied otherwise.
    bool GetValue(const CStdStr& name, void* buffer, uint32_t size) const;
    // The value's bytes one character each (zero bytes included); false for a missing entry.
    bool GetValueText(const CStdStr& name, CStdStr& text) const;
    bool SetValue(const CStdStr& name, const void* data, uint32_t size);
    // The text's bytes without terminator; an empty text clears the value and answers false.
    bool SetValueText(const CStdStr& name, const CStdStr& text);

    bool DeleteAllEntries();
    size_t GetEntryCount() const { return m_entries.size(); }
    CParameterSetEntry* GetEntry(size_t position) const
    {
        return position < m_entries.size() ? m_entries[position].get() : nullptr;
    }

    // A stamp of the list of entries, unique in the process: it is new whenever an entry is
    // added, removed or replaced (an entry's name is set before it joins the set), so that a
    // lookup by name can keep the position it found until then (CSettingLookup).
    uint64_t GetLayout() const { return m_layout; }
    // The value of the entry when it has exactly size bytes (copied into the buffer), as GetValue.
    static bool CopyValue(const CParameterSetEntry* entry, void* buffer, uint32_t size)
    {
        if (entry == nullptr || entry->GetValue().empty() || buffer == nullptr || size != entry->GetValue().size())
        {
            return false;
        }
        std::memcpy(buffer, entry->GetValue().data(), size);
        return true;
    }

private:
    // Gives the list a new stamp.
    void ChangeLayout();

    std::vector<std::unique_ptr<CParameterSetEntry>> m_entries;
    uint64_t m_layout = 0;
};

class CLayerParameterSet : public CParameterSet
{
public:
    // A CLayerParameterSet with the same entries and layer.
    std::unique_ptr<CParameterSet> Clone() const override;
    virtual void AssignLayerSet(const CLayerParameterSet& source);
    virtual bool IsEqualLayerSet(const CLayerParameterSet& other) const;

    int GetLayer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

private:
    int m_layer = 0;
};
