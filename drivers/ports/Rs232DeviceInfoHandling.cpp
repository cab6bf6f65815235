/*
 * Finds a serial port's record by scanning the list from the front, so the first of several equal
 * names wins.
 */
#include "drivers/ports/Rs232DeviceInfoHandling.h"

#include <algorithm>

const CRs232DeviceInfo* CRs232DeviceInfoHandling::FindDeviceInfo(const CStdStr& portName) const
{
    const auto found = std::find_if(m_deviceInfos.begin(), m_deviceInfos.end(),
                                    [&portName](const auto& record) { return record->GetName() == portName; });
    return found == m_deviceInfos.end() ? nullptr : found->get();
}
