#include "interface/Interface_Socket.h"

CInterface_Socket::CInterface_Socket()
    : CBusInterface("Socket", {"SocketLib"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_Socket::Clone() const
{
    return CloneLeaf(*this);
}
