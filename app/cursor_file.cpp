/*
 * Loads a pointer from an image file, taking its hot spot from the file's own header when that
 * header passes the checks below.
 */
#include "app/cursor_file.h"

#include "core/file_system.h"

#include <QDataStream>
#include <QFile>
#include <QPixmap>

namespace app {

QCursor cursorFromFile(const QString& path, Qt::CursorShape fallback) {
    if (!core::PathExists(path))
        return QCursor(fallback);
    const QPixmap image(path);
    if (image.isNull())
        return QCursor(fallback);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        in.setByteOrder(QDataStream::LittleEndian);
        // Reserved starts nonzero so a header that was never read can never pass the check.
        quint16 reserved = 1, type = 0, count = 0, hotX = 0, hotY = 0;
        quint8 width = 0, height = 0, colours = 0, unused = 0;
        in >> reserved >> type >> count >> width >> height >> colours >> unused >> hotX >> hotY;
        // Only a readable header with these values and at least one entry supplies the hot spot.
        if (in.status() == QDataStream::Ok && reserved == 0 && type == 2 && count >= 1)
            return QCursor(image, hotX, hotY);
    }
    // Any other image gets Qt's default hot spot, its centre.
    return QCursor(image);
}

} // namespace app
