// Writes the program's icon as PNG files for the hicolor icon theme, from the same drawing the
// window and the tray use: OUTDIR/<size>x<size>/apps/<name>.png for each size given.
// Usage: replicanto_icon_png OUTDIR NAME SIZE...

#include "desktop/tray_icon.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("Usage: replicanto_icon_png OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "replicanto_icon_png: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file =
            out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!out.mkpath(folder) || !desktop::replicantoIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "replicanto_icon_png: %s could not be written\n",
                         qPrintable(file));
            return 1;
        }
    }
    return 0;
}
