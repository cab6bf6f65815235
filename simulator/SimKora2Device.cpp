/*
 * Joins a CiA 402 state machine, a motion model, a data recorder and a record buffer into one
 * drive, all working on the same object dictionary. A host's write is checked by CheckFamilyWrite
 * and takes effect in AfterWrite, which hands it to the part that owns the object. Advance moves
 * the parts on with simulated time. The statusword is never kept up piecemeal: ShowState rebuilds
 * it from the state machine and the motion after each change.
 */
#include "simulator/SimKora2Device.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kHomePosition = 0x2081;
constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint64_t kCurrentCodesProbe = 7;
constexpr int8_t kInterpolatedPositionMode = 7;

// The function number objects: digital inputs, digital outputs, analog inputs.
constexpr uint16_t kFunctionObjects[] = {0x2070, 0x2079, 0x207B};
// The simulator's knobs: the highest function number the channels take, and whether 0x2001
// takes code 7.
constexpr uint16_t kFunctionLimit = 0x5F10;
constexpr uint16_t kTakesCode7 = 0x5F11;
} // namespace

CSimKora2Device::CSimKora2Device(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_motion(m_dictionary, kHomePosition), m_recorder(m_dictionary),
      m_ipmBuffer(m_dictionary)
{
    // A virtual call from the base constructor would not reach this class's OnReset, so the first
    // reset is made here, when all parts exist. It runs before Validate, which is why objects are
    // tested for null on the way.
    OnReset();
}

bool CSimKora2Device::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error) || !CheckIntegerObject(kControlword, 0, false, error) ||
        !CheckIntegerObject(kStatusword, 0, false, error) || !CheckIntegerObject(kModesOfOperation, 0, false, error) ||
        !CheckIntegerObject(kFunctionLimit, 0, false, error) || !CheckIntegerObject(kTakesCode7, 0, false, error) ||
        !m_motion.Validate(error) || !m_recorder.Validate(error))
    {
        return false;
    }
    for (const CSimIpmBuffer::SObject& object : CSimIpmBuffer::kIntegerObjects)
    {
        if (!CheckIntegerObject(object.index, object.subIndex, false, error))
        {
            return false;
        }
    }
    return true;
}

void CSimKora2Device::Advance(uint64_t nowMicroseconds)
{
    // The base class goes first, as GetNow serves the parts below. The recorder goes last, so that
    // its samples see the position and statusword of this moment and not those of the previous
    // step.
    CSimDevice::Advance(nowMicroseconds);
    m_motion.AdvanceTo(GetNow(), IsOperationEnabled());
    ShowState();
    m_recorder.AdvanceTo(GetNow());
}

bool CSimKora2Device::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || index == kFunctionLimit || index == kTakesCode7 ||
           index == CSimKora2Recorder::kControlIndex || CSimIpmBuffer::IsVolatileObject(index) ||
           CSimDevice::IsVolatileObject(index);
}

uint32_t CSimKora2Device::CheckKnobs(const CSimObjectDictionary& dictionary, const CSimObject& object,
                                     const std::vector<uint8_t>& value)
{
    // A knob that the model does not have refuses nothing. With a limit of 15 in 0x5F10, function
    // number 15 is taken and 16 is refused as too high.
    const uint64_t number = GetSimLittleEndian(value);
    const CSimObject* takesCode7 = dictionary.Get(kTakesCode7, 0);
    if (object.m_index == kCanBitRate && number == kCurrentCodesProbe && takesCode7 != nullptr &&
        takesCode7->GetUnsigned() == 0)
    {
        return kSimAbortValueRange;
    }
    if (const CSimObject* limit = dictionary.Get(kFunctionLimit, 0))
    {
        for (uint16_t index : kFunctionObjects)
        {
            if (object.m_index == index && number > limit->GetUnsigned())
            {
                return kSimAbortValueTooHigh;
            }
        }
    }
    return 0;
}

uint32_t CSimKora2Device::CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value)
{
    const uint32_t code = CheckKnobs(m_dictionary, object, value);
    // The buffer's check comes last because it is more than a test: a record that finds no room
    // sets the overflow flag.
    return code != 0 ? code : m_ipmBuffer.CheckWrite(object);
}

void CSimKora2Device::AfterWrite(CSimObject& object)
{
    // The buffer is asked before the subindex is tested, since its switch and its limits lie at
    // subindexes other than 0, while the objects handled below lie at 0.
    if (m_ipmBuffer.AfterWrite(object) || object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == CSimKora2Recorder::kControlIndex)
    {
        m_recorder.ApplyControl(static_cast<uint16_t>(object.GetUnsigned()), GetNow());
    }
    else if (object.m_index == kControlword)
    {
        // Must be read before the state machine takes the controlword; afterwards a fault reset
        // could not be told from a drive that had no fault.
        const bool wasInFault = m_stateMachine.GetState() == ESimCiA402State::Fault;
        const auto controlword = static_cast<uint16_t>(object.GetUnsigned());
        m_stateMachine.ApplyControlword(controlword);
        if (wasInFault && m_stateMachine.GetState() != ESimCiA402State::Fault)
        {
            // A fault reset clears the errors that caused the fault; their history stays.
            ClearErrorRegister();
        }
        // IsOperationEnabled is asked anew after the transition, so a controlword that leaves
        // operation enabled also stops the trajectory at once.
        m_motion.ApplyControlword(controlword, IsOperationEnabled());
        // The mode comes from the display object, the mode in force, and a model without that
        // object never runs the interpolated trajectory.
        const CSimObject* mode = m_dictionary.Get(kModesOfOperationDisplay, 0);
        m_ipmBuffer.ApplyControlword(controlword, mode != nullptr && mode->GetSigned() == kInterpolatedPositionMode,
                                     IsOperationEnabled());
        ShowState();
    }
    else if (object.m_index == kModesOfOperation)
    {
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
        ShowState();
    }
}

void CSimKora2Device::OnReset()
{
    m_stateMachine.Reset();
    m_motion.Reset(GetNow());
    m_recorder.Reset();
    m_ipmBuffer.Reset();
    ShowState();
}

void CSimKora2Device::OnDeviceError()
{
    // The fault is raised first and shown last, so that the statusword carries both the new state
    // and the stopped motion. The recorder is not touched: a running recording goes on through the
    // fault.
    m_stateMachine.RaiseFault();
    m_motion.Stop();
    m_ipmBuffer.Stop();
    ShowState();
}

bool CSimKora2Device::IsOperationEnabled() const
{
    return m_stateMachine.GetState() == ESimCiA402State::OperationEnabled;
}

void CSimKora2Device::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        statusword->SetUnsigned(m_stateMachine.GetStatusword() | m_motion.GetStatusBits(IsOperationEnabled()));
    }
}
