/*
 * Builds the text parts of a user message, copies them, archives them and fetches their texts. The
 * base class does nothing and returns empty results; the label class reads its own labels, while
 * the two reference classes look up the entry their reference is bound to. CreateByClassName ties
 * it together: both cloning and loading a message go from a class name to an empty element, then
 * fill it with CopyFrom or Serialize. A new element class therefore has to be added there too, or
 * clones leave it out and loads fail.
 */
#include "parameters/description/UserMessage.h"

#include "core/archive/Archive.h"
#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterStructDataType.h"

// --- CUserMessageElement ---

CUserMessageElement::CUserMessageElement(CStdStr className) : m_className(std::move(className))
{
}

CUserMessageElement::~CUserMessageElement() = default;

void CUserMessageElement::Reset()
{
}

void CUserMessageElement::Serialize(CArchive&)
{
}

// The base has no copy to offer; a caller must expect null from it.
CUserMessageElement* CUserMessageElement::Clone() const
{
    return nullptr;
}

void CUserMessageElement::CopyFrom(const CUserMessageElement&)
{
}

CStdStr CUserMessageElement::GetText() const
{
    return CStdStr();
}

void CUserMessageElement::CollectReferences(std::vector<CParameterReference*>&)
{
}

std::unique_ptr<CUserMessageElement> CUserMessageElement::CreateByClassName(CStdStr className)
{
    if (className == CUserMessageLabel::kClassName)
    {
        return std::make_unique<CUserMessageLabel>();
    }
    if (className == CUserMessageParamLabel::kClassName)
    {
        return std::make_unique<CUserMessageParamLabel>();
    }
    if (className == CUserMessageVariableLabel::kClassName)
    {
        return std::make_unique<CUserMessageVariableLabel>();
    }
    // Cloning a message skips an element with such a name, while loading one throws.
    return nullptr;
}

// --- CUserMessageLabel ---

CUserMessageLabel::CUserMessageLabel() : CUserMessageElement(kClassName)
{
}

CUserMessageLabel::~CUserMessageLabel() = default;

void CUserMessageLabel::Reset()
{
    m_labels.RemoveAll();
}

void CUserMessageLabel::Serialize(CArchive& archive)
{
    m_labels.Serialize(archive);
}

CUserMessageLabel* CUserMessageLabel::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CUserMessageLabel::CopyFrom(const CUserMessageElement& other)
{
    // An element of another class, or this one itself, leaves the labels unchanged.
    if (const auto* label = dynamic_cast<const CUserMessageLabel*>(&other); label != nullptr && label != this)
    {
        m_labels.CopyFrom(label->m_labels);
    }
}

CStdStr CUserMessageLabel::GetText() const
{
    return m_labels.GetLabel();
}

// --- CUserMessageReferenceLabel ---

CUserMessageReferenceLabel::~CUserMessageReferenceLabel() = default;

void CUserMessageReferenceLabel::Reset()
{
    m_reference.reset();
}

void CUserMessageReferenceLabel::SetReference(const CParameterReference* reference)
{
    // The clone is made before the old reference is freed, so passing this element's own reference
    // works.
    m_reference.reset(reference != nullptr ? reference->Clone() : nullptr);
}

void CUserMessageReferenceLabel::Serialize(CArchive& archive)
{
    ArchiveLists::Optional(archive, m_reference);
}

void CUserMessageReferenceLabel::CopyFrom(const CUserMessageElement& other)
{
    const auto* label = dynamic_cast<const CUserMessageReferenceLabel*>(&other);
    // The cast succeeds for both reference classes, so the names are compared too: a variable
    // label must not take over the reference of a parameter label.
    if (label == nullptr || label == this || label->GetClassName() != GetClassName())
    {
        return;
    }
    SetReference(label->m_reference.get());
}

void CUserMessageReferenceLabel::CollectReferences(std::vector<CParameterReference*>& references)
{
    if (m_reference)
    {
        // The pointer is lent: it ends when the reference is reset, replaced or loaded again.
        references.push_back(m_reference.get());
    }
}

