/*
 * Loads an XML device description and serves it in the forms that the parameter-file interface
 * asks for. Load reads the bytes, Parse turns them into identity, manager and process models held
 * by the object, and the Read methods copy from these models into the caller's objects. Load
 * therefore has to come first: without models the Read methods answer 0, except ReadFileInfo,
 * which needs none. The object dictionary takes one more step, through a converter whose kind is
 * fixed at construction.
 */
#include "exportimport/formats/xdd/XddParameterFile.h"

#include "core/od/ObjectDictionary.h"
#include "core/platform/File.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DcfSections.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/LegacyParameterDictionaryConverter.h"
#include "parameters/description/StandardParameterDictionaryConverter.h"
#include "parameters/model/CanBaudrate.h"
#include "parameters/model/ParameterDictionary.h"

#include <vector>

namespace
{
constexpr const char* kLoadingFile = "Loading File";
constexpr unsigned kFailedOpeningFile = 9290;
constexpr unsigned kFailedParsingFile = 9292;
constexpr uint16_t kPdoCount = 4;

// An unknown kind gives null instead of an error here; ReadObjectDictionary turns that into the
// answer 0.
std::unique_ptr<CParameterDictionaryConverter> MakeConverter(int kind)
{
    switch (kind)
    {
    case CXddParameterFile::kStandardConverter:
        return std::make_unique<CStandardParameterDictionaryConverter>();
    case CXddParameterFile::kLegacyConverter:
        return std::make_unique<CLegacyParameterDictionaryConverter>();
    default:
        return nullptr;
    }
}
}

// The fieldbus starts as the non-empty text "0", so ReadObjectDictionary applies it unless
// SetFieldbus has replaced it with an empty one.
CXddParameterFile::CXddParameterFile(int converterKind) : m_converterKind(converterKind), m_fieldbus("0")
{
    CXddParameterFile::AddClassTag();
    m_description = "Device Description File";
    m_extension = "xdd";
    m_textFormat = 1;
}

CXddParameterFile::~CXddParameterFile() = default;

// Puts the tag in front of the existing ones, so each further call would add it again.
void CXddParameterFile::AddClassTag()
{
    m_classTags = "-CXddParameterFile" + m_classTags;
}

int CXddParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    CParameterProcessBase::SetProcessText(process, kLoadingFile);
    file.SeekToBegin();
    const uint64_t length = file.GetLength();
    // The buffer holds what the file holds, and one zero byte after it.
    std::vector<char> buffer;
    size_t read = 0;
    // Leaves room for the extra zero byte: at SIZE_MAX the + 1 would wrap to 0. A longer file
    // skips the read and is refused below.
    if (length < SIZE_MAX)
    {
        buffer.resize(static_cast<size_t>(length) + 1, 0);
        // A read may deliver less than asked, so the loop goes on until the length is reached or a
        // read gives nothing; got starts at 1 only to let the first pass run. With 10 bytes, reads
        // of 6 and 4 end at 10, while 6 and then 0 end at 6 and count as a failure.
        for (size_t got = 1; read < length && got > 0; read += got)
        {
            got = file.Read(buffer.data() + read, static_cast<size_t>(length) - read);
        }
    }
    // An empty file passes this test, since its buffer still holds the zero byte; Parse then
    // decides on a length of 0.
    if (read < length || buffer.empty())
    {
        ReportFileError(kFileErrorLoading, file.GetFilePath(), CStdStr(kFailedOpeningFile));
        return 0;
    }
    if (Parse(buffer.data(), read) == 0)
    {
        CStdStr text(kFailedParsingFile);
        if (!m_parseError.empty())
        {
            text += ": " + m_parseError;
        }
        ReportFileError(kFileErrorLoading, file.GetFilePath(), text);
        return 0;
    }
    return 1;
}

int CXddParameterFile::Parse(const char* buffer, size_t length)
{
    // The three models are created together, so a null test on one of them speaks for all.
    if (m_identity == nullptr)
    {
        m_identity = std::make_unique<CDeviceIdentity>();
        m_manager = std::make_unique<CDeviceManager>();
        m_process = std::make_unique<CApplicationProcess>();
    }
    // Filled by the reader but dropped on return; nothing here keeps the hardware part.
    CDeviceHardware hardware;
    CEddFile reader;
    const bool read =
        reader.Load(buffer, length, m_identity.get(), m_manager.get(), &hardware, m_process.get(), nullptr);
    // Cleared on each run so that Load never appends the reason of an earlier failure. The
    // reader's refusal goes first, and its last log line stands in when there is none.
    m_parseError.clear();
    if (!read)
    {
        m_parseError = reader.GetRefusal();
        if (m_parseError.empty() && !reader.GetLogLines().empty())
        {
            m_parseError = reader.GetLogLines().back();
        }
    }
    return read ? 1 : 0;
}

