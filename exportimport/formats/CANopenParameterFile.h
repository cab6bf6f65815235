// CCANopenParameterFile: the base of the parameter files whose content is a CANopen object
// dictionary with the descriptive sections of a device configuration (DCF, XDC, XDD, ESI, Qpf).
// It gives one operation per section record, the object dictionary's read and write and the
// per-device access of a file of several devices; a format overrides what it supports, and every
// other operation fails without touching its arguments. Each operation takes the running job (may
// be null; it shows progress) and the job's run flag, and ends early when the flag reads 0.
#pragma once

#include "exportimport/engine/ParameterFile.h"

#include <cstdint>

class CComments;
class CDeviceCommissioning;
class CEddFileInfo;
class CFileInfo;
class CObjectDictionary;
class CObjectEntry;
class CObjectEntryBase;
class CToolInfos;
namespace FileSection
{
class CDeviceInfo;
}

class CCANopenParameterFile : public CParameterFile
{
public:
    // The kinds of an object error in the report.
    static constexpr int kObjectErrorWritingDevice = 1;
    static constexpr int kObjectErrorReadingDevice = 2;
    static constexpr int kObjectErrorWritingFile = 3;
    static constexpr int kObjectErrorReadingFile = 4;

    CCANopenParameterFile();
    ~CCANopenParameterFile() override;

    void AddClassTag() override;

    // Answers 1 and reads nothing.
    virtual int ReadComments(CParameterProcessBase* process, CComments& comments, const std::atomic<int>* runFlag);
    virtual int ReadDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                               const std::atomic<int>* runFlag);
    virtual int WriteDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                                const std::atomic<int>* runFlag);
    // The file information of the device-th further device (0-based) of a file of several devices.
    virtual int ReadDeviceFileInfo(CParameterProcessBase* process, uint32_t device, CFileInfo& info,
                                   const std::atomic<int>* runFlag);
    virtual int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag);
    virtual int WriteFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag);
    virtual int ReadToolInfos(CParameterProcessBase* process, CToolInfos& infos, const std::atomic<int>* runFlag);
    virtual int WriteToolInfos(CParameterProcessBase* process, CToolInfos& infos, const std::atomic<int>* runFlag);
    virtual int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                        const std::atomic<int>* runFlag);
    virtual int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                         const std::atomic<int>* runFlag);
    virtual int ReadDeviceObjectDictionary(CParameterProcessBase* process, uint32_t device,
                                           CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    virtual int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                     const std::atomic<int>* runFlag);
    virtual int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                      const std::atomic<int>* runFlag);
    // The number of further devices the file holds; 0 and 1 here.
    virtual int GetDeviceCount(uint32_t& count);
    // The fieldbus kind ("None", "CAN", "EtherCAT") and controller type ("Servo", "Positioning") of
    // the drive, by which a description selects its conditional parameters; ignored here.
    virtual void SetFieldbus(CStdStr fieldbus);
    virtual void SetControllerType(CStdStr controllerType);

    // An object error of the kind for the entry: its index, subindex and name, the value text for
    // kind 3 (empty otherwise), error code 0. 0 without report handling or entry.
    int ReportObjectError(int kind, const CObjectEntry* entry, CStdStr text);
    // An error reading an entry without a single value: kind 4, subindex 255, no value, code -1.
    int ReportStructuredObjectError(const CObjectEntryBase* entry, CStdStr text);
    // The four identity numbers from the comment lines "Software Version:", "Hardware Version:",
    // "Application Number:" and "Application Version:"; an output whose line is missing or holds no
    // hexadecimal number of at most four digits stays as it was. 0 only when the comments cannot be
    // read.
    int ReadVersionsFromComments(uint16_t& softwareVersion, uint16_t& hardwareVersion, uint16_t& applicationNumber,
                                 uint16_t& applicationVersion);
};
