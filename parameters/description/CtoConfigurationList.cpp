/*
 * Reads a device's list of CTO configurations from XML and copies such lists. Read goes down to
 * the list and along its configurations, and ReadConfiguration builds one from its uniqueID,
 * optional password and parameters, leaving the cursor on the element it was given. Read relies on
 * that to step to the next sibling and back up.
 */
#include "parameters/description/CtoConfigurationList.h"

#include "core/xml/XmlHandle.h"
#include "parameters/description/CtoConfiguration.h"

namespace
{
// One ctoConfiguration element at the cursor; null when it cannot be read.
std::unique_ptr<CCtoConfiguration> ReadConfiguration(CXmlHandle& cursor)
{
    auto configuration = std::make_unique<CCtoConfiguration>();
    CStdStr uniqueID;
    if (!cursor.GetAttributeText("uniqueID", &uniqueID))
    {
        return nullptr;
    }
    configuration->SetUniqueID(uniqueID);
    if (cursor.GoToChildElement("ctoPassword", 0))
    {
        CStdStr text;
        // The outcome is kept so that the cursor goes back up before a failure is returned.
        const bool read = cursor.GetElementText(&text);
        cursor.GoToParentElement();
        if (!read)
        {
            return nullptr;
        }
        // GetPassword gives null until CreatePassword has run.
        configuration->CreatePassword();
        configuration->GetPassword()->SetPassword(CPasswordText(text));
    }
    // A configuration without a ctoParameter child fails here as well, and so ends the whole
    // reading.
    if (!configuration->ReadParameters(cursor))
    {
        return nullptr;
    }
    return configuration;
}
}

CCtoConfigurationList::CCtoConfigurationList() = default;

CCtoConfigurationList::~CCtoConfigurationList() = default;

int CCtoConfigurationList::Read(CXmlHandle& cursor)
{
    if (!cursor.GoToChildElement("ctoConfigurationList", 0))
    {
        return 1;
    }
    int answer = 1;
    // An empty list is success, like a missing one.
    if (cursor.GoToChildElement("ctoConfiguration", 0))
    {
        do
        {
            auto configuration = ReadConfiguration(cursor);
            if (!configuration)
            {
                answer = 0;
                break;
            }
            m_configurations.push_back(std::move(configuration));
        } while (cursor.GoToNextSiblingElement("ctoConfiguration"));
        cursor.GoToParentElement();
    }
    cursor.GoToParentElement();
    return answer;
}

void CCtoConfigurationList::CopyFrom(const CCtoConfigurationList& other)
{
    if (&other == this)
    {
        return;
    }
    RemoveAll();
    for (const auto& configuration : other.m_configurations)
    {
        auto copy = std::make_unique<CCtoConfiguration>();
        copy->CopyFrom(*configuration);
        m_configurations.push_back(std::move(copy));
    }
}

void CCtoConfigurationList::RemoveAll()
{
    m_configurations.clear();
}
