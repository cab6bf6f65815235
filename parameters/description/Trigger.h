// The triggers of a data recorder: CTriggerBase and its three kinds, CTrigger (a free trigger
// named in the description), CTriggerChannel (watches a recorder channel) and CTriggerParameter
// (watches a parameter). A trigger offers trigger modes (CTriggerMode), each with its own
// configuration, or has one configuration itself.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterConditionalSupport;
class CTriggerConfiguration;

class CTriggerMode
{
public:
    CTriggerMode();
    virtual ~CTriggerMode();
    CTriggerMode(const CTriggerMode&) = delete;
    CTriggerMode& operator=(const CTriggerMode&) = delete;

    CTriggerMode* Clone() const;
    void Serialize(CArchive& archive);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    CLabels& GetLabels() { return m_labels; }
    std::unique_ptr<CTriggerConfiguration>& Configuration() { return m_configuration; }
    const CTriggerConfiguration* GetConfiguration() const { return m_configuration.get(); }

private:
    void Clear();

    CStdStr m_uniqueID;
    CLabels m_labels;
    std::unique_ptr<CTriggerConfiguration> m_configuration;
};

class CTriggerBase
{
public:
    CTriggerBase();
    virtual ~CTriggerBase();
    CTriggerBase(const CTriggerBase&) = delete;
    CTriggerBase& operator=(const CTriggerBase&) = delete;

    // A copy of the same kind whose references are unbound.
    virtual CTriggerBase* Clone() const = 0;
    // Loading empties the trigger first; a malformed archive throws CArchiveException and
    // leaves it empty.
    virtual void Serialize(CArchive& archive);
    virtual bool IsEqual(const CTriggerBase& other) const = 0;
    virtual void SetClassName();
    // Hands the trigger's own channel or parameter to its configurations.
    virtual int PropagateReference() = 0;
    virtual bool IsReferenceBound() const = 0;
    virtual bool IsSourceAvailable() const = 0;
    virtual CStdStr GetLabel() const;
    virtual CStdStr GetDescription() const;

    // The class-name test, without regard to case.
    bool IsKindOf(const CStdStr& className) const;
    void Clear();
    // The base part (modes, configuration, conditional support and its id), not the class name.
    CTriggerBase& CopyFrom(const CTriggerBase& other);
    // 1 after creating an empty configuration, 0 when there is one.
    int EnsureConfiguration();
    int SetChannelReference(const CRecorderChannelReference& reference);
    int SetParameterReference(const CParameterReference& reference);

    const CStdStr& GetClassName() const { return m_className; }
    std::vector<std::unique_ptr<CTriggerMode>>& Modes() { return m_modes; }
    const std::vector<std::unique_ptr<CTriggerMode>>& Modes() const { return m_modes; }
    std::unique_ptr<CTriggerConfiguration>& Configuration() { return m_configuration; }
    const CTriggerConfiguration* GetConfiguration() const { return m_configuration.get(); }
    std::unique_ptr<CParameterConditionalSupport>& ConditionalSupport() { return m_conditionalSupport; }
    const CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
    const CStdStr& GetConditionalSupportIDRef() const { return m_conditionalSupportIDRef; }
    void SetConditionalSupportIDRef(const CStdStr& uniqueIDRef) { m_conditionalSupportIDRef = uniqueIDRef; }

protected:
    void SerializeBase(CArchive& archive);
    CStdStr m_className;

private:
    std::vector<std::unique_ptr<CTriggerMode>> m_modes;
    std::unique_ptr<CTriggerConfiguration> m_configuration;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
};

class CTrigger : public CTriggerBase
{
public:
    CTrigger();
    CTriggerBase* Clone() const override;
    void Serialize(CArchive& archive) override;
    bool IsEqual(const CTriggerBase& other) const override;
    void SetClassName() override;
    int PropagateReference() override { return 1; }
    bool IsReferenceBound() const override { return true; }
    bool IsSourceAvailable() const override { return true; }
    CStdStr GetLabel() const override;
    CStdStr GetDescription() const override;

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    CLabels& GetLabels() { return m_labels; }

private:
    CStdStr m_uniqueID;
    CLabels m_labels;
};

class CTriggerChannel : public CTriggerBase
{
public:
    CTriggerChannel();
    CTriggerBase* Clone() const override;
    void Serialize(CArchive& archive) override;
    bool IsEqual(const CTriggerBase& other) const override;
    void SetClassName() override;
    int PropagateReference() override;
    bool IsReferenceBound() const override;
    bool IsSourceAvailable() const override;
    CStdStr GetLabel() const override;

    CRecorderChannelReference& GetChannelReference() { return m_channelReference; }
    const CRecorderChannelReference& GetChannelReference() const { return m_channelReference; }

private:
    CRecorderChannelReference m_channelReference;
};

class CTriggerParameter : public CTriggerBase
{
public:
    CTriggerParameter();
    CTriggerBase* Clone() const override;
    void Serialize(CArchive& archive) override;
    bool IsEqual(const CTriggerBase& other) const override;
    void SetClassName() override;
    int PropagateReference() override;
    bool IsReferenceBound() const override;
    bool IsSourceAvailable() const override;
    CStdStr GetLabel() const override;

    CParameterReference& GetParameterReference() { return m_parameterReference; }
    const CParameterReference& GetParameterReference() const { return m_parameterReference; }

private:
    CParameterReference m_parameterReference;
};
