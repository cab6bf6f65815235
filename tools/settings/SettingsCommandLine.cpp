/*
 * Turns a list of arguments into an operation with its key, value and log settings, kept in the
 * object's members. Parse looks up the operation first, then reads the key, or for log the program
 * and its switch, and leaves the rest to ParseOptions, which depends on m_operation being set.
 * Type and data are converted only after the last option, so /d may come before /t. A failure
 * answers false with the reason in error, and members set up to then keep their new values.
 */
#include "tools/settings/SettingsCommandLine.h"

#include "core/text/StdStr.h"
#include "tools/settings/SettingsValueText.h"

#include <optional>

namespace
{
struct SOperationName
{
    const char* name;
    ESettingsOperation operation;
    // The options the operation takes, each a letter or word after "/" or "-"; a "=" after one
    // says that it takes the next argument as its value.
    std::vector<std::string> options;
};

// Parse looks up the name here and ParseOptions the options. A new option with "=" also needs a
// branch in ParseOptions, where the last one treats what is left as the log output.
const SOperationName kOperations[] = {
    {"query", ESettingsOperation::Query, {"v=", "s"}},
    {"add", ESettingsOperation::Add, {"v=", "t=", "d=", "f"}},
    {"delete", ESettingsOperation::Delete, {"v=", "f"}},
    {"log", ESettingsOperation::Log, {"level=", "type=", "output="}},
};

struct SHiveName
{
    const char* shortName;
    const char* fullName;
    ESettingsHive hive;
};

constexpr SHiveName kHives[] = {
    {"HKCU", "HKEY_CURRENT_USER", ESettingsHive::CurrentUser},
    {"HKLM", "HKEY_LOCAL_MACHINE", ESettingsHive::LocalMachine},
};

// The outputs the log knows.
constexpr const char* kLogOutputs[] = {"DebugOutput", "StandardOutput"};

// Case counts here, unlike for operations and options: "HELP" as the first argument is reported as
// no operation.
bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h" || argument == "/?" || argument == "help";
}

bool Equals(const std::string& first, const char* second)
{
    return StringCompareNoCase(first.c_str(), second) == 0;
}

// The option's word without its "/" or "-", when the argument is one.
std::optional<std::string> OptionWord(const std::string& argument)
{
    // A lone "/" or "-" is no option. A value such as "-5" is not tested here when it follows an
    // option that takes one.
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
    {
        return std::nullopt;
    }
    return argument.substr(1);
}
} // namespace

std::string CSettingsCommandLine::GetHiveName(ESettingsHive hive)
{
    for (const SHiveName& known : kHives)
    {
        if (known.hive == hive)
        {
            return known.fullName;
        }
    }
    return std::string();
}

std::string CSettingsCommandLine::GetKeyText() const
{
    // The backslash is added only before a path, so a hive alone has none at its end.
    return GetHiveName(m_hive) + (m_keyPath.empty() ? "" : "\\" + m_keyPath);
}

bool CSettingsCommandLine::Parse(const std::vector<std::string>& arguments, std::string& error)
{
    if (arguments.empty() || IsHelp(arguments[0]))
    {
        m_operation = ESettingsOperation::Help;
        return true;
    }
    const SOperationName* operation = nullptr;
    for (const SOperationName& known : kOperations)
    {
        if (Equals(arguments[0], known.name))
        {
            operation = &known;
        }
    }
    if (operation == nullptr)
    {
        error = "\"" + arguments[0] + "\" is no operation: query, add, delete or log";
        return false;
    }
    m_operation = operation->operation;
    if (arguments.size() < 2 || IsHelp(arguments[1]))
    {
        // A help word in this place fails too, and the error then tells what the operation needs.
        error = std::string(operation->name) +
                (m_operation == ESettingsOperation::Log ? " needs the host program" : " needs a key, such as HKCU\\Software");
        return false;
    }
    size_t first = 2;
    if (m_operation == ESettingsOperation::Log)
    {
        m_program = arguments[1];
        // An argument that looks like an option is left to ParseOptions, so the switch may be
        // absent; any other word here must be on or off.
        if (arguments.size() > 2 && !OptionWord(arguments[2]))
        {
            if (Equals(arguments[2], "on") || Equals(arguments[2], "off"))
            {
                m_logSwitch = Equals(arguments[2], "on") ? ELogSwitch::On : ELogSwitch::Off;
                first = 3;
            }
            else
            {
                error = "\"" + arguments[2] + "\" is neither on nor off";
                return false;
            }
        }
    }
    else if (!ParseKey(arguments[1], error))
    {
        return false;
    }
    if (!ParseOptions(arguments, first, error))
    {
        return false;
    }
    // Needs the parsed options: "delete HKCU /v Name" passes because it names a value, while
    // "delete HKCU" is refused.
    if (m_operation == ESettingsOperation::Delete && m_keyPath.empty() && !m_hasValueName)
    {
        error = "a hive is not deleted: name a key below it";
        return false;
    }
    return true;
}

