#pragma once

#include "plotsettings.h"

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class PlotDialog;
class PlotPreviewDialog;
}

// The print dialog: a printer of the system's list or a PDF file, the paper and its orientation, what
// to print (the display, the drawing's extents or a window picked in the drawing), the scale (fit to
// the paper or 1:N), centring, monochrome and lineweights, and a preview of the page. "窗口<" closes it
// with its own result code: the command picks the window and shows it again with the values it had.
class PlotDialog : public QDialog {
    Q_OBJECT
  public:
    enum Result { PickWindow = 2 };
    // The page the settings print, as a picture (white paper, its printable area framed).
    using Preview = std::function<QImage(const PlotSettings &settings)>;

    // `printers`: the system's printers; a PDF file is always offered after them.
    PlotDialog(const QStringList &printers, Preview preview, QWidget *parent = nullptr);
    ~PlotDialog() override;

    PlotSettings settings() const;
    void setSettings(const PlotSettings &settings);

    // OK takes a PDF file name when printing to one, and a picked window when printing a window.
    void accept() override;

  private:
    QString problem() const;
    QString windowProblem() const;
    void updateControls();
    void browse();
    void showPreview();

    std::unique_ptr<Ui::PlotDialog> ui;
    Preview m_preview;
    QRectF m_window;
};

// The preview of a plotted page.
class PlotPreviewDialog : public QDialog {
    Q_OBJECT
  public:
    PlotPreviewDialog(const QImage &page, QWidget *parent = nullptr);
    ~PlotPreviewDialog() override;

  private:
    std::unique_ptr<Ui::PlotPreviewDialog> ui;
};
