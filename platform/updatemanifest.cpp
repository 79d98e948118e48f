/*
 * Writes and reads the list of files an update may install, as JSON in the download root. The
 * writing side encodes the manifest and stores it through the checked writer. The reading side
 * checks type and size on the open descriptor and passes the text to decodeUpdateManifest, which
 * validates every entry before the caller's manifest changes. Failures on the reading side go
 * through refuse, which fills the optional error text and returns false.
 */
#include "updatemanifest.h"

#include "checkedfilewriter.h"
#include "relativepath.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many files as the updater collects, and room for their names.
constexpr int kMaxFiles = 100000;
// 64 << 20 is 67,108,864 bytes, or 64 MiB.
constexpr qint64 kMaxManifestBytes = 64 << 20;

bool refuse(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

// JSON numbers are read back as doubles, so sizes go out as doubles; decoding refuses a size above
// 2^53.
QByteArray encodeUpdateManifest(const UpdateManifest &manifest) {
    QJsonArray files;
    for (const UpdateManifestFile &file : manifest.files)
        files.append(QJsonObject{{QStringLiteral("path"), file.path},
                                 {QStringLiteral("size"), double(file.size)},
                                 {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
                                 {QStringLiteral("program"), file.program}});
    return QJsonDocument(QJsonObject{{QStringLiteral("downloadFolder"), manifest.downloadFolder},
                                     {QStringLiteral("files"), files}})
        .toJson(QJsonDocument::Indented);
}

bool decodeUpdateManifest(const QByteArray &text, UpdateManifest &manifest, QString *error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return refuse(error, QStringLiteral("the manifest is not a JSON object"));
    const QJsonObject object = document.object();
    // Entries collect in a local, so a refusal at any point leaves the caller's manifest as it
    // was.
    UpdateManifest read;
    read.downloadFolder = object.value(QStringLiteral("downloadFolder")).toString();
    if (!isSafeRelativePath(read.downloadFolder))
        return refuse(error, QStringLiteral("the manifest names no plain download folder"));
    const QJsonArray files = object.value(QStringLiteral("files")).toArray();
    if (files.size() > kMaxFiles)
        return refuse(error, QStringLiteral("the manifest lists more than %1 files").arg(kMaxFiles));
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> seen;
    for (const QJsonValue &value : files) {
        UpdateManifestFile file;
        file.path = value[QStringLiteral("path")].toString();
        // A missing or non-numeric size becomes -1 and fails the range check below. A fraction
        // fails the round trip: 1.5 is cut to 1, and 1.0 differs from 1.5.
        const double size = value[QStringLiteral("size")].toDouble(-1);
        file.size = qint64(size);
        file.sha256 = value[QStringLiteral("sha256")].toString().toLatin1();
        // A missing or non-boolean flag reads as false, so such a file counts as no program.
        file.program = value[QStringLiteral("program")].toBool();
        if (!isSafeRelativePath(file.path) || seen.contains(file.path))
            return refuse(
                error, QStringLiteral("the manifest lists \"%1\", which is no plain path or is listed twice")
                           .arg(file.path));
        // Whole numbers a file can have; a JSON number holds them exactly up to 2^53.
        if (size < 0 || size > 9007199254740992.0 || double(file.size) != size)
            return refuse(error,
                          QStringLiteral("the manifest gives %1 no size a file can have").arg(file.path));
        // A missing digest reads as an empty string and is refused here, as are upper-case hex
        // digits.
        if (!sha256.match(QString::fromLatin1(file.sha256)).hasMatch())
            return refuse(error, QStringLiteral("the manifest gives %1 no SHA-256").arg(file.path));
        seen.insert(file.path);
        read.files.append(file);
    }
    manifest = read;
    return true;
}

QString updateManifestPath(const QString &downloadRoot) {
    return downloadRoot + QLatin1Char('/') + QLatin1String(kUpdateManifestName);
}

QString writeUpdateManifest(const QString &downloadRoot, const UpdateManifest &manifest) {
    const tw::WriteResult written =
        tw::writeFileChecked(updateManifestPath(downloadRoot), encodeUpdateManifest(manifest));
    return written ? QString() : written.error;
}

bool readUpdateManifest(const QString &downloadRoot, UpdateManifest &manifest, QString *error) {
    // O_NONBLOCK matters for a named pipe: without it, open would wait for a writer before the
    // type check could refuse the pipe.
    const QString path = updateManifestPath(downloadRoot);
    // Never through a link, never a device: only the plain file the program wrote.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return refuse(error,
                      QStringLiteral("the download has no manifest of what was checked (%1)").arg(path));
    QFile file;
    struct stat info {};
    // fstat looks at the descriptor already open, so the file checked is the file read even if the
    // path changes meanwhile. Until QFile::open succeeds the descriptor has to be closed by hand;
    // afterwards AutoCloseHandle makes the QFile close it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxManifestBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(error,
                      QStringLiteral("the manifest %1 is not a plain file of a manifest's size").arg(path));
    }
    const QByteArray text = file.read(kMaxManifestBytes + 1);
    if (!decodeUpdateManifest(text, manifest, error)) {
        if (error)
            *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}
