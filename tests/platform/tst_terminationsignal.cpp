#include "terminationsignal.h"

#include <QtTest>

#include <csignal>

// SIGTERM becomes a Qt signal in a turn of the event loop, and the process lives on; once the
// object is gone SIGTERM ends processes again.
class TestTerminationSignal : public QObject {
    Q_OBJECT
  private slots:
    void termIsDeliveredAsASignal();
};

void TestTerminationSignal::termIsDeliveredAsASignal() {
    {
        TerminationSignal term;
        QVERIFY(term.isActive());
        QSignalSpy received(&term, &TerminationSignal::received);
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        QTRY_VERIFY(received.size() >= 1);
        QVERIFY(received.size() <= 2);
    }
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TestTerminationSignal)
#include "tst_terminationsignal.moc"
