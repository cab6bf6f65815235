/*
 * Carries out one command on the settings store and answers its exit code. Run has the arguments
 * parsed into a CSettingsCommandLine and hands that to one operation, which opens keys through
 * CSettingsKey, prints its results to m_output and reports a refusal through Fail to m_errors.
 * Listings go through PrintKey, which calls itself for subkeys. The log operation first works out
 * the host program's application key and then edits the Log key below it in the current user's
 * hive. The tool keeps nothing but references to the two streams, so these must outlive it.
 */
#include "tools/settings/SettingsTool.h"

#include "core/log/ApplicationKey.h"
#include "core/log/LogFilter.h"
#include "core/log/LogFilterTemplate.h"
#include "core/platform/ModuleVersion.h"
#include "core/settings/DvxUserSettings.h"
#include "tools/settings/SettingsValueText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace
{
constexpr char kToolName[] = "tarvex-settings";

// The raw literal ends at the first closing parenthesis directly followed by a quotation mark, so
// the help text must not contain that pair. It describes the defaults of kLogFilterTemplate in
// words, and a change there has to be carried over here by hand.
constexpr char kHelp[] = R"(tarvex-settings: reads, writes, deletes and lists the keys and values of the settings
store in which the Tarvex library keeps its configuration (a file-backed stand-in for the
registry, under $ZELTO_REGISTRY_ROOT, else $XDG_CONFIG_HOME/zelto/registry), and turns the log
of a host program on or off.

  tarvex-settings query  KEY [/v NAME] [/s]
      Lists the key's values and subkeys; /v shows one value; /s lists the subkeys' own values,
      all the way down.
  tarvex-settings add    KEY [/v NAME [/t TYPE] [/d DATA]] [/f]
      Creates the key (and the keys on the way); with /v writes the value, replacing one of
      that name. TYPE is REG_SZ (the default), REG_DWORD (DATA decimal, or hexadecimal with 0x)
      or REG_BINARY (DATA pairs of hexadecimal digits). Without /d a REG_SZ is empty.
  tarvex-settings delete KEY [/v NAME] [/f]
      Deletes the value, or without /v the key with all its subkeys and values.
  tarvex-settings log    PROGRAM [on [/level LEVELS] [/type TYPES] [/output OUTPUT] | off]
      The log of the host program: without on or off shows its settings; on writes its
      filter ("Log\Filter"), by default the library's example filter (every level but
      Gateway, UpdateValue, UpdateValue_Cache and ParameterConnection, every type; Debug lines
      never pass), and with /output the output: DebugOutput (standard error, the library's
      default) or StandardOutput; off sets "Level" back to "-", which lets nothing pass.
      PROGRAM is the host's executable, a path or a name looked up on PATH, whose links are
      followed as the library follows them; the settings live below its application key
      HKCU\Software\Zelto\<file name without extension> <version> (a host program without a
      version resource has "No data"). A host reads them when it logs its first line.

KEY begins with its hive, HKCU\ (HKEY_CURRENT_USER\) or HKLM\ (HKEY_LOCAL_MACHINE\); names
are separated by "\" and compared without regard to case. Options may also be written -v, -t,
... The command never asks; /f is accepted for habit's sake. Exit status: 0 done, 1 the key or
value does not exist or cannot be changed, 2 wrong use.

Example: tarvex-settings log ./OpenAndReadDevice on /level "KMX, DCS" /output StandardOutput
)";

// The path of the program as the system runs it: a name without "/" is looked up on PATH; links
// are followed. A program found nowhere is taken as it was given.
std::string ResolveProgram(const std::string& program)
{
    std::string path = program;
    if (program.find('/') == std::string::npos)
    {
        const char* variable = std::getenv("PATH");
        const std::string folders = variable != nullptr ? variable : "";
        // With PATH "/bin:/usr/bin" the folders are cut at 0 to 4 and 5 to 13; start then becomes
        // 14, past the size of 13, and the loop ends. For the last folder find gives npos, which
        // min turns into the size.
        for (size_t start = 0; start <= folders.size();)
        {
            const size_t end = std::min(folders.find(':', start), folders.size());
            const std::string candidate = folders.substr(start, end - start) + "/" + program;
            // An empty folder, as between the colons of "/bin::/usr/bin", is skipped; its
            // candidate would otherwise be the program's name directly below the root.
            if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            {
                path = candidate;
                break;
            }
            start = end + 1;
        }
    }
    char resolved[PATH_MAX];
    // realpath needs a buffer of PATH_MAX bytes when it is given one. If it fails, for example
    // because the file does not exist, the unresolved path is used, so a key can still be formed.
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}
} // namespace

CSettingsTool::CSettingsTool(std::ostream& output, std::ostream& errors) : m_output(output), m_errors(errors)
{
}

std::string CSettingsTool::GetApplicationKeyOfProgram(const std::string& program)
{
    // The key text and the version both come from the resolved path, so a link leads to the
    // settings of its target and not to a key of its own.
    const std::string path = ResolveProgram(program);
    return GetApplicationKeyTextOf(path, GetModuleFileVersion(path));
}

