// CTarvexApp: the library's application object, one per process, built when the library is loaded
// and destroyed when it is unloaded. It holds the communication model, which exists only while a
// device is open: the opening exports create it on demand, and the opening and closing exports
// delete it as soon as nothing is open any more, all under the process-wide open/close lock.
// Exports that do not take that lock get the model with shared ownership, so a close on another
// thread never deletes a model that a call is still using. While it lives, its message dialog is the
// library's message service, the UI port's dialog and firmware selection services the library's,
// and the parameter progress dialog the engine's progress service.
#pragma once

#include "api/FirmwareSelectionDialogService.h"
#include "api/MessageDialog.h"
#include "api/ParameterProgressDialogService.h"
#include "api/ui/UiDialogService.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxLightMutex.h"

#include <memory>
#include <mutex>

class CCommunicationModel;

class CTarvexApp
{
public:
    // Puts the message dialog and the services in place and runs InitInstance (the library
    // is being loaded).
    CTarvexApp();
    // Runs ExitInstance (the library is being unloaded) and puts the previous services back.
    ~CTarvexApp();
    CTarvexApp(const CTarvexApp&) = delete;
    CTarvexApp& operator=(const CTarvexApp&) = delete;

    // Creates no model, manager or device; true.
    bool InitInstance();
    // Deletes the model, with whatever is still open; 0.
    int ExitInstance();

    // The model, made (and set up) when there is none; the set-up's failure does not matter, the
    // new model stays. None only when it cannot be allocated. Under the open/close lock only.
    std::shared_ptr<CCommunicationModel> GetCommunicationModel();
    // The model as it is, never made here; none while nothing is open.
    std::shared_ptr<CCommunicationModel> GetExistingCommunicationModel() const;
    // Deletes the model when no virtual device is open in it any more. Under the open/close lock.
    void DeleteCommunicationModelWhenEmpty();

private:
    std::shared_ptr<CCommunicationModel> TakeCommunicationModel();

    CMessageDialogService m_messageService;
    CMessageService* m_previousMessageService;
    CUiDialogService m_dialogService;
    CDialogService* m_previousDialogService;
    CParameterProgressDialogService m_progressService;
    CParameterProgressService* m_previousProgressService;
    CFirmwareSelectionDialogService m_firmwareSelectionService;
    CFirmwareSelectionService* m_previousFirmwareSelectionService;

    // Guards the pointer only; the model's operations run outside it.
    mutable CDvxLightMutex m_modelMutex;
    std::shared_ptr<CCommunicationModel> m_model;
};

// The application object of the process.
CTarvexApp& GetTarvexApp();
// The open/close lock: re-entrant, held by the opening and closing exports from start to end.
CDvxCriticalSection& GetOpenCloseLock();
