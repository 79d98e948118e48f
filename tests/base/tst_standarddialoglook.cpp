#include "standarddialoglook.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// Qt's standard dialogs inside the main window's dark style: each one shown as a child of a
// window whose style sheet paints every widget below it dark, as the main window's does.
class TestStandardDialogLook : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void dialogsAreLightAndWhole_data();
    void dialogsAreLightAndWhole();
    void dialogWithItsOwnLookKeepsIt();

  private:
    std::unique_ptr<QWidget> m_darkWindow;
    std::unique_ptr<StandardDialogLook> m_look;
};

namespace {
using DialogMaker = std::function<QDialog *(QWidget *parent)>;

// The share of pixels darker than the main window's grey 60, from an image of the dialog.
double darkShare(QWidget *dialog) {
    const QImage image = dialog->grab().toImage();
    int dark = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2, ++all)
            dark += qGray(image.pixel(x, y)) < 60;
    return all ? double(dark) / all : 1.0;
}
} // namespace
Q_DECLARE_METATYPE(DialogMaker)

void TestStandardDialogLook::initTestCase() {
    m_darkWindow = std::make_unique<QWidget>();
    m_darkWindow->setStyleSheet(QStringLiteral("background-color: rgb(20, 20, 20);"));
    m_look = std::make_unique<StandardDialogLook>();
}

void TestStandardDialogLook::dialogsAreLightAndWhole_data() {
    QTest::addColumn<DialogMaker>("make");
    QTest::newRow("file dialog") << DialogMaker([](QWidget *parent) {
        auto *dialog = new QFileDialog(parent, QStringLiteral("另存为"), QDir::tempPath());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        return dialog;
    });
    QTest::newRow("message box") << DialogMaker([](QWidget *parent) {
        return new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("文件保存失败"),
                               QMessageBox::Ok | QMessageBox::Cancel, parent);
    });
    QTest::newRow("message box with a long button text") << DialogMaker([](QWidget *parent) {
        auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("提示"),
                                    QStringLiteral("有新版本，是否更新！"),
                                    QMessageBox::Ok | QMessageBox::Abort | QMessageBox::Close, parent);
        box->button(QMessageBox::Close)->setText(QStringLiteral("7日内不提醒"));
        return box;
    });
    QTest::newRow("input dialog") << DialogMaker([](QWidget *parent) {
        auto *dialog = new QInputDialog(parent);
        dialog->setLabelText(QStringLiteral("名称:"));
        return dialog;
    });
    QTest::newRow("colour dialog") << DialogMaker([](QWidget *parent) {
        auto *dialog = new QColorDialog(parent);
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        return dialog;
    });
}

void TestStandardDialogLook::dialogsAreLightAndWhole() {
    QFETCH(DialogMaker, make);
    std::unique_ptr<QDialog> dialog(make(m_darkWindow.get()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->styleSheet(), StandardDialogLook::styleSheet());
    // Without its own look the dialog would be almost all the window's dark grey.
    const double share = darkShare(dialog.get());
    QVERIFY2(share < 0.15, qPrintable(QString::number(share)));
    // Its buttons are light too, not drawn from a dark inherited palette.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        // Sized in the new look, so no text is cut.
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        const QImage image = button->grab().toImage();
        QVERIFY2(qGray(image.pixel(4, image.height() / 2)) > 150, qPrintable(button->text()));
    }
    // Its texts are dark on the light background.
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            QVERIFY(qGray(label->palette().color(label->foregroundRole()).rgb()) < 100);
    }
}

void TestStandardDialogLook::dialogWithItsOwnLookKeepsIt() {
    const QString own = QStringLiteral("QMessageBox{background-color:#333333;} QLabel{color:#FFFFFF;}");
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("已保存"),
                    QMessageBox::Ok, m_darkWindow.get());
    box.setStyleSheet(own);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.styleSheet(), own);
    // A plain widget that is no standard dialog is left alone too.
    QWidget plain(m_darkWindow.get(), Qt::Window);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QVERIFY(plain.styleSheet().isEmpty());
}

QTEST_MAIN(TestStandardDialogLook)
#include "tst_standarddialoglook.moc"
