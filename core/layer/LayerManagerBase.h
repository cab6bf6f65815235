// CLayerManagerBase: the base of the four layer managers (interface, protocol stack, device
// command set and virtual command set). It holds the manager lock, the error stamp, the instance
// key of the communication model, the layer number and the class name, and gives the operations
// that every manager answers a default answer.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>

struct SHandleFailures;

class CLayerManagerBase
{
public:
    CLayerManagerBase();
    explicit CLayerManagerBase(int32_t instanceKey);
    CLayerManagerBase(const CLayerManagerBase&) = delete;
    CLayerManagerBase& operator=(const CLayerManagerBase&) = delete;
    virtual ~CLayerManagerBase();

    // Journals for every object of the manager, or for the objects of one handle (the base
    // answers 0 there).
    virtual void SetJournal(CCommandJournal* journal);
    virtual bool SetHandleJournal(uint32_t handle, CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool ResetHandleJournal(uint32_t handle);
    // Runs a command on the objects of the handle; the transaction handle travels unchanged to
    // the object that runs it (0 when there is none). The base answers 0.
    virtual bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle);
    virtual bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text);
    // The base answers 1.
    virtual bool SetGatewayLockingMode(uint32_t handle, int mode);
    // Replaces the error stamp by an empty one; managers stamp their producer.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    // Named settings of the objects behind a handle, by layer; the base answers 0.
    virtual bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                                       CErrorInfo* errorInfo);
    virtual bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                                   CErrorInfo* errorInfo);
    virtual bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                                       CErrorInfo* errorInfo);
    virtual bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                   CErrorInfo* errorInfo);
    // The manager and handle that serve a layer, starting from a handle of this manager; the
    // base answers 0.
    virtual bool GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager, uint32_t* managerHandle);

    int GetLayerNumber() const { return m_layer; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    const CStdStr& GetClassName() const { return m_className; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }

protected:
    // 0x10000001 "Internal error", the code of the manager's own faults.
    static const uint32_t kInternalError;

    // Sets the code with the manager's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;
    // What a per-handle operation of the manager reports, with its stamp: 0x10000003 for a handle
    // that is not registered, notLocked when the entry lock cannot be had or the entry lost its
    // handle meanwhile.
    SHandleFailures GetHandleFailures(CErrorInfo* errorInfo, uint32_t notLocked = kInternalError) const;
    // The answer of GetLayerManager for the manager's own layer: this manager and the handle.
    bool GetOwnLayerManager(uint32_t handle, CLayerManagerBase** manager, uint32_t* managerHandle);
    // A command on the route of a handle: one of the manager's layer runs on the handle's own
    // object, whose gateway then says whether the entry lock stays with the command's owner (a
    // transfer that keeps it); one of another layer goes to the manager below, and the command
    // says so itself.
    template <class TObject, class TLowerManager>
    bool ExecuteInLayerOrBelow(CCommandRoot& command, TObject& object, TLowerManager& lowerManager,
                               uint32_t lowerHandle, uintptr_t transactionHandle, bool& keepLock) const
    {
        if (command.GetLayer() == m_layer)
        {
            const bool result = object.ExecuteCommand(&command, &lowerManager, lowerHandle, transactionHandle) != 0;
            CGateway* gateway = object.GetGateway();
            keepLock = gateway != nullptr && gateway->CheckLock(&command);
            return result;
        }
        const bool result = lowerManager.ExecuteCommand(&command, lowerHandle, transactionHandle);
        keepLock = command.GetKeepLock() != 0;
        return result;
    }

    // Held for the length of the operations that read or change the manager's own objects.
    CDvxCriticalSection m_managerLock;
    std::unique_ptr<CErrorHandling> m_errorHandling;
    int32_t m_instanceKey = 0;
    int m_layer = Layer::None;
    CStdStr m_className = "CLayerManagerBase";
};
