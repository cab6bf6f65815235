// CEddFile: the frame (parsing, profile, progress, counts), the shared reference and math-function
// readers, and the labels.
#include "parameters/description/EddFile.h"

#include "core/log/Log.h"
#include "core/text/DvxDataConversion.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DescriptionLoadProgress.h"
#include "parameters/description/DescriptionText.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterValue.h"

#include <charconv>
#include <string>
#include <string_view>
#include <thread>

CEddFile::CEddFile() : m_document(std::make_unique<XML_PARSER>())
{
    m_handle.AttachParser(m_document.get());
}

CEddFile::~CEddFile() = default;

// Once m_malformed is set, ForEachChild ends its walk and answers false, and so do the walks
// around it, which is how one refusal fails the whole read.
void CEddFile::Refuse(const CStdStr& element, const CStdStr& reason)
{
    m_malformed = true;
    LogLine(element, reason);
    // Later refusals are logged but do not replace the first one. back() is valid here because
    // LogLine has just appended its line.
    if (m_refusal.empty())
    {
        m_refusal = m_logLines.back();
    }
}

CStdStr CEddFile::SItemName::Text() const
{
    CStdStr text(element);
    // An attribute that is present but empty still gives quotes, as in parameter "", which tells
    // it from an element with no uniqueID at all.
    if (named)
    {
        text.append(" \"").append(uniqueID).append("\"");
    }
    return text;
}

void CEddFile::LogLine(const CStdStr& element, const CStdStr& reason, bool warning)
{
    // The element, the list item it belongs to unless that is the element itself, and the
    // outermost item around that.
    const CStdStr item = m_item.Text();
    const CStdStr outerItem = m_outerItem.Text();
    // The added space and quote keep the prefix test exact: for the element unit, the item unit
    // "U1" matches but units "U1" does not. Inside parameter "P1", the element min is logged as
    // min in parameter "P1", while the element parameter is logged as parameter "P1" alone.
    const bool isItem = item == element || item.rfind(element + " \"", 0) == 0;
    CStdStr line("XDD reader: ");
    line += isItem ? item : element;
    if (!item.empty() && !isItem)
    {
        line += " in " + item;
    }
    // In an outermost walk both names are the same, so the second is left out.
    if (!outerItem.empty() && outerItem != item)
    {
        line += " of " + outerItem;
    }
    line += ": ";
    line += reason;
    m_logLines.push_back(line);
    Log(warning ? LogTypeWarning : LogTypeError, CUserDefinedMessageLevel("Parameters"), line);
}

