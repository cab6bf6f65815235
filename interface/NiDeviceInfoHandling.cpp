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
    std::vector<CStdStr> scannedClasses;
    for (const auto& scanned : scan)
    {
        scannedClasses.push_back(GetClassNameFromTypeChain(scanned.get()));
    }
    // A kept record belongs to the other driver when the scan holds a record of another class.
    auto ofOtherDriver = [&scannedClasses](const CNiDeviceInfo& kept) {
        const CStdStr keptClass = GetClassNameFromTypeChain(&kept);
        return std::any_of(scannedClasses.begin(), scannedClasses.end(),
                           [&keptClass](const CStdStr& scannedClass) { return scannedClass != keptClass; });
    };
    for (auto kept = m_records.begin(); kept != m_records.end();)
    {
        if (ofOtherDriver(**kept))
        {
            ++kept;
            continue;
        }
        const auto found =
            std::find_if(scan.begin(), scan.end(), [&kept](const auto& scanned) { return (*kept)->IsEqual(scanned.get()); });
        if (found == scan.end())
        {
            // More records of the driver are kept than it lists now: the adapter has gone.
            kept = m_records.erase(kept);
            continue;
        }
        // The scanned values: name, board, transceiver and channels may have changed.
        (*kept)->Assign(**found);
        scan.erase(found);
        ++kept;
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
