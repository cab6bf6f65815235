// Code files as the initial download takes them: a container whose sub-image 0x40102 holds the
// program blocks and 0x40103 the static blocks, each a nested code file of named sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SImageBlock
{
    std::string name;
    uint32_t address;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> BootLoaderImage(const std::vector<SImageBlock>& program, const std::vector<SImageBlock>& statics);