int CSettingsTool::Run(const std::vector<std::string>& arguments)
{
    CSettingsCommandLine commandLine;
    std::string error;
    // Parsing comes before any key is opened, so wrong use leaves the store unchanged.
    if (!commandLine.Parse(arguments, error))
    {
        m_errors << kToolName << ": " << error << "\n(" << kToolName << " --help tells how to use it)\n";
        return kWrongUse;
    }
    switch (commandLine.GetOperation())
    {
    case ESettingsOperation::Query:
        return Query(commandLine);
    case ESettingsOperation::Add:
        return Add(commandLine);
    case ESettingsOperation::Delete:
        return Delete(commandLine);
    case ESettingsOperation::Log:
        return SetUpLog(commandLine);
    // Help leaves the switch and is printed below. There is no default label, which lets a
    // compiler warn when an operation is added to the enum without a case here; such an operation
    // would print the help and answer kDone.
    case ESettingsOperation::Help:
        break;
    }
    PrintHelp();
    return kDone;
}

int CSettingsTool::Query(const CSettingsCommandLine& commandLine)
{
    const std::string keyText = commandLine.GetKeyText();
    // The last argument is false so that asking for a missing key reports it instead of creating
    // it; Add passes true.
    const auto key = CSettingsKey::Open(commandLine.GetHive(), commandLine.GetKeyPath(), false);
    if (key == nullptr)
    {
        return Fail("the key " + keyText + " does not exist");
    }
    // Only this branch looks at /s; together with /v it has no effect.
    if (!commandLine.HasValueName())
    {
        return PrintKey(*key, keyText, commandLine.IsRecursive()) ? kDone : Fail("the key " + keyText + " cannot be read");
    }
    // Printed with the name's own spelling, which may differ in case from the one asked for.
    std::vector<CSettingsKey::SValue> values;
    // Only Failed ends the query here. With any other result the search goes on, and an empty list
    // ends in the message that the value is missing.
    if (key->ReadValues(values) == CSettingsKey::EReadResult::Failed)
    {
        return Fail("the key " + keyText + " cannot be read");
    }
    const CStdStr name = commandLine.GetValueName();
    const auto value = std::find_if(values.begin(), values.end(), [&](const CSettingsKey::SValue& candidate) {
        return candidate.name.CompareNoCase(name.c_str()) == 0;
    });
    if (value == values.end())
    {
        return Fail("the key " + keyText + " has no value \"" + name + "\"");
    }
    m_output << keyText << "\n";
    PrintValue(*value);
    return kDone;
}

int CSettingsTool::Add(const CSettingsCommandLine& commandLine)
{
    const std::string keyText = commandLine.GetKeyText();
    const auto key = CSettingsKey::Open(commandLine.GetHive(), commandLine.GetKeyPath(), true);
    if (key == nullptr)
    {
        return Fail("the key " + keyText + " cannot be created");
    }
    // Without /v the command is done once the key exists. The type and the data arrive already
    // encoded as stored bytes from the command line. If the write fails, a key that Open has just
    // created stays.
    if (commandLine.HasValueName() &&
        !key->WriteValue(commandLine.GetValueName(), commandLine.GetType(), commandLine.GetData()))
    {
        return Fail("the value \"" + commandLine.GetValueName() + "\" of " + keyText + " cannot be written");
    }
    m_output << "The operation completed successfully.\n";
    return kDone;
}

int CSettingsTool::Delete(const CSettingsCommandLine& commandLine)
{
    const std::string keyText = commandLine.GetKeyText();
    const std::string& path = commandLine.GetKeyPath();
    // Opened first so that a missing key gets its own message, apart from one that exists but
    // cannot be deleted.
    const auto key = CSettingsKey::Open(commandLine.GetHive(), path, false);
    if (key == nullptr)
    {
        return Fail("the key " + keyText + " does not exist");
    }
    if (commandLine.HasValueName())
    {
        uint32_t type = 0;
        std::string data;
        const CStdStr name = commandLine.GetValueName();
        // Only the result matters here; type and data are read and dropped. A value that is
        // present but unreadable is not Missing, so its deletion is still tried.
        if (key->ReadValue(name, type, data) == CSettingsKey::EReadResult::Missing)
        {
            return Fail("the key " + keyText + " has no value \"" + name + "\"");
        }
        if (!key->DeleteValue(name))
        {
            return Fail("the value \"" + name + "\" of " + keyText + " cannot be deleted");
        }
    }
    else
    {
        // A key is deleted by name through its parent, so the path is split at the last separator:
        // "Software\Zelto\Host" gives the parent "Software\Zelto" and the name "Host". A path
        // without a separator, such as "Software", has the hive itself as parent, opened with an
        // empty path.
        const size_t separator = path.rfind('\\');
        const std::string parentPath = separator == std::string::npos ? std::string() : path.substr(0, separator);
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        const auto parent = CSettingsKey::Open(commandLine.GetHive(), parentPath, false);
        if (!CDvxUserSettings::DeleteKeyTree(parent.get(), name, true))
        {
            return Fail("the key " + keyText + " cannot be deleted");
        }
    }
    m_output << "The operation completed successfully.\n";
    return kDone;
}

