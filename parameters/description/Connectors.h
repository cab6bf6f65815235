// The device hardware of a device description: CConnector, one connector with the parameter that
// selects its function; CConnectors, the connectors of one kind of access ("connectors");
// CConnectorsList, those groups in document order; CPotentiometer, one potentiometer.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <vector>

// Holds the connectors and potentiometers of a device as an ownership tree: the list owns its
// groups, and a group owns its connectors, through unique_ptr. Copy construction and assignment
// are deleted throughout, so a copy is made on purpose, by CopyFrom into an existing object or,
// for a connector or potentiometer, by Clone into a new one. Deleting a group or the list deletes
// what hangs below it.
class CConnector
{
public:
    // Values of m_type; 0 stands for a type text that Set did not recognise, or for a connector
    // not yet set.
    static constexpr int32_t kGeneral = 1;
    static constexpr int32_t kSensor = 2;

    CConnector();
    virtual ~CConnector();
    virtual CConnector* Clone() const;
    CConnector(const CConnector&) = delete;
    CConnector& operator=(const CConnector&) = delete;

    // Stores every field; the type "General" 1 or "Sensor" 2 (exactly), any other 0 and false.
    bool Set(CStdStr uniqueID, CStdStr id, CStdStr type, int32_t index, const CLabels& labels,
             const CParameterReference& functionalitySelection);
    void CopyFrom(const CConnector& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CStdStr& GetId() const { return m_id; }
    int32_t GetType() const { return m_type; }
    int32_t GetIndex() const { return m_index; }
    const CLabels& GetLabels() const { return m_labels; }
    // Only a non-const connector gives this out, and the caller can change the reference in place.
    CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }

private:
    CStdStr m_uniqueID;
    CStdStr m_id;
    int32_t m_type = 0;
    int32_t m_index = 0;
    CLabels m_labels;
    CParameterReference m_functionalitySelection;
};

class CPotentiometer
{
public:
    CPotentiometer();
    virtual ~CPotentiometer();
    // The caller owns the result: CPotentiometerReference::SetPotentiometer puts it straight into
    // a unique_ptr.
    virtual CPotentiometer* Clone() const;
    CPotentiometer(const CPotentiometer&) = delete;
    CPotentiometer& operator=(const CPotentiometer&) = delete;

    void CopyFrom(const CPotentiometer& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetId() const { return m_id; }
    void SetId(const CStdStr& id) { m_id = id; }

private:
    CStdStr m_uniqueID;
    CStdStr m_id;
};

class CConnectors
{
public:
    // Values for m_kindOfAccess; SetKindOfAccess stores any number unchecked, and a new group
    // starts with 0, which is neither.
    static constexpr int32_t kController = 1;
    static constexpr int32_t kAxis = 2;

    CConnectors();
    virtual ~CConnectors();
    CConnectors(const CConnectors&) = delete;
    CConnectors& operator=(const CConnectors&) = delete;

    void CopyFrom(const CConnectors& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    int32_t GetKindOfAccess() const { return m_kindOfAccess; }
    void SetKindOfAccess(int32_t kindOfAccess) { m_kindOfAccess = kindOfAccess; }
    std::vector<std::unique_ptr<CConnector>>& Connectors() { return m_connectors; }
    // The const applies to the vector: the list cannot grow or shrink, but the connectors it
    // points at can still be changed.
    const std::vector<std::unique_ptr<CConnector>>& Connectors() const { return m_connectors; }

private:
    CStdStr m_uniqueID;
    int32_t m_kindOfAccess = 0;
    std::vector<std::unique_ptr<CConnector>> m_connectors;
};

class CConnectorsList
{
public:
    CConnectorsList();
    virtual ~CConnectorsList();
    CConnectorsList(const CConnectorsList&) = delete;
    CConnectorsList& operator=(const CConnectorsList&) = delete;

    void CopyFrom(const CConnectorsList& other);

    std::vector<std::unique_ptr<CConnectors>>& Groups() { return m_groups; }
    const std::vector<std::unique_ptr<CConnectors>>& Groups() const { return m_groups; }

private:
    std::vector<std::unique_ptr<CConnectors>> m_groups;
};
