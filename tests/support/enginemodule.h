#pragma once

#include <QString>
#include <QTemporaryDir>

// The CAD control module of this build (LumbraX.ocx beside the test binaries) registered into a
// registry file of its own, in a temporary folder, for one test binary. TARNWICK_CONTROL_REGISTRY
// points at that file while the object lives, so tests never touch the user's registry.
class EngineModule {
  public:
    EngineModule();
    ~EngineModule();
    bool isValid() const { return m_registered; }
    QString error() const { return m_error; }
    QString modulePath() const { return m_modulePath; }
    QString registryPath() const { return m_dir.filePath(QStringLiteral("controlregistry.json")); }
    QString tempPath(const QString &name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    QString m_modulePath;
    QString m_error;
    bool m_registered = false;
};
