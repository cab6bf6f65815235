/*
 * Reads a binary parameter file once, in Load, into m_header and m_objects, from which the other
 * Read methods then answer without going back to the file. The data is one header followed by
 * records up to the end, with no record count, so the order of the archive reads is the file
 * format. Load has to come first: ReadObjectDictionary returns 0 without m_objects, and the header
 * methods hand out whatever m_header holds.
 */
#include "exportimport/formats/qpf/QpfParameterFile.h"

#include "core/archive/Archive.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/platform/File.h"
#include "core/text/DvxDataConversion.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"

#include <vector>

namespace
{
constexpr const char* kLoadingFile = "Loading File";
constexpr const char* kFailedLoadingBinaryFormat = "Failed Loading Binary Format";
constexpr const char* kFailedReadingParameter = "Failed Reading Parameter";
constexpr const char* kInternalError = "Internal Error";
constexpr const char* kReadingObjectDictionary = "Reading ObjectDictionary from File";

// A null flag means that nobody can stop the work, so it counts as running.
bool Running(const std::atomic<int>* runFlag)
{
    return runFlag == nullptr || runFlag->load() != 0;
}
}

CQpfParameterFile::CQpfParameterFile()
{
    CQpfParameterFile::AddClassTag();
    m_description = "Kora Parameter File";
    m_extension = "qpf";
    m_textFormat = 0;
}

CQpfParameterFile::~CQpfParameterFile() = default;

void CQpfParameterFile::AddClassTag()
{
    m_classTags = "-CQpfParameterFile" + m_classTags;
}

// The order of the reads and the types of the header's members fix how many bytes are taken;
// changing either shifts everything after it. An archive exception thrown here is caught in Load.
void CQpfParameterFile::ReadHeader(CArchive& archive)
{
    archive.ReadUtf8Text(m_header.toolVersion);
    archive >> m_header.nodeId;
    archive.ReadUtf8Text(m_header.date);
    archive.ReadUtf8Text(m_header.secondText);
    archive >> m_header.number >> m_header.softwareVersion >> m_header.hardwareVersion >>
        m_header.applicationNumber >> m_header.applicationVersion;
    archive.ReadUtf8Text(m_header.author);
    archive.ReadUtf8Text(m_header.description);
}

// Takes all six fields from the archive before it touches the entry. A value that the entry
// refuses thus leaves the archive at the start of the next record, and Load can go on.
bool CQpfParameterFile::ReadRecord(CArchive& archive, CObjectEntry& entry)
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    CStdStr name;
    uint16_t dataType = 0;
    CStdStr access;
    CStdStr value;
    archive >> index >> subIndex;
    archive.ReadUtf8Text(name);
    archive >> dataType;
    archive.ReadUtf8Text(access);
    archive.ReadUtf8Text(value);
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetName(name);
    entry.SetDataType(dataType);
    entry.SetAccessTypeText(access);
    // Set last, when the entry already has its data type.
    return entry.SetValueText(value);
}

int CQpfParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag)
{
    CParameterProcessBase::SetProcessText(process, kLoadingFile);
    file.SeekToBegin();
    // A job stopped this early returns success and keeps the header and objects of an earlier
    // load.
    if (!Running(runFlag))
    {
        return 1;
    }
    // The archive reads from the file's bytes; every length in them is checked against what is
    // left before it is used.
    const uint64_t length = file.GetLength();
    // A length that size_t cannot hold gives an empty buffer; read then stays 0, differs from
    // length and the load fails.
    std::vector<uint8_t> bytes(length < SIZE_MAX ? static_cast<size_t>(length) : 0);
    size_t read = 0;
    // Read may deliver less than asked, so it is repeated until the buffer is full or nothing more
    // comes; got starts at 1 only to enter the loop. For 1000 bytes, reads of 600 and 400 end with
    // read at 1000, while 600 and then 0 leave it at 600 and the load fails.
    for (size_t got = 1; read < bytes.size() && got > 0; read += got)
    {
        got = file.Read(bytes.data() + read, bytes.size() - read);
    }
    bool good = read == length;
    bytes.resize(read);
    CArchive archive(std::move(bytes));
    // The earlier load's data is dropped here, and a failure further down leaves whatever had been
    // read until then.
    m_header = SHeader();
    m_objects = std::make_unique<CObjectDictionary>();
    try
    {
        if (good)
        {
            ReadHeader(archive);
        }
        CObjectEntry entry;
        // A cleared run flag ends the loop with good still true, so a stopped load returns 1 with
        // the records read so far.
        while (good && archive.GetRemaining() > 0 && Running(runFlag))
        {
            // One entry object serves all records, so nothing of the previous one may remain.
            entry.Clear();
            if (ReadRecord(archive, entry))
            {
                m_objects->AddEntry(&entry);
            }
            else
            {
                // A refused record is reported and left out, but does not make the load fail.
                ReportObjectError(kObjectErrorReadingFile, &entry, kFailedReadingParameter);
            }
        }
    }
    catch (const CArchiveException&)
    {
        good = false;
    }
    if (!good)
    {
        ReportFileError(kFileErrorLoading, file.GetFilePath(), kFailedLoadingBinaryFormat);
        return 0;
    }
    return 1;
}

int CQpfParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>* runFlag)
{
    // Set before the checks, so the description is filled in even when the job is stopped or the
    // date cannot be read.
    info.Description = m_header.description;
    if (!Running(runFlag))
    {
        return 1;
    }
    int64_t time = 0;
    if (!CDvxDataConversion().DateTimeTextToTime(m_header.date, &time))
    {
        return 0;
    }
    // The header has one date and one author, which serve for both creation and modification.
    info.CreationTime = time;
    info.CreatedBy = m_header.author;
    info.ModificationTime = time;
    info.ModifiedBy = m_header.author;
    return 1;
}

int CQpfParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos& infos, const std::atomic<int>*)
{
    infos.SetToolVersion(m_header.toolVersion);
    return 1;
}

int CQpfParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning& commissioning,
                                               const std::atomic<int>*)
{
    commissioning.NodeID = m_header.nodeId;
    return 1;
}

int CQpfParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                            const std::atomic<int>* runFlag)
{
    if (m_objects == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, kReadingObjectDictionary);
    // The caller's entries are gone from here on, and a failure leaves only those copied before
    // it.
    dictionary.Clear();
    int result = 1;
    for (const auto& entry : m_objects->GetEntries())
    {
        // A refused entry ends the copy at the next pass: if the second of three is refused, it is
        // reported and the third pass returns 0; if the last is refused, the final return gives 0.
        // Unlike in Load, a cleared run flag is a failure here.
        if (result == 0 || !Running(runFlag))
        {
            return 0;
        }
        if (!dictionary.AddEntry(entry.get()))
        {
            // The entry's actual class decides which of the two reports can take it.
            const auto* plain = dynamic_cast<const CObjectEntry*>(entry.get());
            if (plain != nullptr)
            {
                ReportObjectError(kObjectErrorReadingFile, plain, kInternalError);
            }
            else
            {
                ReportStructuredObjectError(entry.get(), kInternalError);
            }
            result = 0;
        }
    }
    return result;
}
