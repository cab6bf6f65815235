#include "simulator/SimKora4Device.h"

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kNodeId = 0x2000;
} // namespace

CSimKora4Device::CSimKora4Device(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary)), m_nodeId(0)
{
    OnReset();
}

bool CSimKora4Device::Validate(CStdStr& error) const
{
    return CSimDevice::Validate(error) && CheckIntegerObject(kControlword, 0, true, error) &&
           CheckIntegerObject(kStatusword, 0, true, error) && CheckIntegerObject(kNodeId, 0, true, error) &&
           CheckIntegerObject(kModesOfOperation, 0, false, error) &&
           CheckIntegerObject(kModesOfOperationDisplay, 0, false, error);
}

void CSimKora4Device::ResetCommunication()
{
    const CSimObject* nodeId = m_dictionary.Get(kNodeId, 0);
    m_nodeId = nodeId != nullptr ? static_cast<uint8_t>(nodeId->GetUnsigned()) : 0;
}

uint8_t CSimKora4Device::GetNodeId() const
{
    return m_nodeId;
}

bool CSimKora4Device::IsVolatileObject(uint16_t index) const
{
    return index == kControlword || index == kStatusword || CSimDevice::IsVolatileObject(index);
}

void CSimKora4Device::AfterWrite(CSimObject& object)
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
        // The simulated drive changes its mode at once.
        if (CSimObject* display = m_dictionary.Get(kModesOfOperationDisplay, 0))
        {
            display->SetUnsigned(object.GetUnsigned());
        }
    }
}

void CSimKora4Device::OnReset()
{
    m_stateMachine.Reset();
    ShowState();
    ResetCommunication();
}

void CSimKora4Device::OnDeviceError()
{
    m_stateMachine.RaiseFault();
    ShowState();
}

void CSimKora4Device::ShowState()
{
    if (CSimObject* statusword = m_dictionary.Get(kStatusword, 0))
    {
        statusword->SetUnsigned(m_stateMachine.GetStatusword());
    }
}
