#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The web page of the sign-in window. Only the sign-in page's own origin (scheme, host and
// port) may be navigated to, in the main frame and in every sub-frame, and no new window can
// be opened, so no other site is ever shown in the view or handed the bridge object.
class SignInPage : public QWebEnginePage {
    Q_OBJECT
  public:
    SignInPage(QWebEngineProfile *profile, const QUrl &allowedOrigin, QObject *parent = nullptr);

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

  private:
    QUrl m_origin;
};
