/*
 * Runs one upload from a device to a configuration file: the template document is loaded and its
 * description's dictionary copied, the device's values are read into the copy, clamped and written
 * into the document, and the document is stored. The run flag is tested before each step. A failed
 * load or file header ends the run at once, while a failed read or write of values lets the later
 * steps go on and only bars the store at the end.
 */
#include "exportimport/formats/profile/JdcParameterExport.h"

#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

CJdcParameterExport::CJdcParameterExport()
{
    CJdcParameterExport::AddClassTag();
    // Inside the constructor the call reaches this class's CreateParameterFile, so m_file holds
    // the CJdcParameterFile that RunSteps casts to.
    m_file = CreateParameterFile();
}

CJdcParameterExport::~CJdcParameterExport()
{
    // Belongs in this destructor: once it has finished, virtual calls no longer reach this class's
    // overrides such as RunSteps.
    Stop();
}

void CJdcParameterExport::AddClassTag()
{
    m_classTags = "-CJdcParameterExport" + m_classTags;
}

int CJdcParameterExport::OnThreadStart()
{
    return m_callback != nullptr ? m_callback->OnStarted() : 0;
}

int CJdcParameterExport::OnThreadEnd()
{
    int result = 0;
    if (m_callback != nullptr)
    {
        // RunSteps can return 1 after a stop, because it merely skips the remaining steps; success
        // therefore also needs IsStopped to be 0.
        const int stopped = IsStopped();
        result = m_callback->OnFinished(IsSucceeded() != 0 && stopped == 0 ? 1 : 0, stopped);
    }
    m_callback = nullptr;
    return result;
}

bool CJdcParameterExport::ReportsFromThreadHooks() const
{
    return true;
}

const char* CJdcParameterExport::GetDeviceClassName() const
{
    return "CPraxParameterDevice";
}

std::unique_ptr<CProfileParameterFile> CJdcParameterExport::CreateParameterFile() const
{
    return std::make_unique<CJdcParameterFile>();
}

int CJdcParameterExport::RunSteps()
{
    auto& file = static_cast<CJdcParameterFile&>(*m_file);
    CParameterDictionary dictionary;
    CEddFileInfo fileInfo;
    if (IsRunning())
    {
        if (!file.LoadDocument(this, *m_templateFile, true) || file.GetDescription() == nullptr)
        {
            return 0;
        }
        // Works on a copy, so that the device's values and the clamping do not alter the
        // description model.
        dictionary.CopyFrom(file.GetDescription()->GetDictionary());
    }
    if (IsRunning() && !file.ReadFileInfo(fileInfo))
    {
        return 0;
    }
    if (IsRunning() && !FillFileHeader(fileInfo))
    {
        return 0;
    }
    int result = 1;
    if (IsRunning() && m_device->ReadParameters(this, &dictionary, *GetRunFlag()) == 0)
    {
        result = 0;
    }
    if (IsRunning())
    {
        const auto iterator = dictionary.CreateIterator();
        for (iterator->First(); !iterator->IsDone(); iterator->Next())
        {
            if (CParameterEntry* entry = iterator->Current(); entry != nullptr)
            {
                entry->ClampToRange();
            }
        }
    }
    if (IsRunning() && !file.WriteFileInfo(fileInfo))
    {
        result = 0;
    }
    if (IsRunning() && !file.WriteParameterValues(dictionary, GetRunFlag()))
    {
        // A value without its element leaves the file incomplete: it is not stored.
        result = 0;
    }
    if (IsRunning() && result != 0 && file.StoreToPath(this, m_fileName, GetRunFlag()) == 0)
    {
        result = 0;
    }
    return result;
}
