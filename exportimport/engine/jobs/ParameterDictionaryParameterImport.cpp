/*
 * Writes a set of values supplied by the host into a device, using a description read from a
 * template file. The host's setters copy the values and the filter into the job, so they belong
 * before the run. Run passes the steps to the shared frame, and Download loads the description,
 * writes, stores and resets, reading the run flag between these stages so that a stop leaves out
 * the later ones.
 */
#include "exportimport/engine/jobs/ParameterDictionaryParameterImport.h"

#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"

CParameterDictionaryParameterImport::CParameterDictionaryParameterImport()
    : m_file(std::make_unique<CParameterDictionaryParameterFile>())
{
    CParameterDictionaryParameterImport::AddClassTag();
}

CParameterDictionaryParameterImport::~CParameterDictionaryParameterImport()
{
    Stop();
}

void CParameterDictionaryParameterImport::AddClassTag()
{
    m_classTags = "-CParameterDictionaryParameterImport" + m_classTags;
}

int CParameterDictionaryParameterImport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                                           uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    return CParameterJobTools::GetDeviceVersions(m_device, softwareVersion, hardwareVersion, applicationNumber,
                                                 applicationVersion);
}

int CParameterDictionaryParameterImport::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CSorivParameterDevice");
}

int CParameterDictionaryParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

int CParameterDictionaryParameterImport::GetParameterDictionary(CParameterDictionary& dictionary)
{
    dictionary.CopyFrom(m_dictionary);
    return 1;
}

int CParameterDictionaryParameterImport::SetParameterFilter(const CParameterFilter& filter)
{
    // Kept in the job and not in m_file, because the frame replaces m_file at the start of the
    // run; Download hands the filter to the fresh object.
    m_filter.CopyFrom(filter);
    return 1;
}

int CParameterDictionaryParameterImport::SetParameterDictionary(const CParameterDictionary& dictionary)
{
    m_dictionary.CopyFrom(dictionary);
    return 1;
}

uint32_t CParameterDictionaryParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    // The template is part of the condition because Download dereferences it without a test of its
    // own.
    steps.ready = m_device != nullptr && m_file != nullptr && m_templateFile != nullptr;
    steps.clearMessages = true;
    steps.callbackInBody = true;
    steps.resultMessage = true;
    steps.recreateFile = [this] { m_file = std::make_unique<CParameterDictionaryParameterFile>(); };
    steps.initReport = [this] {
        CParameterImportFrame::PrepareDeviceReport(*this, "Parameter Dictionary", m_device, m_file.get());
    };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    return 0;
}

bool CParameterDictionaryParameterImport::Download()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    // The description keeps the parameters that the host's filter names.
    m_file->SetParameterFilter(m_filter);
    CParameterDictionary description;
    // Both reads come before the first write, so an unreadable description leaves the device as it
    // was.
    if (m_file->Load(this, *m_templateFile, runFlag) == 0 || !m_file->ReadParameterDictionary(description))
    {
        return false;
    }
    if (*runFlag == 0)
    {
        return true;
    }
    const bool written = m_device->WriteParameterDictionary(this, &m_dictionary, &description, *runFlag) != 0;
    // A stop during the write skips the store and the reset, and the result is that of the write
    // alone.
    if (*runFlag == 0)
    {
        return written;
    }
    const bool stored = m_device->Store() != 0;
    if (*runFlag == 0)
    {
        return written && stored;
    }
    // The reset is reached only when write and store both succeeded, and its own failure fails the
    // import too.
    return written && stored && m_device->Reset() != 0;
}
