// CEddFile: value elements (entry, text and default families) and user messages.
#include "parameters/description/EddFile.h"

#include "parameters/description/UserMessage.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterValue.h"

#include <utility>

namespace
{
// What SetValueEntry is given for the text, multiplier and offset that a value element leaves out.
const CStdStr kNoText;
const CStdStr kNoMultiplier("1");
const CStdStr kNoOffset("0");

// How a value element is read depends on its family: Entry and Default have a method of their own,
// Text is handled within ReadValueEntry.
enum class EValueFamily
{
    None,
    Entry,
    Text,
    Default,
};

// The match is exact and case-sensitive, so "MinValue" yields None and ReadValueEntry then fails.
EValueFamily FamilyOf(std::string_view name)
{
    if (name == "valueEntry" || name == "minValue" || name == "maxValue" || name == "argument")
    {
        return EValueFamily::Entry;
    }
    if (name == "value" || name == "actualValue")
    {
        return EValueFamily::Text;
    }
    return name == "defaultValue" ? EValueFamily::Default : EValueFamily::None;
}
} // namespace

// False means only that the child is absent. A child with empty text still returns true, which
// lets an empty "value" element win over a reference in ReadEntryValue.
bool CEddFile::ReadValueText(std::string_view childName, CStdStr* text, CStdStr* encoding)
{
    if (!m_handle.GoToChildElement(childName, 0))
    {
        return false;
    }
    // Cleared because the attribute is optional and its read is unchecked; an encoding left over
    // from the caller must not pass for this element's.
    encoding->clear();
    m_handle.GetAttributeText("encoding", encoding);
    m_handle.GetElementText(text);
    m_handle.GoToParentElement();
    return true;
}

// Resets the value, then picks the reader by element name. With nested set, the cursor stands on
// the parent of the named element; otherwise Entry and Default elements are read from where the
// cursor is. The Text family ignores the flag and looks for the element as a child in either case.
bool CEddFile::ReadValueEntry(CParameterValue& value, bool nested, std::string_view elementName)
{
    value.Reset();
    switch (FamilyOf(elementName))
    {
    case EValueFamily::Entry:
        return ReadEntryValue(value, nested, elementName);
    case EValueFamily::Text:
    {
        CStdStr text;
        CStdStr encoding;
        if (!ReadValueText(elementName, &text, &encoding))
        {
            return false;
        }
        // An actual value may stand for another parameter's value.
        CParameterReference reference;
        // ReadValueText has already stepped back to the parent, so the element is entered a second
        // time to look for a reference inside it. A plain "value" skips this and passes on an
        // empty reference.
        if (elementName == "actualValue" && m_handle.GoToChildElement(elementName, 0))
        {
            const bool read = ReadParameterReference("", reference);
            m_handle.GoToParentElement();
            if (!read)
            {
                return false;
            }
        }
        return value.SetValueEntry(text, encoding, &reference, nullptr, kNoMultiplier, kNoOffset) != 0;
    }
    case EValueFamily::Default:
        return ReadDefaultFamilyValue(value, nested, elementName);
    case EValueFamily::None:
        break;
    }
    return false;
}

// Reads one entry element: its content from the first source that counts, then scaling and
// message. Once the element is entered there is no early return, because the step back up at the
// end must run for failures too.
bool CEddFile::ReadEntryValue(CParameterValue& value, bool nested, std::string_view elementName)
{
    if (nested && !m_handle.GoToChildElement(elementName, 0))
    {
        return false;
    }
    CStdStr text;
    CStdStr encoding;
    CParameterReference reference;
    CParameterMathFunction function;
    bool good = true;
    // A literal text wins over a reference, a reference naming a parameter over a math function.
    if (!ReadValueText("value", &text, &encoding))
    {
        // A reference can be read successfully and still name no parameter, so the id is tested as
        // well. Only then is the math function tried, and its failure fails the entry.
        const bool referenceCounts = ReadParameterReference("", reference) && !reference.GetUniqueIDRef().empty();
        if (!referenceCounts)
        {
            good = ReadMathFunction(function);
        }
    }
    if (good)
    {
        CStdStr multiplier;
        CStdStr offset;
        // The flags tell a missing element from a present one. An entry with multiplier "10" and
        // no offset is stored with "10" and "0".
        const bool scaled = m_handle.GetChildElementText("multiplier", 0, &multiplier);
        const bool shifted = m_handle.GetChildElementText("offset", 0, &offset);
        // A message with a bad element is left out whole; the value itself still counts.
        CUserMessage message;
        if (ReadUserMessage(message))
        {
            value.SetUserMessage(&message);
        }
        good = value.SetValueEntry(text, encoding, &reference,
                                   function.GetOperation() != CParameterMathFunction::kNone ? &function : nullptr,
                                   scaled ? multiplier : kNoMultiplier, shifted ? offset : kNoOffset) != 0;
    }
    if (nested)
    {
        m_handle.GoToParentElement();
    }
    return good;
}

