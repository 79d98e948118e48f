/*
 * Registers the control module beside the test binary into a private registry file, and puts the
 * registry variable back at the end.
 */
#include "enginemodule.h"

#include "controlregistration.h"
#include "controlregistry.h"

#include <QCoreApplication>
#include <QFile>

EngineModule::EngineModule() : m_previous(qgetenv(ControlRegistry::kRegistryEnv)) {
    m_modulePath = QCoreApplication::applicationDirPath() + QStringLiteral("/LumbraX.ocx");
    // Leaves the environment untouched and m_registered false, so isValid() reports the failure
    // and error() says why.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    qputenv(ControlRegistry::kRegistryEnv, QFile::encodeName(registryPath()));
    m_registered = ControlRegistration::registerModule(m_modulePath, &m_error);
}

EngineModule::~EngineModule() {
    if (m_previous.isEmpty())
        qunsetenv(ControlRegistry::kRegistryEnv);
    else
        qputenv(ControlRegistry::kRegistryEnv, m_previous);
}
