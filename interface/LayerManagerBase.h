// CLayerManagerBase: the base of the four layer managers (interface, protocol stack, device
// command set and virtual command set). It holds the manager lock, the error stamp, the instance
// key of the communication model, the layer number and the class name, and gives every
// operation that a manager offers its caller a default answer.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>

class CLayerManagerBase
{
public:
    CLayerManagerBase();
    explicit CLayerManagerBase(int32_t instanceKey);
    CLayerManagerBase(const CLayerManagerBase&) = delete;
    CLayerManagerBase& operator=(const CLayerManagerBase&) = delete;
    virtual ~CLayerManagerBase();

    // Journals for every object of the manager, or for one handle (the base answers 0 there).
    virtual void SetJournal(CCommandJournal* journal);
    virtual bool SetJournal(uint32_t handle, CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool ResetJournal(uint32_t handle);
    // Runs a command of the manager's layer on the object of the handle; the transaction handle
    // travels unchanged to the journal (0 when there is none). The base answers 0.
    virtual bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle);
    virtual bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text);
    // The base answers 1.
    virtual bool SetMode(uint32_t handle, int mode);
    // Replaces the error stamp by an empty one; managers stamp their producer.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    // Named settings of the objects behind a handle, chosen by a kind selector; the base
    // answers 0.
    virtual bool SetParameterText(int kind, uint32_t handle, const CStdStr& name, const CStdStr& text,
                                  CErrorInfo* errorInfo);
    virtual bool SetParameterValue(int kind, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                                   CErrorInfo* errorInfo);
    virtual bool GetParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text,
                                  CErrorInfo* errorInfo);
    virtual bool GetParameterValue(int kind, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                   CErrorInfo* errorInfo);
    // The manager and handle that serve a layer, starting from a handle of this manager; the
    // base answers 0.
    virtual bool GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager, uint32_t* managerHandle);

    int GetLayerNumber() const { return m_layer; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    const CStdStr& GetClassName() const { return m_className; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }

protected:
    // Sets the code with the manager's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;

    // Held for the length of the operations that read or change the manager's own objects.
    CDvxCriticalSection m_managerLock;
    std::unique_ptr<CErrorHandling> m_errorHandling;
    int32_t m_instanceKey = 0;
    int m_layer = Layer::None;
    CStdStr m_className = "CLayerManagerBase";
};