bool CUserMessageReferenceLabel::GetLabelTexts(CStdStr* entryLabel, CStdStr* memberLabel, bool* hasMember) const
{
    const CParameterEntry* entry = m_reference ? m_reference->GetTarget() : nullptr;
    if (entry == nullptr)
    {
        // The outputs stay untouched here, so callers initialise them beforehand.
        return false;
    }
    entry->GetLabelText(entryLabel);
    // An empty name means the whole entry is meant, so no member is searched. A name the entry
    // does not know also ends with hasMember false, but the result is still true.
    const CStdStr& memberName = m_reference->GetVarDeclarationIDRef();
    const CParameterStructVariable* member = memberName.empty() ? nullptr : entry->FindStructMember(memberName);
    *hasMember = member != nullptr;
    if (member != nullptr)
    {
        member->GetLabelText(memberLabel);
    }
    return true;
}

// --- CUserMessageParamLabel and CUserMessageVariableLabel ---

CUserMessageParamLabel::CUserMessageParamLabel() : CUserMessageReferenceLabel(kClassName)
{
}

CUserMessageParamLabel::~CUserMessageParamLabel() = default;

CUserMessageParamLabel* CUserMessageParamLabel::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

CStdStr CUserMessageParamLabel::GetText() const
{
    CStdStr entryLabel;
    CStdStr memberLabel;
    bool hasMember = false;
    if (!GetLabelTexts(&entryLabel, &memberLabel, &hasMember))
    {
        return CStdStr();
    }
    // An entry label "Speed" with a member label "Limit" gives "Speed - Limit"; without a member
    // it is just "Speed".
    return hasMember ? entryLabel + " - " + memberLabel : entryLabel;
}

CUserMessageVariableLabel::CUserMessageVariableLabel() : CUserMessageReferenceLabel(kClassName)
{
}

CUserMessageVariableLabel::~CUserMessageVariableLabel() = default;

CUserMessageVariableLabel* CUserMessageVariableLabel::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

CStdStr CUserMessageVariableLabel::GetText() const
{
    CStdStr entryLabel;
    CStdStr memberLabel;
    bool hasMember = false;
    // The result can be ignored: memberLabel is filled only when a member was found and otherwise
    // stays empty.
    GetLabelTexts(&entryLabel, &memberLabel, &hasMember);
    return memberLabel;
}

// --- CUserMessage ---

CUserMessage::CUserMessage() = default;

CUserMessage::~CUserMessage() = default;

CUserMessage* CUserMessage::Clone() const
{
    auto* clone = new CUserMessage();
    for (const auto& element : m_elements)
    {
        if (auto copy = CUserMessageElement::CreateByClassName(element->GetClassName()))
        {
            copy->CopyFrom(*element);
            clone->m_elements.push_back(std::move(copy));
        }
    }
    return clone;
}

void CUserMessage::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << static_cast<int32_t>(m_elements.size());
        for (const auto& element : m_elements)
        {
            // The name goes first because loading needs it to choose the class before it can read
            // the rest.
            archive << element->GetClassName();
            element->Serialize(archive);
        }
        return;
    }
    ArchiveLists::Guarded(
        archive,
        [&] {
            const uint32_t count = archive.ReadElementCount(ArchiveLists::kSmallestElement);
            for (uint32_t i = 0; i < count; ++i)
            {
                CStdStr className;
                archive >> className;
                std::unique_ptr<CUserMessageElement> element = CUserMessageElement::CreateByClassName(className);
                if (!element)
                {
                    // Thrown inside Guarded, so the elements already loaded are removed before it
                    // reaches the caller.
                    throw CArchiveException(CArchiveException::badClass, className);
                }
                const CArchiveNesting nesting(archive);
                element->Serialize(archive);
                m_elements.push_back(std::move(element));
            }
        },
        [&] { RemoveAll(); });
}
