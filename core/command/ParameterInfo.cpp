#include "core/command/ParameterInfo.h"

namespace
{
template <typename TParameter>
TParameter* SearchByIndex(const std::vector<std::unique_ptr<TParameter>>& list, int index)
{
    for (const auto& parameter : list)
    {
        if (parameter->GetIndex() == index)
        {
            return parameter.get();
        }
    }
    return nullptr;
}

template <typename TParameter>
void Define(std::vector<std::unique_ptr<TParameter>>& list, int index, const CStdStr& name, int type,
            uint32_t elementCount, int visible, int editable)
{
    TParameter* parameter = SearchByIndex(list, index);
    if (parameter == nullptr)
    {
        list.push_back(std::make_unique<TParameter>());
        parameter = list.back().get();
    }
    parameter->Init(index, name, type, elementCount, visible, editable);
}

template <typename TParameter>
size_t CountWritten(const std::vector<std::unique_ptr<TParameter>>& list, int onlyVisible)
{
    size_t count = 0;
    for (const auto& parameter : list)
    {
        if (onlyVisible == 0 || parameter->GetVisible() != 0)
        {
            ++count;
        }
    }
    return count;
}

template <typename TParameter>
bool WriteList(const std::vector<std::unique_ptr<TParameter>>& list, CXXMLFile* file, CXXMLFile::CElement* element,
               int onlyVisible)
{
    for (const auto& parameter : list)
    {
        if ((onlyVisible == 0 || parameter->GetVisible() != 0) && !parameter->WriteInfo(file, element))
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
    DeleteParameters();
    DeleteReturnParameters();
    for (const auto& parameter : source.m_parameters)
    {
        auto copy = std::make_unique<CParameter>();
        copy->Assign(*parameter);
        m_parameters.push_back(std::move(copy));
    }
    for (const auto& parameter : source.m_returnParameters)
    {
        auto copy = std::make_unique<CReturnParameter>();
        copy->AssignReturnParameter(*parameter);
        m_returnParameters.push_back(std::move(copy));
    }
    return *this;
}

void CParameterInfo::AddParameter(int index, const CStdStr& name, int type, int visible, int editable)
{
    AddParameterEx(index, name, type, 1, visible, editable);
}

void CParameterInfo::AddParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible,
                                    int editable)
{
    Define(m_parameters, index, name, type, elementCount, visible, editable);
}

void CParameterInfo::AddReturnParameter(int index, const CStdStr& name, int type)
{
    AddReturnParameterEx(index, name, type, 1, 0);
}

void CParameterInfo::AddReturnParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible)
{
    Define(m_returnParameters, index, name, type, elementCount, visible, 0);
}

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
    return WriteList(m_parameters, file, element, onlyVisible) &&
           WriteList(m_returnParameters, file, element, onlyVisible);
}

CParameter* CParameterInfo::SearchParameter(int index) const
{
    return SearchByIndex(m_parameters, index);
}

CReturnParameter* CParameterInfo::SearchReturnParameter(int index) const
{
    return SearchByIndex(m_returnParameters, index);
}
