// CDcfDocumentWriter: builds a DCF document from scratch out of the records that a job has read
// from a device description or another file: the banner, [FileInfo], [ToolInfos], [Comments],
// [DeviceInfo], [DeviceComissioning], [DummyUsage], the object lists and one section per object.
// The exports from a description template and the conversions into DCF write their files so.
#pragma once

#include <atomic>

class CComments;
class CDcfParameterFile;
class CDeviceCommissioning;
class CDummyUsage;
class CFileInfo;
class CObjectDictionary;
class CToolInfos;
namespace FileSection
{
class CDeviceInfo;
}

class CDcfDocumentWriter
{
public:
    struct SRecords
    {
        CFileInfo& fileInfo;
        const CToolInfos& toolInfos;
        const CComments& comments;
        const FileSection::CDeviceInfo& deviceInfo;
        const CDeviceCommissioning& commissioning;
        const CDummyUsage& dummyUsage;
        const CObjectDictionary& dictionary;
    };

    // Replaces the file's document by a new one holding the records; 0 when a section fails (the
    // sections after it are not written) or the run flag falls.
    static int WriteDocument(CDcfParameterFile& file, const SRecords& records, const std::atomic<int>* runFlag);
};