// Takes the sign, the prefix and the digits apart and checks the range last; *value is written
// only on success. With 16 bits the range is -32768 to 65535, so -1 and 65535 both pass and stay
// distinct in the 64-bit result.
bool CEddFile::ReadNumber(bool attribute, const CStdStr& name, int bits, int64_t* value)
{
    CStdStr text;
    if (attribute ? !m_handle.GetAttributeText(name, &text) : !m_handle.GetChildElementText(name, 0, &text))
    {
        return false;
    }
    std::string digits(text);
    // Text of nothing but white space becomes empty here and is then refused by the rest.empty()
    // test.
    const auto first = digits.find_first_not_of(" \t\r\n");
    digits = first == std::string::npos ? std::string() : digits.substr(first, digits.find_last_not_of(" \t\r\n") - first + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    std::string_view rest(digits);
    rest.remove_prefix(negative ? 1 : 0);
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal, where the
    // conversion stops at the x and the end check refuses it.
    if (rest.size() > 2 && (rest[0] == '0' || rest[0] == '#') && (rest[1] == 'x' || rest[1] == 'X'))
    {
        base = 16;
        rest.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    // For an unsigned number from_chars accepts no sign, so "+5" and "--5" fail, and comparing end
    // with the end of the text catches a tail as in "12a".
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    const uint64_t limit = bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    // For 16 bits this is 32768, one more than the largest positive signed number. The assignment
    // further down takes 1 off before the cast and again after the negation, so that even the
    // lowest 64-bit number forms without overflow.
    const uint64_t negativeLimit = uint64_t{1} << (bits - 1);
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() ||
        (negative ? magnitude > negativeLimit : magnitude > limit))
    {
        LogLine(name, "\"" + text + "\" is no " + std::to_string(bits) + "-bit number");
        return false;
    }
    *value = negative ? -static_cast<int64_t>(magnitude - 1) - 1 : static_cast<int64_t>(magnitude);
    return true;
}

// A count that does not fit is not added, so a smaller one can still pass later: with 99990 used,
// 20 is refused but 10 is accepted.
bool CEddFile::TakeCopies(size_t count, const CStdStr& element)
{
    if (m_copies + count > kMaxRepeatedCopies)
    {
        LogLine(element, "more than " + std::to_string(kMaxRepeatedCopies) + " copies of repeated items");
        return false;
    }
    m_copies += count;
    return true;
}

bool CEddFile::Load(const char* bytes, size_t size, CDeviceIdentity* identity, CDeviceManager* manager,
                    CDeviceHardware* hardware, CApplicationProcess* process, bool* linked,
                    CDescriptionLoadProgress* progress)
{
    // Set before anything can fail, so that the early return below leaves a defined answer.
    if (linked != nullptr)
    {
        *linked = false;
    }
    if (identity != nullptr)
    {
        identity->Reset();
    }
    if (manager != nullptr)
    {
        manager->Clear();
    }
    if (process != nullptr)
    {
        process->Clear();
    }
    // The sections depend on the cursor position that ReadProfile leaves, so after a failure here
    // no section is read and the link pass does not run.
    if (!ParseDocument(bytes, size) || !ReadProfile("en", progress, identity, manager, hardware, process))
    {
        return false;
    }
    // Each section runs whatever the others answered; the thread yields between them.
    std::this_thread::yield();
    bool read = ReadDeviceIdentity(identity);
    std::this_thread::yield();
    // The call has to stand to the left of &&; with the operands swapped, a section would be
    // skipped as soon as an earlier one had failed.
    read = ReadDeviceManager(manager) && read;
    std::this_thread::yield();
    read = ReadDeviceHardware(hardware) && read;
    std::this_thread::yield();
    read = ReadApplicationProcess(process) && read;
    // The link pass runs even after a failed section, and its answer reaches only linked. Load can
    // therefore return true with references left unresolved, and a caller who cares must pass
    // linked.
    const bool resolved = ResolveReferences(identity, manager, hardware, process);
    if (linked != nullptr)
    {
        *linked = resolved;
    }
    return read;
}

bool CEddFile::ParseDocument(const char* bytes, size_t size)
{
    m_refusal.clear();
    // utf8 is only a view and may point into converted, so converted has to live until ParseBuffer
    // has returned.
    std::string converted;
    std::string_view utf8;
    CStdStr error;
    if (bytes == nullptr || !DescriptionTextToUtf8(bytes, size, &converted, &utf8, &error))
    {
        Refuse("document", bytes == nullptr ? CStdStr("no text") : error);
        return false;
    }
    if (utf8.find('\0') != std::string_view::npos)
    {
        Refuse("document", "NUL byte in the text");
        return false;
    }
    if (!m_handle.ParseBuffer(utf8.data(), utf8.size()))
    {
        Refuse("document", CStdStr("not well-formed XML: ") + m_document->GetParseError());
        return false;
    }
    // Reset only after a successful parse; a refused document keeps the flag that Refuse has set.
    m_malformed = false;
    m_copies = 0;
    return true;
}

void CEddFile::Step()
{
    // Without a progress object the position does not move either. The first step after
    // ReadProfile posts 0, the second posts 1.
    if (m_progress != nullptr)
    {
        m_progress->Post(DescriptionProgress::kStep, static_cast<uint32_t>(m_position), 0);
        ++m_position;
    }
}

bool CEddFile::ForEachChild(std::string_view name, CFunctionRef<bool()> item, bool step)
{
    if (m_malformed || !m_handle.GoToChildElement(name, 0))
    {
        // A list that is absent counts as read; only an earlier refusal makes this false.
        return !m_malformed;
    }
    bool good = true;
    // Kept by value because item may walk lists of its own. Putting it back after each item makes
    // later log lines name the enclosing item again.
    const SItemName outer = m_item;
    // Only the walk that finds no outer item sets and clears m_outerItem; the walks nested in it
    // leave it alone.
    const bool outermost = m_outerItem.empty();
    do
    {
        // Only named here: the text is made by the log lines, and most loads log none.
        m_item.element = name;
        m_item.named = m_handle.GetAttributeView("uniqueID", &m_item.uniqueID);
        if (outermost)
        {
            m_outerItem = m_item;
        }
        // item() is called first, so one failed item does not keep the later ones from being read.
        // It must leave the cursor on the element where it found it, or the move to the next
        // sibling starts from the wrong place.
        good = item() && good;
        m_item = outer;
        if (outermost)
        {
            m_outerItem = SItemName();
        }
        if (step)
        {
            Step();
        }
    } while (!m_malformed && m_handle.GoToNextSiblingElement(name));
    // Also reached after a refusal, so the cursor is back on the parent in either case.
    m_handle.GoToParentElement();
    return good && !m_malformed;
}

// A child without the attribute makes the answer false, but the references after it are still
// collected.
bool CEddFile::ReadIDRefs(std::string_view name, std::vector<CStdStr>& list)
{
    return ForEachChild(name, [&] {
        CStdStr uniqueIDRef;
        if (!m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef))
        {
            return false;
        }
        list.push_back(uniqueIDRef);
        return true;
    });
}

