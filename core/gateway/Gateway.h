// CGateway: the base of every gateway, which carries out a command of its upper layer by work on
// the layer below. It owns an error stamp, a set of named settings and a lock keyed by the lock
// owner id of the command's layer parameter stack, so that one logical caller re-enters it.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/ParameterSet.h"
#include "core/command/SettingLookup.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/FunctionRef.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>

class CLayerManagerBase;

class CGateway
{
public:
    CGateway();
    CGateway(const CGateway&) = delete;
    CGateway& operator=(const CGateway&) = delete;
    virtual ~CGateway();

    // A new gateway of the same class; the base has none.
    virtual std::unique_ptr<CGateway> Clone() const;
    // Carries out the command. A derived gateway refuses (0, command untouched) a command of
    // another layer than its upper one or a lower-layer object of another layer than its lower
    // one, leaves a command it does not handle at status 0 and ends a handled one with
    // CCommandRoot::SetResult. Called without a lower-layer object (the support probe) it must
    // not reach the layer below. The base answers 1 and sets no status.
    virtual int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                               uintptr_t transactionHandle);
    virtual bool SetMode(int mode);
    // Replace the error stamp, the settings or the lock; derived gateways stamp their producer.
    virtual bool InitErrorHandling();
    virtual bool InitParameterSet();
    // Creates the lock when there is none (false when there is one).
    virtual bool InitLock();
    virtual bool DeleteErrorHandling();
    virtual bool DeleteParameterSet();
    // False when there is no lock.
    virtual bool DeleteLock();
    // Hands the command's layer parameters on to the lower-layer commands the gateway has
    // pre-built; the base does nothing.
    virtual int SetLayerParameterStack(CCommandRoot* command);

    // Takes the lock for the command's owner, waiting without limit (an owner that holds it
    // passes at once), then SetLayerParameterStack. False for a null command or without a lock.
    // Taken and released by every gateway on every command: inline, as CheckLock is.
    bool Lock(CCommandRoot* command)
    {
        if (command == nullptr || !m_lock || !m_lock->LockForOwner(StackLockOwner(*command)))
        {
            return false;
        }
        SetLayerParameterStack(command);
        return true;
    }
    // Takes the lock as Lock does, but waits at most the time-out (milliseconds of the clock),
    // looking again every millisecond. mayTake runs before every look, and while it answers false
    // the lock is not taken: a gateway ends there a hold of another owner whose time is up, and
    // keeps out of one that runs. False when the time is up, for a null command or without a
    // lock; the holders keep the lock.
    bool LockWithin(CCommandRoot* command, uint32_t timeout, CFunctionRef<bool()> mayTake);
    // True, after SetLayerParameterStack, exactly when the command's owner holds the lock now;
    // never waits. Asked after every command, which mostly keeps no lock: that answer is inline.
    bool CheckLock(CCommandRoot* command)
    {
        if (command == nullptr || !m_lock || !m_lock->IsLockedBy(StackLockOwner(*command)))
        {
            return false;
        }
        SetLayerParameterStack(command);
        return true;
    }
    // Releases the owner's hold however often it locked; false when the owner holds nothing.
    bool Unlock(CCommandRoot* command)
    {
        return command != nullptr && m_lock && m_lock->UnlockForOwner(StackLockOwner(*command));
    }
    // The owner the lock is keyed by for the command: its lock owner id, else the calling thread.
    static uint32_t LockOwnerOf(const CCommandRoot& command);

    // The settings: a setting is added before it is set, and found by name without regard to
    // case. Without settings every operation answers false.
    bool SetParameterValue(const CStdStr& name, const void* data, uint32_t size);
    bool SetParameterText(const CStdStr& name, const CStdStr& text);
    // Exact size; on failure 0x1000000C "Bad parameter" without producer in the error info.
    bool GetParameterValue(const CStdStr& name, void* buffer, uint32_t size, CErrorInfo* errorInfo) const;
    // The same through a lookup that keeps where the setting stands.
    bool GetParameterValue(const CSettingLookup& setting, void* buffer, uint32_t size, CErrorInfo* errorInfo) const;
    bool GetParameterText(const CStdStr& name, CStdStr& text) const;
    bool AddParameterText(const CStdStr& name, const CStdStr& text);

    // The code into the error info, stamped by the gateway's error handling when it has one;
    // nothing without an error info.
    void SetGatewayError(uint32_t code, CErrorInfo* errorInfo) const;

    // The producer name of the error stamp; false (text unchanged) without one.
    bool GetProducerName(CStdStr& name) const;

    int GetUpperLayer() const { return m_upperLayer; }
    int GetLowerLayer() const { return m_lowerLayer; }
    int GetMode() const { return m_mode; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }
    CParameterSet* GetParameterSet() const { return m_parameterSet.get(); }

protected:
    // The lock owner id of the command's layer parameter stack (0 without a stack).
    static uint32_t StackLockOwner(const CCommandRoot& command)
    {
        const CLayerParameterStack* stack = command.GetLayerParameterStack();
        return stack != nullptr ? stack->GetLockOwner() : 0;
    }

    std::unique_ptr<CErrorHandling> m_errorHandling;
    std::unique_ptr<CParameterSet> m_parameterSet;
    int m_upperLayer = Layer::None;
    int m_lowerLayer = Layer::None;
    int m_mode = 0;
    std::unique_ptr<CDvxCriticalSectionEx> m_lock;
};

// The one-byte layer-3 settings "NodeId" and "PortNumber" of a command: from its layer parameter
// stack or, failing that, from the layer below (the device command set manager and the handle),
// in which case the error info is left as it was before the call. The gateway is not used.
bool GetNodeId(CGateway* gateway, CCommandRoot* command, CLayerManagerBase* lowerLayer,
               uint32_t lowerLayerHandle, uint8_t& nodeId, CErrorInfo* errorInfo);
bool GetPortNumber(CGateway* gateway, CCommandRoot* command, CLayerManagerBase* lowerLayer,
                   uint32_t lowerLayerHandle, uint8_t& portNumber, CErrorInfo* errorInfo);
