// CParameterTemplates: the templates of one description that parameters copy from: allowed-values
// sets, conditional supports, flags and value configuration sets.
#pragma once

#include "core/text/StdStr.h"

#include <memory>
#include <vector>

class CParameterAllowedValues;
class CParameterConditionalSupport;
class CParameterConfigurationSet;
class CParameterFlags;

class CParameterTemplates
{
public:
    CParameterTemplates();
    virtual ~CParameterTemplates();
    CParameterTemplates(const CParameterTemplates&) = delete;
    CParameterTemplates& operator=(const CParameterTemplates&) = delete;

    void CopyFrom(const CParameterTemplates& other);
    // The first of that uniqueID; null for the empty text.
    CParameterConditionalSupport* FindConditionalSupport(const CStdStr& uniqueID) const;
    CParameterFlags* FindFlags(const CStdStr& uniqueID) const;

    std::vector<std::unique_ptr<CParameterAllowedValues>>& AllowedValues() { return m_allowedValues; }
    std::vector<std::unique_ptr<CParameterConfigurationSet>>& ConfigurationSets() { return m_configurationSets; }
    std::vector<std::unique_ptr<CParameterConditionalSupport>>& ConditionalSupports() { return m_conditionalSupports; }
    std::vector<std::unique_ptr<CParameterFlags>>& Flags() { return m_flags; }

private:
    std::vector<std::unique_ptr<CParameterAllowedValues>> m_allowedValues;
    std::vector<std::unique_ptr<CParameterConfigurationSet>> m_configurationSets;
    std::vector<std::unique_ptr<CParameterConditionalSupport>> m_conditionalSupports;
    std::vector<std::unique_ptr<CParameterFlags>> m_flags;
};
