#include "api/ProtocolStackSettings.h"

CProtocolStackSettings::~CProtocolStackSettings() = default;
