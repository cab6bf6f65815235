/*
 * Runs the checks that precede a download against the factory's current method, then starts that
 * method. CheckAndStartDownload chains the steps and picks the message, while the step methods
 * deal with the error codes. Detection and the two version checks each have a flag that drops to 0
 * on success, so a repeated call skips them until ReArmChecks. The current method is looked up
 * anew in each step and not kept here.
 */
#include "firmware/download/FirmwareDownloader.h"

#include "core/platform/MessageService.h"
#include "core/text/StringTable.h"
#include "firmware/download/FirmwareDownloadErrorHandler.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"

namespace
{
constexpr unsigned int kTextNotSupported = 1143;
constexpr unsigned int kTextSoftwareVersion = 1144;
constexpr unsigned int kTextHardwareVersion = 1176;
constexpr unsigned int kTextFile = 1177;
constexpr unsigned int kTextConnectUsb = 1178;
constexpr unsigned int kTextNoMethod = 1179;
constexpr unsigned int kTextStart = 1180;
constexpr unsigned int kTextSerialNumber = 1190;

// A noteId of 0 means no note: the last text is then empty.
void ShowError(int showMessages, unsigned int textId, unsigned int noteId = 0)
{
    if (showMessages != 0)
    {
        ShowMessage(0, LookUpStringTable(textId), CStdStr(), noteId != 0 ? LookUpStringTable(noteId) : "");
    }
}
} // namespace

CFirmwareDownloadMethod* CFirmwareDownloader::FindCurrentMethod() const
{
    int id = 0;
    // Without a factory or a selection the lookup is skipped and the result is null, which callers
    // have to test.
    return m_factory != nullptr && m_factory->GetCurrentMethodId(id) ? m_factory->FindMethod(id) : nullptr;
}

void CFirmwareDownloader::WriteErrorCode(int kind, uint32_t* errorCode) const
{
    // Callers may pass null when they don't want the code; without an error handler the value
    // written is 0.
    if (errorCode != nullptr)
    {
        *errorCode = m_errorHandler != nullptr ? m_errorHandler->GetErrorCode(kind) : 0;
    }
}

void CFirmwareDownloader::ReArmChecks()
{
    // The serial-number step is off in a new object, but after this call it is on along with the
    // others.
    m_autoDetect = 1;
    m_hardwareCheck = 1;
    m_softwareCheck = 1;
    m_serialNumberStep = 1;
}

int CFirmwareDownloader::SelectDetectedMethod(int& methodId, uint32_t* errorCode)
{
    if (m_factory != nullptr)
    {
        // The list order is the priority: when several methods are detected, the first that can be
        // selected is taken.
        for (size_t position = 0; position < m_factory->GetMethodCount(); ++position)
        {
            CFirmwareDownloadMethod* method = m_factory->GetMethod(position);
            if (method->IsDetected() && m_factory->SelectMethod(method->GetMethodId()))
            {
                methodId = method->GetMethodId();
                // With detection off, later calls to DetectMethod keep this selection.
                m_autoDetect = 0;
                return 1;
            }
        }
    }
    WriteErrorCode(CFirmwareDownloadErrorHandler::NoMethodDetected, errorCode);
    return 0;
}

int CFirmwareDownloader::DetectMethod(uint32_t* errorCode, int showMessages)
{
    // This answers 1 even if no method is selected; CheckFileFormat then refuses because it finds
    // none.
    if (m_autoDetect == 0)
    {
        return 1;
    }
    int id = 0;
    // The id isn't used here, since the selection itself is kept in the factory.
    if (SelectDetectedMethod(id, errorCode))
    {
        return 1;
    }
    ShowError(showMessages, kTextNoMethod);
    return 0;
}

int CFirmwareDownloader::CheckFileFormat(const CStdStr& packagePath, uint32_t* errorCode)
{
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    if (method == nullptr)
    {
        // Without a current method the caller's error code is left as it was.
        return 0;
    }
    // The 0 keeps the method from showing its own message, because CheckAndStartDownload shows
    // one.
    if (method->CheckFileFormat(packagePath, 0))
    {
        return 1;
    }
    WriteErrorCode(CFirmwareDownloadErrorHandler::FileMismatch, errorCode);
    return 0;
}

