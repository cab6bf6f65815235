// CDvxErrorHndl: the root of every driver handle. It keeps the handle's last-error state, the
// number of the cause of the last failure (0 no error, 1 library not loaded or not usable, 2 port
// not open, 4 port reset failed, 6 transmit failed, 7 transmit timed out, 8 access denied: the port
// is held by another process or its user may not open it); each handle says which operations set
// it.
#pragma once

#include <cstdint>

class CDvxErrorHndl
{
public:
    static constexpr uint32_t kNoError = 0;
    static constexpr uint32_t kLibraryNotLoaded = 1;
    static constexpr uint32_t kPortNotOpen = 2;
    static constexpr uint32_t kResetFailed = 4;
    static constexpr uint32_t kTransmitFailed = 6;
    static constexpr uint32_t kTransmitTimedOut = 7;
    static constexpr uint32_t kAccessDenied = 8;

    CDvxErrorHndl() = default;
    virtual ~CDvxErrorHndl();

    uint32_t GetLastError() const { return m_lastError; }

protected:
    void SetLastError(uint32_t error) { m_lastError = error; }

private:
    uint32_t m_lastError = kNoError;
};
