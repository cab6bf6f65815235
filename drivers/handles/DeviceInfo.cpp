/*
 * Builds and reads the type chain, from which both the kind test and the class name are taken.
 */
#include "drivers/handles/DeviceInfo.h"

CDeviceInfo::CDeviceInfo() : m_typeChain("-")
{
}

CDeviceInfo::~CDeviceInfo() = default;

void CDeviceInfo::PrependToTypeChain(const char* className)
{
    // The start value "-" closes the chain: CUsbDeviceInfo gives "-CUsbDeviceInfo-", and
    // CHidDeviceInfo after it gives "-CHidDeviceInfo-CUsbDeviceInfo-", most derived class first.
    m_typeChain = CStdStr("-") + className + m_typeChain;
}

bool CDeviceInfo::IsSameClass(const CDeviceInfo* other) const
{
    return IsKindOf(other, GetClassNameFromTypeChain(this));
}

bool IsKindOf(const CDeviceInfo* record, const CStdStr& className)
{
    // The dashes on both sides keep a name from matching as part of a longer one.
    return record != nullptr && record->GetTypeChain().find("-" + className + "-") != std::string::npos;
}

CStdStr GetClassNameFromTypeChain(const CDeviceInfo* record)
{
    if (record == nullptr)
    {
        return CStdStr();
    }
    const CStdStr& chain = record->GetTypeChain();
    // The search skips the leading dash; the bare chain "-" has no name.
    const size_t end = chain.size() < 2 ? std::string::npos : chain.find('-', 1);
    if (end == std::string::npos)
    {
        return CStdStr();
    }
    CStdStr name = chain.substr(0, end);
    name.TrimLeft('-');
    name.TrimRight("-");
    return name;
}

CStdStr FormatNumberedPortName(const CStdStr& name, int number)
{
    if (number == -1)
    {
        return name;
    }
    CStdStr portName;
    portName.Format("%s %i", name.c_str(), number);
    return portName;
}