// Tries the sources of a default value in a fixed order: enum entry, reference or math function,
// conditional support, and last the element's own text. The flag done ends the search at the first
// source that counts, while good turning false ends it as a failure.
bool CEddFile::ReadDefaultFamilyValue(CParameterValue& value, bool nested, std::string_view elementName)
{
    // Remembers whether the cursor really moved, so that the end steps up only in that case.
    const bool entered = nested && m_handle.GoToChildElement(elementName, 0);
    bool good = true;
    bool done = false;
    CStdStr enumEntryIDRef;
    if (m_handle.GoToChildElement("enumEntryIDRef", 0))
    {
        // An enum element without the id attribute does not count, and the search goes on with the
        // next source.
        done = m_handle.GetAttributeText("uniqueIDRef", &enumEntryIDRef);
        m_handle.GoToParentElement();
    }
    if (done)
    {
        value.SetValueText("", "");
        value.SetEnumEntryIDRef(enumEntryIDRef);
    }
    CParameterReference reference;
    CParameterMathFunction function;
    if (!done)
    {
        value.Reset();
        const bool referenceCounts = ReadParameterReference("", reference) && !reference.GetUniqueIDRef().empty();
        good = referenceCounts || ReadMathFunction(function);
        if (good && (referenceCounts || function.GetOperation() != CParameterMathFunction::kNone))
        {
            // A refusal by SetValueEntry leaves done false but good true, so the later sources
            // still get their turn.
            done = value.SetValueEntry(kNoText, kNoText, &reference, &function, kNoMultiplier, kNoOffset) != 0;
        }
    }
    if (good && !done)
    {
        // Clears what a refused attempt above may have left in the value before another source is
        // stored.
        value.Reset();
        CParameterConditionalSupport support;
        CStdStr supportIDRef;
        // A support in place counts only with a non-empty id; otherwise the reference to a support
        // is tried.
        if (m_handle.HasChildElement("conditionalSupport", 0) && ReadConditionalSupport(support, true) &&
            !support.GetUniqueID().empty())
        {
            value.SetConditionalSupport(&support);
            done = true;
        }
        else if (ReadConditionalSupportIDRef(&supportIDRef) && !supportIDRef.empty())
        {
            value.SetConditionalSupportIDRef(supportIDRef);
            done = true;
        }
    }
    // Nothing else applied, so the text of the element itself is the value, not that of a "value"
    // child as in ReadEntryValue. A default element that holds just 5 is stored as "5" with
    // multiplier "1" and offset "0".
    if (good && !done)
    {
        value.Reset();
        CStdStr text;
        CStdStr encoding;
        m_handle.GetAttributeText("encoding", &encoding);
        m_handle.GetElementText(&text);
        good = value.SetValueEntry(text, encoding, &reference,
                                   function.GetOperation() != CParameterMathFunction::kNone ? &function : nullptr,
                                   kNoMultiplier, kNoOffset) != 0;
    }
    if (entered)
    {
        m_handle.GoToParentElement();
    }
    return good && !m_malformed;
}

// Builds the message elements in the order of the children. A missing message and a bad one both
// return false, but a missing one leaves the caller's object untouched while a bad one empties it.
bool CEddFile::ReadUserMessage(CUserMessage& message)
{
    if (!m_handle.GoToChildElement("userMessage", 0))
    {
        return false;
    }
    message.RemoveAll();
    // The children by position, each with its number among the children of its name.
    std::vector<std::pair<CStdStr, int>> children;
    // Lookups by name need an index per name, not the position: label, paramLabel, label get the
    // numbers 0, 0 and 1.
    int labels = 0;
    int paramLabels = 0;
    int variableLabels = 0;
    CStdStr name;
    for (int position = 0; m_handle.GoToChildByPosition(position, &name); ++position)
    {
        int* counter = name == "label" ? &labels : name == "paramLabel" ? &paramLabels
                                               : name == "variableLabel" ? &variableLabels
                                                                         : nullptr;
        // Other names get -1, which is never used for a lookup because the loop below passes over
        // them.
        children.emplace_back(name, counter != nullptr ? (*counter)++ : -1);
    }
    // Marks labels already taken into a run, so that the outer walk does not start another run
    // with them.
    std::vector<bool> consumed(children.size(), false);
    bool good = true;
    for (size_t k = 0; k < children.size() && good; ++k)
    {
        const auto& [childName, number] = children[k];
        if (childName == "label" && !consumed[k])
        {
            // A run: the following labels, past any other children, until a label whose
            // language the run has stored already.
            auto element = std::make_unique<CUserMessageLabel>();
            CLabels& run = element->GetLabels();
            run.SetLanguage(m_language);
            for (size_t j = k; j < children.size() && good; ++j)
            {
                if (children[j].first != "label" || consumed[j])
                {
                    continue;
                }
                CStdStr language;
                CStdStr text;
                m_handle.GoToChildElement("label", children[j].second);
                // A label without a language fails the whole message.
                good = m_handle.GetAttributeText("lang", &language);
                m_handle.GetElementText(&text);
                m_handle.GoToParentElement();
                // The repeated label is left unconsumed and starts its own run when the outer walk
                // reaches it. For en, de, paramLabel, en the result is a label element with en and
                // de, the parameter label, then a second label element with en. For en,
                // paramLabel, de both languages join the element before the parameter label.
                if (!good || run.GetLabels().count(language) != 0)
                {
                    break;
                }
                run.SetLabel(language, text, 1);
                consumed[j] = true;
            }
            message.Elements().push_back(std::move(element));
        }
        else if (childName == "paramLabel" || childName == "variableLabel")
        {
            // The child at this walk position, not the first of its name.
            CParameterReference reference;
            m_handle.GoToChildElement(childName, number);
            good = ReadParameterReference("", reference);
            m_handle.GoToParentElement();
            std::unique_ptr<CUserMessageReferenceLabel> element;
            if (childName == "paramLabel")
            {
                element = std::make_unique<CUserMessageParamLabel>();
            }
            else
            {
                element = std::make_unique<CUserMessageVariableLabel>();
            }
            // Reached after a failed read as well; the loop then ends and the element goes with
            // the RemoveAll below.
            element->SetReference(&reference);
            message.Elements().push_back(std::move(element));
        }
    }
    m_handle.GoToParentElement();
    if (!good)
    {
        message.RemoveAll();
    }
    return good;
}
