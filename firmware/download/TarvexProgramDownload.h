// CTarvexProgramDownload: what the standard and the recovery download methods of the Prax2 and
// Brel devices share: the flash programming object, the family definition a passed package check
// leaves, the package checks with the method's recovery flag, and the thread body that loads the
// package's code file and programs it into the device (stop, clear, download, start, reset). The
// two methods differ only in how they detect themselves and in that flag.
#pragma once

#include "firmware/flash/TarvexFlashProgramming.h"
#include "firmware/package/FirmwareDeviceDefinition.h"

#include <atomic>
#include <cstdint>

class CFile;
class CFirmwareDownloadCommunication;
class CFirmwareDownloadMethod;
class CMemFile;

class CTarvexProgramDownload
{
public:
    // The method is the owner: it runs the body and takes the steps and the progress.
    CTarvexProgramDownload(CFirmwareDownloadMethod& method, bool recovery);
    CTarvexProgramDownload(const CTarvexProgramDownload&) = delete;
    CTarvexProgramDownload& operator=(const CTarvexProgramDownload&) = delete;

    // The programming object gets the communication and the method.
    void SetCommunication(CFirmwareDownloadCommunication* communication);
    // The standard method: the device's program runs; the recovery method: it is stopped or cleared.
    int IsDetected();
    // The package passes the programming object's check; its family definition is then kept.
    int CheckFileFormat(const CStdStr& packagePath, int showMessages);
    int CheckHardwareVersion(const CStdStr& packagePath, int showMessages);
    int CheckSoftwareVersion();
    int ReadDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                           uint16_t* applicationVersion);

    // The thread body: the code file loaded and programmed; the result stored in the method's
    // factory in every case, also when the body cannot begin.
    uint32_t Run();
    // The package's enciphered code file of the family's folder, else its plain one, into the file.
    bool LoadCode(CMemFile& file);
    // Stop, clear, download, start and (when asked) reset, with the progress counted in units of
    // at least one byte of the image.
    bool ProgramDevice(const CStdStr& name, CFile* image, bool reset);

    // The last body cleared the device's program and did not start a new one.
    bool LeftDeviceWithoutProgram() const { return m_programLost.load(); }

    CTarvexFlashProgramming& GetFlashProgramming() { return m_flash; }
    const CFirmwareDeviceDefinition& GetDefinition() const { return m_definition; }

private:
    // keep: 1 while the thread runs its body; after a step that saw 0, the stop stays requested.
    int KeepGoing() const;

    CFirmwareDownloadMethod& m_method;
    const bool m_recovery;
    CTarvexFlashProgramming m_flash;
    CFirmwareDeviceDefinition m_definition;
    // Written by the body, read by the caller after the download's end.
    std::atomic<bool> m_programLost{false};
};
