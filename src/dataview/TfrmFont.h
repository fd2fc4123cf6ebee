#pragma once
// The font dialog "字体设置" of the grids: name, style and size edits above their lists, and a
// colour box. It shows the grid's content or title font and, on "确认", writes the choice into
// [<title>Grid] of the view settings (title: the window's application); the caller applies it (ApplyGridFonts).

#include "dataview/GridFontSettings.h"

#include <QDialog>
#include <QFont>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
namespace zel::ui {
class DataGrid;
}

namespace zel {

class TfrmFont : public QDialog {
    Q_OBJECT
public:
    // which: 0 the title font, 1 the content font of the grid.
    TfrmFont(zel::ui::DataGrid* grid, int which, const QString& title, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* FontName = nullptr;
    QLineEdit* FontStyle = nullptr;
    QLineEdit* FontSize = nullptr;
    QListWidget* FontNameList = nullptr;
    QListWidget* FontStyleList = nullptr;
    QListWidget* FontSizeList = nullptr;
    QComboBox* FontColor = nullptr;
    QPushButton* btnOk = nullptr;     // "确认"
    QPushButton* btnCancel = nullptr; // "取消"

    // The colour chosen, as a TColor value.
    qint64 selectedColor() const;

public Q_SLOTS:
    void btnOkClick();

protected:
    void FormActivate();
    // Refills the size list for a font family: the usual sizes for a scalable font, else the
    // sizes the font has.
    void fillSizes(const QString& family);

private:
    zel::ui::DataGrid* grid_;
    int which_;
    QString title_; // the application whose view settings take the font
};

// The font a setting gives, from the base font: the family (the application's own font when the
// setting names one that is not installed, such as the default "MS Sans Serif"), the size in
// points and the style (an unknown style text keeps the base font's).
QFont GridFontFromSetting(const GridFontSetting& setting, const QFont& base);

// Dynamic properties of a grid that keep the TColor values of its fonts' colours.
inline constexpr const char* GridTextColorProperty = "zelTextColor";
inline constexpr const char* GridTitleColorProperty = "zelTitleColor";

// The font dialog on a grid: which 0 the title font, 1 the content font. After "确认" the font is
// written into [<title>Grid] of "ini\zel.ini" and the result is true; the caller applies it.
bool ShowGridFontDialog(zel::ui::DataGrid* grid, int which, const QString& title);

} // namespace zel
