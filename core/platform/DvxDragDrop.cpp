#include "core/platform/DvxDragDrop.h"

CDvxDragDrop::~CDvxDragDrop() = default;

bool CDvxDragDrop::DoDragDrop()
{
    // No drop target can take the entry here, so there is nothing to hand over.
    return true;
}
