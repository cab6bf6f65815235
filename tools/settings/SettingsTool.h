// tarvex-settings: reads, writes, deletes and lists the keys and values of the settings store in
// which the library keeps what it remembers (the registry's stand-in, under $ZELTO_REGISTRY_ROOT,
// else $XDG_CONFIG_HOME/zelto/registry), through the library's own store; and turns the log of a
// host program on or off below that program's application key, which it works out from the
// program as the library does.
#pragma once

#include "core/settings/SettingsKey.h"
#include "tools/settings/SettingsCommandLine.h"

#include <ostream>
#include <string>
#include <vector>

class CSettingsTool
{
public:
    // Exit codes: done, the store refused or lacks what was asked, wrong use.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;
    static constexpr int kWrongUse = 2;

    CSettingsTool(std::ostream& output, std::ostream& errors);

    // Runs the command of the arguments after the program's name; answers the exit code.
    int Run(const std::vector<std::string>& arguments);

    // The application key of the host program (a path, or a name looked up on PATH; links are
    // followed, as the library sees the running program): "Software\Zelto\<name> <version>".
    static std::string GetApplicationKeyOfProgram(const std::string& program);

private:
    int Query(const CSettingsCommandLine& commandLine);
    int Add(const CSettingsCommandLine& commandLine);
    int Delete(const CSettingsCommandLine& commandLine);
    int SetUpLog(const CSettingsCommandLine& commandLine);
    // Prints the key's name, its values, and its subkeys (with recursive the subkeys' own lists).
    bool PrintKey(const CSettingsKey& key, const std::string& keyText, bool recursive);
    void PrintValue(const CSettingsKey::SValue& value);
    int Fail(const std::string& text);
    void PrintHelp();

    std::ostream& m_output;
    std::ostream& m_errors;
};
