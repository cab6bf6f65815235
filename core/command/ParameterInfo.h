// CParameterInfo: the input and return parameters of one command, each list in the order of
// definition and looked up by parameter index; it holds every parameter by value. A parameter
// stays where it is while the lists keep their lengths; defining one more may move the others.
#pragma once

#include "core/command/ParameterBase.h"

#include <cstddef>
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
    // The same from catalogue rows (the name stays the row's, the confidential flag is the
    // row's); the default value is the caller's.
    void DefineParameter(const SParameterDefinition& definition);
    void DefineReturnParameter(const SParameterDefinition& definition);
    // Room for that many more parameters in each list.
    void ReserveMore(size_t parameters, size_t returnParameters);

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
        return position < m_parameters.size() ? &m_parameters[position] : nullptr;
    }
    CReturnParameter* GetReturnParameter(size_t position) const
    {
        return position < m_returnParameters.size() ? &m_returnParameters[position] : nullptr;
    }

private:
    // Catalogues define the indices 0, 1, 2... in order, so a parameter mostly stands at the
    // position of its index (a list holds each index once).
    template <typename TParameter>
    static TParameter* AtPositionOfIndex(std::vector<TParameter>& list, int index)
    {
        if (index >= 0 && static_cast<size_t>(index) < list.size() && list[index].GetIndex() == index)
        {
            return &list[index];
        }
        return nullptr;
    }
    // The whole list, for the parameters that stand elsewhere.
    CParameter* SearchParameter(int index) const;
    CReturnParameter* SearchReturnParameter(int index) const;

    // The parameters are the command's, not part of the info's own state: a const info still
    // hands them out for writing, as the commands' getters do.
    mutable std::vector<CParameter> m_parameters;
    mutable std::vector<CReturnParameter> m_returnParameters;
};
