/*
 * Makes deep copies of the input and output lists of a description. The target owns its elements
 * through unique_ptr, so a copy has to build new elements instead of sharing pointers.
 */
#include "parameters/description/InputsOutputs.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ArchiveLists.h"

CInputsOutputs::CInputsOutputs() = default;

CInputsOutputs::~CInputsOutputs() = default;

void CInputsOutputs::CopyFrom(const CInputsOutputs& other)
{
    // Copying onto itself stops here, before a list would be both source and target.
    if (&other == this)
    {
        return;
    }
    DescriptionLists::CloneAll(m_digitalInputsOutputs, other.m_digitalInputsOutputs);
    DescriptionLists::CloneAll(m_digitalInputs, other.m_digitalInputs);
    DescriptionLists::CloneAll(m_digitalOutputs, other.m_digitalOutputs);
    DescriptionLists::CloneAll(m_analogInputs, other.m_analogInputs);
    DescriptionLists::CloneAll(m_analogOutputs, other.m_analogOutputs);
}

CInputsOutputsList::CInputsOutputsList() = default;

CInputsOutputsList::~CInputsOutputsList() = default;

void CInputsOutputsList::CopyFrom(const CInputsOutputsList& other)
{
    if (&other == this)
    {
        return;
    }
    ArchiveLists::CopyOwned(m_elements, other.m_elements);
}
