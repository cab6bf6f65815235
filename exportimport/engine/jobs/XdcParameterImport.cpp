/*
 * Writes an XDC file to a device and then to the networks behind it. Run hands Download to
 * CParameterImportFrame; Download loads the file, calls ImportMainNetwork, then ImportNetwork for
 * one index after another, and finally restarts the device. Two results travel separately: success
 * is the outcome of the job, while proceed says whether going on makes sense. m_networkName and
 * the report's current network follow the part being written and are cleared after it.
 */
#include "exportimport/engine/jobs/XdcParameterImport.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/jobs/CANopenCommissioningQuery.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"

CXdcParameterImport::CXdcParameterImport() : m_file(std::make_unique<CXdcParameterFile>())
{
    CXdcParameterImport::AddClassTag();
}

CXdcParameterImport::~CXdcParameterImport()
{
    Stop();
}

void CXdcParameterImport::AddClassTag()
{
    m_classTags = "-CXdcParameterImport" + m_classTags;
}

int CXdcParameterImport::PrepareStart()
{
    return 1;
}

int CXdcParameterImport::GetCurrentNetworkName(CStdStr& name)
{
    if (m_device == nullptr)
    {
        return 0;
    }
    // Between two networks the name is empty, and the answer is still 1.
    name = m_networkName;
    return 1;
}

int CXdcParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

uint32_t CXdcParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    steps.ready = m_device != nullptr && m_file != nullptr;
    steps.callbackInBody = true;
    steps.recreateFile = [this] { m_file = std::make_unique<CXdcParameterFile>(); };
    steps.initReport = [this] { InitReport(m_file.get()); };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    return 0;
}

bool CXdcParameterImport::Download()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    if (m_file->LoadFromPath(this, m_fileName, runFlag) == 0)
    {
        return false;
    }
    int proceed = 1;
    bool success = ImportMainNetwork(proceed);
    if (*runFlag != 0 && proceed != 0)
    {
        // Starting at 0 means that a count the file does not deliver leaves the loop without a
        // pass.
        uint32_t networks = 0;
        m_file->GetDeviceCount(networks);
        for (uint32_t index = 0; index < networks && *runFlag != 0 && proceed != 0; ++index)
        {
            // The import stands before && so that it runs even after an earlier failure. With
            // three networks, a failed write in network 0 still lets 1 and 2 be written and the
            // device be stored, but the result is false. A failed read in network 1 clears
            // proceed, so network 2 is skipped.
            success = ImportNetwork(index, proceed) && success;
        }
    }
    ClearNetworkName();
    CExportImportCommunicationWrapper* wrapper = m_device->GetCommunication();
    if (wrapper != nullptr)
    {
        // The last SelectNetwork may have left a route to a network in place; it is dropped before
        // the device itself is addressed again.
        wrapper->ResetLayerParameterStack();
    }
    // The device is restarted in either case, but its parameters are stored only if the run was
    // neither stopped nor given up.
    const int restarted = *runFlag != 0 && proceed != 0 ? m_device->StoreAndReset() : m_device->Reset();
    return restarted != 0 && success;
}

// Failing to reset the route, read the file's values or versions, or convert them clears proceed
// as well as success. A failed write clears success alone, so the networks are still tried. A stop
// counts as no failure.
bool CXdcParameterImport::ImportMainNetwork(int& proceed)
{
    const std::atomic<int>* runFlag = GetRunFlag();
    bool success = true;
    if (*runFlag != 0)
    {
        CExportImportCommunicationWrapper* wrapper = m_device->GetCommunication();
        CObjectDictionary dictionary;
        SVersionRecord fileVersion;
        const bool routed = wrapper != nullptr && wrapper->ResetLayerParameterStack() != 0;
        UpdateNetworkName();
        if (!routed || m_file->ReadObjectDictionary(this, dictionary, runFlag) == 0 ||
            m_file->TakeDefaultValues(dictionary) == 0 ||
            m_file->GetVersions(fileVersion.softwareVersion, fileVersion.hardwareVersion,
                                fileVersion.applicationNumber, fileVersion.applicationVersion) == 0)
        {
            success = false;
            proceed = 0;
        }
        else if (*runFlag != 0)
        {
            // Conversion must precede the write, since the objects come from a file whose versions
            // may differ from the device's.
            if (m_device->ConvertParameters(&dictionary, fileVersion) == 0)
            {
                success = false;
                proceed = 0;
            }
            else if (*runFlag != 0 && m_device->WriteObjectDictionary(this, &dictionary, *runFlag) == 0)
            {
                success = false;
            }
        }
    }
    ClearNetworkName();
    return success;
}

bool CXdcParameterImport::ImportNetwork(unsigned networkIndex, int& proceed)
{
    const std::atomic<int>* runFlag = GetRunFlag();
    bool success = true;
    if (*runFlag != 0)
    {
        // The route is selected before the name is queried, so that the name belongs to this
        // network.
        const bool selected = m_device->SelectNetwork(networkIndex) != 0;
        UpdateNetworkName();
        CObjectDictionary dictionary;
        if (!selected)
        {
            success = false;
            proceed = 0;
        }
        else if (*runFlag != 0)
        {
            if (m_file->ReadDeviceObjectDictionary(this, networkIndex, dictionary, runFlag) == 0 ||
                m_file->TakeDeviceDefaultValues(networkIndex, dictionary) == 0)
            {
                success = false;
                // Clearing proceed here ends the loop in Download for the networks that follow as
                // well.
                proceed = 0;
            }
            else if (m_device->WriteObjectDictionary(this, &dictionary, *runFlag) == 0)
            {
                success = false;
            }
        }
    }
    ClearNetworkName();
    return success;
}

// When the query fails, the job's name and the report stay as they were.
bool CXdcParameterImport::UpdateNetworkName()
{
    CStdStr name;
    if (CCANopenCommissioningQuery::GetNetworkName(m_device, name) == 0)
    {
        return false;
    }
    m_networkName = name;
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(name);
    }
    return true;
}

void CXdcParameterImport::ClearNetworkName()
{
    m_networkName.clear();
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(CStdStr());
    }
}
