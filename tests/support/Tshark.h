// For tests that decode a capture with tshark: one run of tshark printing the given fields of
// every packet (an argument vector, no shell; bounded).
#pragma once

#include "support/ToolRun.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs "tshark -r <capture> [<option>...] -T fields -e <field>..." with its output in outputPath
// and answers what it printed; false when it could not run, failed or took longer than a minute.
inline bool RunTshark(const std::string& capture, const std::vector<std::string>& fields,
                      const std::string& outputPath, std::string& text,
                      const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments = {"tshark", "-r", capture};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-T", "fields"});
    for (const std::string& field : fields)
    {
        arguments.push_back("-e");
        arguments.push_back(field);
    }
    const int status = RunTool(arguments, outputPath, "/dev/null", std::chrono::seconds(60));
    std::ifstream output(outputPath);
    text.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    return status == 0;
}
