// The catalogue form of the command groups: a group's commands as a table with one row per
// command (id, name, input and return parameters in index order, written in place), and the
// routine that gives a command the definition of one id from such a table.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstdint>
#include <span>

using CommandCatalogue = std::span<const SCommandDefinition>;

// A group's InitCommand: resets the command and gives it the layer; then, when the catalogue
// holds the id, the row's name and id, its inputs and returns in index order and their initial
// values. False for an id that the catalogue does not hold (the command stays reset, with the
// layer).
bool InitCommandFromCatalogue(CCommandRoot& command, int layer, CommandCatalogue catalogue, uint32_t commandId);
