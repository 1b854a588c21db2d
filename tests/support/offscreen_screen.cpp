/*
 * Describes one screen in a JSON file and names that file in QT_QPA_PLATFORM, which Qt reads while
 * the application is being constructed.
 */
#include "support/offscreen_screen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace kivo::test {

void use_offscreen_screen(QSize size) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset platform is switched to offscreen too; only a different, explicit choice is kept.
    if (!platform.isEmpty() && !platform.startsWith("offscreen"))
        return;
    // The platform reads its screens from a file that must outlive the application.
    static QTemporaryDir folder;
    // A second call overwrites the same file.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("screens.json"));
    const QJsonObject screen{
        {"name", "test"}, {"x", 0}, {"y", 0}, {"width", size.width()}, {"height", size.height()}};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

} // namespace kivo::test
