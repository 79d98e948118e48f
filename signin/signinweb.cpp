#include "signinweb.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>

QT_BEGIN_NAMESPACE
// Qt's own setter of the context every other one shares with (QOpenGLContext::globalShareContext).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace SignInWeb {

namespace {
const char kModuleFile[] = "/libtw_signinweb.so";

void deleteSharedContext() {
    delete QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
}

// The web engine draws its pages in OpenGL contexts shared with the window's; it expects the
// context they share to exist before its library is loaded, and the window to be able to hold
// OpenGL children. The program makes both possible here, on first need: at start-up its windows
// are plain raster ones (Qt::AA_ForceRasterWidgets), which spares every start the loading of the
// OpenGL libraries, and the shared context is made only now.
void shareOpenGlContexts() {
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create(); // the web engine falls back to drawing without OpenGL when this fails
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteSharedContext);
}
} // namespace

SignInWebModule *module(QString *error) {
    static SignInWebModule *loaded = nullptr;
    if (loaded)
        return loaded;
    shareOpenGlContexts();
    // Beside the executable, wherever the program folder was moved to. Never unloaded: the views
    // it makes live as long as the sign-in window.
    QPluginLoader loader(QCoreApplication::applicationDirPath() + QLatin1String(kModuleFile));
    loaded = qobject_cast<SignInWebModule *>(loader.instance());
    if (!loaded && error)
        *error = loader.errorString();
    return loaded;
}

} // namespace SignInWeb
