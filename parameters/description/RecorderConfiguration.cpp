/*
 * Keeps a set of configuration values with an acquisition mode, moves both to and from XML and
 * ties the values to the parameters of a dictionary. The XML functions share one cursor that steps
 * into an element and back out, so each of them has to leave it where its caller expects it. The
 * constructor creates no configuration; Reset has to do so before ReadXml can store anything.
 * After reading, BindValues finds the entries, passes their data types to the values and looks up
 * enumeration entries.
 */
#include "parameters/description/RecorderConfiguration.h"

#include "core/xml/XmlHandle.h"
#include "parameters/description/ParameterReferenceXml.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterUnit.h"

namespace
{
CStdStr ChildText(CXmlHandle& cursor, const CStdStr& name, const CStdStr& fallback)
{
    CStdStr text;
    return cursor.GetChildElementText(name, 0, &text) ? text : fallback;
}

// The value's reference and, for a value that refers to another parameter, that one too.
int ResolveValueReferences(CConfigurationValue& value, CParameterDictionary& dictionary)
{
    // The second reference is tried even if the first fails; the answer is nonzero only when both,
    // or the only one, resolve.
    int answer = dictionary.ResolveReference(value.GetReference(), nullptr);
    CParameterValue* configured = value.GetValue();
    if (configured != nullptr && configured->IsReference() &&
        !dictionary.ResolveReference(*configured->GetReference(), nullptr))
    {
        answer = 0;
    }
    return answer;
}
}

CRecorderConfiguration::CRecorderConfiguration() = default;

// Defined here, where CConfiguration is a complete type, because the header only declares it and
// the unique_ptr has to delete it.
CRecorderConfiguration::~CRecorderConfiguration() = default;

int CRecorderConfiguration::Reset()
{
    // The previous configuration is deleted, so pointers taken from GetConfiguration become
    // invalid. The acquisition mode keeps its value.
    m_configuration = std::make_unique<CConfiguration>();
    return 1;
}

void CRecorderConfiguration::RemoveConfiguration()
{
    // From here until the next Reset or a copy that brings a configuration, reading, writing and
    // binding return 0 and the text getters return empty texts.
    m_configuration.reset();
}

CRecorderConfiguration* CRecorderConfiguration::Clone() const
{
    // The caller owns the returned object and has to delete it.
    auto* clone = new CRecorderConfiguration();
    clone->CopyFrom(*this);
    return clone;
}

CRecorderConfiguration& CRecorderConfiguration::CopyFrom(const CRecorderConfiguration& other)
{
    if (&other != this)
    {
        m_acquisitionMode = other.m_acquisitionMode;
        m_configuration.reset(other.m_configuration ? other.m_configuration->Clone() : nullptr);
    }
    return *this;
}

CStdStr CRecorderConfiguration::GetAcquisitionModeText() const
{
    return m_acquisitionMode == 0 ? "singleTrigger" : "continuous";
}

CStdStr CRecorderConfiguration::GetUniqueId() const
{
    return m_configuration ? m_configuration->GetUniqueID() : CStdStr();
}

CStdStr CRecorderConfiguration::GetLabel() const
{
    return m_configuration ? m_configuration->GetLabels().GetLabel() : CStdStr();
}

CStdStr CRecorderConfiguration::GetName() const
{
    return GetLabel();
}

CStdStr CRecorderConfiguration::GetDescription() const
{
    return m_configuration ? m_configuration->GetLabels().GetDescription() : CStdStr();
}

