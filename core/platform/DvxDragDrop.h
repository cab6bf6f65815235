// CDvxDragDrop: the drag-and-drop base of an object dictionary entry. StartDrag runs a copy drag
// of the entry in the format "ObjectEntry" (one byte, 1) through the dialog service; without a
// service the drag ends at once.
#pragma once

class CDvxDragDrop
{
public:
    static constexpr const char* kObjectEntryFormat = "ObjectEntry";

    virtual ~CDvxDragDrop();

    // Runs the drag and returns when it was dropped or cancelled; true.
    virtual bool StartDrag();
};
