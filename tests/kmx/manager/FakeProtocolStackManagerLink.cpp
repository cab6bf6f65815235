// The device layer's fake protocol stack manager, built into this test program as well.
#include "device/FakeProtocolStackManager.cpp"
