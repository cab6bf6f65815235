// CFirmwareDownloader: the gatekeeper of a firmware download. It checks the package and the
// connection against the selected method in a fixed order (detection, file, hardware version,
// software version, interface, serial number) and starts the method's thread only when all pass;
// the first failure ends the call with its error code and, when wanted, its message.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CFirmwareDownloadCallback;
class CFirmwareDownloadErrorHandler;
class CFirmwareDownloadMethod;
class CFirmwareDownloadMethodFactory;

class CFirmwareDownloader
{
public:
    virtual ~CFirmwareDownloader() = default;

    // The checks in order, then the start; non-zero when the method's thread started.
    int CheckAndStartDownload(const CStdStr& packagePath, int showMessages, uint32_t* errorCode);
    // With auto-detection on: selects the first detected method and turns detection off.
    int DetectMethod(uint32_t* errorCode, int showMessages);
    int SelectDetectedMethod(int& methodId, uint32_t* errorCode);
    int CheckFileFormat(const CStdStr& packagePath, uint32_t* errorCode);
    // Run while their flags are set; a flag is cleared once its check has passed.
    int CheckHardwareVersion(const CStdStr& packagePath, uint32_t* errorCode);
    int CheckSoftwareVersion(const CStdStr& packagePath, uint32_t* errorCode);
    // Refused while the selected method runs (0x10000001).
    int StartMethod(const CStdStr& packagePath, uint32_t* errorCode);

    void SetAutoDetect(int autoDetect) { m_autoDetect = autoDetect; }
    void SetSerialNumberStep(int serialNumberStep) { m_serialNumberStep = serialNumberStep; }
    void SetCallback(CFirmwareDownloadCallback* callback) { m_callback = callback; }
    CFirmwareDownloadCallback* GetCallback() const { return m_callback; }
    void SetMethodFactory(CFirmwareDownloadMethodFactory* factory) { m_factory = factory; }
    void SetErrorHandler(CFirmwareDownloadErrorHandler* errorHandler) { m_errorHandler = errorHandler; }
    // Detection, both version checks and the serial-number step armed again.
    void ReArmChecks();

    int IsAutoDetect() const { return m_autoDetect; }
    int IsSerialNumberStep() const { return m_serialNumberStep; }
    int IsHardwareCheck() const { return m_hardwareCheck; }
    int IsSoftwareCheck() const { return m_softwareCheck; }

private:
    // The current method found again by its id, or null.
    CFirmwareDownloadMethod* FindCurrentMethod() const;
    // The code of the kind to the output when there is one.
    void WriteErrorCode(int kind, uint32_t* errorCode) const;
    // A version check of the current method, run while the flag is set.
    int CheckVersion(int& flag, int (CFirmwareDownloadMethod::*check)(const CStdStr&, int), int kind,
                     const CStdStr& packagePath, uint32_t* errorCode);

    int m_autoDetect = 1;
    int m_serialNumberStep = 0;
    int m_hardwareCheck = 1;
    int m_softwareCheck = 1;
    CFirmwareDownloadMethodFactory* m_factory = nullptr;
    CFirmwareDownloadErrorHandler* m_errorHandler = nullptr;
    CFirmwareDownloadCallback* m_callback = nullptr;
};
