// CKora2RegAndSensorConfigurationException: the controller and sensor configuration rule of the
// Kora2 and Kora3 drives. It writes its objects in one fixed order after the walk, the position
// growing by one as each claimed object comes up.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <array>

class CKora2RegAndSensorConfigurationException : public CParameterException
{
public:
    static constexpr size_t kObjectCount = 22;

    // The slots are emptied; a later claim of an object replaces the earlier one.
    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    // Without a wrapper nothing is written and the position stays (0).
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    // By the order of the writes.
    std::array<CObjectEntry*, kObjectCount> m_slots{};
};
