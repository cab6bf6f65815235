// CSimStateFile: what a simulated device keeps across a restart of the simulator: the parameters
// its last store saved. The file is text, one saved object a line ("Parameter <index> <subindex>
// <value as hexadecimal digit pairs>", index and subindex in 0x-hexadecimal, no value word for an
// empty value), and is replaced as a whole (written beside it, then renamed over it) at every
// store and restore.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CSimStateFile
{
public:
    // Saved values by dictionary key (index << 8 | subindex).
    using Values = std::map<uint32_t, std::vector<uint8_t>>;

    explicit CSimStateFile(std::string path);

    // The values the file holds; a file that does not exist holds none. False and the reason for
    // a file that cannot be read or has a line of another form.
    bool Load(Values& values, CStdStr& error) const;
    // Replaces the file by one with the values; false and the reason when it cannot be written
    // (the old file then stays).
    bool Save(const Values& values, CStdStr& error) const;

    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};
