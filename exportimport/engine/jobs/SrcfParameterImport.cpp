/*
 * Loads a configuration file and leaves its values in m_dictionary, where GetParameterDictionary
 * copies them out. Run describes the job to CParameterImportFrame as a set of flags and callbacks,
 * and Download does the reading. A device must have been set for the job to be ready, although
 * Download itself does not use it.
 */
#include "exportimport/engine/jobs/SrcfParameterImport.h"

#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"

CSrcfParameterImport::CSrcfParameterImport()
    : CSrcfParameterImport([] { return std::make_unique<CSrcfParameterFile>(); })
{
    CSrcfParameterImport::AddClassTag();
}

// m_makeFile is declared before m_file and so is initialised first; the parameter has been moved
// from by then, which is why the member is called.
CSrcfParameterImport::CSrcfParameterImport(FileMaker makeFile) : m_makeFile(std::move(makeFile)), m_file(m_makeFile())
{
}

CSrcfParameterImport::~CSrcfParameterImport()
{
    Stop();
}

void CSrcfParameterImport::AddClassTag()
{
    m_classTags = "-CSrcfParameterImport" + m_classTags;
}

int CSrcfParameterImport::PrepareStart()
{
    return 1;
}

int CSrcfParameterImport::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CSorivParameterDevice");
}

int CSrcfParameterImport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file->GetFileType(description, extension);
}

int CSrcfParameterImport::GetParameterDictionary(CParameterDictionary& dictionary)
{
    dictionary.CopyFrom(m_dictionary);
    return 1;
}

int CSrcfParameterImport::SetParameterFilter(const CParameterFilter& filter)
{
    m_filter.CopyFrom(filter);
    return 1;
}

int CSrcfParameterImport::SetParameterDictionary(const CParameterDictionary& dictionary)
{
    m_dictionary.CopyFrom(dictionary);
    return 1;
}

uint32_t CSrcfParameterImport::Run()
{
    CParameterImportFrame::SSteps steps;
    steps.ready = m_device != nullptr && m_file != nullptr;
    steps.clearMessages = true;
    steps.callbackInBody = true;
    steps.resultMessage = true;
    // Going through the stored maker keeps the file type a derived job has chosen.
    steps.recreateFile = [this] { m_file = m_makeFile(); };
    steps.initReport = [this] {
        CParameterImportFrame::PrepareDeviceReport(*this, m_fileName, m_device, m_file.get());
    };
    steps.download = [this] { return Download(); };
    CParameterImportFrame::Run(*this, steps);
    return 0;
}

bool CSrcfParameterImport::Download()
{
    const std::atomic<int>* runFlag = GetRunFlag();
    // Without a selection the file keeps the filter state it was created with.
    if (m_filter.HasSelection())
    {
        m_file->SetParameterFilter(m_filter);
    }
    if (m_file->LoadFromPath(this, m_fileName, runFlag) == 0)
    {
        return false;
    }
    // A stop after loading counts as success, but m_dictionary then keeps its earlier values.
    return *runFlag == 0 || m_file->ReadParameterValues(m_dictionary);
}
