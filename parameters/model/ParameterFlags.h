// CParameterFlags: the flag template of parameters: access with read and write restrictions,
// PDO mapping (given or derived from the uniqueID), backup and set flags, and the fieldbus and
// controller restrictions.
#pragma once

#include "parameters/model/ParameterFieldbus.h"

#include <vector>

class CParameterFlags
{
public:
    CParameterFlags();
    virtual ~CParameterFlags();

    int SetAccess(const CStdStr& access, const CStdStr& readRestriction, const CStdStr& writeRestriction);
    // "r" 2, "t" 1, "rt" 4, "tr" 3 in any case, else 0; the mapping counts as given afterwards.
    int SetPdoMapping(const CStdStr& text);
    int AddFieldbus(const CStdStr& type, const CStdStr& restrictions);
    int AddControllerType(const CStdStr& type, const CStdStr& restrictions);
    // "read", "write", "readWrite", "const" or "noAccess": the access as the restrictions from
    // SafeOP on leave it.
    int GetAccessText(CStdStr* text) const;
    // From the last part of the uniqueID between two underscores that contains "PDO".
    void DerivePdoMapping();
    void CopyFrom(const CParameterFlags& other);
    virtual CParameterFlags* Clone() const;

    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    // The texts "1" set the flags; a CtoParameter number is decimal.
    void SetBackupFlags(const CStdStr& backup, const CStdStr& set, const CStdStr& setting, const CStdStr& cto);
    int32_t GetAccess() const { return m_access; }
    int32_t GetReadRestriction() const { return m_readRestriction; }
    int32_t GetWriteRestriction() const { return m_writeRestriction; }
    int32_t GetPdoMapping() const { return m_pdoMapping; }
    int32_t IsPdoMappingGiven() const { return m_pdoMappingGiven; }
    int32_t GetBackup() const { return m_backup; }
    int32_t GetSet() const { return m_set; }
    int32_t GetCtoParameter() const { return m_ctoParameter; }
    const std::vector<CParameterFieldbus>& GetFieldbusRestrictions() const { return m_fieldbusRestrictions; }
    const std::vector<CParameterControllerType>& GetControllerRestrictions() const { return m_controllerRestrictions; }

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
    int32_t m_ctoParameter = 0;
    std::vector<CParameterFieldbus> m_fieldbusRestrictions;
    std::vector<CParameterControllerType> m_controllerRestrictions;
};
