/*
 * Writes one DCF for the device described by an XDC file and one for each network entry in it.
 * Convert loads the source once, fills the tool information shared by the documents, and calls
 * WriteMainDcf and then WriteNetworkDcf. Both lead to WriteDcf, where a null network pointer
 * selects the device's own records and an index selects those of a network. WriteDcf reads the
 * records, makes the file name from the commissioning data, and writes and stores the document.
 * The same m_dcfFile serves one document after another. The source must be loaded before either of
 * the public write methods is called.
 */
#include "exportimport/engine/jobs/XdcToDcfParameterConversion.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/jobs/DcfDocumentWriter.h"
#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "parameters/description/DcfSections.h"


CXdcToDcfParameterConversion::CXdcToDcfParameterConversion()
{
    CXdcToDcfParameterConversion::AddClassTag();
    CXdcToDcfParameterConversion::RenewParameterFiles();
}

CXdcToDcfParameterConversion::~CXdcToDcfParameterConversion()
{
    // Stopping here, while m_xdcFile and m_dcfFile still exist, keeps a run from outliving the
    // objects it uses.
    Stop();
}

void CXdcToDcfParameterConversion::RenewParameterFiles()
{
    m_xdcFile = std::make_unique<CXdcParameterFile>();
    m_dcfFile = std::make_unique<CDcfParameterFile>();
}

void CXdcToDcfParameterConversion::AddClassTag()
{
    m_classTags = "-CXdcToDcfParameterConversion" + m_classTags;
}

int CXdcToDcfParameterConversion::PrepareStart()
{
    return 1;
}

int CXdcToDcfParameterConversion::GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension,
                                               CStdStr& targetDescription, CStdStr& targetExtension)
{
    return GetFileTypesOf(m_xdcFile.get(), m_dcfFile.get(), sourceDescription, sourceExtension, targetDescription,
                          targetExtension);
}

int CXdcToDcfParameterConversion::WriteMainDcf(const CToolInfos& toolInfos)
{
    // The null pointer, not an index of 0, means the device itself; index 0 is the first network.
    return WriteDcf(toolInfos, nullptr);
}

int CXdcToDcfParameterConversion::WriteNetworkDcf(const CToolInfos& toolInfos, uint32_t network)
{
    return WriteDcf(toolInfos, &network);
}

int CXdcToDcfParameterConversion::WriteDcf(const CToolInfos& toolInfos, const uint32_t* network)
{
    // The public write methods can be called without Run, which otherwise checks for these
    // objects.
    if (!m_xdcFile || !m_dcfFile)
    {
        return 0;
    }
    const std::atomic<int>* runFlag = GetRunFlag();
    CXdcParameterFile& xdc = *m_xdcFile;
    FileSection::CDeviceInfo deviceInfo;
    CComments comments;
    CDummyUsage dummyUsage;
    CFileInfo fileInfo;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    CStdStr fileName;
    int result = 1;
    // Commissioning is read ahead of the other records because its network name is published at
    // once and the target's file name is made from it later. If the run has already been stopped,
    // result stays 1 and the record stays as constructed.
    if (IsRunning())
    {
        result = network != nullptr ? xdc.ReadCommissioningOfDevice(*network, commissioning, runFlag)
                                    : xdc.ReadDeviceCommissioning(this, commissioning, runFlag);
    }
    SetNetworkName(commissioning.NetworkName);
    using Step = CJobSteps::Step;
    // The lambdas capture by reference, so later steps see what earlier ones have read. The file
    // name must exist before FillFileInfo and StoreToPath use it, and the records must be filled
    // before WriteDocument takes them.
    const Step steps[] = {
        [&] {
            return network != nullptr ? xdc.ReadDeviceFileInfo(this, *network, fileInfo, runFlag)
                                      : xdc.ReadFileInfo(this, fileInfo, runFlag);
        },
        [&] { return xdc.ReadComments(this, comments, runFlag); },
        [&] {
            return network != nullptr ? xdc.ReadDeviceInfoOfDevice(*network, deviceInfo, runFlag)
                                      : xdc.ReadDeviceInfo(this, deviceInfo, runFlag);
        },
        [&] { return network != nullptr ? xdc.ReadDeviceDummyUsage(*network, dummyUsage) : xdc.ReadDummyUsage(dummyUsage); },
        [&] {
            return network != nullptr ? xdc.ReadDeviceObjectDictionary(this, *network, dictionary, runFlag)
                                      : xdc.ReadObjectDictionary(this, dictionary, runFlag);
        },
        [&] { return MakeNetworkFileName(commissioning, fileName); },
        [&] { return FillFileInfo(fileInfo, fileName, runFlag); },
        [&] {
            const CDcfDocumentWriter::SRecords records{fileInfo,      toolInfos,  comments,  deviceInfo,
                                                       commissioning, dummyUsage, dictionary};
            return CDcfDocumentWriter::WriteDocument(*m_dcfFile, records, runFlag);
        },
        [&] { return m_dcfFile->StoreToPath(this, fileName, runFlag); },
    };
    if (result != 0 && !CJobSteps::Run(steps, m_runFlag))
    {
        result = 0;
    }
    // Reached after a failure too, so the name of this network does not linger while the next one
    // is prepared.
    ClearNetworkName();
    return result;
}

uint32_t CXdcToDcfParameterConversion::Run()
{
    return RunConversion(m_xdcFile && m_dcfFile, [this] { return Convert(); });
}

int CXdcToDcfParameterConversion::Convert()
{
    // Names kept from an earlier run are dropped before this run makes its first one.
    ForgetNetworkFileNames();
    InitReport(m_xdcFile.get(), m_dcfFile.get());

    const std::atomic<int>* runFlag = GetRunFlag();
    // Starting at 0 makes a stop before the load, or a failed load, count as a failure. A stop
    // after the load keeps the result reached so far.
    int result = 0;
    if (IsRunning() && m_xdcFile->LoadFromPath(this, m_sourceFileName, runFlag) != 0)
    {
        result = 1;
        CToolInfos toolInfos;
        if (IsRunning())
        {
            result = FillToolInfos(toolInfos, runFlag);
        }
        // WriteMainDcf stands first in the condition so that it runs even when FillToolInfos has
        // failed; that earlier failure still keeps result at 0.
        if (IsRunning() && (WriteMainDcf(toolInfos) == 0 || result == 0))
        {
            result = 0;
        }
        uint32_t count = 0;
        if (IsRunning() && m_xdcFile->GetDeviceCount(count) != 0)
        {
            for (uint32_t network = 0; network < count && IsRunning(); ++network)
            {
                // A failure is recorded but does not leave the loop. With three networks of which
                // network 1 fails, networks 0 and 2 are still written and the job returns 0.
                if (WriteNetworkDcf(toolInfos, network) == 0)
                {
                    result = 0;
                }
            }
        }
    }
    return result;
}
