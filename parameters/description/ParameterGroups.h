// The parameter groups of a device description ("parameterGroupList"): CParameterGroupRange, a
// range of object indices and sub-indices; CParameterGroup, a named group for one kind of access
// whose members are named by uniqueID or fall into its ranges, and which builds its member list
// from a dictionary; CParameterGroups, the groups in document order.
#pragma once

#include "parameters/model/Labels.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CParameterDictionary;
class CParameterEntryBase;

class CParameterGroupRange
{
public:
    static constexpr uint8_t kDefaultLastSubIndex = 255;

    CParameterGroupRange();
    virtual ~CParameterGroupRange();
    CParameterGroupRange(const CParameterGroupRange&) = delete;
    CParameterGroupRange& operator=(const CParameterGroupRange&) = delete;

    bool Set(const CStdStr& uniqueID, uint16_t startIndex, uint8_t startSubIndex, uint16_t lastIndex,
             uint8_t lastSubIndex);
    void CopyFrom(const CParameterGroupRange& other);
    // index * 65536 + sub-index of the start and of the end.
    uint32_t GetLowerBound() const { return static_cast<uint32_t>(m_startIndex) << 16 | m_startSubIndex; }
    uint32_t GetUpperBound() const { return static_cast<uint32_t>(m_lastIndex) << 16 | m_lastSubIndex; }

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    uint16_t GetStartIndex() const { return m_startIndex; }
    uint8_t GetStartSubIndex() const { return m_startSubIndex; }
    uint16_t GetLastIndex() const { return m_lastIndex; }
    uint8_t GetLastSubIndex() const { return m_lastSubIndex; }

private:
    CStdStr m_uniqueID;
    uint16_t m_startIndex = 0;
    uint8_t m_startSubIndex = 0;
    uint16_t m_lastIndex = 0;
    uint8_t m_lastSubIndex = 0;
};

class CParameterGroup
{
public:
    // Kinds of access.
    static constexpr int32_t kFilter = 1;
    static constexpr int32_t kController = 2;
    static constexpr int32_t kAxis = 3;
    static constexpr int32_t kAxisStartup = 4;
    static constexpr int32_t kAxisTuning = 5;
    using MemberIdentifiers = std::map<CStdStr, int32_t, CStdStrLess>;
    using PositionedRange = std::pair<std::unique_ptr<CParameterGroupRange>, int32_t>;

    CParameterGroup();
    virtual ~CParameterGroup();
    CParameterGroup(const CParameterGroup&) = delete;
    CParameterGroup& operator=(const CParameterGroup&) = delete;

    // Empties all but the fixed-order flag and the members.
    void Reset();
    // The members are not copied: a fresh copy has none until BuildParameterList.
    void CopyFrom(const CParameterGroup& other);
    // "Filter" 1 .. "AxisTuning" 5 (exactly); any other text stores 0 and answers false.
    bool SetKindOfAccess(const CStdStr& text);
    // 1 for exactly "Fixed", else 0.
    void SetOrder(const CStdStr& text) { m_fixedOrder = text == "Fixed" ? 1 : 0; }
    // Stores a copy of the range with its position among the group's children.
    bool AddRange(const CParameterGroupRange& range, int32_t position);
    // Names a member by uniqueID at that position (a later position replaces an earlier one).
    void SetMemberPosition(const CStdStr& uniqueIDRef, int32_t position) { m_memberIdentifiers[uniqueIDRef] = position; }
    // The dictionary's entries that belong to the group, each once, in dictionary order; they are
    // borrowed from the dictionary and valid as long as it is.
    bool BuildParameterList(const CParameterDictionary& dictionary);
    // Named by uniqueID, or its index * 65536 within a range.
    bool IsMember(const CParameterEntryBase* entry) const;

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    int32_t GetKindOfAccess() const { return m_kindOfAccess; }
    int32_t GetFixedOrder() const { return m_fixedOrder; }
    CLabels& GetLabels() { return m_labels; }
    const MemberIdentifiers& GetMemberIdentifiers() const { return m_memberIdentifiers; }
    const std::vector<PositionedRange>& GetRanges() const { return m_ranges; }
    const std::vector<CParameterEntryBase*>& GetMembers() const { return m_members; }

private:
    CStdStr m_uniqueID;
    int32_t m_kindOfAccess = 0;
    int32_t m_fixedOrder = 0;
    CLabels m_labels;
    MemberIdentifiers m_memberIdentifiers;
    std::vector<PositionedRange> m_ranges;
    std::vector<CParameterEntryBase*> m_members;  // borrowed from the dictionary
};

class CParameterGroups
{
public:
    CParameterGroups();
    virtual ~CParameterGroups();
    CParameterGroups(const CParameterGroups&) = delete;
    CParameterGroups& operator=(const CParameterGroups&) = delete;

    void CopyFrom(const CParameterGroups& other);
    void RemoveAll();

    std::vector<std::unique_ptr<CParameterGroup>>& Groups() { return m_groups; }
    const std::vector<std::unique_ptr<CParameterGroup>>& Groups() const { return m_groups; }

private:
    std::vector<std::unique_ptr<CParameterGroup>> m_groups;
};
