/*
 * Keeps one list of adapter records for several drivers, told apart by class name. Lookups filter
 * by that class, while a merge brings one driver's records up to date and renumbers the whole
 * list.
 */
#include "interface/IxxatDeviceInfoHandling.h"

#include "interface/RecordsOfClass.h"

#include <algorithm>

bool CIxxatDeviceInfoHandling::GetPortNames(const CStdStr& className, std::vector<CStdStr>* names) const
{
    return GetPortNamesOfClass(m_records, className, names);
}

CIxxatDeviceInfo* CIxxatDeviceInfoHandling::FindDeviceInfo(const CStdStr& className, const CStdStr& portName) const
{
    return FindRecordOfClass(m_records, className, portName);
}

bool CIxxatDeviceInfoHandling::MergeDeviceInfos(const CStdStr& className,
                                                std::vector<std::unique_ptr<CIxxatDeviceInfo>>& scan)
{
    auto findInScan = [&scan](const CIxxatDeviceInfo& kept) {
        return std::find_if(scan.begin(), scan.end(),
                            [&kept](const auto& scanned) { return scanned && kept.IsEqual(scanned.get()); });
    };
    // Only records of the scanned class may go; those of the other drivers are absent from this
    // scan without being unplugged.
    std::erase_if(m_records, [&](const auto& kept) {
        return IsRecordOfClass(kept.get(), className) && findInScan(*kept) == scan.end();
    });
    for (auto& kept : m_records)
    {
        const auto found = findInScan(*kept);
        if (found != scan.end())
        {
            // The old record is destroyed here, so pointers obtained earlier from FindDeviceInfo
            // must not be used after a merge.
            kept = std::move(*found);
            // Taken out so the loop below doesn't append it again. Kept A, B, C and scan C, D of
            // one class end as A and B dropped, C replaced, D appended, numbered 0 and 1.
            scan.erase(found);
        }
    }
    for (auto& scanned : scan)
    {
        if (scanned && IsRecordOfClass(scanned.get(), className))
        {
            m_records.push_back(std::move(scanned));
        }
    }
    scan.clear();
    for (size_t position = 0; position < m_records.size(); ++position)
    {
        m_records[position]->SetNumber(static_cast<int>(position));
    }
    return true;
}