bool CSettingsCommandLine::ParseKey(const std::string& text, std::string& error)
{
    std::string key = text;
    // Backslashes at the end are dropped, so "HKCU\Software\" and "HKCU\Software" name the same
    // key.
    while (!key.empty() && key.back() == '\\')
    {
        key.pop_back();
    }
    const size_t separator = key.find('\\');
    // Without a separator the whole text is taken as the hive, and the path below stays empty.
    const std::string hiveText = key.substr(0, separator);
    const SHiveName* hive = nullptr;
    for (const SHiveName& known : kHives)
    {
        if (Equals(hiveText, known.shortName) || Equals(hiveText, known.fullName))
        {
            hive = &known;
        }
    }
    if (hive == nullptr)
    {
        error = "the key \"" + text + "\" begins with no hive: HKCU\\ (HKEY_CURRENT_USER\\) or HKLM\\ (HKEY_LOCAL_MACHINE\\)";
        return false;
    }
    m_hive = hive->hive;
    m_keyPath = separator == std::string::npos ? std::string() : key.substr(separator + 1);
    // A doubled backslash right after the hive leaves one at the front of the path, which the
    // search for a pair would miss; hence the second test.
    if (m_keyPath.find("\\\\") != std::string::npos || (!m_keyPath.empty() && m_keyPath.front() == '\\'))
    {
        error = "the key \"" + text + "\" has an empty name in its path";
        return false;
    }
    return true;
}

bool CSettingsCommandLine::ParseOptions(const std::vector<std::string>& arguments, size_t first, std::string& error)
{
    const SOperationName* operation = nullptr;
    for (const SOperationName& known : kOperations)
    {
        if (known.operation == m_operation)
        {
            operation = &known;
        }
    }
    std::optional<std::string> typeName;
    std::optional<std::string> dataText;
    for (size_t i = first; i < arguments.size(); ++i)
    {
        const std::optional<std::string> word = OptionWord(arguments[i]);
        const std::string* known = nullptr;
        for (const std::string& option : operation->options)
        {
            // The "=" is cut off before comparing, so "/V" and "-v" both match "v=". An argument
            // that is no option matches nothing and is refused below.
            if (word && Equals(*word, option.substr(0, option.find('=')).c_str()))
            {
                known = &option;
            }
        }
        if (known == nullptr)
        {
            error = "\"" + arguments[i] + "\" is no option of " + operation->name;
            return false;
        }
        const std::string name = known->substr(0, known->find('='));
        if (known->back() != '=')
        {
            // Of the options without a value only "s" is recorded; "f" is accepted and changes no
            // member.
            m_recursive = m_recursive || name == "s";
            continue;
        }
        if (i + 1 >= arguments.size())
        {
            error = arguments[i] + " needs a value";
            return false;
        }
        // Takes the next argument whatever it looks like, so "/d -5" gives the data "-5", and
        // moves past it so that it is not read as an option.
        const std::string& value = arguments[++i];
        if (name == "v")
        {
            m_hasValueName = true;
            m_valueName = value;
        }
        else if (name == "t")
        {
            typeName = value;
        }
        else if (name == "d")
        {
            dataText = value;
        }
        else if (value.empty())
        {
            // The options v, t and d are handled above, so an empty text is refused only for those
            // of log. The index has moved on, so the option itself is one back.
            error = arguments[i - 1] + " needs a text";
            return false;
        }
        else if (name == "level")
        {
            m_logLevels = value;
        }
        else if (name == "type")
        {
            m_logTypes = value;
        }
        else
        {
            // Cleared first, so that an unknown name in a repeated /output fails instead of
            // keeping the earlier one.
            m_logOutput.clear();
            for (const char* output : kLogOutputs)
            {
                // Keeps the table's spelling, not the user's: "standardoutput" is stored as
                // "StandardOutput".
                m_logOutput = Equals(value, output) ? output : m_logOutput;
            }
            if (m_logOutput.empty())
            {
                error = "\"" + value + "\" is no log output: DebugOutput (standard error) or StandardOutput";
                return false;
            }
        }
    }
    if ((typeName || dataText) && !m_hasValueName)
    {
        error = "/t and /d need the value's name (/v NAME)";
        return false;
    }
    // Has to come before the two steps below, which go by m_type; without /t that keeps the value
    // it had.
    if (typeName && !CSettingsValueText::ParseTypeName(*typeName, m_type))
    {
        error = "\"" + *typeName + "\" is no type: " + CSettingsValueText::ListTypeNames();
        return false;
    }
    if (m_operation == ESettingsOperation::Add && m_hasValueName && m_type == CSettingsKey::kTypeDword && !dataText)
    {
        error = "a REG_DWORD needs its data (/d NUMBER)";
        return false;
    }
    if (dataText && !CSettingsValueText::ParseData(m_type, *dataText, m_data, error))
    {
        return false;
    }
    // Levels, types and output are refused both with off and with no switch at all.
    if (m_operation == ESettingsOperation::Log && m_logSwitch != ELogSwitch::On &&
        !(m_logLevels.empty() && m_logTypes.empty() && m_logOutput.empty()))
    {
        error = "/level, /type and /output go with log PROGRAM on";
        return false;
    }
    return true;
}
