/*
 * Models the controller's program control and its variable memory on top of the common device. A
 * write to program control is first checked in CheckFamilyWrite, which notes the state it will
 * leave, and AfterWrite then puts that state in place of the written code. The variable object is
 * a window: its address sub-index selects an entry of m_variables, and its value sub-index shows
 * that entry or stores into it.
 */
#include "simulator/SimLumo2Device.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kNodeId = 0x2000;
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint8_t kProgramOne = 1;
constexpr uint16_t kVariable = 0x2F71;
constexpr uint8_t kSelectionAddress = 1;
constexpr uint8_t kVariableValue = 2;
// The simulator's knob: milliseconds of silence after a program start, stop or erase.
constexpr uint16_t kRestartSilence = 0x5F20;

// The program-control codes and the program state each leaves.
struct SProgramCommand
{
    uint8_t code;
    uint8_t state;
};
constexpr uint8_t kRunning = 1;
constexpr uint8_t kStopped = 0;
constexpr uint8_t kNoProgram = 3;
constexpr SProgramCommand kProgramCommands[] = {
    {0x81, kRunning}, {0x82, kRunning}, {0x83, kRunning}, {0x00, kStopped}, {0x03, kNoProgram}};

const SProgramCommand* FindProgramCommand(uint64_t code)
{
    for (const SProgramCommand& command : kProgramCommands)
    {
        if (command.code == code)
        {
            return &command;
        }
    }
    return nullptr;
}
} // namespace

CSimLumo2Device::CSimLumo2Device(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_nextProgramState(kRunning)
{
}

bool CSimLumo2Device::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kNodeId, 0, false, error) ||
        !CheckIntegerObject(kRestartSilence, 0, false, error))
    {
        return false;
    }
    // Either sub-index may be absent, but one that is there must be a Domain, a type without a
    // fixed size, because a variable's value can have any length and is empty until written.
    for (uint8_t subIndex : {kSelectionAddress, kVariableValue})
    {
        const CSimObject* object = m_dictionary.Get(kVariable, subIndex);
        if (object != nullptr && object->m_type != ESimDataType::Domain)
        {
            error.Format("object 0x%04X sub %u must be a Domain", kVariable, subIndex);
            return false;
        }
    }
    return true;
}

uint8_t CSimLumo2Device::GetNodeId() const
{
    const CSimObject* nodeId = m_dictionary.Get(kNodeId, 0);
    return nodeId != nullptr ? static_cast<uint8_t>(nodeId->GetUnsigned()) : 0;
}

bool CSimLumo2Device::IsVolatileObject(uint16_t index) const
{
    return index == kVariable || index == kRestartSilence || CSimDevice::IsVolatileObject(index);
}

uint32_t CSimLumo2Device::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    if (object.m_index != kProgramControl || object.m_subIndex != kProgramOne)
    {
        return 0;
    }
    // The written code is looked up as a number, and one that is not in the table is refused
    // before any state is noted.
    const SProgramCommand* command = FindProgramCommand(GetSimLittleEndian(value));
    if (command == nullptr)
    {
        return kSimAbortValueRange;
    }
    // The object still holds the state left by the previous command here, not the new code, so it
    // tells whether a program is present.
    const bool noProgram = object.GetUnsigned() == kNoProgram;
    if (command->state == kRunning && noProgram)
    {
        // A start needs a program.
        return kSimAbortDeviceState;
    }
    // Without a program, stop and erase both leave 3: writing 0x00 in state 3 keeps 3, while in
    // state 1 it gives 0.
    m_nextProgramState = noProgram ? kNoProgram : command->state;
    return 0;
}

void CSimLumo2Device::AfterWrite(CSimObject& object)
{
    if (object.m_index == kProgramControl && object.m_subIndex == kProgramOne)
    {
        // The stored command code gives way to the state, so after writing 0x82 the object reads
        // 1.
        object.SetUnsigned(m_nextProgramState);
        const CSimObject* silence = m_dictionary.Get(kRestartSilence, 0);
        StartRestartSilence(silence != nullptr ? static_cast<uint32_t>(silence->GetUnsigned()) : 0);
    }
    else if (object.m_index == kVariable && object.m_subIndex == kSelectionAddress)
    {
        // A new address must refresh the value at once, or a read would return the previously
        // selected variable.
        ShowSelectedVariable();
    }
    else if (object.m_index == kVariable && object.m_subIndex == kVariableValue)
    {
        // The value is filed under the address selected at this moment, so the address has to be
        // written first.
        m_variables[GetSelection()] = object.m_value;
    }
}

void CSimLumo2Device::OnReset()
{
    // The program's variables start afresh with it.
    m_variables.clear();
}

uint64_t CSimLumo2Device::GetSelection() const
{
    const CSimObject* selection = m_dictionary.Get(kVariable, kSelectionAddress);
    return selection != nullptr ? GetSimLittleEndian(selection->m_value) : 0;
}

void CSimLumo2Device::ShowSelectedVariable()
{
    if (CSimObject* value = m_dictionary.Get(kVariable, kVariableValue))
    {
        const auto found = m_variables.find(GetSelection());
        // The value is replaced even when nothing is found, so that an unwritten variable does not
        // show its predecessor's bytes.
        value->m_value = found != m_variables.end() ? found->second : std::vector<uint8_t>();
    }
}
