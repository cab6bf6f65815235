// The simulator process helper of the simulator's tests, built into this test program as well.
#include "tests/simulator/SimulatorProcess.cpp"
