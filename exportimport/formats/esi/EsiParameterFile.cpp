/*
 * Reads an EtherCAT Slave Information XML file into device data, comment lines and an object
 * dictionary. Load parses the file and keeps the tree in m_document; the methods that read from
 * the tree walk it with a cursor of their own from the root, and answer 0 without a tree. For the
 * dictionary, a pass over the first Device and then one over the first Module each fill
 * m_dataTypes, and objects are built by looking up their type names there. Types with sub-items
 * are flattened into one level of sub-entries, whose limits and defaults come from the object's
 * own Info. Helpers that move a cursor passed to them bring it back, except that a successful
 * EnterPath leaves it at the last element named.
 */
#include "exportimport/formats/esi/EsiParameterFile.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/File.h"
#include "core/xml/XmlHandle.h"
#include "core/xml/XmlNumberText.h"
#include "core/xml/XmlParser.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "parameters/description/EsiDataType.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr const char* kLoadingFile = "Loading File";
constexpr unsigned kFailedParsingFile = 9292;
constexpr const char* kReadingObjectDictionary = "Reading ObjectDictionary from File";
// The upper bound for the flags of an object's outermost sub-items, since ReadSubEntries takes the
// smaller number: an item with 7 gets 3, one with 1 keeps 1.
constexpr uint16_t kInheritedObjFlags = 3;

// No flag means that nobody can stop the job; otherwise 0 stands for stopped.
bool Running(const std::atomic<int>* runFlag)
{
    return runFlag == nullptr || runFlag->load() != 0;
}

// A number text by the XML number rules ("#x" and "0x" hexadecimal, else decimal) that must fit
// the width as an unsigned number.
bool ToNumber(const CStdStr& text, int bits, uint32_t* value)
{
    int64_t number = 0;
    // The bound is built in 64 bits so that a width of 32 works: 16 bits allow up to 65535, 32
    // bits up to 4294967295. On a refusal the caller's value stays as it was.
    if (!XmlTextToInt64(text, &number) || number < 0 || number > (int64_t{1} << bits) - 1)
    {
        return false;
    }
    *value = static_cast<uint32_t>(number);
    return true;
}

bool ChildNumber(CXmlHandle& cursor, const char* name, int bits, uint32_t* value)
{
    CStdStr text;
    return cursor.GetChildElementText(name, 0, &text) && ToNumber(text, bits, value);
}

bool AttributeNumber(CXmlHandle& cursor, const char* name, int bits, uint32_t* value)
{
    CStdStr text;
    return cursor.GetAttributeText(name, &text) && ToNumber(text, bits, value);
}

// Enters the chain of first children named; on a missing step the cursor goes back to where it
// was and the answer is false.
bool EnterPath(CXmlHandle& cursor, std::initializer_list<const char*> names)
{
    // Counts only the steps that succeeded, so the way back climbs exactly as many levels as were
    // entered.
    int entered = 0;
    for (const char* name : names)
    {
        if (!cursor.GoToChildElement(name, 0))
        {
            for (; entered > 0; --entered)
            {
                cursor.GoToParentElement();
            }
            return false;
        }
        ++entered;
    }
    return true;
}

// The depth must be the number of names given to the EnterPath that succeeded; otherwise the
// caller's next search starts at the wrong level.
void LeavePath(CXmlHandle& cursor, int depth)
{
    for (; depth > 0; --depth)
    {
        cursor.GoToParentElement();
    }
}
}

CEsiParameterFile::CEsiParameterFile()
{
    CEsiParameterFile::AddClassTag();
    m_description = "EtherCAT Slave Information";
    m_extension = "xml";
    m_textFormat = 1;
}

CEsiParameterFile::~CEsiParameterFile() = default;

void CEsiParameterFile::AddClassTag()
{
    // The tag goes in front of the tags already there, so the text runs from this class back to
    // its bases.
    m_classTags = "-CEsiParameterFile" + m_classTags;
}

int CEsiParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    // The old tree goes first and the new one is stored only after a good parse, so after a failed
    // load the readers answer 0 instead of serving the previous file.
    m_document.reset();
    file.SeekToBegin();
    auto document = std::make_unique<XML_PARSER>();
    CParameterProcessBase::SetProcessText(process, kLoadingFile);
    const uint64_t length = file.GetLength();
    // The buffer takes one byte more than the file, and length + 1 must not wrap to 0 in size_t.
    if (length >= SIZE_MAX)
    {
        return 0;
    }
    // The extra zero byte ends the text even when the file holds no zero byte itself.
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    size_t read = 0;
    // A read may deliver less than was asked for, so reading goes on until the length is reached
    // or a read brings nothing. The starting 1 only lets the first round begin.
    for (size_t got = 1; read < length && got > 0; read += got)
    {
        got = file.Read(text.data() + read, static_cast<size_t>(length) - read);
    }
    if (read < length)
    {
        return 0;
    }
    // The text ends at its first zero byte.
    if (!document->ParseBuffer(text.data(), read))
    {
        ReportFileError(kFileErrorLoading, file.GetFilePath(), CStdStr(kFailedParsingFile));
        return 0;
    }
    m_document = std::move(document);
    return 1;
}

int CEsiParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>*)
{
    // Both values are fixed and nothing is taken from the tree, so this succeeds even before Load.
    info.FileVersion = 1;
    info.EDSVersion = "4.0";
    return 1;
}

// Expects the cursor at the root and leaves it three levels down on the first Device; further
// Device elements are not looked at. On failure the cursor is at the root again.
bool CEsiParameterFile::EnterFirstDevice(CXmlHandle& cursor)
{
    return EnterPath(cursor, {"Descriptions", "Devices", "Device"});
}

int CEsiParameterFile::ReadDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                      const std::atomic<int>* runFlag)
{
    // Vendor, then the first device's Type, then its PDO mapping objects; each step only when the
    // one before it read, and each value only while the job runs.
    int result = 0;
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    cursor.ResetCursor();
    // Without a tree this block is skipped and result stays 0, which also closes all the steps
    // below.
    if (m_document != nullptr && cursor.GoToChildElement("Vendor", 0))
    {
        CStdStr name;
        uint32_t id = 0;
        // Set before the stop check, so a stopped job does not count as a read failure: the values
        // are left as they were and the answer can still be 1.
        result = 1;
        if (Running(runFlag))
        {
            result = cursor.GetChildElementText("Name", 0, &name) ? 1 : 0;
            if (result != 0)
            {
                info.VendorName = name;
                result = ChildNumber(cursor, "Id", 32, &id) ? 1 : 0;
            }
            if (result != 0)
            {
                info.VendorNumber = id;
            }
        }
        cursor.GoToParentElement();
    }
    if (result != 0)
    {
        // The cursor is not led back from here on, as it is local and the Type and Profile steps
        // both start from this Device.
        result = EnterFirstDevice(cursor) ? 1 : 0;
    }
    if (result != 0)
    {
        result = cursor.GoToChildElement("Type", 0) ? 1 : 0;
        if (result != 0)
        {
            CStdStr productName;
            uint32_t productCode = 0;
            uint32_t revision = 0;
            if (Running(runFlag))
            {
                cursor.GetElementText(&productName);
                info.ProductName = productName;
                result = AttributeNumber(cursor, "ProductCode", 32, &productCode) ? 1 : 0;
            }
            if (result != 0 && Running(runFlag))
            {
                info.ProductNumber = productCode;
                result = AttributeNumber(cursor, "RevisionNo", 32, &revision) ? 1 : 0;
                if (result != 0)
                {
                    info.RevisionNumber = revision;
                }
            }
            cursor.GoToParentElement();
        }
    }
    if (result != 0)
    {
        // A device without an Objects element makes the answer 0, although the vendor and type
        // values stored above remain in info.
        result = EnterPath(cursor, {"Profile", "Dictionary", "Objects"}) ? 1 : 0;
        if (result != 0)
        {
            // These are the index ranges of the RxPDO and TxPDO mapping objects in CANopen over
            // EtherCAT. Each matching Object element counts, so an index listed twice counts
            // twice.
            info.NrOfRXPDO = CountObjectsInRange(cursor, 0x1600, 0x17FF);
            info.NrOfTXPDO = CountObjectsInRange(cursor, 0x1A00, 0x1BFF);
        }
    }
    // Set whatever the result, so the caller finds these two values even after a failed read.
    info.SimpleBootUpSlave = 1;
    info.Granularity = 8;
    return result;
}

