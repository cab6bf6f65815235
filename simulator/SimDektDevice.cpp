#include "simulator/SimDektDevice.h"

#include "simulator/SimBytes.h"

namespace
{
constexpr uint8_t kRequestNumber = 1;
constexpr uint8_t kLssLow = 2;
constexpr uint8_t kLssHigh = 3;
constexpr size_t kLssHalf = 4;
} // namespace

CSimDektDevice::CSimDektDevice(CSimObjectDictionary dictionary)
    : CSimDevice(std::move(dictionary))
{
}

bool CSimDektDevice::Validate(CStdStr& error) const
{
    if (!CSimDevice::Validate(error))
    {
        return false;
    }
    for (uint8_t sub : {kRequestNumber, kLssLow, kLssHigh})
    {
        if (!CheckIntegerObject(kLineRecord, sub, true, error))
        {
            return false;
        }
        if (m_dictionary.Get(kLineRecord, sub)->m_maxSize < kLssHalf)
        {
            error.Format("object 0x%04X sub %u must hold 4 bytes", kLineRecord, sub);
            return false;
        }
    }
    for (unsigned sub = 0; sub <= 0xFF; ++sub)
    {
        const CSimObject* script = m_dictionary.Get(kScriptedAnswers, static_cast<uint8_t>(sub));
        if (script != nullptr && script->m_type != ESimDataType::Domain)
        {
            error.Format("object 0x%04X sub %u, a scripted answer, must be a Domain", kScriptedAnswers, sub);
            return false;
        }
    }
    return true;
}

bool CSimDektDevice::TakeRequest(std::vector<uint8_t>& scriptedAnswer)
{
    ++m_requestNumber;
    SetRecord(kRequestNumber, m_requestNumber);
    const CSimObject* script =
        m_requestNumber <= 0xFF ? m_dictionary.Get(kScriptedAnswers, static_cast<uint8_t>(m_requestNumber)) : nullptr;
    if (script == nullptr)
    {
        return false;
    }
    scriptedAnswer = script->m_value;
    return true;
}

void CSimDektDevice::SendLssFrame(const uint8_t* frame)
{
    SetRecord(kLssLow, GetSimLittleEndian(frame, kLssHalf));
    SetRecord(kLssHigh, GetSimLittleEndian(frame + kLssHalf, kLssHalf));
}

void CSimDektDevice::SetRecord(uint8_t subIndex, uint64_t value)
{
    m_dictionary.Get(kLineRecord, subIndex)->SetUnsigned(value);
}
