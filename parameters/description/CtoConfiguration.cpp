/*
 * Reads the parameters of a CTO configuration from XML and copies configurations. ReadParameters
 * walks the ctoParameter children, fills each parameter completely and only then moves it into the
 * list, so a failing one leaves nothing half-filled behind. The cursor is shared with the caller,
 * so the step down to the children is undone before returning.
 */
#include "parameters/description/CtoConfiguration.h"

#include "core/xml/XmlHandle.h"
#include "parameters/description/ParameterReferenceXml.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace
{
// The enumValue attribute: a decimal or "0x" (or "#x") hexadecimal number, optionally signed,
// within the signed 32-bit range. Other text is no number and fails.
bool ReadEnumValue(CXmlHandle& cursor, int64_t* value)
{
    CStdStr text;
    if (!cursor.GetAttributeText("enumValue", &text))
    {
        return false;
    }
    std::string_view digits(text);
    // The sign is taken off first, as std::from_chars accepts neither a plus sign nor a base
    // prefix: "-0x10" becomes "10" in base 16 and ends as -16.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
    {
        digits.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and then fails at the x.
    if (digits.size() > 2 && (digits[0] == '0' || digits[0] == '#') && (digits[1] == 'x' || digits[1] == 'X'))
    {
        base = 16;
        digits.remove_prefix(2);
    }
    int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    // The whole text must be used up: "12a" parses as 12 but stops at the a and fails.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    {
        return false;
    }
    number = negative ? -number : number;
    // Checked after the sign is applied, in 64 bits: -2147483648 is accepted, while 2147483648 and
    // 0xFFFFFFFF (4294967295) are refused.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
    {
        return false;
    }
    *value = number;
    return true;
}
}

int ReadCtoParameterReference(CXmlHandle& cursor, CParameterReference& reference)
{
    return ReadParameterReferenceXml(cursor, reference, true);
}

void CCtoParameter::CopyFrom(const CCtoParameter& other)
{
    if (&other != this)
    {
        m_enum = other.m_enum;
        m_enumValue = other.m_enumValue;
        m_reference.CopyFrom(other.m_reference);
    }
}

CCtoConfiguration& CCtoConfiguration::CopyFrom(const CCtoConfiguration& other)
{
    if (&other == this)
    {
        return *this;
    }
    m_parameters.clear();
    m_password.reset();
    m_uniqueID = other.m_uniqueID;
    if (other.m_password)
    {
        CreatePassword();
        m_password->CopyFrom(*other.m_password);
    }
    for (const auto& parameter : other.m_parameters)
    {
        auto copy = std::make_unique<CCtoParameter>();
        copy->CopyFrom(*parameter);
        m_parameters.push_back(std::move(copy));
    }
    return *this;
}

int CCtoConfiguration::CreatePassword()
{
    m_password = std::make_unique<CCtoPassword>();
    return 1;
}

int CCtoConfiguration::ReadParameters(CXmlHandle& cursor)
{
    if (!cursor.GoToChildElement("ctoParameter", 0))
    {
        return 0;
    }
    int answer = 1;
    do
    {
        auto parameter = std::make_unique<CCtoParameter>();
        CStdStr enumText;
        int64_t enumValue = 0;
        if (!cursor.GetAttributeText("enum", &enumText) || !ReadEnumValue(cursor, &enumValue) ||
            !ReadCtoParameterReference(cursor, parameter->GetReference()))
        {
            answer = 0;
            break;
        }
        parameter->SetEnum(enumText);
        parameter->SetEnumValue(enumValue);
        m_parameters.push_back(std::move(parameter));
    } while (cursor.GoToNextSiblingElement("ctoParameter"));
    // Reached by the break too: in both cases the cursor is still on a ctoParameter, one level
    // below the start.
    cursor.GoToParentElement();
    return answer;
}