// Expects the cursor on the Objects element and returns it there. An object whose Index is missing
// or does not read is passed over.
uint16_t CEsiParameterFile::CountObjectsInRange(CXmlHandle& cursor, uint32_t low, uint32_t high)
{
    uint16_t count = 0;
    if (!cursor.GoToChildElement("Object", 0))
    {
        return 0;
    }
    do
    {
        uint32_t index = 0;
        if (ChildNumber(cursor, "Index", 32, &index))
        {
            // Ends the scan early, which relies on the objects being listed by ascending index:
            // for the range up to 0x17FF, an object 0x1A00 ends the count.
            if (index > high)
            {
                break;
            }
            if (index >= low)
            {
                ++count;
            }
        }
    } while (cursor.GoToNextSiblingElement("Object"));
    // One step up is enough after the break as well, since the loop only moves between siblings.
    cursor.GoToParentElement();
    return count;
}

int CEsiParameterFile::ReadVersions(uint16_t& softwareVersion, uint16_t& hardwareVersion,
                                    uint16_t& applicationNumber, uint16_t& applicationVersion)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    cursor.ResetCursor();
    uint32_t productCode = 0;
    uint32_t revision = 0;
    // The chain stops at the first missing step, and the four outputs are written only after it,
    // so a failure leaves them untouched.
    if (!EnterFirstDevice(cursor) || !cursor.GoToChildElement("Type", 0) ||
        !AttributeNumber(cursor, "ProductCode", 32, &productCode) ||
        !AttributeNumber(cursor, "RevisionNo", 32, &revision))
    {
        return 0;
    }
    // Two 32-bit numbers are split into halves. A RevisionNo of #x00110002 gives software version
    // 0x0011 and application version 0x0002; a ProductCode of #x00030192 gives hardware version
    // 0x0003 and application number 0x0192.
    softwareVersion = static_cast<uint16_t>(revision >> 16);
    hardwareVersion = static_cast<uint16_t>(productCode >> 16);
    applicationNumber = static_cast<uint16_t>(productCode & 0xFFFF);
    applicationVersion = static_cast<uint16_t>(revision & 0xFFFF);
    return 1;
}

int CEsiParameterFile::ReadComments(CParameterProcessBase*, CComments& comments, const std::atomic<int>*)
{
    uint16_t versions[4] = {};
    if (ReadVersions(versions[0], versions[1], versions[2], versions[3]) == 0)
    {
        return 0;
    }
    // The order must match the order of the ReadVersions arguments above, as text and number are
    // paired by position.
    const char* const formats[] = {"Software Version:    0x%.4X", "Hardware Version:    0x%.4X",
                                   "Application Number:  0x%.4X", "Application Version: 0x%.4X"};
    // Cleared only once the versions have been read, so a failure keeps the comments that were
    // there.
    comments.RemoveAll();
    for (size_t k = 0; k < 4; ++k)
    {
        CStdStr line;
        line.Format(formats[k], static_cast<unsigned>(versions[k]));
        comments.AddLine(line);
    }
    return 1;
}

int CEsiParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                            const std::atomic<int>* runFlag)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    cursor.ResetCursor();
    if (!cursor.GoToChildElement("Descriptions", 0))
    {
        return 0;
    }
    bool devicePass = false;
    if (EnterPath(cursor, {"Devices", "Device"}))
    {
        devicePass = ReadDictionaryPass(process, cursor, dictionary, runFlag, false);
        // Back to Descriptions, because Modules is searched for there, next to Devices.
        LeavePath(cursor, 2);
    }
    bool modulePass = false;
    // Module objects only add to a device that read well. A missing or failing module does not
    // change the answer, and module objects added before the failure stay in the dictionary.
    if (devicePass && EnterPath(cursor, {"Modules", "Module"}))
    {
        modulePass = ReadDictionaryPass(process, cursor, dictionary, runFlag, true);
        LeavePath(cursor, 2);
    }
    // The type table serves only the two passes; ReadObject works with references into it, which
    // must not outlive this line.
    m_dataTypes.clear();
    if (devicePass && modulePass)
    {
        // Module objects were added after all the device's objects, so the indices are no longer
        // in one sequence. Without a good module pass the order of the file stays.
        dictionary.Sort();
    }
    return devicePass ? 1 : 0;
}

bool CEsiParameterFile::ReadDictionaryPass(CParameterProcessBase* process, CXmlHandle& cursor,
                                           CObjectDictionary& dictionary, const std::atomic<int>* runFlag,
                                           bool modulePass)
{
    if (!EnterPath(cursor, {"Profile", "Dictionary"}))
    {
        return false;
    }
    CParameterProcessBase::SetProcessText(process, kReadingObjectDictionary);
    // A stopped job reads nothing more and leaves the stop to the job.
    bool good = true;
    if (Running(runFlag))
    {
        good = ReadDataTypes(cursor, runFlag);
        // A stop can end ReadDataTypes early with a good answer and a partial table. This second
        // check keeps objects from being read against it, which would drop those whose types were
        // not reached.
        if (good && Running(runFlag))
        {
            good = ReadObjects(cursor, dictionary, modulePass);
        }
    }
    LeavePath(cursor, 2);
    return good;
}

bool CEsiParameterFile::ReadDataTypes(CXmlHandle& cursor, const std::atomic<int>* runFlag)
{
    // Each pass starts with an empty table, so a module's objects are resolved against the
    // module's own types and not the device's.
    m_dataTypes.clear();
    if (!cursor.GoToChildElement("DataTypes", 0))
    {
        // A dictionary without DataTypes is no failure, but then no object finds its type and each
        // one is left out.
        return true;
    }
    bool good = true;
    if (cursor.GoToChildElement("DataType", 0))
    {
        do
        {
            CStdStr name;
            auto type = std::make_unique<CEsiDataType>();
            good = cursor.GetChildElementText("Name", 0, &name) && type->ReadFromXml(cursor);
            // The first definition of a name holds.
            if (good && m_dataTypes.find(name) == m_dataTypes.end())
            {
                m_dataTypes.emplace(name, std::move(type));
            }
        } while (good && Running(runFlag) && cursor.GoToNextSiblingElement("DataType"));
        cursor.GoToParentElement();
    }
    cursor.GoToParentElement();
    return good;
}

bool CEsiParameterFile::ReadObjects(CXmlHandle& cursor, CObjectDictionary& dictionary, bool modulePass)
{
    if (!EnterPath(cursor, {"Objects", "Object"}))
    {
        return false;
    }
    bool good = true;
    do
    {
        std::unique_ptr<CObjectEntryBase> entry;
        good = ReadObject(cursor, &entry);
        // A null entry with a good answer is an object left out for its unknown type. In the
        // module pass an index already in the dictionary keeps its first object, so the device's
        // objects win over the module's.
        if (good && entry != nullptr && (!modulePass || !dictionary.ContainsIndex(entry.get())))
        {
            dictionary.AddEntry(entry.get());
        }
    } while (good && cursor.GoToNextSiblingElement("Object"));
    LeavePath(cursor, 2);
    return good;
}

