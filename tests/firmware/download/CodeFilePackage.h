// Packages for the download methods' tests: a copy of a package fixture whose code files are
// replaced, made into a package.
#pragma once

#include "tests/firmware/code/CodeFileTools.h"
#include "tests/support/PackageFixture.h"

#include <filesystem>
#include <map>
#include <string>

// The fixture's tree copied as <name>/ with the files of the firmware folder's "BinaryFiles"
// replaced (no bytes: removed), made into <name>.pkg; its path.
inline std::string PackageWithCodeFiles(const PackageFixture::CPackageFolder& folder, const std::string& fixture,
                                        const std::string& firmwareFolder, const std::string& name,
                                        const std::map<std::string, codefiletest::Bytes>& files)
{
    const std::string binaryFiles = folder.CopyFixture(fixture, name) + "/" + firmwareFolder + "/BinaryFiles/";
    for (const auto& [file, bytes] : files)
    {
        if (bytes.empty())
        {
            std::filesystem::remove(binaryFiles + file);
        }
        else
        {
            codefiletest::WriteBytes(binaryFiles + file, bytes);
        }
    }
    return folder.BuildTree(name);
}

// The Kora4 fixture with the code file of the initial download replaced.
inline std::string Kora4PackageWithCode(const PackageFixture::CPackageFolder& folder, const std::string& name,
                                        const codefiletest::Bytes& code)
{
    return PackageWithCodeFiles(folder, "kora4-lower-case", "kora4firmware1", name, {{"Kora4Code.vbn", code}});
}
