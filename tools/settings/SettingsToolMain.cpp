// tarvex-settings: the settings store's command (SettingsTool.h; --help tells how to use it).
#include "tools/settings/SettingsTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return CSettingsTool(std::cout, std::cerr).Run(arguments);
}
