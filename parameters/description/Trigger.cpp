/*
 * Copies, archives, compares and labels triggers together with the settings they own.
 * CTriggerBase's CopyFrom, Clear and SerializeBase cover just the shared part, and each derived
 * kind adds its own identity (an id with labels, or a reference) around those calls. A channel or
 * parameter trigger holds its reference once and hands it down with PropagateReference. That
 * reaches only the configurations present at that moment, so it has to run again after modes or
 * configurations are added. Availability and labels of these two kinds are read through the bound
 * reference.
 */
#include "parameters/description/Trigger.h"

#include "core/archive/Archive.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterEntry.h"

// --- CTriggerMode ---

CTriggerMode::CTriggerMode() = default;

// Defaulted here and not in the header, because the header only forward-declares
// CTriggerConfiguration and unique_ptr needs the complete type to delete it.
CTriggerMode::~CTriggerMode() = default;

void CTriggerMode::Clear()
{
    m_uniqueID.clear();
    m_labels.RemoveAll();
    m_configuration.reset();
}

// The caller owns the returned pointer; CTriggerBase::CopyFrom puts it straight into a unique_ptr.
CTriggerMode* CTriggerMode::Clone() const
{
    auto* clone = new CTriggerMode();
    clone->m_uniqueID = m_uniqueID;
    clone->m_labels.CopyFrom(m_labels);
    ArchiveLists::CopyOptional(clone->m_configuration, m_configuration);
    return clone;
}

void CTriggerMode::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            // Storing and loading run through the same calls, so their order is the archive
            // layout; reordering them makes existing archives unreadable.
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Optional(archive, m_configuration);
            m_labels.Serialize(archive);
        },
        [&] { Clear(); });
}

// --- CTriggerBase ---

CTriggerBase::CTriggerBase() : m_className("CTriggerBase")
{
}

CTriggerBase::~CTriggerBase() = default;

void CTriggerBase::SetClassName()
{
    m_className = "CTriggerBase";
}

// Compares the stored name only and knows nothing of inheritance: a CTrigger answers true to
// "ctrigger" but false to "CTriggerBase".
bool CTriggerBase::IsKindOf(const CStdStr& className) const
{
    return m_className.CompareNoCase(className.c_str()) == 0;
}

CStdStr CTriggerBase::GetLabel() const
{
    return CStdStr();
}

CStdStr CTriggerBase::GetDescription() const
{
    return CStdStr();
}

// Not virtual and limited to the base members: the class name stays, and the derived kinds empty
// their own id, labels or reference themselves.
void CTriggerBase::Clear()
{
    m_modes.clear();
    m_configuration.reset();
    m_conditionalSupport.reset();
    m_conditionalSupportIDRef.clear();
}

CTriggerBase& CTriggerBase::CopyFrom(const CTriggerBase& other)
{
    // Without this test the Clear below would empty the source before anything is copied.
    if (&other == this)
    {
        return *this;
    }
    Clear();
    for (const auto& mode : other.m_modes)
    {
        m_modes.emplace_back(mode->Clone());
    }
    if (other.m_configuration)
    {
        EnsureConfiguration();
        m_configuration->CopyFrom(*other.m_configuration);
    }
    if (other.m_conditionalSupport)
    {
        m_conditionalSupport = std::make_unique<CParameterConditionalSupport>();
        m_conditionalSupport->CopyFrom(*other.m_conditionalSupport);
    }
    m_conditionalSupportIDRef = other.m_conditionalSupportIDRef;
    return *this;
}

int CTriggerBase::EnsureConfiguration()
{
    if (m_configuration)
    {
        return 0;
    }
    m_configuration = std::make_unique<CTriggerConfiguration>();
    return 1;
}

namespace
{
// Every mode's configuration, then the trigger's own; 1 when every call gave 1.
template <class Set>
int ForEachConfiguration(std::vector<std::unique_ptr<CTriggerMode>>& modes,
                         std::unique_ptr<CTriggerConfiguration>& own, Set set)
{
    // A failure is remembered but does not stop the loop, so the remaining configurations still
    // get the reference: answers of 1, 0 and 1 give 0 after three calls. With no configuration at
    // all the result is 1.
    int answer = 1;
    for (const auto& mode : modes)
    {
        // A mode without a configuration is skipped and does not count as a failure; the mode
        // pointer itself must not be null.
        if (mode->Configuration() && !set(*mode->Configuration()))
        {
            answer = 0;
        }
    }
    if (own && !set(*own))
    {
        answer = 0;
    }
    return answer;
}
}

int CTriggerBase::SetChannelReference(const CRecorderChannelReference& reference)
{
    return ForEachConfiguration(m_modes, m_configuration, [&](CTriggerConfiguration& configuration) {
        return configuration.SetChannelReference(reference);
    });
}

int CTriggerBase::SetParameterReference(const CParameterReference& reference)
{
    return ForEachConfiguration(m_modes, m_configuration, [&](CTriggerConfiguration& configuration) {
        return configuration.SetParameterReference(reference);
    });
}

// Has no guard of its own, so that a derived kind can call it inside its Guarded body and have
// base and own members emptied together. The derived kinds append their data after it.
void CTriggerBase::SerializeBase(CArchive& archive)
{
    ArchiveLists::Optional(archive, m_configuration);
    ArchiveLists::Optional(archive, m_conditionalSupport);
    ArchiveLists::Field(archive, m_conditionalSupportIDRef);
    ArchiveLists::Owned(archive, m_modes);
}