int CRecorderConfiguration::ReadXml(CXmlHandle* cursor)
{
    // This return leaves the cursor where it was, while the later one moves it to the parent.
    if (cursor == nullptr || !m_configuration)
    {
        return 0;
    }
    CStdStr uniqueID;
    // A missing uniqueID does not stop the reading: the values below are still appended, but the
    // mode and the attributes are not taken over.
    int answer = cursor->GetAttributeText("uniqueID", &uniqueID) ? 1 : 0;
    if (cursor->GoToChildElement("configurationValue", 0))
    {
        do
        {
            // Each value is read into a scratch object first, so an element that fails adds
            // nothing to the list and the loop goes on with the next one.
            CConfigurationValue scratch;
            if (ReadConfigurationValueXml(*cursor, scratch))
            {
                auto value = std::make_unique<CConfigurationValue>();
                value->CopyFrom(scratch);
                m_configuration->Values().push_back(std::move(value));
            }
            else
            {
                answer = 0;
            }
        } while (cursor->GoToNextSiblingElement("configurationValue"));
        // Needed only when a child was entered; otherwise the cursor never left the
        // recorderConfiguration element.
        cursor->GoToParentElement();
    }
    if (answer)
    {
        // A missing element gives the fallback text, which is not "singleTrigger", so the mode
        // becomes 1.
        m_acquisitionMode = ChildText(*cursor, "acquisitionMode", CStdStr()) == "singleTrigger" ? 0 : 1;
        answer = m_configuration->SetAttributes(uniqueID, GetLabel(), GetDescription());
    }
    cursor->GoToParentElement();
    return answer;
}

int CRecorderConfiguration::WriteXml(CXmlHandle* cursor) const
{
    // The child is added last, so nothing is written when there is no configuration. From here on
    // each return has to close the element first.
    if (cursor == nullptr || !m_configuration || !cursor->AddChildElement("recorderConfiguration"))
    {
        return 0;
    }
    int answer = cursor->SetAttributeText("uniqueID", GetUniqueId()) && cursor->AddTextElement("name", GetName()) &&
                         cursor->AddTextElement("description", GetDescription())
                     ? 1
                     : 0;
    for (const auto& value : m_configuration->Values())
    {
        if (!WriteConfigurationValueXml(*cursor, *value))
        {
            cursor->CloseElement();
            return 0;
        }
    }
    if (answer)
    {
        // An unset mode (-1) is written as "continuous" and therefore comes back as 1 when read.
        answer = cursor->AddTextElement("acquisitionMode", GetAcquisitionModeText()) ? 1 : 0;
    }
    cursor->CloseElement();
    return answer;
}

int CRecorderConfiguration::BindValues(CParameterDictionary& dictionary)
{
    if (!m_configuration || m_configuration->Values().empty())
    {
        return 0;
    }
    int linked = 0;
    for (const auto& value : m_configuration->Values())
    {
        // Old targets are dropped first, so a reference that no longer resolves does not keep
        // pointing to an entry from an earlier binding.
        value->GetReference().SetTarget(nullptr);
        CParameterValue* configured = value->GetValue();
        if (configured != nullptr && configured->IsReference())
        {
            configured->GetReference()->SetTarget(nullptr);
        }
        // The answer is ignored because the target checked below decides. A value whose own
        // parameter resolves counts as linked even if the parameter it refers to is not found.
        ResolveValueReferences(*value, dictionary);
        const CParameterEntry* entry = value->GetReference().GetTarget();
        if (configured == nullptr || entry == nullptr)
        {
            continue;
        }
        const CParameterDataType* type = entry->GetDataType();
        // The type comes from the entry found above, so resolving must come first. It may be null.
        configured->SetDataType(type);
        // The class name check is what makes the static_cast below valid; an enumeration type
        // reporting another name would be passed over.
        if (type != nullptr && type->GetClassName() == "CParameterEnumDataType")
        {
            const CParameterEnumEntry* named =
                static_cast<const CParameterEnumDataType*>(type)->FindEnumEntry(value->GetEnumEntryIDRef());
            if (named != nullptr)
            {
                value->SetEnumEntry(named);
            }
        }
        ++linked;
    }
    // With three values of which one is linked the result is 1, so success does not mean that all
    // were bound.
    return linked > 0 ? 1 : 0;
}

