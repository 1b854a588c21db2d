#include "capture/record_file.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kivo {

namespace {

QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// How many numbered alternatives are tried before giving up on a name.
constexpr int MAX_NAME_TRIES = 1000;

// Creates the folder with its missing parents; on failure returns the reason.
QString make_folder(const QString& folder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), ec);
    if (!ec && QFileInfo(folder).isDir())
        return QString();
    const QString reason =
        ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("Not a directory");
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), reason);
}

bool name_taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString record_folder_path(const QString& record_dir, const LocalTimestamp& ts) {
    return QDir(record_dir)
        .filePath(QStringLiteral("%1-%2/%3")
                      .arg(QString::number(ts.date.year()), two_digits(ts.date.month()),
                           two_digits(ts.date.day())));
}

QString record_file_name(const LocalTimestamp& ts, int n) {
    QString name =
        QStringLiteral("%1-%2-%3").arg(two_digits(ts.hour), two_digits(ts.minute), two_digits(ts.second));
    if (n > 1)
        name += QStringLiteral("-%1").arg(n);
    return name + QStringLiteral(".txt");
}

QString record_file_path(const QString& record_dir, const LocalTimestamp& ts) {
    return QDir(record_folder_path(record_dir, ts)).filePath(record_file_name(ts));
}

RecordFileOpen open_record_file(const QString& record_dir, const LocalTimestamp& ts) {
    RecordFileOpen result;
    const QString folder = record_folder_path(record_dir, ts);
    result.path = QDir(folder).filePath(record_file_name(ts));
    const QString folder_error = make_folder(folder);
    if (!folder_error.isEmpty()) {
        result.error = folder_error;
        return result;
    }
    for (int n = 1; n <= MAX_NAME_TRIES; ++n) {
        const QString candidate = QDir(folder).filePath(record_file_name(ts, n));
        auto file = std::make_unique<QFile>(candidate);
        // NewOnly makes "is the name free" and "create it" one step.
        if (file->open(QIODevice::NewOnly | QIODevice::Text | QIODevice::Unbuffered)) {
            result.file = std::move(file);
            result.path = candidate;
            return result;
        }
        if (!name_taken(candidate)) {
            result.error = file->errorString();
            if (result.error.isEmpty())
                result.error = QStringLiteral("Unknown error");
            return result;
        }
    }
    result.error = QStringLiteral("%1: no free file name").arg(QDir::toNativeSeparators(result.path));
    return result;
}

bool write_record_piece(QFile& file, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // A short write (a file at its size limit) is followed by one for the
    // rest, which fails with the reason and leaves it in errorString().
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return file.flush();
}

} // namespace kivo
