// CEddDeviceHistory: what the error and diagnosis histories of a device description share: a
// uniqueID, the parameters (references) where the device keeps the history, the wizard solutions,
// and two numbers and a list of borrowed items that the description does not fill (a reset gives
// 1, 0 and an empty list; a copy takes the first number but leaves the list and the second number).
#pragma once

#include "parameters/description/DescriptionLists.h"
#include "parameters/description/EddDeviceErrorSolution.h"
#include "parameters/model/ParameterReference.h"

#include <array>
#include <memory>
#include <vector>

class CParameterEntry;

template <size_t ReferenceCount>
class CEddDeviceHistory
{
public:
    CEddDeviceHistory() { Reset(); }
    virtual ~CEddDeviceHistory() = default;
    CEddDeviceHistory(const CEddDeviceHistory&) = delete;
    CEddDeviceHistory& operator=(const CEddDeviceHistory&) = delete;

    void Reset()
    {
        m_uniqueID.clear();
        m_firstNumber = 1;
        m_secondNumber = 0;
        for (CParameterReference& reference : m_references)
        {
            reference.Clear();
        }
        m_items.clear();
        m_solutions.clear();
    }

    void CopyFrom(const CEddDeviceHistory& other)
    {
        if (&other == this)
        {
            return;
        }
        Reset();
        m_uniqueID = other.m_uniqueID;
        m_firstNumber = other.m_firstNumber;
        for (size_t i = 0; i < ReferenceCount; ++i)
        {
            m_references[i].CopyFrom(other.m_references[i]);
        }
        DescriptionLists::CloneAll(m_solutions, other.m_solutions);
    }

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    int32_t GetFirstNumber() const { return m_firstNumber; }
    void SetFirstNumber(int32_t number) { m_firstNumber = number; }
    int32_t GetSecondNumber() const { return m_secondNumber; }
    void SetSecondNumber(int32_t number) { m_secondNumber = number; }
    std::vector<const CParameterEntry*>& Items() { return m_items; }
    std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& Solutions() { return m_solutions; }
    const std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& Solutions() const { return m_solutions; }

protected:
    CStdStr m_uniqueID;
    int32_t m_firstNumber = 1;
    std::array<CParameterReference, ReferenceCount> m_references;
    std::vector<const CParameterEntry*> m_items;  // borrowed
    int32_t m_secondNumber = 0;
    std::vector<std::unique_ptr<CEddDeviceErrorSolution>> m_solutions;
};
