/*
 * Plays a CiA 402 drive whose objects mirror two state holders, a drive state machine and a flash
 * program. Writes that have taken effect reach AfterWrite, which turns them into commands, and the
 * Show methods copy the resulting state back into the dictionary for clients to read. Whether a
 * program exists is decided by the dictionary value of 0x1F50:1. Time moves the program through
 * Advance, and OnReset puts both state holders and their objects back to the power-on picture.
 */
#include "simulator/SimBrelDevice.h"

#include "simulator/SimAbortCodes.h"

#include <limits>
#include <utility>

namespace
{
constexpr uint16_t kProgramData = 0x1F50;
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint8_t kProgramSubIndex = 1;
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint8_t kProductCode = 2;
constexpr uint8_t kRevisionNumber = 3;
constexpr uint16_t kProgramState = 0x2EC1;
constexpr uint8_t kProgramMissing = 3;
}

CSimBrelDevice::CSimBrelDevice(CSimObjectDictionary dictionary) : CSimDevice(std::move(dictionary))
{
    // Run here because a base constructor cannot reach this class's override, and m_program and
    // m_stateMachine exist only from this point.
    OnReset();
}

bool CSimBrelDevice::HasProgram() const
{
    // A missing object and an empty value both count as no program.
    const CSimObject* program = m_dictionary.Get(kProgramData, kProgramSubIndex);
    return program != nullptr && !program->m_value.empty();
}

void CSimBrelDevice::ShowIdentity()
{
    const bool present = HasProgram();
    // Without a program only the hardware version (the product code's high word) is known.
    const std::pair<uint8_t, uint64_t> identity[] = {{kProductCode, 0xFFFF0000}, {kRevisionNumber, 0}};
    for (const auto& [subIndex, missingMask] : identity)
    {
        if (CSimObject* object = m_dictionary.Get(kIdentity, subIndex))
        {
            // Starts from the default each time, because masking is not reversible. A product code
            // 0x12345678 shows as 0x12340000 without a program, and must show in full again once
            // one is present.
            object->m_value = object->m_defaultValue;
            if (!present)
            {
                object->SetUnsigned(object->GetUnsigned() & missingMask);
            }
        }
    }
    if (CSimObject* missing = m_dictionary.Get(kProgramState, kProgramMissing))
    {
        missing->SetUnsigned(present ? 0 : 1);
    }
}

void CSimBrelDevice::ShowProgramStatus()
{
    if (CSimObject* control = m_dictionary.Get(kProgramControl, kProgramSubIndex))
    {
        control->SetUnsigned(m_program.GetStatus());
    }
}

void CSimBrelDevice::Advance(uint64_t nowMicroseconds)
{
    CSimDevice::Advance(nowMicroseconds);
    // Uses the device's own clock, as AfterWrite does for Command, so a command's start and its
    // progress are measured on the same scale. The status is shown last to include what this step
    // changed.
    m_program.Advance(GetNow());
    ShowProgramStatus();
}

void CSimBrelDevice::SetFlashOptions(const SSimFlashOptions& options)
{
    m_program.SetOptions(options);
}

uint32_t CSimBrelDevice::TakeDownloadPiece(uint16_t index, uint8_t subIndex, uint32_t number)
{
    // Downloads to other objects are not the program's concern, so they pass without a check.
    if (index != kProgramData || subIndex != kProgramSubIndex)
    {
        return 0;
    }
    // Asked for every piece, so a transfer is aborted even if the program stops accepting data
    // halfway through.
    if (!m_program.MayTakeProgram())
    {
        return kSimAbortDeviceState;
    }
    uint32_t code = 0;
    switch (m_program.TakeSegment(number, code))
    {
    case CSimFlashProgram::ESegment::Refused:
        return code;
    case CSimFlashProgram::ESegment::TakenThenCut:
        // The link is gone for good: the device hears nothing more.
        StartRestartSilence(std::numeric_limits<uint32_t>::max());
        // The piece itself was taken, so no abort code is returned.
        return 0;
    case CSimFlashProgram::ESegment::Taken:
        break;
    }
    return 0;
}

bool CSimBrelDevice::IsKeptObject(const CSimObject& object) const
{
    return object.m_index == kProgramData && object.m_subIndex == kProgramSubIndex;
}

uint32_t CSimBrelDevice::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>&)
{
    // Refuses the whole index, whatever the subindex, while TakeDownloadPiece looks at subindex 1
    // alone.
    if (object.m_index == kProgramData && !m_program.MayTakeProgram())
    {
        return kSimAbortDeviceState;
    }
    return 0;
}

uint32_t CSimBrelDevice::CheckFamilyRead(const CSimObject& object) const
{
    return object.m_index == kStatusword && !m_program.IsRunning() ? kSimAbortDeviceState : 0;
}

bool CSimBrelDevice::Validate(CStdStr& error) const
{
    // The chain stops at the first failed check, so later ones cannot replace its error.
    return CSimDevice::Validate(error) && CheckIntegerObject(kControlword, 0, true, error) &&
           CheckIntegerObject(kStatusword, 0, true, error) && CheckIntegerObject(kModesOfOperation, 0, false, error) &&
           CheckIntegerObject(kModesOfOperationDisplay, 0, false, error);
}

bool CSimBrelDevice::IsVolatileObject(uint16_t index) const
{
    // 0x1F50 is listed here by index, while IsKeptObject names its subindex 1: both answers hold
    // for the program data.
    return index == kProgramData || index == kControlword || index == kStatusword ||
           index == kModesOfOperationDisplay ||
           CSimDevice::IsVolatileObject(index);
}

void CSimBrelDevice::AfterWrite(CSimObject& object)
{
    if (object.m_index == kProgramData && object.m_subIndex == kProgramSubIndex)
    {
        KeepValue(object);
        return;
    }
    if (object.m_index == kProgramControl && object.m_subIndex == kProgramSubIndex)
    {
        // The value written stays until the next request shows the status (a reset acts on it).
        m_program.Command(static_cast<uint8_t>(object.GetUnsigned()), HasProgram(), GetNow());
        // The program's bytes live in the dictionary, so an erase has to empty them here. Keeping
        // the empty value stops the old program from returning after a restart, and ShowIdentity
        // comes last because it asks HasProgram.
        if (m_program.TakeCleared())
        {
            if (CSimObject* program = m_dictionary.Get(kProgramData, kProgramSubIndex))
            {
                program->m_value.clear();
                KeepValue(*program);
            }
            ShowIdentity();
        }
        return;
    }
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
        // Read before the controlword is applied, since leaving Fault can only be seen by
        // comparing the states on both sides of the call.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        m_stateMachine.ApplyControlword(static_cast<uint16_t>(object.GetUnsigned()));
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The display follows within the same write, with no simulated delay; a model without the
        // display object is accepted.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
    }
}

void CSimBrelDevice::OnReset()
{
    // Each Show call follows the step it reports: the statusword after the state machine's reset,
    // the program status after PowerOn has seen whether a program is stored.
    m_stateMachine.Reset();
    ShowState();
    m_program.PowerOn(HasProgram());
    ShowProgramStatus();
    ShowIdentity();
}

void CSimBrelDevice::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    ShowState();
}

void CSimBrelDevice::ShowState()
{
    // The statusword is a stored copy, so this must be called after every change of the state
    // machine or clients read the old state.
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        statusword->SetUnsigned(m_stateMachine.GetStatusword());
    }
}
