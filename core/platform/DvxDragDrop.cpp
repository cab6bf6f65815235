#include "core/platform/DvxDragDrop.h"

#include "core/platform/DialogService.h"

CDvxDragDrop::~CDvxDragDrop() = default;

bool CDvxDragDrop::StartDrag()
{
    if (CDialogService* service = GetDialogService())
    {
        // The archive of an entry holds the one byte 1.
        service->StartDrag({kObjectEntryFormat, {1}});
    }
    return true;
}
