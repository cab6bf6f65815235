// Test doubles of the protocol stack layer's tests: an interface manager that keeps its ports in
// memory and records what it was asked, a gateway that answers protocol-stack commands with the
// lock and "KeepLock" rules of the real gateways and records what it saw, and a protocol stack
// that carries that gateway.
#pragma once

#include "core/command/Command_PS.h"
#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The overrides answer from the members below and do not call the base class. One mutex guards
// those members, so gateways on several threads may use the manager at once. The members are
// public: set them up before threads start, and read them through Read while threads run.
class CFakeInterfaceManager : public CInterfaceManager
{
public:
    struct SPort
    {
        CStdStr interfaceName;
        CStdStr portName;
    };

    explicit CFakeInterfaceManager(int32_t instanceKey = 0, std::vector<CStdStr> interfaceNames = {"RS232"})
        : CInterfaceManager(instanceKey), m_interfaceNames(std::move(interfaceNames))
    {
    }

    bool AddInterface(const CStdStr& kind, CErrorInfo* errorInfo) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_addedInterfaces.push_back(kind);
        // The request is already recorded here, so a refused interface still shows up in
        // m_addedInterfaces. A non-zero m_addInterfaceError makes each call fail with that code.
        if (m_addInterfaceError != 0)
        {
            if (errorInfo != nullptr)
            {
                errorInfo->SetError(m_addInterfaceError);
            }
            return false;
        }
        // Names match without regard to case: adding "rs232" to the default list succeeds and
        // leaves the one entry "RS232".
        if (!IsKnownLocked(kind))
        {
            m_interfaceNames.push_back(kind);
        }
        return true;
    }

    bool AddInterfacePort(const CStdStr& kind, const CStdStr& driverName, CErrorInfo* errorInfo) override
    {
        {
            // The lock must end with this block: AddInterface takes the same non-recursive mutex,
            // so holding it across the call would deadlock.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The driver name is kept here, while the kind lands in m_addedInterfaces through
            // AddInterface.
            m_addedPorts.push_back(driverName);
        }
        return AddInterface(kind, errorInfo);
    }

    bool SetBaudrateSelection(const CStdStr& interfaceName, const std::vector<int32_t>& baudrates,
                              CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_baudrateSelections[interfaceName] = baudrates;
        return true;
    }

    bool InitPortSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_portDefaults[interfaceName] = {baudrate, timeout};
        return true;
    }

    bool IsInterfaceName(const CStdStr& interfaceName) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return IsKnownLocked(interfaceName);
    }

    bool GetInterfaceNames(std::vector<CStdStr>* names, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *names = m_interfaceNames;
        return true;
    }

    bool OnInterfaceChanged(const CStdStr& interfaceName) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changedInterfaces.push_back(interfaceName);
        return true;
    }

    // Returns 0 on failure. Opening the same interface and port again, in whatever case, gives
    // back the existing handle. Nothing counts the openers, so a single ClosePort ends the port
    // for all of them.
    uint32_t OpenInterfacePort(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsKnownLocked(interfaceName))
        {
            if (errorInfo != nullptr)
            {
                errorInfo->SetError(ErrorCode::kBadInterfaceName);
            }
            return 0;
        }
        for (const auto& [handle, port] : m_ports)
        {
            if (port.interfaceName.CompareNoCase(interfaceName.c_str()) == 0 &&
                port.portName.CompareNoCase(portName.c_str()) == 0)
            {
                return handle;
            }
        }
        // Handles count up from 0x10001 and are not reused after a close, so a stale handle cannot
        // match a port opened later.
        const uint32_t handle = m_nextHandle++;
        m_ports[handle] = {interfaceName, portName};
        return handle;
    }

    bool ClosePort(uint32_t handle, CErrorInfo* errorInfo) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // erase returns how many entries it removed; 0 means the handle was never given out or is
        // already closed.
        if (m_ports.erase(handle) == 0)
        {
            if (errorInfo != nullptr)
            {
                errorInfo->SetError(ErrorCode::kHandleNotValid);
            }
            return false;
        }
        return true;
    }

    bool GetPortSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown handle leaves both outputs untouched and sets no error info; only the return
        // value tells.
        if (m_ports.count(handle) == 0)
        {
            return false;
        }
        *baudrate = m_baudrate;
        *timeout = m_timeout;
        return true;
    }

    bool SetPortSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ports.count(handle) == 0)
        {
            return false;
        }
        // The handle is only checked for existence. One baudrate and one time-out serve the whole
        // manager, so setting them on one port changes what GetPortSettings reports for the
        // others.
        m_baudrate = baudrate;
        m_timeout = timeout;
        return true;
    }

    bool GetInterfaceName(uint32_t handle, CStdStr* interfaceName, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_ports.find(handle);
        if (found == m_ports.end())
        {
            return false;
        }
        *interfaceName = found->second.interfaceName;
        return true;
    }

    bool GetPortName(uint32_t handle, CStdStr* portName, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_ports.find(handle);
        if (found == m_ports.end())
        {
            return false;
        }
        *portName = found->second.portName;
        return true;
    }

    // Succeeds for whatever handle it gets, without looking in m_ports, and keeps only the handle.
    // The command must not be null.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_executedHandles.push_back(handle);
        command->SetResult(1, nullptr);
        return true;
    }

    bool SetLayerParameter(int kind, uint32_t handle, const CStdStr& name, const void*, uint32_t,
                           CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The value and its length are not kept, so a test can check which parameter was accessed
        // but not what was written.
        m_parameterAccesses.push_back({kind, handle, name});
        return true;
    }

    struct SParameterAccess
    {
        int kind;
        uint32_t handle;
        CStdStr name;
    };

    // Copies a member under the lock, as in Read(m_ports). Pass the member itself: the parameter
    // only refers to it, and the copy is made for the return value before the lock is released. A
    // copy made by the caller beforehand would be read without protection.
    template <class TValue>
    TValue Read(const TValue& value) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }

    std::vector<CStdStr> m_interfaceNames;
    std::vector<CStdStr> m_addedInterfaces;
    std::vector<CStdStr> m_addedPorts;
    std::vector<CStdStr> m_changedInterfaces;
    std::map<CStdStr, std::vector<int32_t>> m_baudrateSelections;
    std::map<CStdStr, std::pair<uint32_t, uint32_t>> m_portDefaults;
    std::map<uint32_t, SPort> m_ports;
    std::vector<uint32_t> m_executedHandles;
    std::vector<SParameterAccess> m_parameterAccesses;
    // 0 lets AddInterface succeed; another value is the error code it reports.
    uint32_t m_addInterfaceError = 0;
    uint32_t m_baudrate = 115200;
    uint32_t m_timeout = 500;
    uint32_t m_nextHandle = 0x10001;

