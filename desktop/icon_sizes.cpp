// Build tool: writes the logo as a square PNG icon of one size for the icon theme.
// Usage: kivo_icon_sizes <source image> <size in pixels> <output png>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source image> <size> <output png>\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    bool ok = false;
    const int size = QByteArray(argv[2]).toInt(&ok);
    if (!ok || size <= 0) {
        std::fprintf(stderr, "kivo_icon_sizes: not a size: %s\n", argv[2]);
        return 2;
    }
    const QImage logo(source);
    if (logo.isNull()) {
        std::fprintf(stderr, "kivo_icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }

    // Fit the logo into the square, centred on transparency, as the window does.
    const QImage scaled = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();

    if (!QDir().mkpath(QFileInfo(output).absolutePath()) ||
        !icon.convertToFormat(QImage::Format_ARGB32).save(output, "PNG")) {
        std::fprintf(stderr, "kivo_icon_sizes: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
