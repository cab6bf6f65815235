// The models of the device simulator's models folder, as the tests that start the simulator read
// them.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

// The text of a model of the simulator's models folder ("brel.sim").
inline std::string SimulatorModelText(const std::string& file)
{
    std::ifstream stream(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The file of a family's model in the models folder: "Kora4" runs kora4.sim.
inline std::string ModelFileOf(std::string modelName)
{
    for (char& letter : modelName)
    {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return modelName + ".sim";
}
