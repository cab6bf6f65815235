/*
 * Loads the template file, fills it with the values of m_dictionary and stores the result under
 * the target name. The dictionary serves twice, as the source of the values and, in
 * GetDeviceVersions, as the first source of the versions. The filter travels from the job into
 * each new file object, where it steers the reduction during Load, and from there into the
 * dictionary before the values are written. RunSteps looks at the run flag before each step, so a
 * stopped job skips what is left.
 */
#include "exportimport/formats/profile/SrcfParameterExport.h"

#include "core/platform/MemFile.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "parameters/model/ParameterEntry.h"

#include <cstring>

namespace
{
const CStdStr kProductCode("PARAM_ProductCode");
const CStdStr kRevisionNumber("PARAM_RevisionNumber");
// The access kinds whose value may be read: const, read and readWrite.
constexpr int32_t kAccessConst = 1;
constexpr int32_t kAccessRead = 2;
constexpr int32_t kAccessReadWrite = 4;
} // namespace

CSrcfParameterExport::CSrcfParameterExport() : CSrcfParameterExport(false)
{
    CSrcfParameterExport::AddClassTag();
}

CSrcfParameterExport::CSrcfParameterExport(bool axisFile) : m_axisFile(axisFile)
{
    // During construction a virtual call stays in this class, even when the object will be an axis
    // job. The choice of file therefore hangs on m_axisFile, which is already set here, and not on
    // an override.
    m_file = CreateParameterFile();
}

CSrcfParameterExport::~CSrcfParameterExport()
{
    Stop();
}

void CSrcfParameterExport::AddClassTag()
{
    m_classTags = "-CSrcfParameterExport" + m_classTags;
}

int CSrcfParameterExport::SetParameterDictionary(const CParameterDictionary& dictionary)
{
    m_dictionary.CopyFrom(dictionary);
    return 1;
}

bool CSrcfParameterExport::NeedsBothVersions() const
{
    return false;
}

std::unique_ptr<CProfileParameterFile> CSrcfParameterExport::CreateParameterFile() const
{
    std::unique_ptr<CSrcfParameterFile> file =
        m_axisFile ? std::make_unique<CSrafParameterFile>() : std::make_unique<CSrcfParameterFile>();
    // The file takes a copy, so a filter set on the job later reaches only file objects created
    // after that.
    file->SetParameterFilter(m_filter);
    return file;
}

bool CSrcfParameterExport::ReadDictionaryNumber(const CStdStr& uniqueID, uint32_t* number) const
{
    const CParameterEntry* entry = m_dictionary.FindParameterEntry(uniqueID);
    if (entry == nullptr)
    {
        return false;
    }
    const int32_t access = entry->GetAccess();
    // An entry with another access kind yields no number, and the caller then turns to the device.
    if (access != kAccessConst && access != kAccessRead && access != kAccessReadWrite)
    {
        return false;
    }
    const CParameterValue& value = entry->GetValue();
    // Put together lowest byte first, whatever the byte order of the host: 01 00 60 01 becomes
    // 0x01600001.
    uint8_t bytes[4] = {};
    if (value.IsReference())
    {
        if (entry->CopyValueData(bytes, sizeof(bytes)) == 0)
        {
            return false;
        }
    }
    else
    {
        // A value held by the entry itself must be exactly four bytes and free of a math function,
        // since the raw bytes are taken as the number.
        if (value.GetDataSize() != sizeof(bytes) || value.GetData() == nullptr || value.GetMathFunction() != nullptr)
        {
            return false;
        }
        std::memcpy(bytes, value.GetData(), sizeof(bytes));
    }
    *number = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

int CSrcfParameterExport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                            uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    uint32_t productCode = 0;
    uint32_t revisionNumber = 0;
    // Both numbers must be readable, or all four versions come from the device; the two sources
    // are never mixed.
    if (ReadDictionaryNumber(kProductCode, &productCode) && ReadDictionaryNumber(kRevisionNumber, &revisionNumber) &&
        (!NeedsBothVersions() || ((productCode >> 16) != 0 && (revisionNumber >> 16) != 0)))
    {
        // A product code of 0x01600001 gives hardware version 0x0160 and application number
        // 0x0001; a revision number of 0x21700003 gives software version 0x2170 and application
        // version 0x0003.
        const uint16_t versions[4] = {static_cast<uint16_t>(revisionNumber >> 16), static_cast<uint16_t>(productCode >> 16),
                                      static_cast<uint16_t>(productCode & 0xFFFF),
                                      static_cast<uint16_t>(revisionNumber & 0xFFFF)};
        uint16_t* outputs[4] = {softwareVersion, hardwareVersion, applicationNumber, applicationVersion};
        for (int position = 0; position < 4; ++position)
        {
            // Callers may pass null for versions they do not want.
            if (outputs[position] != nullptr)
            {
                *outputs[position] = versions[position];
            }
        }
        return 1;
    }
    return CSorivParameterExport::GetDeviceVersions(softwareVersion, hardwareVersion, applicationNumber,
                                                    applicationVersion);
}

int CSrcfParameterExport::RunSteps()
{
    // The cast holds because CreateParameterFile makes only a CSrcfParameterFile or the axis class
    // derived from it.
    auto& file = static_cast<CSrcfParameterFile&>(*m_file);
    CEddFileInfo fileInfo;
    // Load also reduces the document to the filtered backup parameters. A failure here or in the
    // header ends the job before anything is stored.
    if (IsRunning() && (file.Load(this, *m_templateFile, GetRunFlag()) == 0 || !file.ReadFileInfo(fileInfo)))
    {
        return 0;
    }
    if (IsRunning() && !FillFileHeader(fileInfo))
    {
        return 0;
    }
    // From here on a failure only lowers the result and the later steps still run, so a job that
    // returns 0 may have written its target file.
    int result = 1;
    if (IsRunning())
    {
        const CParameterFilter* filter = file.GetParameterFilter();
        if (filter != nullptr && filter->HasSelection())
        {
            // Has to precede WriteParameterValues, which is handed the dictionary together with
            // this filter.
            m_dictionary.GetFilter().CopyFrom(*filter);
        }
        else
        {
            // Without a selection the file is still stored, and the job fails.
            result = 0;
        }
    }
    if (IsRunning() && !file.WriteFileInfo(fileInfo))
    {
        result = 0;
    }
    if (IsRunning() && !file.WriteParameterValues(m_dictionary, GetRunFlag()))
    {
        result = 0;
    }
    if (IsRunning() && file.StoreToPath(this, m_fileName, GetRunFlag()) == 0)
    {
        result = 0;
    }
    return result;
}
