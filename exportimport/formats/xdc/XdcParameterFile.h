// CXdcParameterFile: the CANopen device configuration as XML (an ISO 15745 profile container): the
// device profile with the identity, the slave communication profile with the file attributes, the
// object list, the bit rates, the network management and the commissioning, and one
// interconnection profile per further device of a multi-device file (device n). A new file starts
// from the built-in skeleton; every operation starts at the root element and leaves the cursor
// there again.
#pragma once

#include "core/gateway/FunctionRef.h"
#include "core/xml/XmlHandle.h"
#include "core/xml/XmlParser.h"
#include "exportimport/formats/CANopenParameterFile.h"

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string_view>

class CComments;
class CDeviceCommissioning;
class CDummyUsage;
class CFileInfo;
class CObjectDictionary;
class CObjectEntry;
class CObjectEntryBase;
class CStructuredObjectEntry;

namespace FileSection
{
class CDeviceInfo;
}

class CXdcParameterFile : public CCANopenParameterFile
{
public:
    CXdcParameterFile();
    ~CXdcParameterFile() override;

    void AddClassTag() override;
    // Reads the whole file (UTF-8 with or without a byte order mark, UTF-16 with one, or declared
    // ISO-8859-1 or windows-1252) into a new document; a text that does not convert or parse is the
    // file error "Failed Parsing File".
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // Prints the document as UTF-8 into the emptied file; 0 without a document.
    int Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;

