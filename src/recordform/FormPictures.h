#pragma once
// The picture fields of a record form: each control shows its field's picture (or the
// placeholder) and holds what the user did to it since the record was read: nothing, a new
// picture (these bytes) or cleared. A post writes a field only when its picture was replaced or
// cleared, with the new file's own bytes, so an untouched picture is never encoded again and a
// new record without a picture stores nothing.

#include "recordform/LaterMenu.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

namespace zel::db {
class DataSet;
}
namespace zel::ui {
class PictureBox;
}

class FormPictures : public QObject {
    Q_OBJECT
public:
    enum class Change { Unchanged, Replaced, Cleared };

    explicit FormPictures(QObject* parent = nullptr);

    // A picture control of the field, showing the placeholder while the field holds no picture.
    void add(zel::ui::PictureBox* box, const QString& field, const QImage& placeholder);
    QList<zel::ui::PictureBox*> controls() const;

    // A new picture for the control's field: the dataset goes into edit state (unless it is
    // inserting) and the field takes the bytes. False, changing nothing, when the bytes are no
    // picture or the record cannot be changed.
    bool replace(zel::ui::PictureBox* box, zel::db::DataSet& ds, const QByteArray& bytes);
    // No picture for the control's field (the field is emptied).
    bool clear(zel::ui::PictureBox* box, zel::db::DataSet& ds);
    Change change(const zel::ui::PictureBox* box) const;
    // The field of a control (empty for a control not added).
    QString fieldOf(const zel::ui::PictureBox* box) const;

    // Before a post: the replaced and cleared pictures into their fields.
    void writeInto(zel::db::DataSet& ds) const;
    // The record was read again (moved, cancelled, posted) or a new one starts: nothing changed.
    void reset();

private:
    struct Entry {
        QPointer<zel::ui::PictureBox> box;
        QString field;
        Change change = Change::Unchanged;
        QByteArray bytes;
    };
    Entry* entryOf(const zel::ui::PictureBox* box);
    bool startEdit(zel::db::DataSet& ds) const;

    QList<Entry> entries_;
};

class QAction;
class QMenu;
class TfrmMdiChildNew;

// The menu "PopupMenu_Pict" of the form's picture controls: scan, insert a picture file (within
// the import size limit), show it in the viewer, save it to a file, clear it. A picture counts as
// replaced only once its new bytes loaded: a cancelled or failed insert or scan keeps the stored
// one. Insert and clear need the right to change the record (the design twin has neither).
class FormPictureMenu : public QObject {
    Q_OBJECT
public:
    explicit FormPictureMenu(TfrmMdiChildNew& form);

    // The menu on a picture control's right click.
    void attach(zel::ui::PictureBox* box);

    void N32Click(zel::ui::PictureBox* box);         // 图像扫描
    void N5Click(zel::ui::PictureBox* box);          // 插入图像
    void DisplayPictClick(zel::ui::PictureBox* box); // 显示图像
    void N3Click(zel::ui::PictureBox* box);          // 保存图像
    void N7Click(zel::ui::PictureBox* box);          // 清除图像

    // Whether insert and clear may change the record now.
    bool mayChange() const;

    LaterMenu PopupMenu_Pict; // made when first wanted
    QAction* N32 = nullptr;
    QAction* N5 = nullptr;
    QAction* DisplayPict = nullptr;
    QAction* N3 = nullptr;
    QAction* N7 = nullptr;

private:
    // New bytes for the control's field; false (said to the user) when they are no picture.
    bool store(zel::ui::PictureBox* box, const QByteArray& bytes);

    TfrmMdiChildNew& form_;
    QPointer<zel::ui::PictureBox> current_;
};
