#include "signinpage.h"
#include "signinweb.h"

#include <QObject>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

class WebView : public SignInWebView {
  public:
    WebView(QWidget *parent, const QUrl &allowedOrigin, QObject *bridge, const QString &bridgeName)
        // A profile without a storage name is off the record: cookies, storage and cache live in
        // memory only, so every run starts without what earlier runs stored, and no data folder
        // has to be cleared.
        : m_profile(new QWebEngineProfile), m_view(new QWebEngineView(parent)) {
        auto *page = new SignInPage(m_profile, allowedOrigin, m_view);
        m_view->setPage(page);
        auto *channel = new QWebChannel(m_view);
        channel->registerObject(bridgeName, bridge);
        page->setWebChannel(channel);
        page->setBackgroundColor(Qt::transparent);
        QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] { m_failed = false; });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) { m_failed = !ok; });
    }
    ~WebView() override {
        // The page (the view's child) goes with the view, before the profile it was made in.
        delete m_view;
        delete m_profile;
    }
    QWidget *widget() const override { return m_view; }
    void load(const QUrl &url) override { m_view->load(url); }
    bool lastLoadFailed() const override { return m_failed; }

  private:
    QWebEngineProfile *m_profile;
    QPointer<QWebEngineView> m_view; // its parent may have deleted it first
    bool m_failed = false;
};

} // namespace

class SignInWebPlugin : public QObject, public SignInWebModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TW_SIGNIN_WEB_MODULE_IID)
    Q_INTERFACES(SignInWebModule)
  public:
    SignInWebView *createView(QWidget *parent, const QUrl &allowedOrigin, QObject *bridge,
                              const QString &bridgeName) override {
        return new WebView(parent, allowedOrigin, bridge, bridgeName);
    }
};

#include "signinwebmodule.moc"