void CTriggerBase::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive, [&] { SerializeBase(archive); }, [&] { Clear(); });
}

// --- CTrigger ---

CTrigger::CTrigger()
{
    // A virtual call in a constructor reaches no further than the class being built, so each kind
    // sets its name in its own constructor, replacing the one the base constructor stored.
    CTrigger::SetClassName();
}

void CTrigger::SetClassName()
{
    m_className = "CTrigger";
}

CTriggerBase* CTrigger::Clone() const
{
    auto* clone = new CTrigger();
    clone->CopyFrom(*this);
    // CopyFrom handles the base part only, so a member added to CTrigger must be copied here as
    // well.
    clone->m_uniqueID = m_uniqueID;
    clone->m_labels.CopyFrom(m_labels);
    return clone;
}

void CTrigger::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            SerializeBase(archive);
            ArchiveLists::Field(archive, m_uniqueID);
            m_labels.Serialize(archive);
        },
        [&] {
            Clear();
            m_uniqueID.clear();
            m_labels.RemoveAll();
        });
}

// A trigger of another kind is never equal. Modes and configurations are not compared, so two
// triggers with empty ids count as equal.
bool CTrigger::IsEqual(const CTriggerBase& other) const
{
    const auto* trigger = dynamic_cast<const CTrigger*>(&other);
    return trigger != nullptr && trigger->m_uniqueID == m_uniqueID;
}

CStdStr CTrigger::GetLabel() const
{
    return m_labels.GetLabel();
}

CStdStr CTrigger::GetDescription() const
{
    return m_labels.GetDescription();
}

// --- CTriggerChannel ---

CTriggerChannel::CTriggerChannel()
{
    CTriggerChannel::SetClassName();
}

void CTriggerChannel::SetClassName()
{
    m_className = "CTriggerChannel";
}

CTriggerBase* CTriggerChannel::Clone() const
{
    auto* clone = new CTriggerChannel();
    clone->CopyFrom(*this);
    clone->m_channelReference.CopyFrom(m_channelReference);
    // Must come after CopyFrom, which creates the clone's configurations, and it passes the
    // clone's own reference instead of the source's.
    clone->SetChannelReference(clone->m_channelReference);
    return clone;
}

void CTriggerChannel::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            SerializeBase(archive);
            m_channelReference.Serialize(archive);
        },
        [&] {
            Clear();
            m_channelReference.SetUniqueIDRef(CStdStr());
        });
}

// Compares the ids, not the bound channels, so it also works before the references are bound.
bool CTriggerChannel::IsEqual(const CTriggerBase& other) const
{
    const auto* trigger = dynamic_cast<const CTriggerChannel*>(&other);
    return trigger != nullptr && trigger->m_channelReference.GetUniqueIDRef() == m_channelReference.GetUniqueIDRef();
}

int CTriggerChannel::PropagateReference()
{
    return SetChannelReference(m_channelReference);
}

bool CTriggerChannel::IsReferenceBound() const
{
    return m_channelReference.GetChannel() != nullptr;
}

bool CTriggerChannel::IsSourceAvailable() const
{
    CParameterEntry* entry = nullptr;
    // The bound test comes first because it keeps GetChannel() from being dereferenced while null.
    // The entry found is not used, only whether there is one.
    return IsReferenceBound() && m_channelReference.GetChannel()->FindRecordedEntry(&entry);
}

CStdStr CTriggerChannel::GetLabel() const
{
    const CRecorderChannel* channel = m_channelReference.GetChannel();
    return channel != nullptr ? channel->GetLabels().GetLabel() : CStdStr();
}

// --- CTriggerParameter ---

CTriggerParameter::CTriggerParameter()
{
    CTriggerParameter::SetClassName();
}

void CTriggerParameter::SetClassName()
{
    m_className = "CTriggerParameter";
}

CTriggerBase* CTriggerParameter::Clone() const
{
    auto* clone = new CTriggerParameter();
    clone->CopyFrom(*this);
    clone->m_parameterReference.CopyFrom(m_parameterReference);
    // Repeats the hand-down for the clone, whose configurations now exist and should refer to the
    // clone's own reference.
    clone->SetParameterReference(clone->m_parameterReference);
    return clone;
}

void CTriggerParameter::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            SerializeBase(archive);
            m_parameterReference.Serialize(archive);
        },
        [&] {
            Clear();
            m_parameterReference.Clear();
        });
}

bool CTriggerParameter::IsEqual(const CTriggerBase& other) const
{
    const auto* trigger = dynamic_cast<const CTriggerParameter*>(&other);
    return trigger != nullptr && trigger->m_parameterReference.IsEqual(&m_parameterReference);
}

int CTriggerParameter::PropagateReference()
{
    return SetParameterReference(m_parameterReference);
}

bool CTriggerParameter::IsReferenceBound() const
{
    return m_parameterReference.GetTarget() != nullptr;
}

bool CTriggerParameter::IsSourceAvailable() const
{
    // Being bound is not enough: a parameter that is hidden at the moment makes the trigger
    // unavailable.
    return IsReferenceBound() && m_parameterReference.GetTarget()->IsVisible();
}

// Gives an empty label while the reference is unbound.
CStdStr CTriggerParameter::GetLabel() const
{
    CStdStr label;
    const CParameterEntry* entry = m_parameterReference.GetTarget();
    if (entry != nullptr)
    {
        entry->GetLabelText(&label);
    }
    return label;
}