// Shared body of both version checks: the flag comes by reference so that clearing it reaches the
// member, and the check comes as a member pointer. After a hardware check has passed, the next
// call answers 1 at once, whatever the package path, until the flag is set again.
int CFirmwareDownloader::CheckVersion(int& flag, int (CFirmwareDownloadMethod::*check)(const CStdStr&, int),
                                      int kind, const CStdStr& packagePath, uint32_t* errorCode)
{
    if (flag == 0)
    {
        return 1;
    }
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    if (method == nullptr)
    {
        return 0;
    }
    if ((method->*check)(packagePath, 0))
    {
        // Only a pass clears the flag, so a failed check is repeated on the next attempt.
        flag = 0;
        return 1;
    }
    WriteErrorCode(kind, errorCode);
    return 0;
}

int CFirmwareDownloader::CheckHardwareVersion(const CStdStr& packagePath, uint32_t* errorCode)
{
    return CheckVersion(m_hardwareCheck, &CFirmwareDownloadMethod::CheckHardwareVersion,
                        CFirmwareDownloadErrorHandler::HardwareVersionMismatch, packagePath, errorCode);
}

int CFirmwareDownloader::CheckSoftwareVersion(const CStdStr& packagePath, uint32_t* errorCode)
{
    return CheckVersion(m_softwareCheck, &CFirmwareDownloadMethod::CheckSoftwareVersion,
                        CFirmwareDownloadErrorHandler::SoftwareVersionNotSupported, packagePath, errorCode);
}

int CFirmwareDownloader::StartMethod(const CStdStr& packagePath, uint32_t* errorCode)
{
    if (m_factory == nullptr)
    {
        return 0;
    }
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    int state = 0;
    // Path and callback are set only while the method isn't running, and before Start, because the
    // thread's body reads the path.
    if (method != nullptr && m_factory->GetDownloadState(state) &&
        state != CFirmwareDownloadMethodFactory::kStateRunning)
    {
        method->SetPackagePath(packagePath);
        method->SetCallback(m_callback);
        if (method->Start())
        {
            return 1;
        }
    }
    WriteErrorCode(CFirmwareDownloadErrorHandler::StartFailed, errorCode);
    return 0;
}

int CFirmwareDownloader::CheckAndStartDownload(const CStdStr& packagePath, int showMessages, uint32_t* errorCode)
{
    // DetectMethod shows its own message, so none is added here.
    if (!DetectMethod(errorCode, showMessages))
    {
        return 0;
    }
    if (!CheckFileFormat(packagePath, errorCode))
    {
        ShowError(showMessages, kTextFile);
        return 0;
    }
    if (!CheckHardwareVersion(packagePath, errorCode))
    {
        ShowError(showMessages, kTextHardwareVersion);
        return 0;
    }
    if (!CheckSoftwareVersion(packagePath, errorCode))
    {
        ShowError(showMessages, kTextSoftwareVersion);
        return 0;
    }
    // The factory is asked with messages off, otherwise the same text would appear twice.
    if (m_factory == nullptr || !m_factory->IsMethodSupported(packagePath, 0))
    {
        WriteErrorCode(CFirmwareDownloadErrorHandler::InterfaceNotSupported, errorCode);
        ShowError(showMessages, kTextNotSupported, kTextConnectUsb);
        return 0;
    }
    // This comes after all the checks, so a download refused by one of them never gets to
    // UpdateSerialNumber. The flag isn't cleared here, so the update is repeated on each call.
    if (m_serialNumberStep != 0)
    {
        CFirmwareDownloadMethod* method = FindCurrentMethod();
        if (method == nullptr || !method->UpdateSerialNumber())
        {
            WriteErrorCode(CFirmwareDownloadErrorHandler::SerialNumberUpdateFailed, errorCode);
            ShowError(showMessages, kTextSerialNumber);
            return 0;
        }
    }
    const int started = StartMethod(packagePath, errorCode);
    if (!started)
    {
        ShowError(showMessages, kTextStart);
    }
    return started;
}