private:
    // The caller must hold m_mutex; taking it here would deadlock the overrides that call this.
    bool IsKnownLocked(const CStdStr& interfaceName) const
    {
        for (const CStdStr& known : m_interfaceNames)
        {
            if (known.CompareNoCase(interfaceName.c_str()) == 0)
            {
                return true;
            }
        }
        return false;
    }

    // Mutable so that the const Read can take it.
    mutable std::mutex m_mutex;
};

// What every copy of one fake gateway saw.
struct SGatewayRecord
{
    // Guards the two vectors; running is atomic and needs no lock. Both vectors grow in the same
    // locked step, so equal indexes describe the same command.
    std::mutex mutex;
    std::vector<uint32_t> timeouts;
    std::vector<uint32_t> commandIds;
    // Commands that are past the gateway lock and not yet recorded.
    std::atomic<int> running{0};
};

// Answers every protocol-stack command: takes the gateway lock for the command's owner (at once
// when the owner holds it), succeeds, and keeps the lock when input 0 ("KeepLock") is non-zero.
class CFakeGateway : public CGateway
{
public:
    explicit CFakeGateway(std::shared_ptr<SGatewayRecord> record) : m_record(std::move(record))
    {
        m_upperLayer = Layer::Protocol;
        m_lowerLayer = Layer::Interface;
        AddParameterText("Setting", "1");
    }

    std::unique_ptr<CGateway> Clone() const override
    {
        // The clone shares the record, so what the copies see ends up in one place. Its
        // constructor starts "Setting" at "1", so the source's text is passed on separately.
        auto clone = std::make_unique<CFakeGateway>(m_record);
        CStdStr value;
        if (GetParameterText("Setting", value))
        {
            clone->AddParameterText("Setting", value);
        }
        return clone;
    }

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase*, uint32_t, uintptr_t) override
    {
        // Returns 0 without locking, recording or setting a result.
        if (command == nullptr || command->GetLayer() != Layer::Protocol)
        {
            return 0;
        }
        // An owner that still holds the lock skips Lock. Commands of one owner with KeepLock 1, 1,
        // 0 therefore lock at the first, pass through at the second and unlock after the third.
        if (!CheckLock(command))
        {
            Lock(command);
        }
        ++m_record->running;
        // Starts at 0, so the lock is given back unless input 0 says otherwise.
        uint8_t keepLock = 0;
        command->GetParameterData(0, &keepLock, sizeof(keepLock));
        {
            // Copies of the gateway share this record, so it needs a mutex of its own besides the
            // gateway lock.
            std::lock_guard<std::mutex> lock(m_record->mutex);
            m_record->timeouts.push_back(command->GetTimeout());
            m_record->commandIds.push_back(command->GetCommandId());
        }
        --m_record->running;
        command->SetResult(1, nullptr);
        if (keepLock == 0)
        {
            Unlock(command);
        }
        return 1;
    }

