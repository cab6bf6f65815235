/*
 * Runs a serial protocol stack from a table handed in at construction: set-up walks its
 * interfaces, and gateway creation looks one up by name. The table is held by reference and shared
 * with copies, so it and its interface list must outlive them all.
 */
#include "protocol/ProtocolStackSerial.h"

CProtocolStackSerial::CProtocolStackSerial(const SSerialStackTraits& traits)
    : m_traits(traits)
{
    m_name = traits.stackName;
    CProtocolStackSerial::InitErrorHandling();
}

CProtocolStackSerial::CProtocolStackSerial(const CProtocolStackSerial& other)
    : CProtocolStackBase(other), m_traits(other.m_traits)
{
    // The copy shares the table but stamps the producer for itself; the qualified call names this
    // class's version, as virtual dispatch reaches no derived class during construction.
    CProtocolStackSerial::InitErrorHandling();
}

bool CProtocolStackSerial::InitInterfaces(CErrorInfo*)
{
    for (const SInterfaceGateway& entry : m_traits.interfaces)
    {
        if (!InitInterface(entry.interfaceName, nullptr))
        {
            // Interfaces added before the failing one are not removed here.
            return false;
        }
    }
    return true;
}

bool CProtocolStackSerial::InitInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return AddInterfaceToManager(interfaceName, m_traits.portDefaults, errorInfo);
}

bool CProtocolStackSerial::CreateGateway(const CStdStr& interfaceName)
{
    // The old gateway goes first, so both failure returns below leave the stack without one.
    ReplaceGateway(nullptr);
    const SInterfaceGateway* entry = FindInterface(interfaceName);
    if (entry == nullptr || entry->createGateway == nullptr)
    {
        return false;
    }
    std::unique_ptr<CGateway> gateway = entry->createGateway();
    if (!gateway)
    {
        return false;
    }
    ReplaceGateway(std::move(gateway));
    return true;
}

bool CProtocolStackSerial::GetCommandInfo(CStdStr* text)
{
    return WriteCommandInfo(text, m_traits.commandInfoWithoutText);
}

bool CProtocolStackSerial::InitErrorHandling()
{
    return StampProducer(m_traits.producerName);
}

bool CProtocolStackSerial::IsInterfaceSupported(const CStdStr& interfaceName) const
{
    return FindInterface(interfaceName) != nullptr;
}

const CProtocolStackSerial::SInterfaceGateway* CProtocolStackSerial::FindInterface(const CStdStr& interfaceName) const
{
    for (const SInterfaceGateway& entry : m_traits.interfaces)
    {
        if (interfaceName.CompareNoCase(entry.interfaceName) == 0)
        {
            // Points into the table, so nothing is to be freed.
            return &entry;
        }
    }
    return nullptr;
}
