// CCanDeviceInfoList: the device-info handling of a CAN interface kind whose gateway replaces its
// whole list at every rescan (Vector, Kvaser): the records of the last scan, numbered by position,
// looked up by their port name.
#pragma once

#include "interface/DeviceInfoHandlingBase.h"

#include "core/text/StdStr.h"

#include <memory>
#include <vector>

template <class TRecord>
class CCanDeviceInfoList : public CDeviceInfoHandlingBase
{
public:
    using Record = TRecord;

    // The first record whose port name equals the name byte for byte; none else.
    TRecord* FindDeviceInfo(const CStdStr& portName) const
    {
        for (const auto& record : m_records)
        {
            if (record->GetPortName() == portName)
            {
                return record.get();
            }
        }
        return nullptr;
    }

    // Deletes every record and keeps copies of the scanned ones, numbered 0, 1, 2 ... in order;
    // then the port names of all, in order, into the list.
    void ReplaceDeviceInfos(const std::vector<std::unique_ptr<TRecord>>& scan, std::vector<CStdStr>* names)
    {
        m_records.clear();
        for (const auto& scanned : scan)
        {
            std::unique_ptr<TRecord> copy(static_cast<TRecord*>(scanned->Clone().release()));
            copy->SetNumber(static_cast<int>(m_records.size()));
            m_records.push_back(std::move(copy));
        }
        if (names != nullptr)
        {
            names->clear();
            for (const auto& record : m_records)
            {
                names->push_back(record->GetPortName());
            }
        }
    }

    const std::vector<std::unique_ptr<TRecord>>& GetDeviceInfos() const { return m_records; }

private:
    std::vector<std::unique_ptr<TRecord>> m_records;
};
