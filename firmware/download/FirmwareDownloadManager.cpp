/*
 * Keeps four owned parts linked by raw pointers: the factory is given the communication, error
 * handler and downloader, the downloader the factory and error handler. Each setter stores its
 * part and then passes the new pointer to the partners that exist, so the parts can be installed
 * in any order, and setting a null part clears the links to it.
 */
#include "firmware/download/FirmwareDownloadManager.h"

#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadErrorHandler.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"

CFirmwareDownloadManager::CFirmwareDownloadManager() = default;

CFirmwareDownloadManager::~CFirmwareDownloadManager()
{
    // The workers use the communication, the factory and the error handler: they end first.
    StopMethods();
    if (m_methodFactory != nullptr)
    {
        // Borrowed pointers are cleared before their targets go, so the destructors of factory and
        // downloader cannot reach a deleted part through them.
        m_methodFactory->SetCommunication(nullptr);
        m_methodFactory->SetErrorHandler(nullptr);
    }
    if (m_downloader != nullptr)
    {
        m_downloader->SetMethodFactory(nullptr);
        m_downloader->SetErrorHandler(nullptr);
    }
    m_communication.reset();
    // The factory goes before the downloader because it still holds a pointer to it.
    m_methodFactory.reset();
    m_downloader.reset();
    m_errorHandler.reset();
}

void CFirmwareDownloadManager::StopMethods()
{
    if (m_methodFactory != nullptr)
    {
        m_methodFactory->StopMethods();
    }
}

void CFirmwareDownloadManager::SetCommunication(std::unique_ptr<CFirmwareDownloadCommunication> communication)
{
    // The assignment deletes the previous communication, so no method may be using it at this
    // point.
    m_communication = std::move(communication);
    if (m_methodFactory != nullptr)
    {
        m_methodFactory->SetCommunication(m_communication.get());
    }
}

void CFirmwareDownloadManager::SetErrorHandler(std::unique_ptr<CFirmwareDownloadErrorHandler> errorHandler)
{
    m_errorHandler = std::move(errorHandler);
    if (m_methodFactory != nullptr)
    {
        m_methodFactory->SetErrorHandler(m_errorHandler.get());
    }
    if (m_downloader != nullptr)
    {
        m_downloader->SetErrorHandler(m_errorHandler.get());
    }
}

void CFirmwareDownloadManager::SetMethodFactory(std::unique_ptr<CFirmwareDownloadMethodFactory> factory)
{
    if (m_methodFactory != nullptr)
    {
        // The old factory's threads must have ended before the assignment below deletes it.
        m_methodFactory->StopMethods();
    }
    m_methodFactory = std::move(factory);
    if (m_downloader != nullptr)
    {
        m_downloader->SetMethodFactory(m_methodFactory.get());
    }
    if (m_methodFactory != nullptr)
    {
        m_methodFactory->SetDownloader(m_downloader.get());
        m_methodFactory->SetErrorHandler(m_errorHandler.get());
        m_methodFactory->SetCommunication(m_communication.get());
    }
}

void CFirmwareDownloadManager::SetDownloader(std::unique_ptr<CFirmwareDownloader> downloader)
{
    m_downloader = std::move(downloader);
    if (m_downloader != nullptr)
    {
        // When a derived constructor calls this, factory and error handler are still null; their
        // own setters complete the links later.
        m_downloader->SetMethodFactory(m_methodFactory.get());
        m_downloader->SetErrorHandler(m_errorHandler.get());
    }
    if (m_methodFactory != nullptr)
    {
        m_methodFactory->SetDownloader(m_downloader.get());
    }
}
