// Compound files for the package tests: the fixture trees under tests/data/packages/ turned into
// packages by `gsf createole`, packages written element by element through the compound-file
// writer (for names a folder cannot carry and for 512- or 4096-byte sectors), and the listing of a
// package by olefile, the reader independent of ours (tests/data/packages/list_package.py), run
// through the bounded tool runner (tests/support/ToolRun.h).
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>
#include <vector>

namespace PackageFixture
{
// tests/data/packages/<name>.
std::string FixtureFolder(const std::string& name);

// The package fixture of a device family and the firmware folder it holds: "BREL" has "brel" with
// "BrelFirmware1", "PRAX2" has "prax2" with "Prax2Firmware1". A family without one fails the test
// and gives empty names.
struct SFamilyFixture
{
    std::string fixture;
    std::string firmwareFolder;
};
SFamilyFixture FamilyFixture(const std::string& deviceName);

// Writes the package of the fixture's tree (its entries are the package's top-level elements);
// false when `gsf createole` did not run or failed.
bool CreateFromFolder(const std::string& fixtureFolder, const std::string& packagePath);

// One element of a written package: the names from the root down, a storage or a stream with its
// bytes. A storage holds the elements whose path continues its own; storages on the way of a path
// are made as needed.
struct SElement
{
    std::vector<std::string> path;
    bool storage = false;
    std::string bytes;
};

// Writes the elements as a compound file with the sector size (512 or 4096); false on failure.
bool WritePackage(const std::string& packagePath, const std::vector<SElement>& elements, unsigned sectorSize = 512);

// The olefile listing, one line per element: "storage A\B" or "stream A\B\c.txt <hex bytes>".
// False when python3 or olefile failed or found defects.
bool ListWithOlefile(const std::string& packagePath, std::vector<std::string>* lines);

// A temporary folder that packages are made in; a package that cannot be made fails the test.
class CPackageFolder : public CTemporaryFolder
{
public:
    // The package of the fixture tests/data/packages/<fixture>, as <fixture>.pkg.
    std::string Build(const std::string& fixture) const;
    // Copies the fixture's tree into the folder as <name>/ for the test to change; its path.
    std::string CopyFixture(const std::string& fixture, const std::string& name) const;
    // The package of a tree in the folder (made by CopyFixture), as <name>.pkg.
    std::string BuildTree(const std::string& name) const;
    // The package of the elements, as <name>.
    std::string Write(const std::string& name, const std::vector<SElement>& elements, unsigned sectorSize = 512) const;
};
}