// Answers false only for an object that cannot be read, which ends the whole pass. On true the
// entry may still be null. Whether the type has sub-items decides between a structured and a plain
// entry.
bool CEsiParameterFile::ReadObject(CXmlHandle& cursor, std::unique_ptr<CObjectEntryBase>* entry)
{
    CStdStr typeName;
    if (!cursor.GetChildElementText("Type", 0, &typeName))
    {
        return false;
    }
    const auto found = m_dataTypes.find(typeName);
    if (found == m_dataTypes.end())
    {
        // An object of a type the file does not describe is left out.
        return true;
    }
    const CEsiDataType& type = *found->second;
    if (!type.GetSubItems().empty())
    {
        auto structured = std::make_unique<CStructuredObjectEntry>();
        uint32_t index = 0;
        CStdStr name;
        if (!ChildNumber(cursor, "Index", 16, &index) || !cursor.GetChildElementText("Name", 0, &name))
        {
            return false;
        }
        // Index and name must be set before ReadSubEntries runs, as each sub-entry copies the
        // object's index.
        structured->SetIndex(static_cast<uint16_t>(index));
        structured->SetName(name);
        // A count at sub-index 0 and the elements of an array type is the ETG.2000 form of an array.
        structured->m_objectType = IsArrayForm(type) ? CEsiDataType::kArray : type.GetObjectCode();
        std::vector<const CEsiDataType*> chain;
        // One budget is shared by the whole recursion of this object. Depth alone would not bound
        // the work: types that each hold two sub-items of the next type double the visits per
        // level, 1024 after ten.
        size_t budget = kMaxSubItemVisits;
        // An object of which every sub-item was left out fails.
        if (!ReadSubEntries(cursor, *structured, type, CStdStr(), kInheritedObjFlags, CStdStr(), chain, budget) ||
            structured->GetSubEntries().empty())
        {
            return false;
        }
        *entry = std::move(structured);
        return true;
    }
    auto plain = std::make_unique<CObjectEntry>();
    // The type comes before the values, since DataValueText chooses the number form by the entry's
    // data type.
    plain->SetDataTypeText(typeName);
    plain->m_objectType = type.GetObjectCode();
    if (!ReadPlainObjectValues(cursor, *plain))
    {
        return false;
    }
    *entry = std::move(plain);
    return true;
}

bool CEsiParameterFile::ReadPlainObjectValues(CXmlHandle& cursor, CObjectEntry& entry)
{
    CStdStr indexText;
    // A plain object may lack its Index, but one that is present and does not fit 16 bits fails
    // the object. A structured object must have it.
    if (cursor.GetChildElementText("Index", 0, &indexText))
    {
        uint32_t index = 0;
        if (!ToNumber(indexText, 16, &index))
        {
            return false;
        }
        entry.SetIndex(static_cast<uint16_t>(index));
    }
    CStdStr name;
    if (!cursor.GetChildElementText("Name", 0, &name))
    {
        return false;
    }
    entry.SetName(name);
    if (cursor.GoToChildElement("Flags", 0))
    {
        CStdStr pdoMapping;
        CStdStr access;
        // Read before Access, which is adjusted by it; a missing mapping stays empty and leaves
        // the access text unchanged.
        if (cursor.GetChildElementText("PdoMapping", 0, &pdoMapping))
        {
            entry.SetPdoMappingText(pdoMapping);
        }
        if (cursor.GetChildElementText("Access", 0, &access))
        {
            entry.SetAccessTypeText(AdjustAccessText(access, pdoMapping));
        }
        cursor.GoToParentElement();
    }
    CStdStr objFlags;
    if (cursor.GoToChildElement("Properties", 0))
    {
        // Three outcomes: no Properties gives an empty text, Properties without a readable
        // ObjFlags gives "3", and a readable one gives its decimal form, so "#x0007" becomes "7".
        // The last readable one counts.
        objFlags = "3";
        if (cursor.GoToChildElement("Property", 0))
        {
            do
            {
                CStdStr propertyName;
                uint32_t value = 0;
                if (cursor.GetChildElementText("Name", 0, &propertyName) && propertyName == "ObjFlags" &&
                    ChildNumber(cursor, "Value", 16, &value))
                {
                    objFlags.Format("%i", static_cast<int>(value));
                }
            } while (cursor.GoToNextSiblingElement("Property"));
            cursor.GoToParentElement();
        }
        cursor.GoToParentElement();
    }
    entry.SetObjFlagsText(objFlags);
    if (cursor.GoToChildElement("Info", 0))
    {
        ReadInfoValues(cursor, entry);
        cursor.GoToParentElement();
    }
    return true;
}