void CEddFile::SetDetail(const char* text)
{
    if (m_progress != nullptr)
    {
        // The message itself carries only zeros, so the text has to be in place before it is
        // posted.
        m_progress->SetDetailText(text);
        m_progress->Post(DescriptionProgress::kDetail, 0, 0);
    }
}

// Leaves the cursor on ProfileBody, or on Profile when there is no body, for the counters called
// here and the section readers that Load calls next.
bool CEddFile::ReadProfile(const CStdStr& language, CDescriptionLoadProgress* progress, CDeviceIdentity* identity,
                           CDeviceManager* manager, CDeviceHardware* hardware, CApplicationProcess* process)
{
    m_handle.ResetCursor();
    m_language = language;
    if (!m_handle.GoToChildElement("Profile", 0))
    {
        Refuse("Profile", "missing under the root element" + OtherDialectProfile());
        return false;
    }
    if (m_handle.GoToChildElement("ProfileHeader", 0))
    {
        m_handle.GoToParentElement();
    }
    m_handle.GoToChildElement("ProfileBody", 0);
    m_progress = progress;
    m_position = 0;
    // Counting walks the document an extra time, so it is done only when someone receives the
    // total.
    if (m_progress != nullptr)
    {
        m_progress->SetCaptionText("Loading Device Description ...");
        m_progress->Post(DescriptionProgress::kCaption, 0, 0);
        m_progress->SetDetailText("");
        m_progress->Post(DescriptionProgress::kDetail, 0, 0);
        // The identity has no counter and adds a flat 10. The counters answer 0 for a null object,
        // so sections that were not asked for add nothing.
        const auto total = static_cast<int16_t>(static_cast<uint16_t>(
            CountDeviceManagerElements(manager) + (identity != nullptr ? 10 : 0) +
            CountDeviceHardwareElements(hardware) + CountApplicationProcessElements(process)));
        m_progress->Post(DescriptionProgress::kTotal, 0, total);
        m_progress->Post(DescriptionProgress::kStep, 0, 0);
    }
    return true;
}

// Only lengthens the text of the refusal; it does not change whether the profile is accepted.
CStdStr CEddFile::OtherDialectProfile()
{
    // A look at the first children is enough: a container starts with its profiles.
    constexpr int kChildrenLookedAt = 16;
    CStdStr name;
    for (int position = 0; position < kChildrenLookedAt && m_handle.GoToChildByPosition(position, &name); ++position)
    {
        // The part after the last colon is compared, so x:Profile gives Profile. ISO15745Profile
        // counts with or without a prefix, Profile only with one.
        const size_t colon = name.rfind(':');
        const std::string_view local =
            colon == CStdStr::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
        if (local == "ISO15745Profile" || (local == "Profile" && colon != CStdStr::npos))
        {
            return "; it holds " + name + ", a profile of another description dialect, which is not read";
        }
    }
    return CStdStr();
}

