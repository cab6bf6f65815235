// CInputsOutputs: the inputs and outputs of one "inputsOutputs" element of a device description,
// in five lists by kind; CInputsOutputsList, those elements in document order.
#pragma once

#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/DigitalInputsOutputs.h"

#include <memory>
#include <vector>

// Owns its elements through unique_ptr, which is why copying is deleted and CopyFrom is the way to
// duplicate the lists. An element stays at its address when its list grows, but a pointer to it
// ends with the element.
class CInputsOutputs
{
public:
    CInputsOutputs();
    virtual ~CInputsOutputs();
    CInputsOutputs(const CInputsOutputs&) = delete;
    CInputsOutputs& operator=(const CInputsOutputs&) = delete;

    void CopyFrom(const CInputsOutputs& other);

    // The accessors hand out the lists themselves, so the code that reads a description can append
    // to them directly. There is no const form here: reading the lists also takes a non-const
    // object.
    std::vector<std::unique_ptr<CDigitalInputOutput>>& DigitalInputsOutputs() { return m_digitalInputsOutputs; }
    std::vector<std::unique_ptr<CDigitalInput>>& DigitalInputs() { return m_digitalInputs; }
    std::vector<std::unique_ptr<CDigitalOutput>>& DigitalOutputs() { return m_digitalOutputs; }
    std::vector<std::unique_ptr<CAnalogInput>>& AnalogInputs() { return m_analogInputs; }
    std::vector<std::unique_ptr<CAnalogOutput>>& AnalogOutputs() { return m_analogOutputs; }

private:
    std::vector<std::unique_ptr<CDigitalInputOutput>> m_digitalInputsOutputs;
    std::vector<std::unique_ptr<CDigitalInput>> m_digitalInputs;
    std::vector<std::unique_ptr<CDigitalOutput>> m_digitalOutputs;
    std::vector<std::unique_ptr<CAnalogInput>> m_analogInputs;
    std::vector<std::unique_ptr<CAnalogOutput>> m_analogOutputs;
};

// Keeps one CInputsOutputs for each element instead of merging them, so the grouping of the
// description survives a CopyFrom.
class CInputsOutputsList
{
public:
    CInputsOutputsList();
    virtual ~CInputsOutputsList();
    CInputsOutputsList(const CInputsOutputsList&) = delete;
    CInputsOutputsList& operator=(const CInputsOutputsList&) = delete;

    void CopyFrom(const CInputsOutputsList& other);

    std::vector<std::unique_ptr<CInputsOutputs>>& Elements() { return m_elements; }
    const std::vector<std::unique_ptr<CInputsOutputs>>& Elements() const { return m_elements; }

private:
    std::vector<std::unique_ptr<CInputsOutputs>> m_elements;
};
