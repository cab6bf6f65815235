#include "interface/Interface_TwinCAT.h"

CInterface_TwinCAT::CInterface_TwinCAT()
    : CBusInterface("TwinCAT", {"TwinCAT ADS"}, true, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_TwinCAT::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_TwinCAT::AddPortEntry(const CStdStr& name)
{
    return m_gateway && m_gateway->AddRoute(name);
}

bool CInterface_TwinCAT::RemovePortEntry(const CStdStr& name)
{
    return m_gateway && m_gateway->RemoveRoute(name);
}

bool CInterface_TwinCAT::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    std::vector<CStdStr> routes;
    if (!m_gateway || !m_gateway->GetPortNames(&routes, errorInfo))
    {
        return false;
    }
    *names = std::move(routes);
    return true;
}