    // Lines "Software Version: ..." and so on from the version elements of the device identity.
    int ReadComments(CParameterProcessBase* process, CComments& comments, const std::atomic<int>* runFlag) override;
    // Identity from every device profile; bit rates and network management from every slave
    // communication profile. The result of the last profile acted on.
    int ReadDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                       const std::atomic<int>* runFlag) override;
    int WriteDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                        const std::atomic<int>* runFlag) override;
    int ReadDeviceFileInfo(CParameterProcessBase* process, uint32_t device, CFileInfo& info,
                           const std::atomic<int>* runFlag) override;
    int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    int WriteFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                const std::atomic<int>* runFlag) override;
    int WriteDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                 const std::atomic<int>* runFlag) override;
    int ReadDeviceObjectDictionary(CParameterProcessBase* process, uint32_t device, CObjectDictionary& dictionary,
                                   const std::atomic<int>* runFlag) override;
    int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                             const std::atomic<int>* runFlag) override;
    // Sets "actualValue" of each entry's element; an entry without an element is the object error
    // "Internal Error" and makes the answer 0.
    int WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                              const std::atomic<int>* runFlag) override;
    // The number of interconnection profiles; always 1.
    int GetDeviceCount(uint32_t& count) override;

    // A new empty document; 0, and nothing changed, when there is one.
    int CreateDocument();
    // The built-in skeleton as a new document.
    int LoadSkeleton(CParameterProcessBase* process);

    // Appends one element per top-level entry (with its sub-entries) to the slave communication
    // profile's object list.
    int CreateObjectList(CParameterProcessBase* process, const CObjectDictionary& dictionary);
    int WriteDeviceObjectDictionary(CParameterProcessBase* process, uint32_t device, CObjectDictionary& dictionary,
                                    const std::atomic<int>* runFlag);
    // CiA 311 downloads an object's defaultValue where it has no actualValue: each readable and
    // writable entry without a value (domains and structured data left out) takes its default
    // text as its value, $NODEID read as the nodeID of the profile's deviceCommissioning. A
    // default that does not convert is a report line naming the object, the attribute and why,
    // and makes the answer 0.
    int TakeDefaultValues(CObjectDictionary& dictionary);
    int TakeDeviceDefaultValues(uint32_t device, CObjectDictionary& dictionary);

    int ReadDeviceInfoOfDevice(uint32_t device, FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    int WriteDeviceInfoOfDevice(uint32_t device, FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    // The four versions of the first device profile's identity: software and application version
    // from its version elements, hardware version and application number from its productID (0
    // when it does not read); 0, and a report line saying so, without a device profile holding a
    // DeviceIdentity.
    int GetVersions(uint16_t& software, uint16_t& hardware, uint16_t& applicationNumber,
                    uint16_t& applicationVersion);

    int WriteDeviceFileInfo(uint32_t device, CFileInfo& info, const std::atomic<int>* runFlag);
    int ReadCommissioningOfDevice(uint32_t device, CDeviceCommissioning& commissioning,
                                  const std::atomic<int>* runFlag);
    int WriteCommissioningOfDevice(uint32_t device, CDeviceCommissioning& commissioning,
                                   const std::atomic<int>* runFlag);
    int ReadDummyUsage(CDummyUsage& usage);
    int WriteDummyUsage(const CDummyUsage& usage);
    int ReadDeviceDummyUsage(uint32_t device, CDummyUsage& usage);
    int WriteDeviceDummyUsage(uint32_t device, const CDummyUsage& usage);

private:
    // The profile an operation works on: the slave communication profile, or device n.
    struct SProfile
    {
        bool device;
        uint32_t index;
    };
    static constexpr SProfile kSlaveProfile{false, 0};
    static SProfile DeviceProfile(uint32_t device) { return SProfile{true, device}; }

    // A calendar date and time of day as read from a file.
    struct SDateTime
    {
        int year;
        int month;
        int day;
        int hour;
        int minute;
        int second;
    };

    // Profile kinds, from the cursor standing on an ISO15745Profile: named by the identification
    // text (letter case ignored) or by the ISO 15745 profile class of its header.
    bool HeaderNames(const char* identification, const char* profileClass);
    bool IsDeviceProfile();
    bool IsCommunicationProfile(const char* entityWord);
    // Cursor from the root to the profile; false (cursor on the root) when there is none.
    bool GoToProfile(const SProfile& profile);
    bool GoToFirstDeviceProfile();
    // Cursor into the named child, or false with the cursor unchanged.
    bool Enter(std::string_view name);
    void Leave();
    // Enters every name of the path; on failure goes back to where it started.
    bool EnterPath(std::initializer_list<std::string_view> path);
    void LeavePath(size_t steps);
    void ToRoot();

    // Calls act(true) on every device profile (when asked) and act(false) on every communication
    // profile that the profile names (each slave one, or device n); the answer of the last call, 0
    // when there was none.
    int VisitProfiles(bool deviceProfiles, const SProfile& communication, CFunctionRef<bool(bool)> act);
    int ReadDeviceInfoOfProfiles(const SProfile& communication, FileSection::CDeviceInfo& info,
                                 const std::atomic<int>* runFlag);
    int WriteDeviceInfoOfProfiles(bool deviceProfiles, const SProfile& communication,
                                  const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    bool ReadDeviceIdentity(FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    // The software version and the application version from the version elements of the
    // identity, in the places the revision number holds them.
    uint32_t ReadRevisionNumber();
    bool WriteDeviceIdentity(const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    bool WriteProfileName(const FileSection::CDeviceInfo& info);
    bool ReadBaudRates(FileSection::CDeviceInfo& info);
    bool WriteBaudRates(const FileSection::CDeviceInfo& info);
    bool ReadNetworkManagement(FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);
    bool WriteNetworkManagement(const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag);

    int ReadProfileObjectDictionary(CParameterProcessBase* process, const SProfile& profile,
                                    CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    int WriteProfileObjectDictionary(CParameterProcessBase* process, const SProfile& profile,
                                     CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    bool AddObjectElements(const CObjectEntryBase& entry);
    bool WriteObjectAttributes(const CObjectEntry& entry);
    bool WriteStructuredObjectAttributes(const CStructuredObjectEntry& entry);
    bool ReadObjectList(CParameterProcessBase* process, CObjectDictionary& dictionary,
                        const std::atomic<int>* runFlag);
    bool ReadObject(CObjectDictionary& dictionary, const std::atomic<int>* runFlag);
    bool ReadSubObject(CStructuredObjectEntry& entry, const std::atomic<int>* runFlag);
    // False with the reason (the attribute, its text and why) when an attribute does not read.
    bool ReadObjectAttributes(CObjectEntry& entry, const std::atomic<int>* runFlag, CStdStr* reason);
    // The value of an actualValue or defaultValue text, $NODEID read as the node ID.
    bool SetValueFromAttribute(CObjectEntry& entry, const char* attribute, const CStdStr& text,
                               CStdStr* reason) const;
    int TakeProfileDefaultValues(const SProfile& profile, CObjectDictionary& dictionary);
    // With the cursor on a profile: the nodeID of its deviceCommissioning, -1 without one.
    int ReadNodeId();
    static CStdStr NoProfileReason(const SProfile& profile);
    // A report line of the object list that cannot be read: "Failed Reading Parameter: " and the
    // reason, with the code of a file whose content does not read.
    void ReportListError(uint16_t index, uint8_t subIndex, const CStdStr& name, const CStdStr& reason);
    static CStdStr CombineAccessType(CStdStr accessType, const CStdStr& pdoMapping);
    bool WriteObjectValues(CParameterProcessBase* process, CObjectDictionary& dictionary,
                           const std::atomic<int>* runFlag);
    bool FindObjectElement(uint16_t index, uint8_t subIndex, const std::atomic<int>* runFlag);
    bool EnterObject();
    bool GetCurrentObjectKey(uint16_t* index, uint8_t* subIndex);
    bool StepToNextObjectElement();

    int ReadProfileFileInfo(const SProfile& profile, CFileInfo& info, const std::atomic<int>* runFlag);
    int WriteProfileFileInfo(const SProfile& profile, bool withComment, const CFileInfo& info,
                             const std::atomic<int>* runFlag);
    int ReadProfileCommissioning(const SProfile& profile, CDeviceCommissioning& commissioning,
                                 const std::atomic<int>* runFlag);
    int WriteProfileCommissioning(const SProfile& profile, const CDeviceCommissioning& commissioning,
                                  const std::atomic<int>* runFlag);
    bool ReadCommissioningAttributes(CDeviceCommissioning& commissioning);
    bool WriteCommissioningAttributes(const CDeviceCommissioning& commissioning, const std::atomic<int>* runFlag);
    int ReadProfileDummyUsage(const SProfile& profile, CDummyUsage& usage);
    int WriteProfileDummyUsage(const SProfile& profile, const CDummyUsage& usage);
    // The date (year, month, day) or the time of day (hour, minute, second) of an attribute; false
    // when it is missing or breaks the calendar's rules.
    bool ReadDateAttribute(std::string_view name, SDateTime* date);
    bool ReadTimeAttribute(std::string_view name, SDateTime* time);
    bool WriteDateAttribute(const char* name, int64_t time);
    bool WriteTimeAttribute(const char* name, int64_t time);

    std::unique_ptr<XML_PARSER> m_document;
    CXmlHandle m_handle;
    // The index of the object element the object search stands in.
    uint16_t m_objectIndex = 0;
    // The node ID that $NODEID stands for in the profile being read; -1 when it gives none.
    int m_nodeId = -1;
};
