// CDvxDragDrop: the drag-and-drop base of an object dictionary entry. Desktop front ends start a
// drag of the entry from here; this build has no drag-and-drop, so the drag ends at once.
#pragma once

class CDvxDragDrop
{
public:
    virtual ~CDvxDragDrop();

    // Runs a drag of the entry and returns when it is over; true.
    virtual bool DoDragDrop();
};
