// The handle registry of the interface layer: one CHandleRegistrationMap_I per instance key,
// shared by every interface manager of that key. Each entry (CHandleRegistration_I) holds an
// interface handle, private copies of the interface and the port opened for it and the lock
// that serialises the work on that handle, keyed by owner thread id.
//
// The registry's own mutex guards its list and the handle and copies of every entry; it is held
// only for look-ups and changes, never while a port is used. Work on an entry's copies runs under
// the entry's lock, and only a thread that holds the entry's lock deletes or replaces them.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerParameterAccess.h"
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistrationList.h"
#include "core/text/StdStr.h"
#include "interface/InterfaceBase.h"
#include "interface/PortBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CHandleRegistration_I : public CHandleRegistration
{
public:
    // What a handle runs on: its interface copy and its port copy.
    struct SRoute
    {
        CInterfaceBase* interfaceCopy = nullptr;
        CPortBase* portCopy = nullptr;
    };

    CHandleRegistration_I();
    ~CHandleRegistration_I() override;

    // An entry with both copies; one without either is free.
    bool IsInUse() const override;
    // Under the registry's mutex.
    void ReadRoute(SRoute& route) const;

    // The flag of the entry's lock, set while the handle's gateway runs in locking mode 1.
    void SetLockFlag(bool flag);
    bool GetLockFlag() const;

private:
    friend class CHandleRegistrationMap_I;

    std::unique_ptr<CInterfaceBase> m_interface;
    std::unique_ptr<CPortBase> m_port;
    std::atomic<bool> m_lockFlag{false};
};

// Handles are numbered by position from 0x10001 on; a free entry whose number a live entry
// carries (after a partial close-all) is passed over.
class CHandleRegistrationMap_I : public CHandleRegistrationList<CHandleRegistration_I>
{
public:
    // The first handle; the entry at list position p carries 0x10001 + p when it is taken.
    static constexpr uint32_t kFirstHandle = 0x10001;

    using SRoute = CHandleRegistration_I::SRoute;
    // Visits an entry that holds both copies, under the registry's mutex; the visitor must not
    // call the registry.
    using EntryVisitor = std::function<void(uint32_t handle, CInterfaceBase& interfaceCopy, CPortBase& portCopy,
                                            CHandleRegistration_I& entry)>;

    CHandleRegistrationMap_I();
    ~CHandleRegistrationMap_I() override;

    // The registry of the key, made on first use; the user (a manager) is added to its users.
    static CHandleRegistrationMap_I* GetRegistry(int32_t instanceKey, const void* user);
    // Takes the user out of the key's users; the registry goes with its last user. False when
    // the key has no registry or the user was not among its users.
    static bool ReleaseRegistry(int32_t instanceKey, const void* user);

    // The handle of the entry that holds the interface and the requested port name already
    // (registeredBefore tells so); otherwise a free entry gets a copy of the interface and a copy
    // of the port (their Clone), the port copy named after the requested port, and its handle is
    // answered. When another entry holds an equal interface, the new entry's interface copy is a
    // copy of that entry's (already opened) copy and interfaceOpen tells so. 0 when a copy
    // cannot be made.
    uint32_t RegisterHandle(const CInterfaceBase* interfaceObject, CPortBase* port, const CStdStr& portName,
                            bool* interfaceOpen = nullptr, bool* registeredBefore = nullptr);
    // The handle of the first entry with both copies whose interface copy equals the interface
    // (same name and instance key) and whose port copy has the port name (exact bytes); 0 when
    // there is none.
    uint32_t FindHandle(const CInterfaceBase* interfaceObject, const CStdStr& portName);
    // Frees the entry of the handle (its copies deleted, or handed to the caller when it asks for
    // them; its handle 0; the entry and its lock stay); false when no entry carries the handle.
    // The caller holds the entry's lock.
    bool UnregisterHandle(uint32_t handle, std::unique_ptr<CInterfaceBase>* interfaceCopy = nullptr,
                          std::unique_ptr<CPortBase>* portCopy = nullptr);
    // ResetReopenFlag on the port copy of every entry whose interface and port names equal the
    // names byte for byte.
    bool ResetReopenFlags(const CStdStr& interfaceName, const CStdStr& portName);

    // The entry that carries the handle; none for 0 or a handle no entry carries. An entry lives
    // until the registry goes or RemoveFirstEntry takes it, which the close-all does only while
    // no other thread uses handles of the registry.
    CHandleRegistration_I* FindEntry(uint32_t handle) const;
    // The copies of the entry, when it still carries the handle and holds both; the caller holds
    // the entry's lock while it uses them.
    bool GetCopies(CHandleRegistration_I* entry, uint32_t handle, CInterfaceBase** interfaceCopy,
                   CPortBase** portCopy);
    // Replaces the copies of the entry that carries the handle; the caller holds its lock. False
    // when no entry carries the handle.
    bool ReplaceCopies(uint32_t handle, std::unique_ptr<CInterfaceBase> interfaceCopy,
                       std::unique_ptr<CPortBase> portCopy);
    // Visits every entry with both copies in list order.
    void ForEachEntry(const EntryVisitor& visit);

    // Settings of a handle's gateways: kind 1 those of the interface copy's gateway, kind 0 those
    // of the port copy's gateway. A failed access reports 0x1000000C "Bad parameter". The set
    // operations release the entry lock at the end; the get operations leave it as they found it
    // when the calling thread held it already.
    bool SetParameterValue(int kind, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo);
    bool SetParameterText(int kind, uint32_t handle, const CStdStr& name, const CStdStr& text,
                          CErrorInfo* errorInfo);
    bool GetParameterValue(int kind, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo);
    bool GetParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text, CErrorInfo* errorInfo);

private:
    // Finds and locks the entry, picks the gateway of the kind and runs the access on it.
    bool AccessGatewaySettings(int kind, uint32_t handle, const CLayerParameterAccess& access, CErrorInfo* errorInfo);
    // Under the mutex.
    uint32_t FindHandleLocked(const CInterfaceBase* interfaceObject, const CStdStr& portName) const;
};
