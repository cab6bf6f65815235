/*
 * Packs a request's bytes as MIME data and runs a blocking, copy-only drag with them.
 */
#include "ui_qt/ObjectDrag.h"

#include "core/platform/DialogService.h"

#include <QDrag>
#include <QMimeData>

QString GetDragMimeType(const SDragRequest& request)
{
    return QStringLiteral("application/x-tarvex-") + QString::fromLatin1(request.format.c_str()).toLower();
}

QMimeData* MakeDragData(const SDragRequest& request)
{
    auto* data = new QMimeData();
    // QByteArray copies the bytes, so the MIME data does not point into the request.
    data->setData(GetDragMimeType(request), QByteArray(reinterpret_cast<const char*>(request.data.data()),
                                                       static_cast<qsizetype>(request.data.size())));
    return data;
}

bool RunDrag(const SDragRequest& request, QObject* source)
{
    auto* drag = new QDrag(source);
    // The drag owns the MIME data from here on.
    drag->setMimeData(MakeDragData(request));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
    return true;
}