// Each move down that succeeds is paired with a move back up, so the next counter in ReadProfile
// starts from the same element.
int16_t CEddFile::CountDeviceManagerElements(CDeviceManager* manager)
{
    if (manager == nullptr || !m_handle.GoToChildElement("DeviceManager", 0))
    {
        return 0;
    }
    int count = 0;
    if (m_handle.GoToChildElement("deviceErrors", 0))
    {
        if (m_handle.GoToChildElement("deviceErrorBitfield", 0))
        {
            do
            {
                // A bitfield without errors still counts as one: three bitfields with 0, 4 and 1
                // errors give 1 + 4 + 1 = 6.
                const int errors = m_handle.CountChildElements("deviceError");
                count += errors == 0 ? 1 : errors;
            } while (m_handle.GoToNextSiblingElement("deviceErrorBitfield"));
            m_handle.GoToParentElement();
        }
        m_handle.GoToParentElement();
    }
    count += m_handle.CountGrandChildElements("communicationErrors", "communicationError");
    if (m_handle.GoToChildElement("inputsOutputs", 0))
    {
        for (const char* name : {"digitalInputOutput", "digitalInput", "digitalOutput", "analogInput", "analogOutput"})
        {
            count += m_handle.CountChildElements(name);
        }
        count += m_handle.CountGrandChildElements("functionalities", "functionality");
        m_handle.GoToParentElement();
    }
    // The data recorder counts as one, however much it holds.
    count += m_handle.HasChildElement("dataRecorder", 0) ? 1 : 0;
    count += m_handle.CountGrandChildElements("userLevelList", "userLevel");
    m_handle.GoToParentElement();
    return static_cast<int16_t>(count);
}

int16_t CEddFile::CountDeviceHardwareElements(CDeviceHardware* hardware)
{
    if (hardware == nullptr || !m_handle.GoToChildElement("DeviceHardware", 0))
    {
        return 0;
    }
    // Under connectorsList the connectors groups are counted, not the single connectors inside
    // them.
    const int count = m_handle.CountGrandChildElements("connectors", "connector") +
                      m_handle.CountGrandChildElements("connectorsList", "connectors") +
                      m_handle.CountGrandChildElements("potentiometers", "potentiometer") +
                      m_handle.CountGrandChildElements("cables", "cable");
    m_handle.GoToParentElement();
    return static_cast<int16_t>(count);
}

int16_t CEddFile::CountApplicationProcessElements(CApplicationProcess* process)
{
    if (process == nullptr || !m_handle.GoToChildElement("ApplicationProcess", 0))
    {
        return 0;
    }
    int count = 0;
    // Each list element is paired with the children counted in it; a kind of item not named here
    // is not part of the total.
    const std::pair<const char*, std::vector<const char*>> lists[] = {
        {"dataTypeList", {"array", "enum", "struct"}},
        {"unitsList", {"units"}},
        {"templateList", {"allowedValues", "valueConfigurationSet", "conditionalSupport", "flags"}},
        {"parameterList", {"structuredParameter", "parameter"}},
        {"parameterGroupList", {"parameterGroup"}},
    };
    for (const auto& [list, items] : lists)
    {
        if (m_handle.GoToChildElement(list, 0))
        {
            for (const char* item : items)
            {
                count += m_handle.CountChildElements(item);
            }
            m_handle.GoToParentElement();
        }
    }
    m_handle.GoToParentElement();
    return static_cast<int16_t>(count);
}

bool CEddFile::ReadVersionText(const CStdStr& text, uint16_t* value)
{
    const CDvxDataConversion conversion;
    const bool read = text.size() >= 2 && text.compare(0, 2, "0x") == 0 ? conversion.HexTextToUInt16(text, value, false)
                                                                          : conversion.DecTextToUInt16(text, value, false);
    // A bad version is only a warning and leaves m_malformed alone, so the caller decides whether
    // its own read fails.
    if (!read)
    {
        *value = 0;
        LogLine("version", "\"" + text + "\" is no version number", true);
    }
    return read;
}

