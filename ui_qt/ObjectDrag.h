// The drags on Qt: a copy drag of the request's data under the MIME type
// "application/x-tarvex-" followed by the format's name in lower case.
#pragma once

#include <QString>

struct SDragRequest;
class QMimeData;
class QObject;

QString GetDragMimeType(const SDragRequest& request);
// The data the drag carries (owned by the caller until the drag takes it).
QMimeData* MakeDragData(const SDragRequest& request);
// Runs the drag from the source until it is dropped or cancelled; true.
bool RunDrag(const SDragRequest& request, QObject* source);
