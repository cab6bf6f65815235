/*
 * Holds what a trigger condition writes to the device and where, with its low, high and mask
 * values as separate objects. A value gets its content from SetDefault or SetValue, both of which
 * parse literals through ParseText, or names an attribute by id. The id and the bound attribute
 * are separate: copying and archiving carry the id only, so BindAttribute has to be called again
 * on the result. Optional members exist after construction or loading only where created, and
 * Clear deletes them, so callers must check for null.
 */
#include "parameters/description/TriggerCondition.h"

#include "core/archive/Archive.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterValue.h"

// --- CTriggerConditionValue ---

CTriggerConditionValue::CTriggerConditionValue() : m_value(std::make_unique<CParameterValue>())
{
}

CTriggerConditionValue::~CTriggerConditionValue()
{
    UnbindAttribute();
}

// Returns 1 if it had to create the value and 0 if one was there, which is not a failure.
int CTriggerConditionValue::EnsureValue()
{
    if (m_value)
    {
        return 0;
    }
    m_value = std::make_unique<CParameterValue>();
    return 1;
}

// Leaves the value object null, unlike the constructor. SetDefault then stores its target but
// returns 0 until EnsureValue or SetValue has made a new one.
void CTriggerConditionValue::Clear()
{
    m_valueText.clear();
    m_attributeId.clear();
    m_value.reset();
    m_target.Clear();
    UnbindAttribute();
}

void CTriggerConditionValue::CopyFrom(const CTriggerConditionValue& other)
{
    if (&other == this)
    {
        return;
    }
    Clear();
    m_valueText = other.m_valueText;
    m_attributeId = other.m_attributeId;
    m_target.CopyFrom(other.m_target);
    if (other.m_value)
    {
        m_value = std::make_unique<CParameterValue>();
        m_value->CopyFrom(*other.m_value);
    }
}

CTriggerConditionValue* CTriggerConditionValue::Clone() const
{
    auto* clone = new CTriggerConditionValue();
    clone->CopyFrom(*this);
    return clone;
}

// Needs a non-null m_value, which both callers see to. The raw text is kept even when parsing
// fails, and the data type is applied only if the type name and the text were both accepted.
int CTriggerConditionValue::ParseText(const CStdStr& text, const CStdStr& encoding)
{
    m_valueText = text;
    CParameterSimpleDataType dword;
    const int typed = dword.SetTypeName("DWORD");
    const int stored = m_value->SetValueText(text, encoding);
    return typed && stored && m_value->SetDataType(&dword) ? 1 : 0;
}

int CTriggerConditionValue::SetDefault(const CParameterReference& target, const CStdStr& text,
                                       const CStdStr& encoding)
{
    // The target is taken over before the text is looked at, so a result of 0 can still mean a
    // changed target.
    m_target.CopyFrom(target);
    if (text.empty() || !m_value)
    {
        return 0;
    }
    return ParseText(text, encoding);
}

// Text wins over the attribute id: with text "5" and id "A", the id argument is ignored. With an
// id alone, the fresh value stays unfilled and only the id is recorded; the pointer is set by
// BindAttribute.
int CTriggerConditionValue::SetValue(const CStdStr& text, const CStdStr& encoding, const CStdStr& attributeId)
{
    m_valueText.clear();
    m_value = std::make_unique<CParameterValue>();
    if (!text.empty())
    {
        return ParseText(text, encoding);
    }
    if (!attributeId.empty())
    {
        m_attributeId = attributeId;
        return 1;
    }
    return 0;
}

int CTriggerConditionValue::BindAttribute(CTriggerAttribute* attribute)
{
    if (attribute == nullptr)
    {
        return 0;
    }
    if (m_attribute != attribute)
    {
        // The old attribute has to drop this value first, or it would keep a pointer to it after
        // the move. A null argument returns earlier and leaves the present binding alone.
        UnbindAttribute();
    }
    m_attribute = attribute;
    attribute->AddReferringValue(this);
    return 1;
}

// Called from both ends of the link, by this value's Clear and destructor and by the attribute's
// destructor. Does nothing when no attribute is bound.
void CTriggerConditionValue::UnbindAttribute()
{
    if (m_attribute != nullptr)
    {
        m_attribute->RemoveReferringValue(this);
        m_attribute = nullptr;
    }
}

