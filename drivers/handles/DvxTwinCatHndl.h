// CDvxTwinCatHndl: the driver handle of the TwinCAT ADS route for EtherCAT frames. It calls an ADS
// library only through a table of 16 entry points, of which it uses six (open and close a port,
// the local address, write, read, time-out); no part of the library loads such a library or fills
// the table, so every operation fails with the last error kLibraryNotLoaded. InstallLibrary is
// the seam through which a test (or a later loader) puts a library in place; the handle never
// releases what was installed, its installer does.
//
// Every request goes to the target address preset by the owner, with the request's own AMS port.
#pragma once

#include "drivers/handles/DvxErrorHndl.h"
#include "core/text/StdStr.h"

#include <array>
#include <cstdint>

struct SAmsAddress
{
    std::array<uint8_t, 6> netId = {};
    uint16_t port = 0;
};

class CDvxTwinCatHndl : public CDvxErrorHndl
{
public:
    // Last errors of this handle beside kLibraryNotLoaded and kPortNotOpen.
    static constexpr uint32_t kReadFailed = 5;
    static constexpr uint32_t kWriteFailed = 6;
    static constexpr uint32_t kIndexGroup = 0xF302;
    static constexpr size_t kEntryCount = 16;

    // The entry points used, by table position.
    enum EEntry : size_t
    {
        kOpenPort = 2,
        kClosePort = 3,
        kGetLocalAddress = 4,
        kWriteRequest = 5,
        kReadRequest = 6,
        kSetTimeout = 13,
    };
    using TOpenPort = int32_t (*)();
    using TClosePort = int32_t (*)(int32_t port);
    using TGetLocalAddress = int32_t (*)(int32_t port, SAmsAddress* address);
    using TWriteRequest = int32_t (*)(int32_t port, const SAmsAddress* target, uint32_t group, uint32_t offset,
                                      uint32_t length, const void* data);
    using TReadRequest = int32_t (*)(int32_t port, const SAmsAddress* target, uint32_t group, uint32_t offset,
                                     uint32_t length, void* buffer, uint32_t* read);
    using TSetTimeout = int32_t (*)(int32_t port, int32_t timeout);
    using TEntryTable = std::array<void*, kEntryCount>;

    CDvxTwinCatHndl(const CStdStr& adapterName, const SAmsAddress& target);

    // Puts a library and its entry points in place (a module and a table with null entries leave
    // the handle without library).
    void InstallLibrary(void* module, const TEntryTable& entries);
    // The module and all 16 entry points are there.
    bool IsLibraryLoaded() const;
    // Opens an ADS port and reads its local address; false with kPortNotOpen when either fails.
    bool OpenAdsPort(const CStdStr& adapterName);
    bool CloseAdsPort();
    // True only with a complete table.
    bool ResetPort();
    bool SetTimeout(int32_t timeout);
    // One ADS write or read of index group 0xF302 to the target with the AMS port; without a
    // library false and the last error untouched, a failed request sets kWriteFailed or kReadFailed.
    bool WriteFrame(uint16_t targetPort, uint32_t indexOffset, const uint8_t* data, uint32_t length);
    bool ReadFrame(uint16_t targetPort, uint32_t indexOffset, uint8_t* buffer, uint32_t length, uint32_t* read);

    const CStdStr& GetAdapterName() const { return m_adapterName; }
    const SAmsAddress& GetTargetAddress() const { return m_target; }
    const SAmsAddress& GetLocalAddress() const { return m_localAddress; }

private:
    template <class TFunction>
    TFunction Entry(EEntry position) const
    {
        return reinterpret_cast<TFunction>(m_entries[position]);
    }
    // IsLibraryLoaded, else the last error kLibraryNotLoaded.
    bool RequireLibrary();
    SAmsAddress TargetWithPort(uint16_t port) const;

    CStdStr m_adapterName;
    void* m_module = nullptr;
    int32_t m_port = 0;
    SAmsAddress m_localAddress;
    SAmsAddress m_target;
    TEntryTable m_entries = {};
};
