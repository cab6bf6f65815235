// CCtoConfigurationList: the CTO configurations of a device (its ctoConfigurationList), in
// document order. Their passwords are kept as CPasswordText and never shown.
#pragma once

#include <memory>
#include <vector>

class CCtoConfiguration;
class CXmlHandle;

class CCtoConfigurationList
{
public:
    CCtoConfigurationList();
    virtual ~CCtoConfigurationList();
    CCtoConfigurationList(const CCtoConfigurationList&) = delete;
    CCtoConfigurationList& operator=(const CCtoConfigurationList&) = delete;

    // Reads the ctoConfigurationList child of the element at the cursor and appends its
    // configurations; a missing list is success. The first configuration that cannot be read
    // ends the reading with 0 (those before it stay). The cursor ends where it started.
    int Read(CXmlHandle& cursor);
    void CopyFrom(const CCtoConfigurationList& other);
    void RemoveAll();

    const std::vector<std::unique_ptr<CCtoConfiguration>>& GetConfigurations() const { return m_configurations; }

private:
    std::vector<std::unique_ptr<CCtoConfiguration>> m_configurations;
};
