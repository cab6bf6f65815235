// The code part of the Lumo2 family model (its data is models/lumo2.sim): the programmable
// controller. Its program control 0x1F51 sub 1 takes 0x81, 0x82 and 0x83 (cold, warm and hot
// start), 0x00 (stop) and 0x03 (erase) and then reads as the program's state: 1 running, 0
// stopped, 3 no program (a start without a program is refused, a stop leaves none); after each of
// them the device hears nothing for the milliseconds of the simulator's knob 0x5F20 while the
// program restarts. Its variable memory sits behind 0x2F71: the 8-byte selection address in sub 1
// chooses the variable whose value sub 2 writes and reads (a variable never written reads empty; a
// reset empties the memory). The node id is that of object 0x2000 (0 without it).
#pragma once

#include "simulator/SimDevice.h"

#include <cstdint>
#include <map>
#include <vector>

class CSimLumo2Device : public CSimDevice
{
public:
    explicit CSimLumo2Device(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    uint8_t GetNodeId() const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;

private:
    // The selection address of 0x2F71 sub 1.
    uint64_t GetSelection() const;
    // Sub 2 shows the value of the selected variable.
    void ShowSelectedVariable();

    // The program state that the program-control write being stored leaves.
    uint8_t m_nextProgramState;
    // The values of the variables by selection address.
    std::map<uint64_t, std::vector<uint8_t>> m_variables;
};
