// The command line of tarvex-settings, read and checked before anything is touched: the operation
// (query, add, delete, log or help), the key (its hive and the path below it) or the host program
// whose log is set up, and the operation's options in the registry tool's form ("/v NAME",
// "/t TYPE", "/d DATA", "/s", "/f"; "-v" and so on as well).
#pragma once

#include "core/settings/SettingsKey.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ESettingsOperation
{
    Help,
    Query,
    Add,
    Delete,
    Log,
};

// What "log PROGRAM" does: show the settings, turn the log on, or off.
enum class ELogSwitch
{
    Show,
    On,
    Off,
};

class CSettingsCommandLine
{
public:
    // Reads the arguments after the program's name; false, with the reason, on wrong use.
    bool Parse(const std::vector<std::string>& arguments, std::string& error);

    ESettingsOperation GetOperation() const { return m_operation; }
    ESettingsHive GetHive() const { return m_hive; }
    // The path below the hive, names joined by "\" (empty for the hive itself).
    const std::string& GetKeyPath() const { return m_keyPath; }
    // The key as the tool prints it: the hive's full name and the path.
    std::string GetKeyText() const;

    bool HasValueName() const { return m_hasValueName; }
    const std::string& GetValueName() const { return m_valueName; }
    uint32_t GetType() const { return m_type; }
    // The stored bytes of "/d" for the type (none without "/d").
    const std::string& GetData() const { return m_data; }
    bool IsRecursive() const { return m_recursive; }

    const std::string& GetProgram() const { return m_program; }
    ELogSwitch GetLogSwitch() const { return m_logSwitch; }
    // "/level", "/type" and "/output" of "log PROGRAM on"; empty when not given.
    const std::string& GetLogLevels() const { return m_logLevels; }
    const std::string& GetLogTypes() const { return m_logTypes; }
    const std::string& GetLogOutput() const { return m_logOutput; }

    // The full name of the hive.
    static std::string GetHiveName(ESettingsHive hive);

private:
    bool ParseKey(const std::string& text, std::string& error);
    bool ParseOptions(const std::vector<std::string>& arguments, size_t first, std::string& error);

    ESettingsOperation m_operation = ESettingsOperation::Help;
    ESettingsHive m_hive = ESettingsHive::CurrentUser;
    std::string m_keyPath;
    bool m_hasValueName = false;
    std::string m_valueName;
    uint32_t m_type = CSettingsKey::kTypeString;
    std::string m_data;
    bool m_recursive = false;
    std::string m_program;
    ELogSwitch m_logSwitch = ELogSwitch::Show;
    std::string m_logLevels;
    std::string m_logTypes;
    std::string m_logOutput;
};
