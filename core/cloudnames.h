#pragma once

#include <QString>

// Names of cloud drawings. A name comes from the backend or from the user and never becomes a
// path as it is: local copies get generated names inside their folder.

// The name with ".dwg" appended unless it already ends so (in any case).
QString withDwgSuffix(const QString &name);
// A new file in `folder` for a local copy: a random name with the suffix ".dwg", built with
// QDir so that it always lies directly inside the folder.
QString newLocalCopyPath(const QString &folder);

// The largest drawing a cloud save uploads: 10 MiB; one byte more is refused.
constexpr qint64 kMaxCloudFileSize = 10 * 1048576;
