// CParameterInfo: the input and return parameters of one command, each list in the order of
// definition and looked up by parameter index; it owns every parameter it holds.
#pragma once

#include "core/command/ParameterBase.h"

#include <memory>
#include <vector>

class CParameterInfo
{
public:
    CParameterInfo() = default;
    CParameterInfo(const CParameterInfo& source);
    // Deep copy of both lists (nothing happens on self-assignment).
    CParameterInfo& operator=(const CParameterInfo& source);
    virtual ~CParameterInfo() = default;

    // Defines input parameter index: an existing one with that index is redefined in place,
    // otherwise a new one is appended.
    void AddParameter(int index, const CStdStr& name, int type, int visible, int editable);
    void AddParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible, int editable);
    // The same for return parameters, which are never editable; AddReturnParameter defines an
    // invisible one.
    void AddReturnParameter(int index, const CStdStr& name, int type);
    void AddReturnParameterEx(int index, const CStdStr& name, int type, uint32_t elementCount, int visible);

    void DeleteParameters();
    void DeleteReturnParameters();

    // Appends a "ParameterInfo" element with the parameters (only the visible ones when
    // onlyVisible is set); no element when there is nothing to write. False for a null file or
    // parent.
    bool WriteInfo(CXXMLFile* file, CXXMLFile::CElement* parent, int onlyVisible) const;

    // The parameter with that index, or null.
    CParameter* FindParameter(int index) const
    {
        CParameter* parameter = AtPositionOfIndex(m_parameters, index);
        return parameter != nullptr ? parameter : SearchParameter(index);
    }
    CReturnParameter* FindReturnParameter(int index) const
    {
        CReturnParameter* parameter = AtPositionOfIndex(m_returnParameters, index);
        return parameter != nullptr ? parameter : SearchReturnParameter(index);
    }

    size_t GetParameterCount() const { return m_parameters.size(); }
    size_t GetReturnParameterCount() const { return m_returnParameters.size(); }
    // By position in the list.
    CParameter* GetParameter(size_t position) const
    {
        return position < m_parameters.size() ? m_parameters[position].get() : nullptr;
    }
    CReturnParameter* GetReturnParameter(size_t position) const
    {
        return position < m_returnParameters.size() ? m_returnParameters[position].get() : nullptr;
    }

private:
    // Catalogues define the indices 0, 1, 2... in order, so a parameter mostly stands at the
    // position of its index (a list holds each index once).
    template <typename TParameter>
    static TParameter* AtPositionOfIndex(const std::vector<std::unique_ptr<TParameter>>& list, int index)
    {
        if (index >= 0 && static_cast<size_t>(index) < list.size() && list[index]->GetIndex() == index)
        {
            return list[index].get();
        }
        return nullptr;
    }
    // The whole list, for the parameters that stand elsewhere.
    CParameter* SearchParameter(int index) const;
    CReturnParameter* SearchReturnParameter(int index) const;

    std::vector<std::unique_ptr<CParameter>> m_parameters;
    std::vector<std::unique_ptr<CReturnParameter>> m_returnParameters;
};
