// The look-ups of the device-info handlings whose list holds records of several classes (IXXAT,
// NI): the port names of the records of one class, and the record of one class by its port name.
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DeviceInfo.h"

#include <memory>
#include <vector>

// Empties the list and appends the port names of the records of the class, in list order; false
// for a null list.
template <class TRecord>
bool GetPortNamesOfClass(const std::vector<std::unique_ptr<TRecord>>& records, const CStdStr& className,
                         std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const auto& record : records)
    {
        if (GetClassNameFromTypeChain(record.get()) == className)
        {
            names->push_back(record->GetPortName());
        }
    }
    return true;
}

// The first record of the class whose port name equals the name byte for byte; none else.
template <class TRecord>
TRecord* FindRecordOfClass(const std::vector<std::unique_ptr<TRecord>>& records, const CStdStr& className,
                           const CStdStr& portName)
{
    for (const auto& record : records)
    {
        if (GetClassNameFromTypeChain(record.get()) == className && record->GetPortName() == portName)
        {
            return record.get();
        }
    }
    return nullptr;
}