// Answers with fixed values, whatever was loaded.
int CXddParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>*)
{
    info.FileVersion = 3;
    info.EDSVersion = "4.0";
    return 1;
}

int CXddParameterFile::ReadDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                      const std::atomic<int>*)
{
    if (m_identity == nullptr)
    {
        return 0;
    }
    const CDeviceIdentity& identity = *m_identity;
    info.VendorName = identity.vendorName;
    info.ProductName = identity.productName;
    // The description's version words are 16 bits wide in a CANopen identity.
    info.ProductNumber = (identity.hardwareVersion & 0xFFFFu) << 16 | (identity.applicationNumber & 0xFFFFu);
    // Software version in the high half, application version in the low half: 0x0150 and 0x0003
    // give 0x01500003.
    info.RevisionNumber = (identity.softwareVersion & 0xFFFFu) << 16 | (identity.applicationVersion & 0xFFFFu);
    info.OrderCode.Format("%u", identity.orderNumber);
    const CEdsDevice& can = m_manager->GetCanInformation();
    info.VendorNumber = can.vendorId;
    // Switches on the rates listed and switches none off, so the caller should pass an info
    // without old rates.
    for (const auto& rate : can.GetBaudRates())
    {
        info.SetBaudrate(rate->GetKilobitsPerSecond(), true);
    }
    info.SimpleBootUpMaster = can.simpleBootUpMaster;
    info.SimpleBootUpSlave = can.simpleBootUpSlave;
    info.Granularity = static_cast<uint8_t>(can.granularity);
    info.DynamicChannelsSupported = can.dynamicChannelsSupported;
    info.GroupMessaging = can.groupMessaging;
    info.LSS_Supported = can.lssSupported;
    // Both counts are the constant, not something read from the description.
    info.NrOfRXPDO = kPdoCount;
    info.NrOfTXPDO = kPdoCount;
    return 1;
}

int CXddParameterFile::ReadComments(CParameterProcessBase*, CComments& comments, const std::atomic<int>*)
{
    if (m_identity == nullptr)
    {
        return 0;
    }
    const CDeviceIdentity& identity = *m_identity;
    // The order here is the order of the comment lines. Values are padded to four digits but not
    // cut to 16 bits, unlike in ReadDeviceInfo.
    const struct
    {
        const char* format;
        uint32_t value;
    } lines[] = {
        {"Software Version:    0x%.4X", identity.softwareVersion},
        {"Hardware Version:    0x%.4X", identity.hardwareVersion},
        {"Application Number:  0x%.4X", identity.applicationNumber},
        {"Application Version: 0x%.4X", identity.applicationVersion},
    };
    comments.RemoveAll();
    for (const auto& line : lines)
    {
        CStdStr text;
        text.Format(line.format, line.value);
        comments.AddLine(text);
    }
    return 1;
}

int CXddParameterFile::ReadObjectDictionary(CParameterProcessBase*, CObjectDictionary& dictionary,
                                            const std::atomic<int>*)
{
    const std::unique_ptr<CParameterDictionaryConverter> converter = MakeConverter(m_converterKind);
    if (converter == nullptr || m_process == nullptr)
    {
        return 0;
    }
    CParameterDictionary& parameters = m_process->GetDictionary();
    // An empty text means that the dictionary keeps its own setting; the same holds for the
    // controller type.
    if (!m_fieldbus.empty())
    {
        parameters.SetFieldbus(m_fieldbus);
    }
    if (!m_controllerType.empty())
    {
        parameters.SetControllerType(m_controllerType);
    }
    // Cleared only after the checks above, so that an early 0 leaves the caller's entries alone.
    dictionary.Clear();
    converter->SetTemplates(&m_process->GetTemplates());
    int result = 1;
    for (const auto& entry : parameters.GetEntries())
    {
        // The first entry that does not convert ends the loop; those converted before it stay in
        // the dictionary and are still sorted, with the answer 0.
        if (!converter->ConvertEntry(entry.get(), &dictionary))
        {
            result = 0;
            break;
        }
    }
    dictionary.Sort();
    return result;
}

// Only stores the text; it reaches the parameters at the next ReadObjectDictionary.
void CXddParameterFile::SetFieldbus(CStdStr fieldbus)
{
    m_fieldbus = std::move(fieldbus);
}

void CXddParameterFile::SetControllerType(CStdStr controllerType)
{
    m_controllerType = std::move(controllerType);
}
