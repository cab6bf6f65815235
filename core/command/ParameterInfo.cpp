/*
 * Maintains two lists of parameters, inputs and returns, through one set of templates. The Add and
 * Define methods find or append a slot with Place and then initialise it, which keeps each index
 * unique within its list. Copying goes through CopyList, and writing counts first and then emits
 * the inputs before the returns.
 */
#include "core/command/ParameterInfo.h"

namespace
{
template <typename TParameter>
TParameter* SearchByIndex(std::vector<TParameter>& list, int index)
{
    for (TParameter& parameter : list)
    {
        if (parameter.GetIndex() == index)
        {
            return &parameter;
        }
    }
    return nullptr;
}

// The parameter with that index, or a new one at the end of the list.
template <typename TParameter>
TParameter& Place(std::vector<TParameter>& list, int index)
{
    TParameter* parameter = SearchByIndex(list, index);
    // A new slot still has index 0 until Init gives it the real one, so callers initialise it at
    // once. The reference holds only until the list grows again.
    return parameter != nullptr ? *parameter : list.emplace_back();
}

// Parameters cannot be copy-constructed, so the list is brought to the source's length and each
// slot is assigned. Slots that exist already are reused, and Assign overwrites all their fields.
template <typename TParameter>
void CopyList(std::vector<TParameter>& list, const std::vector<TParameter>& source)
{
    list.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        list[i].Assign(source[i]);
    }
}

// The condition must stay the same as in WriteList; otherwise WriteInfo could make an empty
// element or leave out parameters.
template <typename TParameter>
size_t CountWritten(const std::vector<TParameter>& list, int onlyVisible)
{
    size_t count = 0;
    for (const auto& parameter : list)
    {
        if (onlyVisible == 0 || parameter.GetVisible() != 0)
        {
            ++count;
        }
    }
    return count;
}

// Writing stops at the first failure, and the elements already appended stay in the document.
template <typename TParameter>
bool WriteList(const std::vector<TParameter>& list, CXXMLFile* file, CXXMLFile::CElement* element, int onlyVisible)
{
    for (const auto& parameter : list)
    {
        if ((onlyVisible == 0 || parameter.GetVisible() != 0) && !parameter.WriteInfo(file, element))
        {
            return false;
        }
    }
    return true;
}
}

CParameterInfo::CParameterInfo(const CParameterInfo& source)
{
    *this = source;
}

CParameterInfo& CParameterInfo::operator=(const CParameterInfo& source)
{
    if (&source == this)
    {
        return *this;
    }
    CopyList(m_parameters, source.m_parameters);
    CopyList(m_returnParameters, source.m_returnParameters);
    return *this;
}

void CParameterInfo::AddParameter(int index, const CStdStr& name, int type, int visible, int editable)
{
    AddParameterEx(index, name, type, 1, visible, editable);
}

void CParameterInfo::AddParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible,
                                    int editable)
{
    // Redefining an index keeps its position and the list length, but the value is zeroed again
    // and the confidential flag cleared.
    Place(m_parameters, index).Init(index, name, type, elementCount, visible, editable);
}

void CParameterInfo::AddReturnParameter(int index, const CStdStr& name, int type)
{
    AddReturnParameterEx(index, name, type, 1, 0);
}

void CParameterInfo::AddReturnParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible)
{
    Place(m_returnParameters, index).Init(index, name, type, elementCount, visible, 0);
}

void CParameterInfo::DefineParameter(const SParameterDefinition& definition)
{
    Place(m_parameters, definition.index).Init(definition, definition.editable);
}

void CParameterInfo::DefineReturnParameter(const SParameterDefinition& definition)
{
    // The 0 overrides whatever editable flag the row carries.
    Place(m_returnParameters, definition.index).Init(definition, 0);
}

// The counts come on top of what the lists hold: 3 parameters and a request for 5 reserve room for
// 8. The reservation itself may move the present parameters, so pointers obtained earlier must be
// looked up again.
void CParameterInfo::ReserveMore(size_t parameters, size_t returnParameters)
{
    m_parameters.reserve(m_parameters.size() + parameters);
    m_returnParameters.reserve(m_returnParameters.size() + returnParameters);
}

// Pointers handed out by the Find and Get methods for this list are invalid afterwards.
void CParameterInfo::DeleteParameters()
{
    m_parameters.clear();
}

void CParameterInfo::DeleteReturnParameters()
{
    m_returnParameters.clear();
}

bool CParameterInfo::WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent, int onlyVisible) const
{
    if (file == nullptr || parent == nullptr)
    {
        return false;
    }
    // An element with nothing in it would be removed again, so it is not made at all.
    if (CountWritten(m_parameters, onlyVisible) + CountWritten(m_returnParameters, onlyVisible) == 0)
    {
        return true;
    }
    CXXMLFile::CElement* element = CXXMLFile::CElement::AddChildElement(parent);
    if (element == nullptr)
    {
        return false;
    }
    element->SetName("ParameterInfo");
    // If the inputs fail, the returns are not attempted.
    return WriteList(m_parameters, file, element, onlyVisible) &&
           WriteList(m_returnParameters, file, element, onlyVisible);
}

// The fallback of FindParameter for an index that is not at its own position, such as index 7 in a
// list of two. A const method can return a writable pointer because the lists are mutable.
CParameter* CParameterInfo::SearchParameter(int index) const
{
    return SearchByIndex(m_parameters, index);
}

CReturnParameter* CParameterInfo::SearchReturnParameter(int index) const
{
    return SearchByIndex(m_returnParameters, index);
}
