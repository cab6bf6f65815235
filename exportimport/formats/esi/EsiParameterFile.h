// CEsiParameterFile: an EtherCAT slave information file (ESI) read as a CANopen parameter file:
// vendor, product and PDO counts as the device info, the version words of ProductCode and
// RevisionNo as comment lines, and the CoE objects of the first device, completed by those of the
// first module, as the object dictionary. The format is only read.
#pragma once

#include "exportimport/formats/CANopenParameterFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CEsiDataType;
struct CEsiSubItem;
class CObjectEntry;
class CStructuredObjectEntry;
class CXmlHandle;
class XML_PARSER;

class CEsiParameterFile : public CCANopenParameterFile
{
public:
    // Record types nested in one another that one object may flatten, the sub-items it may look
    // at in all, and the sub-entries it may have (sub-indices are 8 bits wide); an object that
    // needs more fails.
    static constexpr size_t kMaxNesting = 8;
    static constexpr size_t kMaxSubItemVisits = 4096;
    static constexpr size_t kMaxSubEntries = 256;

    CEsiParameterFile();
    ~CEsiParameterFile() override;

    void AddClassTag() override;
    // Reads the whole file and parses it; malformed XML is the file error "Failed Parsing File".
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // FileVersion 1, EDSVersion "4.0".
    int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    // Vendor name and id, product name, code and revision of the first device, and its PDO
    // counts; SimpleBootUpSlave 1 and Granularity 8 whatever the result.
    int ReadDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                       const std::atomic<int>* runFlag) override;
    // The four version lines in place of the comments; 0 when the versions cannot be read.
    int ReadComments(CParameterProcessBase* process, CComments& comments, const std::atomic<int>* runFlag) override;
    // Adds the objects of the first device, then those of the first module whose index is new;
    // sorted when both passes read. The result is the device pass's.
    int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                             const std::atomic<int>* runFlag) override;
    // Software version and application version from RevisionNo, hardware version and application
    // number from ProductCode of the first device; 0 when either cannot be read.
    int ReadVersions(uint16_t& softwareVersion, uint16_t& hardwareVersion, uint16_t& applicationNumber,
                     uint16_t& applicationVersion);

    // "rw" with PDO mapping "t" is "rwr", with "r" "rww" (letter case ignored); else unchanged.
    static CStdStr AdjustAccessText(const CStdStr& access, const CStdStr& pdoMapping);
    // "#x1a" is "0x1A" and "0x00ff" "0x00FF"; decimal texts are kept.
    static CStdStr NormaliseValueText(CStdStr text);
    // The bytes of an integer or Boolean value as hexadecimal digit pairs, lowest byte first, as
    // the value text of the entry's type (decimal when signed, else "0x" with two digits a byte);
    // false for other types, for more bytes than the type has and for other characters.
    static bool DataValueText(const CStdStr& data, const CObjectEntry& entry, CStdStr* text);

private:
    using DataTypeMap = std::map<CStdStr, std::unique_ptr<CEsiDataType>, std::less<>>;

    // The numbers of the Object elements of the current Objects element with an index from low
    // to high; the walk ends after the first index above high.
    uint16_t CountObjectsInRange(CXmlHandle& cursor, uint32_t low, uint32_t high);
    // One pass over the Profile/Dictionary of the current Device or Module element.
    bool ReadDictionaryPass(CParameterProcessBase* process, CXmlHandle& cursor, CObjectDictionary& dictionary,
                            const std::atomic<int>* runFlag, bool modulePass);
    bool ReadDataTypes(CXmlHandle& cursor, const std::atomic<int>* runFlag);
    bool ReadObjects(CXmlHandle& cursor, CObjectDictionary& dictionary, bool modulePass);
    // With the cursor on an Object: the entry it describes into *entry, or none when its type is
    // not among the data types. False when the object is malformed.
    bool ReadObject(CXmlHandle& cursor, std::unique_ptr<CObjectEntryBase>* entry);
    bool ReadPlainObjectValues(CXmlHandle& cursor, CObjectEntry& entry);
    // The sub-entries of the type into the structured entry, nested record types flattened; the
    // chain holds the record types being flattened, so that a type that contains itself ends, and
    // the budget counts down the sub-items looked at.
    bool ReadSubEntries(CXmlHandle& cursor, CStructuredObjectEntry& entry, const CEsiDataType& type,
                        const CStdStr& access, uint16_t objFlags, const CStdStr& pdoMapping,
                        std::vector<const CEsiDataType*>& chain, size_t& budget);
    // The item of an array's elements (ETG.2000): no sub-index of its own, of an array type.
    static bool IsElementsItem(const CEsiSubItem& item, const CEsiDataType& type);
    // A record type that is the ETG.2000 form of an array: the count at sub-index 0, then the
    // item of the elements.
    bool IsArrayForm(const CEsiDataType& type) const;
    // One plain sub-entry into the structured entry, with the limits and default of the object's
    // Info; false when the entry holds as many as it can.
    static bool AddSubEntry(CXmlHandle& cursor, CStructuredObjectEntry& entry, uint8_t subIndex, const CStdStr& name,
                            const CStdStr& type, const CStdStr& access, const CStdStr& pdoMapping, uint16_t objFlags);
    // MinValue, MaxValue and DefaultValue of the current Info element into the entry; where one
    // is missing, MinData, MaxData or DefaultData.
    static void ReadInfoValues(CXmlHandle& cursor, CObjectEntry& entry);
    // The limits and default of the SubItem elements of the object's Info named as the entry.
    static void ReadSubItemValues(CXmlHandle& cursor, CObjectEntry& entry);
    // Enters the first Descriptions/Devices/Device from the root; false (cursor on the root) when
    // a step is missing.
    static bool EnterFirstDevice(CXmlHandle& cursor);

    std::unique_ptr<XML_PARSER> m_document;
    DataTypeMap m_dataTypes;
};
