/*
 * Creates the five parts of an application process together and empties them in place. The parts
 * are never replaced while the object lives, so references to them from the getters stay valid
 * across Clear.
 */
#include "parameters/description/ApplicationProcess.h"

#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"

CApplicationProcess::CApplicationProcess()
    : m_dataTypes(std::make_unique<CParameterDataTypes>()),
      m_units(std::make_unique<CParameterUnitsList>()),
      m_templates(std::make_unique<CParameterTemplates>()),
      m_dictionary(std::make_unique<CParameterDictionary>()),
      m_groups(std::make_unique<CParameterGroups>())
{
}

CApplicationProcess::~CApplicationProcess() = default;

void CApplicationProcess::Clear()
{
    // The groups borrow entries of the dictionary, so they are emptied first and the dictionary
    // last; the other way round they would for a while point at deleted entries.
    m_groups->RemoveAll();
    m_dataTypes->GetArrays().clear();
    m_dataTypes->GetEnums().clear();
    m_dataTypes->GetStructs().clear();
    m_units->RemoveAll();
    m_templates->AllowedValues().clear();
    m_templates->ConfigurationSets().clear();
    m_templates->ConditionalSupports().clear();
    m_templates->Flags().clear();
    m_dictionary->Clear();
}
