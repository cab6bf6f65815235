// CParameterSelection: a named set of parameters (a parameterSelection of a recorder's templates),
// the user levels it is offered to, and which of its parameters are selected.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/ParameterReference.h"

#include <memory>
#include <vector>

class CParameterSelection
{
public:
    CParameterSelection() = default;
    virtual ~CParameterSelection() = default;
    CParameterSelection(const CParameterSelection&) = delete;
    CParameterSelection& operator=(const CParameterSelection&) = delete;

    void Reset();
    // Copies identifier, user levels and parameters (unbound); a copied parameter is selected when
    // it equals one of the other's selected parameters.
    void CopyFrom(const CParameterSelection& other);
    // Appends a parameter (selected too when select is true).
    CParameterReference& AddParameter(const CStdStr& uniqueIDRef, bool select);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    std::vector<CStdStr>& UserLevels() { return m_userLevels; }
    const std::vector<CStdStr>& UserLevels() const { return m_userLevels; }
    const std::vector<std::unique_ptr<CParameterReference>>& GetParameters() const { return m_parameters; }
    const std::vector<CParameterReference*>& GetSelectedParameters() const { return m_selected; }

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterReference>> m_parameters;
    std::vector<CParameterReference*> m_selected;  // into m_parameters
    std::vector<CStdStr> m_userLevels;
};