bool CEsiParameterFile::ReadSubEntries(CXmlHandle& cursor, CStructuredObjectEntry& entry, const CEsiDataType& type,
                                       const CStdStr& access, uint16_t objFlags, const CStdStr& pdoMapping,
                                       std::vector<const CEsiDataType*>& chain, size_t& budget)
{
    // A record type that contains itself, nesting beyond reason, or more sub-items than an object
    // can have fail the object.
    if (chain.size() >= kMaxNesting || std::find(chain.begin(), chain.end(), &type) != chain.end())
    {
        return false;
    }
    chain.push_back(&type);
    bool good = true;
    for (const auto& item : type.GetSubItems())
    {
        if (budget == 0)
        {
            good = false;
            break;
        }
        // Sub-items of an unknown type, skipped below, use up budget too.
        --budget;
        const auto found = m_dataTypes.find(item->type);
        if (found == m_dataTypes.end())
        {
            continue;
        }
        if (!found->second->GetSubItems().empty())
        {
            // The nesting is flattened: the sub-items of the inner type inherit this sub-item's
            // own texts and flags.
            good = ReadSubEntries(cursor, entry, *found->second, item->access, item->objectFlags, item->pdoMapping,
                                  chain, budget);
            if (!good)
            {
                break;
            }
            continue;
        }
        // The mapping is settled first because the access depends on it: an inherited "rw" with
        // the item's own mapping "T" becomes "rwr".
        const CStdStr& itemPdoMapping = item->pdoMapping.empty() ? pdoMapping : item->pdoMapping;
        const CStdStr itemAccess = AdjustAccessText(item->access.empty() ? access : item->access, itemPdoMapping);
        // The smaller number is taken, not the common bits: 4 under a bound of 3 gives 3.
        const uint16_t itemFlags = std::min(item->objectFlags, objFlags);
        if (IsElementsItem(*item, *found->second))
        {
            // The elements of an array: sub-indices from LBound on, each of the element type
            // and named as the object's Info names them. An array whose bounds do not read
            // fails the object.
            const CEsiDataType& array = *found->second;
            good = array.GetElementCount() > 0;
            for (uint32_t element = 0; good && element < array.GetElementCount(); ++element)
            {
                const uint32_t subIndex = array.GetLowerBound() + element;
                // A sub-index is one byte: from LBound 1, 255 elements end at 255, while a 256th
                // would be 256 and fail the object. LBound itself is tested at element 0, so the
                // sum stops long before it could wrap.
                if (subIndex > 0xFF || budget == 0)
                {
                    good = false;
                    break;
                }
                --budget;
                CStdStr name;
                // Three decimal digits, so 16 gives "SubIndex 016". ReadSubItemValues finds the
                // element's values in the object's Info by exactly this name.
                name.Format("SubIndex %03u", static_cast<unsigned>(subIndex));
                good = AddSubEntry(cursor, entry, static_cast<uint8_t>(subIndex), name, array.GetElementType(),
                                   itemAccess, itemPdoMapping, itemFlags);
            }
        }
        else
        {
            good = AddSubEntry(cursor, entry, item->subIndex, item->name, item->type, itemAccess, itemPdoMapping,
                               itemFlags);
        }
        if (!good)
        {
            break;
        }
    }
    // The loop is left by break and never by return, so this type always comes off the chain
    // again; otherwise its next use would look like a type containing itself.
    chain.pop_back();
    return good;
}

