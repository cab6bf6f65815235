// CApplicationProcess: what the ApplicationProcess section of a device description holds: its data
// types, units list, templates, parameter dictionary and parameter groups.
#pragma once

#include <memory>

class CParameterDataTypes;
class CParameterDictionary;
class CParameterGroups;
class CParameterTemplates;
class CParameterUnitsList;

class CApplicationProcess
{
public:
    CApplicationProcess();
    virtual ~CApplicationProcess();
    CApplicationProcess(const CApplicationProcess&) = delete;
    CApplicationProcess& operator=(const CApplicationProcess&) = delete;

    // Empties the five parts.
    void Clear();

    CParameterDataTypes& GetDataTypes() { return *m_dataTypes; }
    CParameterUnitsList& GetUnits() { return *m_units; }
    CParameterTemplates& GetTemplates() { return *m_templates; }
    CParameterDictionary& GetDictionary() { return *m_dictionary; }
    CParameterGroups& GetGroups() { return *m_groups; }

private:
    // Deleted in reverse order: the groups, which borrow entries of the dictionary, go first.
    std::unique_ptr<CParameterDataTypes> m_dataTypes;
    std::unique_ptr<CParameterUnitsList> m_units;
    std::unique_ptr<CParameterTemplates> m_templates;
    std::unique_ptr<CParameterDictionary> m_dictionary;
    std::unique_ptr<CParameterGroups> m_groups;
};