int CSettingsTool::SetUpLog(const CSettingsCommandLine& commandLine)
{
    const std::string logPath = GetApplicationKeyOfProgram(commandLine.GetProgram()) + "\\Log";
    const std::string logText = CSettingsCommandLine::GetHiveName(ESettingsHive::CurrentUser) + "\\" + logPath;
    // Show skips all writing and goes straight to the listing, so looking at the settings does not
    // create the log keys.
    if (commandLine.GetLogSwitch() != ELogSwitch::Show)
    {
        const auto filterKey = CSettingsKey::Open(ESettingsHive::CurrentUser, logPath + "\\Filter", true);
        if (filterKey == nullptr)
        {
            return Fail("the key " + logText + "\\Filter cannot be created");
        }
        // The template decides which values are written. For "on /level KMX" the value Level
        // becomes "KMX" and the other settings get the template's texts, replacing what was
        // stored. A failed write ends the command, and the values written before it stay.
        for (const SLogSettingText& setting : kLogFilterTemplate)
        {
            const CStdStr name = setting.name;
            CStdStr text = setting.text;
            if (commandLine.GetLogSwitch() == ELogSwitch::Off)
            {
                // With the filter's own default nothing passes.
                if (name != "Level")
                {
                    // Off changes Level alone; the stored texts of the other settings are kept.
                    continue;
                }
                text = "-";
            }
            else if (name == "Level" && !commandLine.GetLogLevels().empty())
            {
                text = commandLine.GetLogLevels();
            }
            else if (name == "Type" && !commandLine.GetLogTypes().empty())
            {
                text = commandLine.GetLogTypes();
            }
            if (!WriteRegistryText(*filterKey, name, text))
            {
                return Fail("the value \"" + name + "\" of " + logText + "\\Filter cannot be written");
            }
        }
        // Without /output the Output key is not touched, so an output chosen earlier remains in
        // force.
        if (!commandLine.GetLogOutput().empty())
        {
            const auto outputKey = CSettingsKey::Open(ESettingsHive::CurrentUser, logPath + "\\Output", true);
            if (outputKey == nullptr || !WriteRegistryText(*outputKey, "Type", commandLine.GetLogOutput()))
            {
                return Fail("the value \"Type\" of " + logText + "\\Output cannot be written");
            }
        }
    }
    // Opened again without creating it, so that the listing shows what the store now holds, after
    // a change as well as for Show. A missing key is no failure here, since a host may not have
    // logged yet.
    const auto logKey = CSettingsKey::Open(ESettingsHive::CurrentUser, logPath, false);
    if (logKey == nullptr)
    {
        m_output << logText << "\n    (none yet: the host writes the defaults, which log nothing, with its first line)\n";
        return kDone;
    }
    return PrintKey(*logKey, logText, true) ? kDone : Fail("the key " + logText + " cannot be read");
}

bool CSettingsTool::PrintKey(const CSettingsKey& key, const std::string& keyText, bool recursive)
{
    std::vector<CSettingsKey::SValue> values;
    std::vector<CStdStr> subKeys;
    // Values and subkeys are both read before anything is printed, so a key that cannot be read
    // leaves no half-finished entry. Entries printed earlier for the keys above it remain in the
    // output.
    if (key.ReadValues(values) == CSettingsKey::EReadResult::Failed || !key.EnumerateSubKeys(subKeys))
    {
        return false;
    }
    m_output << keyText << "\n";
    for (const CSettingsKey::SValue& value : values)
    {
        PrintValue(value);
    }
    m_output << "\n";
    for (const CStdStr& name : subKeys)
    {
        const std::string subKeyText = keyText + "\\" + name;
        // Without recursion a subkey is one line. With it the nested call prints that same line as
        // its heading, so it is not printed here.
        if (!recursive)
        {
            m_output << subKeyText << "\n";
            continue;
        }
        // The subkey is opened relative to its parent by name alone. If it cannot be opened,
        // perhaps because it was deleted since the enumeration, the false passes up through all
        // levels and ends the whole listing.
        const auto subKey = CSettingsKey::Open(key, name, false);
        if (subKey == nullptr || !PrintKey(*subKey, subKeyText, true))
        {
            return false;
        }
    }
    return true;
}

void CSettingsTool::PrintValue(const CSettingsKey::SValue& value)
{
    // A DWORD of 10 is shown as REG_DWORD and 0x0000000A; a value of the unknown type 7 as 0x7,
    // followed by its bytes in hexadecimal.
    m_output << "    " << value.name << "    " << CSettingsValueText::GetTypeName(value.type) << "    "
             << CSettingsValueText::FormatData(value.type, value.data) << "\n";
}

// Answers kFailed so that an operation can report and leave in a single return statement.
int CSettingsTool::Fail(const std::string& text)
{
    m_errors << kToolName << ": " << text << "\n";
    return kFailed;
}

void CSettingsTool::PrintHelp()
{
    m_output << kHelp;
}