void CTriggerConditionValue::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_valueText);
            ArchiveLists::Field(archive, m_attributeId);
            m_target.Serialize(archive);
            ArchiveLists::Optional(archive, m_value);
        },
        [&] { Clear(); });
}

// --- CTriggerCondition ---

CTriggerCondition::CTriggerCondition()
    : m_modeEnumEntry(std::make_unique<CParameterEnumEntry>()),
      m_low(std::make_unique<CTriggerConditionValue>()),
      m_high(std::make_unique<CTriggerConditionValue>()),
      m_mask(std::make_unique<CTriggerConditionValue>())
{
}

CTriggerCondition::~CTriggerCondition() = default;

// Returns the plain members to their initial values, but the mode entry and the three values
// become null where the constructor had created them. Deleting the values also unbinds them from
// their attributes.
void CTriggerCondition::Clear()
{
    m_uniqueID.clear();
    m_modeEnumId.clear();
    m_watchedParameter.reset();
    m_watchedChannel.reset();
    m_modeEnumEntry.reset();
    m_low.reset();
    m_high.reset();
    m_mask.reset();
    m_variableTarget.Clear();
    m_modeTarget.Clear();
    m_usesSelectedChannel = 0;
    m_usesSelectedParameter = 0;
    m_bufferKind = 1;
}

namespace
{
template <class T>
void CloneOptional(std::unique_ptr<T>& object, const std::unique_ptr<T>& other)
{
    // Clone returns an owning raw pointer, which reset takes over; a null source clears the
    // destination.
    object.reset(other ? other->Clone() : nullptr);
}
}

CTriggerCondition& CTriggerCondition::CopyFrom(const CTriggerCondition& other)
{
    if (&other == this)
    {
        return *this;
    }
    Clear();
    m_uniqueID = other.m_uniqueID;
    CloneOptional(m_watchedParameter, other.m_watchedParameter);
    ArchiveLists::CopyOptional(m_watchedChannel, other.m_watchedChannel);
    m_usesSelectedChannel = other.m_usesSelectedChannel;
    m_usesSelectedParameter = other.m_usesSelectedParameter;
    m_variableTarget.CopyFrom(other.m_variableTarget);
    m_modeEnumId = other.m_modeEnumId;
    CloneOptional(m_modeEnumEntry, other.m_modeEnumEntry);
    m_modeTarget.CopyFrom(other.m_modeTarget);
    CloneOptional(m_low, other.m_low);
    CloneOptional(m_high, other.m_high);
    CloneOptional(m_mask, other.m_mask);
    m_bufferKind = other.m_bufferKind;
    return *this;
}

// Adds to the vector without emptying it, so several conditions can be collected into one list.
// With low and mask present and high null, two pointers are added. They stay owned by the
// condition and dangle after Clear, CopyFrom or loading.
int CTriggerCondition::CollectValues(std::vector<CTriggerConditionValue*>* values)
{
    for (CTriggerConditionValue* value : {m_low.get(), m_high.get(), m_mask.get()})
    {
        if (value != nullptr)
        {
            values->push_back(value);
        }
    }
    return 1;
}

void CTriggerCondition::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            // This sequence is the archive layout and follows neither the member declarations nor
            // CopyFrom. A new member has to be added here, in CopyFrom and in Clear.
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Optional(archive, m_watchedParameter);
            m_variableTarget.Serialize(archive);
            ArchiveLists::Optional(archive, m_watchedChannel);
            ArchiveLists::Field(archive, m_usesSelectedChannel);
            ArchiveLists::Field(archive, m_usesSelectedParameter);
            ArchiveLists::Optional(archive, m_modeEnumEntry);
            ArchiveLists::Field(archive, m_modeEnumId);
            m_modeTarget.Serialize(archive);
            ArchiveLists::Optional(archive, m_low);
            ArchiveLists::Optional(archive, m_high);
            ArchiveLists::Optional(archive, m_mask);
            ArchiveLists::Field(archive, m_bufferKind);
        },
        [&] { Clear(); });
}
