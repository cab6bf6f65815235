// CTarvexProgramDownloadMethod: the frame of the Prax2 and Brel devices' program download
// methods over their device-level method class: the checks, the device versions and the thread
// body go to the program download the method owns, and the body's start and end are reported
// through the method's callback.
#pragma once

#include "core/text/StringTable.h"
#include "firmware/download/TarvexProgramDownload.h"

template <class TDeviceMethod>
class CTarvexProgramDownloadMethod : public TDeviceMethod
{
public:
    CTarvexProgramDownloadMethod(int methodId, unsigned int nameId, bool recovery) : m_download(*this, recovery)
    {
        this->SetMethodId(methodId, LookUpStringTable(nameId));
    }
    // The body uses the program download: it ends before that goes.
    ~CTarvexProgramDownloadMethod() override { this->Stop(); }

    int SetCommunication(CFirmwareDownloadCommunication* communication) override
    {
        TDeviceMethod::SetCommunication(communication);
        m_download.SetCommunication(communication);
        return 1;
    }
    int IsDetected() override { return m_download.IsDetected(); }
    int CheckFileFormat(const CStdStr& packagePath, int showMessages) override
    {
        return m_download.CheckFileFormat(packagePath, showMessages);
    }
    int CheckHardwareVersion(const CStdStr& packagePath, int showMessages) override
    {
        return m_download.CheckHardwareVersion(packagePath, showMessages);
    }
    int CheckSoftwareVersion(const CStdStr&, int) override { return m_download.CheckSoftwareVersion(); }
    int ReadDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                           uint16_t* applicationVersion) override
    {
        return m_download.ReadDeviceVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
    }

    bool LeftDeviceWithoutProgram() const override { return m_download.LeftDeviceWithoutProgram(); }

    CTarvexProgramDownload& GetProgramDownload() { return m_download; }

protected:
    uint32_t Run() override { return m_download.Run(); }
    int OnThreadInit() override { return this->NotifyDownloadStarted(); }
    int OnThreadExit() override { return this->NotifyDownloadResult(); }

private:
    CTarvexProgramDownload m_download;
};
