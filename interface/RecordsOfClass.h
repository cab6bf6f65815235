// The look-ups of the device-info handlings whose list holds records of several classes (IXXAT,
// NI): whether a record is of a class, the port names of the records of one class, and the record
// of one class by its port name.
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/DeviceInfo.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

// Whether the record's own class name (GetClassNameFromTypeChain) is the class name, read in its
// type chain without making the name.
inline bool IsRecordOfClass(const CDeviceInfo* record, std::string_view className)
{
    if (record == nullptr)
    {
        return className.empty();
    }
    const std::string_view chain = record->GetTypeChain();
    const size_t end = chain.size() < 2 ? std::string_view::npos : chain.find('-', 1);
    if (end == std::string_view::npos)
    {
        return className.empty();
    }
    std::string_view name = chain.substr(0, end);
    name.remove_prefix(std::min(name.find_first_not_of('-'), name.size()));
    return name == className;
}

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
        if (IsRecordOfClass(record.get(), className))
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
        if (IsRecordOfClass(record.get(), className) && record->GetPortName() == portName)
        {
            return record.get();
        }
    }
    return nullptr;
}
