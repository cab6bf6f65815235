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

    // Reads the ctoConfigurationList child of the element at the cursor; none is success.
    int Read(CXmlHandle& cursor);
    void CopyFrom(const CCtoConfigurationList& other);

private:
    std::vector<std::unique_ptr<CCtoConfiguration>> m_configurations;
};