bool CEsiParameterFile::IsElementsItem(const CEsiSubItem& item, const CEsiDataType& type)
{
    // An item with a sub-index of its own is a single entry even if its type is an array; only one
    // without it is spread over the array's elements.
    return !item.hasSubIndex && type.GetObjectCode() == CEsiDataType::kArray && type.GetSubItems().empty();
}

bool CEsiParameterFile::IsArrayForm(const CEsiDataType& type) const
{
    const auto& items = type.GetSubItems();
    // The order counts: first the item at sub-index 0, then the one standing for the elements. A
    // third sub-item makes the object a record.
    if (items.size() != 2 || !items[0]->hasSubIndex || items[0]->subIndex != 0)
    {
        return false;
    }
    const auto found = m_dataTypes.find(items[1]->type);
    return found != m_dataTypes.end() && IsElementsItem(*items[1], *found->second);
}

bool CEsiParameterFile::AddSubEntry(CXmlHandle& cursor, CStructuredObjectEntry& entry, uint8_t subIndex,
                                    const CStdStr& name, const CStdStr& type, const CStdStr& access,
                                    const CStdStr& pdoMapping, uint16_t objFlags)
{
    if (entry.GetSubEntries().size() >= kMaxSubEntries)
    {
        return false;
    }
    CObjectEntry subEntry;
    subEntry.SetIndex(entry.GetIndex());
    subEntry.SetSubIndex(subIndex);
    subEntry.SetName(name);
    subEntry.SetDataTypeText(type);
    subEntry.m_objectType = CEsiDataType::kVar;
    subEntry.SetPdoMappingText(pdoMapping);
    subEntry.SetAccessTypeText(access);
    CStdStr flagsText;
    flagsText.Format("%i", static_cast<int>(objFlags));
    subEntry.SetObjFlagsText(flagsText);
    // Needs the name and the type set above: the name selects the SubItem, the type decides how
    // data bytes are read.
    ReadSubItemValues(cursor, subEntry);
    entry.AddSubEntry(&subEntry);
    return true;
}

void CEsiParameterFile::ReadInfoValues(CXmlHandle& cursor, CObjectEntry& entry)
{
    // The value texts, or else the bytes of the value as ETG.2000 also gives them.
    struct SInfoValue
    {
        const char* value;
        const char* data;
        bool (CObjectEntry::*set)(CStdStr);
    };
    static constexpr SInfoValue kValues[] = {{"MinValue", "MinData", &CObjectEntry::SetLowLimitText},
                                             {"MaxValue", "MaxData", &CObjectEntry::SetHighLimitText},
                                             {"DefaultValue", "DefaultData", &CObjectEntry::SetDefaultValueText}};
    for (const SInfoValue& item : kValues)
    {
        CStdStr text;
        // The data bytes are used only when the value text does not read, and a limit or default
        // with neither is left unset.
        if (cursor.GetChildElementText(item.value, 0, &text))
        {
            (entry.*item.set)(NormaliseValueText(text));
        }
        else if (cursor.GetChildElementText(item.data, 0, &text) && DataValueText(text, entry, &text))
        {
            (entry.*item.set)(text);
        }
    }
}

