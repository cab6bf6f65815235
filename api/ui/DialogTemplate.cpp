/*
 * Searches the template table from the front and gives a pointer into it, not a copy.
 */
#include "api/ui/DialogTemplate.h"

const SDialogTemplate* FindDialogTemplate(int templateId)
{
    for (const SDialogTemplate& dialogTemplate : GetDialogTemplates())
    {
        if (dialogTemplate.id == templateId)
        {
            return &dialogTemplate;
        }
    }
    return nullptr;
}
