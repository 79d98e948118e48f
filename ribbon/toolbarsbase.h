#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class HorizontalMenuButton;
class QAction;
class VerticalMenuButton;

// The widget kit shared by the panels and dialogs: factories that add variants to split
// buttons, the colour tables, and the modal dialogs with Chinese captions. One process-wide
// object, never shown; it is destroyed while the application object still exists.
class ToolBarsBase : public QWidget {
    Q_OBJECT
  public:
    static ToolBarsBase *instance();

    // Add a variant to a split button's menu. The action belongs to the kit, carries the key
    // as its object name and, when triggered, makes the variant current on the button (it
    // runs nothing).
    QAction *CreateMenuAction(HorizontalMenuButton *button, const QString &key, const QString &text,
                              const QString &iconPath);
    QAction *CreateMenuActionWithTip(HorizontalMenuButton *button, const QString &key, const QString &text,
                                     const QString &iconPath, const QString &toolTip);
    // A vertical pick changes only the execute button's icon and key, never its text.
    QAction *CreateVMenuActionWithTip(VerticalMenuButton *button, const QString &key, const QString &text,
                                      const QString &iconPath, const QString &toolTip);

    // "#RRGGBB" of a colour index (0 ByBlock, 1-7 the standard colours, 256 ByLayer); "" otherwise.
    QString GetColorByIndex(int index) const;
    // The colour name whose colour text equals color exactly (case-sensitive); "" when none does.
    QString GetNameByColor(const QString &color) const;

    // Asks for a text; "" when cancelled or left empty, otherwise the text as entered.
    QString GetInputText(const QString &title, const QString &label);
    // Asks where to save a DWG file; "" when cancelled. A name given without a suffix gets
    // ".dwg" (after asking before replacing an existing file of that name).
    QString GetSaveDwgFileName(const QString &defaultPath, const QString &caption);
    void ShowWarning(const QString &title, const QString &text);
    // A yes/no question; true only for Yes.
    bool AskConfirm(const QString &title, const QString &text);

  private:
    ToolBarsBase();

    QMap<QString, QString> m_colorByName;
};
