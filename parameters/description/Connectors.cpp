/*
 * Fills and copies the connectors and potentiometers of a device. Set takes in the values of one
 * connector and turns its type text into a number. The CopyFrom methods overwrite an existing
 * object, and Clone builds a new one through DescriptionLists::NewCopy.
 */
#include "parameters/description/Connectors.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ArchiveLists.h"

// --- CConnector ---

CConnector::CConnector() = default;

CConnector::~CConnector() = default;

CConnector* CConnector::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

bool CConnector::Set(CStdStr uniqueID, CStdStr id, CStdStr type, int32_t index, const CLabels& labels,
                     const CParameterReference& functionalitySelection)
{
    m_uniqueID = std::move(uniqueID);
    m_id = std::move(id);
    m_index = index;
    m_labels.CopyFrom(labels);
    m_functionalitySelection.CopyFrom(functionalitySelection);
    // The match is case-sensitive: "Sensor" gives 2 and true, "sensor" gives 0 and false. The
    // other fields are stored by then, so a false answer leaves a filled connector with type 0.
    m_type = type == "General" ? kGeneral : type == "Sensor" ? kSensor : 0;
    return m_type != 0;
}

void CConnector::CopyFrom(const CConnector& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_id = other.m_id;
    m_type = other.m_type;
    m_index = other.m_index;
    m_labels.CopyFrom(other.m_labels);
    m_functionalitySelection.CopyFrom(other.m_functionalitySelection);
}

// --- CPotentiometer ---

CPotentiometer::CPotentiometer() = default;

CPotentiometer::~CPotentiometer() = default;

CPotentiometer* CPotentiometer::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CPotentiometer::CopyFrom(const CPotentiometer& other)
{
    m_uniqueID = other.m_uniqueID;
    m_id = other.m_id;
}

// --- CConnectors ---

CConnectors::CConnectors() = default;

CConnectors::~CConnectors() = default;

void CConnectors::CopyFrom(const CConnectors& other)
{
    // Returns early so that the clone step below never reads from the list it is filling.
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_kindOfAccess = other.m_kindOfAccess;
    DescriptionLists::CloneAll(m_connectors, other.m_connectors);
}

// --- CConnectorsList ---

CConnectorsList::CConnectorsList() = default;

CConnectorsList::~CConnectorsList() = default;

void CConnectorsList::CopyFrom(const CConnectorsList& other)
{
    if (&other == this)
    {
        return;
    }
    ArchiveLists::CopyOwned(m_groups, other.m_groups);
}
