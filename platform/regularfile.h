#pragma once

#include <QFile>
#include <QString>

namespace tw {

// Opens `path` for reading only when it is a regular file (a link is followed to what it names): a
// device such as /dev/zero, a pipe, a socket or a folder is refused at once, without waiting for a
// writer and without reading anything. `error` receives why it was refused or failed, naming the file.
bool openRegularFile(QFile &file, const QString &path, QString *error);

} // namespace tw