private:
    std::shared_ptr<SGatewayRecord> m_record;
};

// A stack on every interface that carries a CFakeGateway.
class CTestStack : public CProtocolStackBase
{
public:
    explicit CTestStack(std::shared_ptr<SGatewayRecord> record, CStdStr name = "TEST STACK")
        : m_record(std::move(record))
    {
        m_name = std::move(name);
    }

    std::unique_ptr<CProtocolStackBase> Clone() const override
    {
        // make_unique cannot reach the private copy constructor, hence the plain new.
        return std::unique_ptr<CProtocolStackBase>(new CTestStack(*this));
    }

    bool CreateGateway(const CStdStr&) override
    {
        // A new gateway gets the same record, so replacing the gateway loses nothing recorded so
        // far.
        ReplaceGateway(std::make_unique<CFakeGateway>(m_record));
        return true;
    }

    bool IsInterfaceSupported(const CStdStr&) const override { return true; }

    bool UpdatePorts(const CStdStr& interfaceName, int value) override
    {
        {
            // The lock ends before m_onUpdate runs, so the callback may call GetUpdates or block
            // without holding up readers.
            std::lock_guard<std::mutex> lock(m_updatesMutex);
            m_updates.push_back(interfaceName);
            // The tick comes from CDvxClock, so under a CScopedManualClock it shows manual time.
            m_updateTicks.push_back(CDvxClock::GetTickCount());
        }
        // Runs after the update is recorded and before the base class handles it, so a callback
        // can observe or delay an update in progress.
        if (m_onUpdate)
        {
            m_onUpdate();
        }
        return CProtocolStackBase::UpdatePorts(interfaceName, value);
    }

    // Called at every update; set before any thread may update.
    std::function<void()> m_onUpdate;

    std::vector<CStdStr> GetUpdates() const
    {
        std::lock_guard<std::mutex> lock(m_updatesMutex);
        return m_updates;
    }

    // Entry i belongs to entry i of GetUpdates. The two calls lock separately, so an update
    // between them can make the lists differ in length.
    std::vector<uint32_t> GetUpdateTicks() const
    {
        std::lock_guard<std::mutex> lock(m_updatesMutex);
        return m_updateTicks;
    }

private:
    // Written by hand because a mutex cannot be copied. A clone shares the gateway record but
    // starts with no updates and no m_onUpdate.
    CTestStack(const CTestStack& other) : CProtocolStackBase(other), m_record(other.m_record) {}

    std::shared_ptr<SGatewayRecord> m_record;
    mutable std::mutex m_updatesMutex;
    std::vector<CStdStr> m_updates;
    std::vector<uint32_t> m_updateTicks;
};

// A protocol-stack command whose input 0 is the hidden "KeepLock" flag.
inline std::unique_ptr<CCommand_PS> MakeKeepLockCommand(uint32_t commandId, uint8_t keepLock)
{
    auto command = std::make_unique<CCommand_PS>();
    command->SetNameAndId("Test Command", commandId);
    command->AddParameterEx(0, "KeepLock", ParameterType::UInt8, 0, 1);
    // The parameter has to be added before its data can be set.
    command->SetParameterData(0, &keepLock, sizeof(keepLock));
    return command;
}

// Replaces the clock with a manual one while it lives.
class CScopedManualClock
{
public:
    explicit CScopedManualClock(uint64_t startMilliseconds = 1000) : m_clock(startMilliseconds)
    {
        // CDvxClock keeps a pointer to m_clock, so this object must stay where it is; that is why
        // copying is deleted.
        CDvxClock::Replace(&m_clock);
    }
    CScopedManualClock(const CScopedManualClock&) = delete;
    CScopedManualClock& operator=(const CScopedManualClock&) = delete;
    // Detaches the clock while m_clock still exists. It sets null and not the clock that was there
    // before, so these objects must not be nested.
    ~CScopedManualClock() { CDvxClock::Replace(nullptr); }

    CDvxManualClock& Get() { return m_clock; }

private:
    CDvxManualClock m_clock;
};
