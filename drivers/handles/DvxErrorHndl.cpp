/*
 * Defines the root's virtual destructor out of line, in one place.
 */
#include "drivers/handles/DvxErrorHndl.h"

CDvxErrorHndl::~CDvxErrorHndl() = default;
