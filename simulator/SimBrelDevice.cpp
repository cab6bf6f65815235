#include "simulator/SimBrelDevice.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
}

CSimBrelDevice::CSimBrelDevice(CSimObjectDictionary dictionary) : CSimDevice(std::move(dictionary))
{
    OnReset();
}

bool CSimBrelDevice::Validate(CStdStr& error) const
{
    return CSimDevice::Validate(error) && CheckIntegerObject(kControlword, 0, true, error) &&
           CheckIntegerObject(kStatusword, 0, true, error) && CheckIntegerObject(kModesOfOperation, 0, false, error) &&
           CheckIntegerObject(kModesOfOperationDisplay, 0, false, error);
}

bool CSimBrelDevice::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || index == kModesOfOperationDisplay ||
           CSimDevice::IsVolatileObject(index);
}

void CSimBrelDevice::AfterWrite(CSimObject& object)
{
    if (object.m_subIndex != 0)
    {
        return;
    }
    if (object.m_index == kControlword)
    {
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
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
    }
}

void CSimBrelDevice::OnReset()
{
    m_stateMachine.Reset();
    ShowState();
}

void CSimBrelDevice::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    ShowState();
}

void CSimBrelDevice::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        statusword->SetUnsigned(m_stateMachine.GetStatusword());
    }
}
