#pragma once

#include <QString>
#include <QtPlugin>

class QObject;
class QUrl;
class QWidget;

// The sign-in window's web page lives in a module of its own ("libtw_signinweb.so" beside the
// program), loaded the first time the page is needed: linking the web engine into the program
// would load it, relocate it and make its OpenGL context on every start, even when the saved
// sign-in is restored without any page.

// One web view showing the sign-in page in an off-the-record profile, with the sign-in bridge
// published to it. Deleting it deletes the view, its page and then its profile.
class SignInWebView {
  public:
    virtual ~SignInWebView() = default;
    // The view, a child of the parent it was made with.
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &url) = 0;
    // Whether the last load that finished failed (none yet: false).
    virtual bool lastLoadFailed() const = 0;
};

// What the module serves.
class SignInWebModule {
  public:
    virtual ~SignInWebModule() = default;
    // A view under `parent` in which only `allowedOrigin` can be shown, with `bridge` published
    // to its pages under `bridgeName`.
    virtual SignInWebView *createView(QWidget *parent, const QUrl &allowedOrigin, QObject *bridge,
                                      const QString &bridgeName) = 0;
};

#define TW_SIGNIN_WEB_MODULE_IID "org.tarnwick.SignInWebModule/1.0"
Q_DECLARE_INTERFACE(SignInWebModule, TW_SIGNIN_WEB_MODULE_IID)

namespace SignInWeb {
// The module, loaded on the first call (on the GUI thread). Nullptr when it cannot be loaded;
// then `error` says why.
SignInWebModule *module(QString *error);
} // namespace SignInWeb
