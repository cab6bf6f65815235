#include "api/TarvexApp.h"

#include "api/CommunicationModel.h"

#include <new>

namespace
{
// Defined in this order, so the lock exists before the application object and outlives it.
CDvxCriticalSection g_openCloseLock;
CTarvexApp g_application;

// Deletes the model when the library is unloaded. The layers of the first model bring
// process-wide objects of theirs to life (the handle registry directories); this hook is made
// after them, so it runs before they are destroyed, and the application object's own unload
// hook then finds no model any more.
class CModelUnloadHook
{
public:
    ~CModelUnloadHook() { g_application.ExitInstance(); }
};
}

CTarvexApp::CTarvexApp()
    : m_previousMessageService(SetMessageService(&m_messageService)),
      m_previousDialogService(SetDialogService(&m_dialogService)),
      m_previousProgressService(SetParameterProgressService(&m_progressService)),
      m_previousFirmwareSelectionService(SetFirmwareSelectionService(&m_firmwareSelectionService))
{
    InitInstance();
}

CTarvexApp::~CTarvexApp()
{
    ExitInstance();
    SetFirmwareSelectionService(m_previousFirmwareSelectionService);
    SetParameterProgressService(m_previousProgressService);
    SetDialogService(m_previousDialogService);
    SetMessageService(m_previousMessageService);
}

bool CTarvexApp::InitInstance()
{
    return true;
}

int CTarvexApp::ExitInstance()
{
    TakeCommunicationModel();
    return 0;
}

std::shared_ptr<CCommunicationModel> CTarvexApp::GetCommunicationModel()
{
    if (std::shared_ptr<CCommunicationModel> model = GetExistingCommunicationModel())
    {
        return model;
    }
    std::shared_ptr<CCommunicationModel> model(new (std::nothrow) CCommunicationModel());
    if (!model)
    {
        return model;
    }
    model->InitModel();
    static const CModelUnloadHook unloadHook;
    std::lock_guard<CDvxLightMutex> lock(m_modelMutex);
    m_model = model;
    return model;
}

std::shared_ptr<CCommunicationModel> CTarvexApp::GetExistingCommunicationModel() const
{
    std::lock_guard<CDvxLightMutex> lock(m_modelMutex);
    return m_model;
}

void CTarvexApp::DeleteCommunicationModelWhenEmpty()
{
    std::shared_ptr<CCommunicationModel> model = GetExistingCommunicationModel();
    if (model && model->IsEmpty())
    {
        TakeCommunicationModel();
    }
    // The last owner deletes the model: here, or a call that still uses it when it ends.
}

std::shared_ptr<CCommunicationModel> CTarvexApp::TakeCommunicationModel()
{
    std::lock_guard<CDvxLightMutex> lock(m_modelMutex);
    return std::move(m_model);
}

CTarvexApp& GetTarvexApp()
{
    return g_application;
}

CDvxCriticalSection& GetOpenCloseLock()
{
    return g_openCloseLock;
}