// An empty childName reads the reference from the current element. When a named child is missing,
// the reference keeps its old content; the failures further down leave it cleared.
bool CEddFile::ReadParameterReference(std::string_view childName, CParameterReference& reference)
{
    if (!childName.empty() && !m_handle.GoToChildElement(childName, 0))
    {
        return false;
    }
    reference.Clear();
    CStdStr uniqueIDRef;
    CStdStr varDeclarationIDRef;
    bool good = true;
    // Both ID elements are optional, but one that is present must have its uniqueIDRef.
    if (m_handle.GoToChildElement("paramIDRef", 0))
    {
        good = m_handle.GetAttributeText("uniqueIDRef", &uniqueIDRef);
        m_handle.GoToParentElement();
    }
    if (good && m_handle.GoToChildElement("varDeclarationIDRef", 0))
    {
        good = m_handle.GetAttributeText("uniqueIDRef", &varDeclarationIDRef);
        m_handle.GoToParentElement();
    }
    if (good)
    {
        // Both IDs are set together, so a failure in the second does not leave a reference with
        // only the first.
        reference.SetIds(uniqueIDRef, varDeclarationIDRef);
    }
    if (!childName.empty())
    {
        m_handle.GoToParentElement();
    }
    return good;
}

bool CEddFile::ReadMathFunction(CParameterMathFunction& function)
{
    // A math function is optional: without one the answer is true and the function stays as the
    // caller gave it.
    if (!m_handle.GoToChildElement("mathFunction", 0))
    {
        return true;
    }
    function.SetRounding(CParameterMathFunction::kNoRounding);
    function.SetOperation("");
    function.GetArguments().clear();
    CStdStr type;
    CStdStr mode("round");
    bool good = m_handle.GetAttributeText("type", &type);
    // The answer is ignored because mode is optional, with "round" as its preset.
    m_handle.GetAttributeText("mode", &mode);
    good = good && ReadMathArguments(function);
    if (good)
    {
        // Set only after the arguments have been read, so a failed function keeps the empty
        // operation and no rounding.
        function.SetOperation(type);
        function.SetRoundingMode(mode);
    }
    m_handle.GoToParentElement();
    return good;
}

bool CEddFile::ReadMathArguments(CParameterMathFunction& function)
{
    // m_depth also counts valueConfiguration elements, so both kinds of nesting share one limit.
    // The message spells out 64 and has to change along with kMaxNestingDepth.
    if (m_depth >= kMaxNestingDepth)
    {
        Refuse("mathFunction", "arguments nested deeper than 64 levels");
        return false;
    }
    // Raised only after the check and lowered on the single way out below, so the depth stays
    // balanced when an argument fails.
    ++m_depth;
    bool good = true;
    if (m_handle.GoToChildElement("argument", 0))
    {
        do
        {
            CParameterValue argument;
            if (ReadValueEntry(argument, false, "argument"))
            {
                // A failed argument is left out and the later ones are still read, so a false
                // answer can come with a shortened list.
                function.GetArguments().push_back(std::make_unique<CParameterValue>(argument));
            }
            else
            {
                good = false;
            }
        } while (!m_malformed && m_handle.GoToNextSiblingElement("argument"));
        m_handle.GoToParentElement();
    }
    --m_depth;
    return good && !m_malformed;
}

bool CEddFile::ReadLabels(CLabels& labels)
{
    labels.RemoveAll();
    labels.SetLanguage(m_language);
    bool good = true;
    CStdStr& language = m_labelLanguage;
    CStdStr& text = m_labelText;
    // Labels and descriptions have the same form, so one loop reads both; either may be absent.
    for (const bool isLabel : {true, false})
    {
        const char* name = isLabel ? "label" : "description";
        if (!m_handle.GoToChildElement(name, 0))
        {
            continue;
        }
        do
        {
            if (!m_handle.GetAttributeText("lang", &language))
            {
                good = false;
                // In a do-while loop continue goes to the condition, so the next sibling is still
                // taken and only this text is dropped.
                continue;
            }
            m_handle.GetElementText(&text);
            // The text stays UTF-8 (a degree sign stays C2 B0); the DCF writer makes its bytes.
            if (isLabel)
            {
                labels.SetLabel(language, text, 1);
            }
            else
            {
                labels.SetDescription(language, text, 1);
            }
        } while (m_handle.GoToNextSiblingElement(name));
        m_handle.GoToParentElement();
    }
    // Pruning comes last because both passes can add languages.
    labels.PruneLanguages(m_language);
    return good;
}
