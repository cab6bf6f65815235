/*
 * Gives the file conversions their common frame. A derived job hands its work as a function to
 * RunConversion, which surrounds it with the apartment, the messages, the progress and the final
 * state. The commissioning getters pass the held device on to CCANopenCommissioningQuery. The
 * current network name is kept here and in the report alike. MakeNetworkFileName remembers the
 * paths it gives until ForgetNetworkFileNames is called, so that call belongs before the first
 * path of a new run.
 */
#include "exportimport/engine/jobs/CANopenParameterConversion.h"

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/jobs/CANopenCommissioningQuery.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "parameters/description/DcfSections.h"

#include <cctype>

namespace
{
constexpr const char* kDcfExtension = ".dcf";
constexpr size_t kDcfExtensionLength = 4;

std::string UpperCase(std::string text)
{
    for (char& c : text)
    {
        // toupper is defined only for unsigned char values and EOF, so a byte above 0x7F must not
        // reach it as a negative char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The network name as one file-name component: separators, reserved and control characters
// become '_'; leading and trailing blanks and dots go ("..", ". ." and the like leave nothing).
std::string FileNameComponent(const std::string& name)
{
    std::string component;
    component.reserve(name.size());
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        // Taken as unsigned, bytes from 0x80 up do not count as control characters and pass
        // unchanged, which keeps multi-byte text whole.
        const bool reserved = u < 0x20 || u == 0x7F || std::string("/\\:*?\"<>|").find(c) != std::string::npos;
        component += reserved ? '_' : c;
    }
    // Trimming comes after the replacing: "../x" first becomes ".._x" and ends as "_x", while ".."
    // has nothing left and gives an empty string.
    const size_t first = component.find_first_not_of(". ");
    if (first == std::string::npos)
    {
        return std::string();
    }
    const size_t last = component.find_last_not_of(". ");
    return component.substr(first, last - first + 1);
}
}

CCANopenParameterConversion::CCANopenParameterConversion()
{
    // A virtual call in a constructor does not reach a derived class, so this adds only the tag of
    // this class; a derived class adds its own later, in front of it.
    CCANopenParameterConversion::AddClassTag();
}

CCANopenParameterConversion::~CCANopenParameterConversion()
{
    Stop();
}

void CCANopenParameterConversion::AddClassTag()
{
    m_classTags = "-CCANopenParameterConversion" + m_classTags;
}

int CCANopenParameterConversion::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CCANopenParameterDevice");
}

int CCANopenParameterConversion::GetNodeId(uint8_t& nodeId)
{
    return CCANopenCommissioningQuery::GetNodeId(m_device, nodeId);
}

int CCANopenParameterConversion::GetNodeName(CStdStr& name)
{
    return CCANopenCommissioningQuery::GetNodeName(m_device, name);
}

int CCANopenParameterConversion::GetBaudrate(uint32_t& kbitPerSecond)
{
    return CCANopenCommissioningQuery::GetBaudrate(m_device, kbitPerSecond);
}

int CCANopenParameterConversion::GetNetNumber(uint32_t& netNumber)
{
    return CCANopenCommissioningQuery::GetNetNumber(m_device, netNumber);
}

int CCANopenParameterConversion::GetNetworkName(CStdStr& name)
{
    return CCANopenCommissioningQuery::GetNetworkName(m_device, name);
}

int CCANopenParameterConversion::GetCurrentNetworkName(CStdStr& name)
{
    // The flag decides, not the text: a current network with an empty name still answers 1.
    if (!m_inNetwork)
    {
        return 0;
    }
    name = m_currentNetworkName;
    return 1;
}

int CCANopenParameterConversion::GetFileTypesOf(const CParameterFile* source, const CParameterFile* target,
                                                CStdStr& sourceDescription, CStdStr& sourceExtension,
                                                CStdStr& targetDescription, CStdStr& targetExtension)
{
    if (source == nullptr || target == nullptr)
    {
        return 0;
    }
    source->GetFileType(sourceDescription, sourceExtension);
    target->GetFileType(targetDescription, targetExtension);
    return 1;
}

void CCANopenParameterConversion::SetNetworkName(const CStdStr& name)
{
    m_currentNetworkName = name;
    m_inNetwork = true;
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(name);
    }
}

void CCANopenParameterConversion::ClearNetworkName()
{
    m_currentNetworkName.clear();
    m_inNetwork = false;
    if (m_report != nullptr)
    {
        m_report->SetCurrentNetwork(CStdStr());
    }
}

uint32_t CCANopenParameterConversion::RunConversion(bool ready, const std::function<int()>& body)
{
    // The apartment is started only for a ready job, and only the branch that started it ends it
    // again.
    if (ready && InitializeApartment())
    {
        CParameterJobTools::NotifyStarted(*this);
        RenewParameterFiles();
        ClearProcessTexts();
        ResetProgress();
        const int result = body();
        // The run flag is read after the body, so a stop during the work is passed on as one. The
        // flag may be cleared only after this line, or every run would look stopped.
        CParameterJobTools::FinishRun(*this, result, m_runFlag == 0);
        UninitializeApartment();
    }
    else
    {
        // Nothing was read or written; the job still ends, as failed.
        SetFinished(0, 0);
    }
    RenewParameterFiles();
    m_callback = nullptr;
    m_runFlag = 0;
    return 0;
}

void CCANopenParameterConversion::RenewParameterFiles()
{
}

int CCANopenParameterConversion::InitReport(CParameterFile* firstFile, CParameterFile* secondFile)
{
    if (m_device == nullptr)
    {
        return 0;
    }
    CStdStr deviceText;
    m_device->GetDeviceText(deviceText);
    // The device writes nothing of a conversion's report.
    return CParameterJobTools::PrepareReport(m_report, m_sourceFileName, deviceText, GetReportTitle(), nullptr,
                                             {firstFile, secondFile});
}

int CCANopenParameterConversion::FillToolInfos(CToolInfos& infos, const std::atomic<int>* runFlag)
{
    CStdStr toolText;
    if (runFlag != nullptr && *runFlag != 0)
    {
        GetToolVersionText(toolText);
        // A stop may come while the text is being fetched, hence the second look. The result is 1
        // even then, so it does not tell the caller whether a version was set.
        if (*runFlag != 0)
        {
            infos.SetToolVersion(toolText);
        }
    }
    return 1;
}

int CCANopenParameterConversion::MakeNetworkFileName(const CDeviceCommissioning& commissioning, CStdStr& fileName)
{
    std::string base = m_targetFileName;
    // The length test must come first, because the subtraction would wrap round for a path shorter
    // than the extension.
    if (base.size() >= kDcfExtensionLength &&
        UpperCase(base.substr(base.size() - kDcfExtensionLength)) == UpperCase(kDcfExtension))
    {
        base.resize(base.size() - kDcfExtensionLength);
    }
    std::string network = FileNameComponent(commissioning.NetworkName);
    if (network.empty())
    {
        network = "Network" + std::to_string(commissioning.NetNumber);
    }
    const std::string stem = base + "-" + network;
    std::string candidate = stem + kDcfExtension;
    for (unsigned copy = 2; m_givenFileNames.count(UpperCase(candidate)) != 0; ++copy)
    {
        candidate = stem + "_" + std::to_string(copy) + kDcfExtension;
    }
    m_givenFileNames.insert(UpperCase(candidate));
    fileName = candidate;
    return 1;
}

void CCANopenParameterConversion::ForgetNetworkFileNames()
{
    m_givenFileNames.clear();
}
