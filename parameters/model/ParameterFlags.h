// CParameterFlags: the flag template of parameters: access with read and write restrictions,
// PDO mapping (given or derived from the uniqueID), backup and set flags, and the fieldbus and
// controller restrictions.
#pragma once

#include "parameters/model/ParameterFieldbus.h"

#include <memory>
#include <vector>

class CParameterFlags
{
public:
    CParameterFlags();
    virtual ~CParameterFlags();

    int SetAccess(const CStdStr& access, const CStdStr& readRestriction, const CStdStr& writeRestriction);
    int SetPdoMapping(const CStdStr& text);
    int AddFieldbus(const CStdStr& type, const CStdStr& restrictions);
    int AddControllerType(const CStdStr& type, const CStdStr& restrictions);
    int GetAccessText(CStdStr* text) const;
    void DerivePdoMapping();
    void CopyFrom(const CParameterFlags& other);
    CParameterFlags* Clone() const;

private:
    CStdStr m_uniqueID;
    int32_t m_access = 0;
    int32_t m_readRestriction = 0;
    int32_t m_writeRestriction = 0;
    int32_t m_pdoMapping = 0;
    int32_t m_pdoMappingGiven = 0;
    int32_t m_backup = 0;
    int32_t m_set = 0;
    int32_t m_setting = 0;
    std::vector<std::unique_ptr<CParameterFieldbus>> m_fieldbusRestrictions;
    std::vector<std::unique_ptr<CParameterControllerType>> m_controllerRestrictions;
    int32_t m_ctoParameter = 0;
};