int ReadConfigurationValueXml(CXmlHandle& cursor, CConfigurationValue& value)
{
    value.Reset();
    if (!ReadParameterReferenceXml(cursor, value.GetReference(), false))
    {
        return 0;
    }
    // A valueEntry takes precedence over an enumEntryIDRef; an element with neither fails at the
    // end.
    if (cursor.GoToChildElement("valueEntry", 0))
    {
        CParameterValue read;
        const int answer = ReadValueEntryXml(cursor, read, "valueEntry");
        if (answer)
        {
            // The value is handed over only after a complete read; on failure it keeps its
            // parameter reference but gets no value.
            value.SetValue(&read);
        }
        cursor.GoToParentElement();
        return answer;
    }
    if (cursor.GoToChildElement("enumEntryIDRef", 0))
    {
        CStdStr uniqueIDRef;
        const bool read = cursor.GetAttributeText("uniqueIDRef", &uniqueIDRef);
        // The cursor goes back before the result is looked at, so both outcomes leave it on the
        // configuration value.
        cursor.GoToParentElement();
        if (read)
        {
            value.SetEnumEntryIDRef(uniqueIDRef);
        }
        return read ? 1 : 0;
    }
    return 0;
}

int ReadValueEntryXml(CXmlHandle& cursor, CParameterValue& value, const CStdStr& elementName)
{
    // Checked before the reset, so another element name leaves the value untouched.
    if (elementName != "valueEntry")
    {
        return 0;
    }
    value.Reset();
    CStdStr text;
    CStdStr encoding;
    CParameterReference reference;
    bool referred = false;
    if (cursor.GoToChildElement("value", 0))
    {
        // Neither result is checked: a value element without encoding or text does not fail here.
        cursor.GetAttributeText("encoding", &encoding);
        cursor.GetElementText(&text);
        cursor.GoToParentElement();
    }
    else
    {
        if (!ReadParameterReferenceXml(cursor, reference, false))
        {
            return 0;
        }
        referred = true;
    }
    // Without these elements the factor is 1 and the addend 0.
    const CStdStr multiplier = ChildText(cursor, "multiplier", "1");
    const CStdStr offset = ChildText(cursor, "offset", "0");
    return value.SetValueEntry(text, encoding, referred ? &reference : nullptr, nullptr, multiplier, offset);
}

int WriteConfigurationValueXml(CXmlHandle& cursor, const CConfigurationValue& value)
{
    if (!cursor.AddChildElement("configurationValue"))
    {
        return 0;
    }
    int answer = WriteParameterReferenceXml(cursor, &value.GetReference());
    // A value object is written as valueEntry; without one the enumeration entry's ID is written
    // instead, matching the two forms the reader accepts.
    if (answer && value.GetValue() != nullptr)
    {
        answer = WriteValueEntryXml(cursor, value.GetValue());
    }
    else if (answer)
    {
        answer = cursor.AddChildElement("enumEntryIDRef") ? 1 : 0;
        if (answer)
        {
            answer = cursor.SetAttributeText("uniqueIDRef", value.GetEnumEntryIDRef()) ? 1 : 0;
            // Closed only if the child was opened; otherwise this would close the
            // configurationValue element too early.
            cursor.CloseElement();
        }
    }
    cursor.CloseElement();
    return answer;
}

int WriteValueEntryXml(CXmlHandle& cursor, const CParameterValue* value)
{
    if (value == nullptr || !cursor.AddChildElement("valueEntry"))
    {
        return 0;
    }
    int answer = 0;
    if (value->IsReference())
    {
        answer = WriteParameterReferenceXml(cursor, value->GetReference());
    }
    else if (cursor.AddChildElement("value"))
    {
        // A value without a data type holds no bytes yet: its own form is the text it was given.
        CStdStr text = value->GetValueText();
        // With a data type the formatted text replaces the given one. If formatting fails, no text
        // is written, but both elements are still closed.
        const bool formatted = value->GetDataType() == nullptr || value->GetText(&text, ParameterFormat::kOwn);
        answer = formatted && (value->GetEncoding().empty() || cursor.SetAttributeText("encoding", value->GetEncoding())) &&
                         cursor.SetElementText(text)
                     ? 1
                     : 0;
        cursor.CloseElement();
    }
    cursor.CloseElement();
    return answer;
}
