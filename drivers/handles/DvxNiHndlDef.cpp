/*
 * Anchors the virtual destructor that the NI driver handles inherit.
 */
#include "drivers/handles/DvxNiHndlDef.h"

CDvxNiHndlDef::~CDvxNiHndlDef() = default;
