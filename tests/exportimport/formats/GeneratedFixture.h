// What the tests of the read-only formats share: the fixtures that a python3 generator of
// tests/data/ writes into a temporary folder, and the errors a load left in its report.
#pragma once

#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace formatstest
{
inline std::string DataPath(const std::string& relative)
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/" + relative;
}

// Runs the generator (a path below tests/data/) with the folder as its output, for a minute at
// most; false when python3 is missing, the generator failed or took longer.
inline bool Generate(const std::string& generator, const CTemporaryFolder& folder)
{
    const std::string command = "timeout 60 /usr/bin/python3 '" + DataPath(generator) + "' '" + folder.GetFolder() +
                                "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The object errors of every network of the report, in order.
inline std::vector<const CParameterExportImportObjectError*> ObjectErrors(CParameterExportImportReportHandling& report)
{
    std::vector<const CParameterExportImportObjectError*> errors;
    for (const auto& network : report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            errors.push_back(error.get());
        }
    }
    return errors;
}

// The file error's description, or "no file error".
inline std::string FileErrorText(const CParameterExportImportReportHandling& report)
{
    return report.GetFileError() != nullptr ? std::string(report.GetFileError()->GetDescription())
                                            : std::string("no file error");
}
} // namespace formatstest
