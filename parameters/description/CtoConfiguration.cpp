#include "parameters/description/CtoConfiguration.h"

#include "core/xml/XmlHandle.h"
#include "parameters/description/ParameterReferenceXml.h"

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
        if (!cursor.GetAttributeText("enum", &enumText) || !cursor.GetAttributeInt64("enumValue", &enumValue) ||
            !ReadCtoParameterReference(cursor, parameter->GetReference()))
        {
            answer = 0;
            break;
        }
        parameter->SetEnum(enumText);
        parameter->SetEnumValue(enumValue);
        m_parameters.push_back(std::move(parameter));
    } while (cursor.GoToNextSiblingElement("ctoParameter"));
    cursor.GoToParentElement();
    return answer;
}
