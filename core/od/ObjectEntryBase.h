// CObjectEntryBase: what every entry of an object dictionary has, a plain entry (CObjectEntry)
// as well as one that groups the sub-entries of an index (CStructuredObjectEntry): index, object
// type, name, user levels, the filter that decides whether it is listed, and its archive and XML
// forms.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>

class CArchive;
class CObjectEntry;
class CObjectFilter;
class XML_PARSER;

class CObjectEntryBase
{
public:
    CObjectEntryBase();
    CObjectEntryBase(const CObjectEntryBase&) = delete;
    CObjectEntryBase& operator=(const CObjectEntryBase&) = delete;

    // Sets the class tag to the concrete class's name.
    virtual void InitClassName() = 0;
    // True when the UserLevels text contains the text (case-sensitive).
    virtual bool HasUserLevel(CStdStr userLevel) const;
    // The filter is not owned.
    virtual bool SetFilter(CObjectFilter* filter);
    // The index as "0x%.4X".
    virtual bool GetIndexText(CStdStr* text) const;
    virtual uint16_t GetIndex() const;
    // The plain entry of this index and subindex held by this entry, or null.
    virtual CObjectEntry* Find(uint16_t index, uint8_t subIndex);
    // The number of plain entries this entry stands for.
    virtual int GetObjectCount() const;
    // True when the filter accepts the name and, unless it accepts all, lists the index.
    virtual bool PassesFilter() const;
    // A new entry of the same class with the same contents (sharing the filter), or null.
    virtual std::unique_ptr<CObjectEntryBase> Clone() const;
    // Copies filter, index, name, object type and user levels (not the class tag).
    virtual bool CopyBase(const CObjectEntryBase& other);
    // Index and object type 0, name and user levels empty (the filter is kept).
    virtual bool Clear();
    // Frees the value; false here, as a base part has none.
    virtual bool ClearValue();
    virtual void SortSubEntries();
    // Appends the entry's element under the document's current element; false here.
    virtual bool WriteXml(XML_PARSER* document) const;
    virtual ~CObjectEntryBase();
    // Stores or loads the base part. Loading clears the whole entry first; a version other than 2
    // raises CArchiveException (bad schema), as does malformed data (end of file).
    virtual void Serialize(CArchive& archive);

    // Case-insensitive comparison with the class tag.
    bool IsKindOf(CStdStr className) const;
    const CStdStr& GetClassTag() const { return m_classTag; }
    void SetName(CStdStr name);
    void SetIndex(uint16_t index);
    // Optional "0x", at most four hexadecimal digits; on failure index 0 and false.
    bool SetIndexText(CStdStr text);
    // Decimal; on failure object type 0 and false.
    bool SetObjectTypeText(CStdStr text);

    CObjectFilter* m_filter;
    uint16_t m_index;
    // The CANopen object code, taken as it was read.
    uint8_t m_objectType;
    CStdStr m_parameterName;
    // User-level names, tested by substring.
    CStdStr m_userLevels;

protected:
    // The archive version of every part of an entry.
    static constexpr int32_t kArchiveVersion = 2;

    // After an element was appended: its parent becomes current again, or the document's first
    // element when it was appended at the top level.
    static void CloseXmlElement(XML_PARSER* document);

    CStdStr m_classTag;
};
