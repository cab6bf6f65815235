// CFirmwareDownloadManager: owns and wires the parts of one firmware download: the download
// communication, the error handler, the method factory with its methods and the downloader.
// Deleting it stops and joins every method thread before any part they use is freed.
#pragma once

#include <memory>

class CFirmwareDownloadCommunication;
class CFirmwareDownloadErrorHandler;
class CFirmwareDownloadMethodFactory;
class CFirmwareDownloader;

class CFirmwareDownloadManager
{
public:
    CFirmwareDownloadManager();
    virtual ~CFirmwareDownloadManager();

    // Hands it to the installed factory, which gives it to every method.
    virtual void SetCommunication(std::unique_ptr<CFirmwareDownloadCommunication> communication);
    // Hands it to the installed factory and downloader.
    void SetErrorHandler(std::unique_ptr<CFirmwareDownloadErrorHandler> errorHandler);
    // Links factory and downloader both ways and gives the factory the communication and the
    // error handler.
    void SetMethodFactory(std::unique_ptr<CFirmwareDownloadMethodFactory> factory);

    CFirmwareDownloadCommunication* GetCommunication() const { return m_communication.get(); }
    CFirmwareDownloadMethodFactory* GetMethodFactory() const { return m_methodFactory.get(); }
    CFirmwareDownloader* GetDownloader() const { return m_downloader.get(); }

protected:
    void SetDownloader(std::unique_ptr<CFirmwareDownloader> downloader);
    // Every method thread asked to stop and joined; safe to call again.
    void StopMethods();

private:
    std::unique_ptr<CFirmwareDownloadCommunication> m_communication;
    std::unique_ptr<CFirmwareDownloadErrorHandler> m_errorHandler;
    std::unique_ptr<CFirmwareDownloadMethodFactory> m_methodFactory;
    std::unique_ptr<CFirmwareDownloader> m_downloader;
};
