// CBlockCommutationParameterException: the commutation rule of the Kora drives. It writes the
// commutation, motor and limit objects after the walk in the order that the drive's hardware
// version needs; from hardware 0x2020 on the commutation kind is held at 1 while the others are
// written. A commutation kind of 3 keeps 0x2210 sub 1 from being written.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <array>
#include <cstdint>

class CBlockCommutationParameterException : public CParameterException
{
public:
    // The first hardware version that takes the second order.
    static constexpr uint16_t kSecondOrderHardware = 0x2020;

    int Reset() override;
    // A later claim of an object replaces the earlier one.
    int CollectObject(CObjectEntry* entry) override;
    // Without a wrapper or the device's hardware version nothing is written (0). A commutation
    // kind that the file does not give as 2 bytes is not held at 1, and is written as the file
    // has it.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    enum EObject : int
    {
        k2210Sub1,
        k2210Sub2,
        k607F,
        k6081,
        k6402,
        k6410Sub3,
        k6410Sub4,
        kObjectCount
    };

    std::array<CObjectEntry*, kObjectCount> m_slots{};
};
