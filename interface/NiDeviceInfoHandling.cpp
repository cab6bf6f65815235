#include "interface/NiDeviceInfoHandling.h"

#include "interface/RecordsOfClass.h"

#include <algorithm>

bool CNiDeviceInfoHandling::GetPortNames(const CStdStr& className, std::vector<CStdStr>* names) const
{
    return GetPortNamesOfClass(m_records, className, names);
}

CNiDeviceInfo* CNiDeviceInfoHandling::FindDeviceInfo(const CStdStr& className, const CStdStr& portName) const
{
    return FindRecordOfClass(m_records, className, portName);
}

bool CNiDeviceInfoHandling::UpdateDeviceInfos(std::vector<std::unique_ptr<CNiDeviceInfo>>& scan)
{
    // A kept record belongs to the other driver when the scan holds a record of another class.
    auto ofOtherDriver = [&scan](const CNiDeviceInfo& kept) {
        return std::any_of(scan.begin(), scan.end(), [&kept](const auto& scanned) {
            return GetClassNameFromTypeChain(scanned.get()) != GetClassNameFromTypeChain(&kept);
        });
    };
    auto findEqual = [&scan](const CNiDeviceInfo& kept) {
        return std::find_if(scan.begin(), scan.end(), [&kept](const auto& scanned) { return kept.IsEqual(scanned.get()); });
    };
    std::erase_if(m_records, [&](const auto& kept) { return !ofOtherDriver(*kept) && findEqual(*kept) == scan.end(); });
    for (auto& kept : m_records)
    {
        if (ofOtherDriver(*kept))
        {
            continue;
        }
        const auto found = findEqual(*kept);
        if (found != scan.end())
        {
            // The scanned values: name, board, transceiver and channels may have changed.
            kept->Assign(**found);
            scan.erase(found);
        }
    }
    for (auto& scanned : scan)
    {
        m_records.push_back(std::move(scanned));
    }
    scan.clear();
    for (size_t position = 0; position < m_records.size(); ++position)
    {
        m_records[position]->SetNumber(static_cast<int>(position));
    }
    return true;
}
