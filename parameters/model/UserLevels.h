// CUserLevels: the user levels of a device (its userLevelList), each with a uniqueID, labels, a
// role and a password that is kept but never shown.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/PasswordText.h"

#include <memory>
#include <vector>

struct SUserLevel
{
    CStdStr uniqueID;
    CLabels labels;
    CStdStr role;
    CPasswordText password;
};

class CUserLevels
{
public:
    CUserLevels() = default;
    virtual ~CUserLevels() = default;
    CUserLevels(const CUserLevels&) = delete;
    CUserLevels& operator=(const CUserLevels&) = delete;

    void CopyFrom(const CUserLevels& other);
    void RemoveAll();
    void Append(const SUserLevel& level);
    const std::vector<std::unique_ptr<SUserLevel>>& GetLevels() const { return m_levels; }

private:
    std::vector<std::unique_ptr<SUserLevel>> m_levels;
};
