// CRecorderConfiguration: a named, ready-made set-up of the data recorder: parameter values (a
// literal or an enumeration entry each) and an acquisition mode (-1 unset, 0 single trigger,
// 1 continuous). It reads and writes itself as one recorderConfiguration element.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/ParameterConfigurationSet.h"

#include <cstdint>
#include <memory>

class CConfiguration;
class CParameterDictionary;
class CXmlHandle;

class CRecorderConfiguration
{
public:
    CRecorderConfiguration();
    virtual ~CRecorderConfiguration();
    CRecorderConfiguration(const CRecorderConfiguration&) = delete;
    CRecorderConfiguration& operator=(const CRecorderConfiguration&) = delete;

    // With the cursor on a recorderConfiguration element: appends its configuration values and
    // takes its uniqueID and acquisition mode ("singleTrigger" 0, anything else 1), keeping the
    // label and description the configuration had. 0 without uniqueID or when a value fails
    // (the values read stay, the mode is then not read). The cursor ends on the parent.
    virtual int ReadXml(CXmlHandle* cursor);
    // Adds a recorderConfiguration child to the element at the cursor; 0 at the first part that
    // cannot be written (what was written stays). The cursor ends where it started.
    virtual int WriteXml(CXmlHandle* cursor) const;
    // Binds the values' references in the dictionary and types the values; 1 when at least one
    // value was linked.
    virtual int BindValues(CParameterDictionary& dictionary);
    virtual CStdStr GetUniqueId() const;
    virtual CStdStr GetLabel() const;
    virtual CStdStr GetName() const;
    virtual CStdStr GetDescription() const;

    // Replaces the configuration by an empty one; 1.
    int Reset();
    void RemoveConfiguration();
    CRecorderConfiguration* Clone() const;
    CRecorderConfiguration& CopyFrom(const CRecorderConfiguration& other);
    // "singleTrigger" for 0, else "continuous" (also while unset).
    CStdStr GetAcquisitionModeText() const;

    CConfiguration* GetConfiguration() const { return m_configuration.get(); }
    int32_t GetAcquisitionMode() const { return m_acquisitionMode; }
    void SetAcquisitionMode(int32_t mode) { m_acquisitionMode = mode; }

private:
    std::unique_ptr<CConfiguration> m_configuration;
    int32_t m_acquisitionMode = -1;
};

// The XML forms of one configuration value and of a valueEntry (cursor on the element read;
// writers add a child to the element at the cursor, which ends where it started).
int ReadConfigurationValueXml(CXmlHandle& cursor, CConfigurationValue& value);
int ReadValueEntryXml(CXmlHandle& cursor, CParameterValue& value, const CStdStr& elementName);
int WriteConfigurationValueXml(CXmlHandle& cursor, const CConfigurationValue& value);
int WriteValueEntryXml(CXmlHandle& cursor, const CParameterValue* value);
