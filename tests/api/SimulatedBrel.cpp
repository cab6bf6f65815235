/*
 * Writes a model file, runs the simulator on it and lists the pseudo-terminal it reports, so that
 * a device can be opened by that port.
 */
#include "tests/api/SimulatedBrel.h"

#include "tests/support/PackageFixture.h"
#include "tests/support/SerialPortMap.h"
#include "tests/support/SimulatorModels.h"

#include <csignal>
#include <fstream>
#include <sstream>

bool CSimulatedBrel::Start(const std::string& portValueName, const std::vector<std::string>& options,
                           const std::string& extraLines)
{
    std::ifstream objects(PackageFixture::FixtureFolder("brel-objects.sim"));
    std::stringstream text;
    // Nothing separates the three parts, so a part without a final newline would run into the
    // next.
    text << SimulatorModelText("brel.sim") << objects.rdbuf() << extraLines;
    std::vector<std::string> arguments = {"--pty", "-cf:" + m_simulator.WriteFile("brel.sim", text.str())};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The first line read is the port's name, which the listing below needs.
    if (!m_simulator.Start(arguments) || !m_simulator.ReadLine(m_port, 5000))
    {
        return false;
    }
    return ListSerialPort(portValueName, m_port);
}

CSimulatedBrel::~CSimulatedBrel()
{
    int exitCode = 0;
    m_simulator.Stop(SIGTERM, 5000, exitCode);
}