// Turns hexadecimal byte pairs into a number text for Boolean and integer types; other types are
// refused. The caller passes one string as both data and text, so text must not be written before
// the last pair has been read.
bool CEsiParameterFile::DataValueText(const CStdStr& data, const CObjectEntry& entry, CStdStr* text)
{
    bool isSigned = false;
    switch (entry.m_dataType)
    {
    case DataTypeInt8:
    case DataTypeInt16:
    case DataTypeInt32:
    case DataTypeInt64:
        isSigned = true;
        break;
    case DataTypeBoolean:
    case DataTypeUInt8:
    case DataTypeUInt16:
    case DataTypeUInt32:
    case DataTypeUInt64:
        break;
    default:
        return false;
    }
    const size_t size = entry.GetDataTypeSize();
    // Fewer bytes than the type has are accepted and the missing high ones count as 0. A type size
    // of 0 is refused too, because data holds at least one pair, so the shift by bits - 1 below
    // stays valid.
    if (data.empty() || data.size() % 2 != 0 || data.size() / 2 > size || size > sizeof(uint64_t))
    {
        return false;
    }
    // The bytes in the order of the device's memory: the first pair is the lowest byte.
    uint64_t value = 0;
    // Runs from the last pair to the first, so "3412" gives 0x12 and then 0x1234.
    for (size_t byte = data.size() / 2; byte-- > 0;)
    {
        const auto digit = [](char character) {
            return std::isdigit(static_cast<unsigned char>(character)) != 0
                       ? character - '0'
                       : std::tolower(static_cast<unsigned char>(character)) - 'a' + 10;
        };
        const char high = data[2 * byte];
        const char low = data[2 * byte + 1];
        // Checked before digit is used, which gives meaningful results only for hexadecimal
        // digits.
        if (std::isxdigit(static_cast<unsigned char>(high)) == 0 || std::isxdigit(static_cast<unsigned char>(low)) == 0)
        {
            return false;
        }
        value = (value << 8) | static_cast<uint64_t>(digit(high) * 16 + digit(low));
    }
    const unsigned bits = static_cast<unsigned>(size * 8);
    if (isSigned)
    {
        // Extends the sign from the type's width to 64 bits. For Int8, "FE" is 0xFE, the exclusive
        // or gives 0x7E, and less 0x80 that is -2; "7F" gives 0xFF less 0x80, which is 127.
        const uint64_t sign = uint64_t{1} << (bits - 1);
        const int64_t number = static_cast<int64_t>((value ^ sign) - sign);
        text->Format("%lld", static_cast<long long>(number));
    }
    else
    {
        // Two digits for each byte of the type, not of the data: "12" for a UInt16 gives "0x0012".
        text->Format("0x%0*llX", static_cast<int>(size * 2), static_cast<unsigned long long>(value));
    }
    return true;
}

void CEsiParameterFile::ReadSubItemValues(CXmlHandle& cursor, CObjectEntry& entry)
{
    if (!EnterPath(cursor, {"Info", "SubItem"}))
    {
        return;
    }
    // Every SubItem of the name supplies its values; a later one overrides an earlier one.
    do
    {
        CStdStr name;
        // The step into Info stands last, so the cursor has moved only when the whole condition
        // holds, and the single step back below matches it.
        if (cursor.GetChildElementText("Name", 0, &name) && name == entry.m_parameterName &&
            cursor.GoToChildElement("Info", 0))
        {
            ReadInfoValues(cursor, entry);
            cursor.GoToParentElement();
        }
    } while (cursor.GoToNextSiblingElement("SubItem"));
    LeavePath(cursor, 2);
}

// Only "rw" is split by PDO direction, into the EDS access types "rwr" for "T" and "rww" for "R",
// in any letter case. "ro" or an "rw" without such a mapping passes unchanged.
CStdStr CEsiParameterFile::AdjustAccessText(const CStdStr& access, const CStdStr& pdoMapping)
{
    if (access.CompareNoCase("rw") == 0)
    {
        if (pdoMapping.CompareNoCase("t") == 0)
        {
            return "rwr";
        }
        if (pdoMapping.CompareNoCase("r") == 0)
        {
            return "rww";
        }
    }
    return access;
}

// Brings hexadecimal texts to the form that DataValueText also writes: "#x1a2b" becomes "0x1A2B".
// Decimal numbers and other texts pass through unchanged.
CStdStr CEsiParameterFile::NormaliseValueText(CStdStr text)
{
    if (text.size() >= 2 && text[0] == '#' && (text[1] == 'x' || text[1] == 'X'))
    {
        std::replace(text.begin(), text.end(), '#', '0');
    }
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
    {
        // The prefix is kept apart so that its "x" stays small while the digits become capitals.
        CStdStr digits = text.substr(2);
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return "0x" + digits;
    }
    return text;
}
