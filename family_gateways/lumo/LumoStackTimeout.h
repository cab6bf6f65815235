// CLumoStackTimeout: the protocol-stack time-out of a route's handle, changed for one operation of
// a Lumo gateway (a store, a restore, a reset) and put back, whatever the operation gave, when the
// object goes out of scope. Nothing changes when the settings cannot be read.
#pragma once

#include "family_gateways/DcsRoute.h"

#include <cstdint>

class CLumoStackTimeout
{
public:
    CLumoStackTimeout(const SDcsRoute& route, uint32_t milliseconds);
    ~CLumoStackTimeout();
    CLumoStackTimeout(const CLumoStackTimeout&) = delete;
    CLumoStackTimeout& operator=(const CLumoStackTimeout&) = delete;

private:
    const SDcsRoute& m_route;
    bool m_saved = false;
    uint32_t m_baudrate = 0;
    uint32_t m_timeout = 0;
};
