/*
 * Keeps, for each picture control of a record form, what has been done to its picture since the
 * record was read, and runs the context menu that does it. Insert, scan and viewer commands end in
 * store(), which hands the bytes to replace(); clearing goes straight to clear(). Both put the
 * dataset into edit state, set the field and note the change in the control's entry. writeInto()
 * belongs before the post, as it carries the noted changes into the fields, and reset() after it,
 * as it forgets them. The menu is shared by the controls, so attach() records the clicked one in
 * current_ before showing it.
 */
#include "recordform/FormPictures.h"

#include "library/core/FileError.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/records/FileFields.h"
#include "library/store/FileUtils.h"
#include "platform/base/PictureLimits.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/PictureBox.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFieldClicks.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FieldClicks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QSaveFile>

using zel::db::DataSet;

FormPictures::FormPictures(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FormPictures"));
}

// The entry holds the control weakly, so a control destroyed early leaves a null pointer, which
// controls() skips. Adding the same control twice is not checked: the lookups would then find the
// first entry.
void FormPictures::add(zel::ui::PictureBox* box, const QString& field, const QImage& placeholder)
{
    box->setPlaceholder(placeholder);
    entries_.append(Entry{box, field, Change::Unchanged, {}});
}

QList<zel::ui::PictureBox*> FormPictures::controls() const
{
    QList<zel::ui::PictureBox*> list;
    for (const Entry& e : entries_)
        if (e.box)
            list << e.box;
    return list;
}

FormPictures::Entry* FormPictures::entryOf(const zel::ui::PictureBox* box)
{
    for (Entry& e : entries_)
        if (e.box == box)
            return &e;
    return nullptr;
}

FormPictures::Change FormPictures::change(const zel::ui::PictureBox* box) const
{
    for (const Entry& e : entries_)
        if (e.box == box)
            return e.change;
    return Change::Unchanged;
}

QString FormPictures::fieldOf(const zel::ui::PictureBox* box) const
{
    for (const Entry& e : entries_)
        if (e.box == box)
            return e.field;
    return {};
}

// True only when the dataset ends up editing or inserting. A dataset that is browsing is switched
// to edit first, but not when it is empty, since there is no record to change. A record already
// being edited or inserted is left as it is.
bool FormPictures::startEdit(DataSet& ds) const
{
    if (!ds.isActive())
        return false;
    if (ds.state() == DataSet::State::Browse) {
        if (ds.isEmpty())
            return false;
        ds.edit();
    }
    return ds.state() == DataSet::State::Edit || ds.state() == DataSet::State::Insert;
}

bool FormPictures::replace(zel::ui::PictureBox* box, DataSet& ds, const QByteArray& bytes)
{
    Entry* e = entryOf(box);
    if (!e)
        return false;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // The size is read from the picture's header before any pixels are decoded, so a small
        // file that declares a huge picture is refused before memory is taken for it. Only then is
        // it decoded in full, which catches truncated or damaged data.
        if (!zel::pictures::pixelsAllowed(reader.size(), bytes.size()) || reader.read().isNull())
            return false;
    }
    zel::db::Field* f = ds.findField(e->field);
    // The edit state comes last of the checks, so refused bytes or a missing field never leave the
    // record in edit state.
    if (!f || !startEdit(ds))
        return false;
    f->setAsBytes(bytes);
    e->change = Change::Replaced;
    e->bytes = bytes;
    return true;
}

bool FormPictures::clear(zel::ui::PictureBox* box, DataSet& ds)
{
    Entry* e = entryOf(box);
    if (!e)
        return false;
    zel::db::Field* f = ds.findField(e->field);
    if (!f || !startEdit(ds))
        return false;
    // A null value is stored, not an empty byte array. The kept bytes are dropped too, as
    // writeInto() needs only the Cleared mark to empty the field again.
    f->setValue(QVariant());
    e->change = Change::Cleared;
    e->bytes.clear();
    return true;
}

// replace() and clear() have set the field already. Writing it again from the entry makes the post
// carry the noted change even if the field was given another value in between. Untouched pictures
// are skipped and their fields not assigned. The entries stay as they are, so calling this twice
// does no harm.
void FormPictures::writeInto(DataSet& ds) const
{
    for (const Entry& e : entries_) {
        if (e.change == Change::Unchanged)
            continue;
        if (zel::db::Field* f = ds.findField(e.field)) {
            if (e.change == Change::Replaced)
                f->setAsBytes(e.bytes);
            else
                f->setValue(QVariant());
        }
    }
}

// Forgets the notes only: neither the dataset nor the pictures shown by the controls are touched.
void FormPictures::reset()
{
    for (Entry& e : entries_) {
        e.change = Change::Unchanged;
        e.bytes.clear();
    }
}

// ---- FormPictureMenu ----

using namespace zel;

namespace {

// The writable picture formats by file suffix.
const char* pictureWriteFormat(const QString& suffix)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return "JPG";
    if (s == QLatin1String("png"))
        return "PNG";
    if (s == QLatin1String("bmp"))
        return "BMP";
    // GIF ends here as well: Qt reads that format but has no writer for it. N3Click() takes null
    // as "cannot be encoded".
    return nullptr;
}

// Unlike pictureWriteFormat() this knows GIF, so a stored GIF can still be saved as "a.gif" by
// copying its bytes, although no picture can be encoded as one.
zel::PictureFormat pictureFormatOfSuffix(const QString& suffix)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return zel::PictureFormat::Jpeg;
    if (s == QLatin1String("png"))
        return zel::PictureFormat::Png;
    if (s == QLatin1String("bmp"))
        return zel::PictureFormat::Bmp;
    if (s == QLatin1String("gif"))
        return zel::PictureFormat::Gif;
    return zel::PictureFormat::None;
}

} // namespace

FormPictureMenu::FormPictureMenu(TfrmMdiChildNew& form)
    : QObject(&form), PopupMenu_Pict(&form, QStringLiteral("PopupMenu_Pict")), form_(form)
{
    setObjectName(QStringLiteral("PictureMenu"));
    auto add = [this](const char* name, const QString& text, void (FormPictureMenu::*command)(zel::ui::PictureBox*)) {
        QAction* a = PopupMenu_Pict.add(this, name, text);
        // The command gets the control that was last right-clicked. current_ is a weak pointer, so
        // nothing runs when that control has been destroyed while the menu was open.
        connect(a, &QAction::triggered, this, Guarded([this, command] {
                    if (current_)
                        (this->*command)(current_);
                }));
        return a;
    };
    N32 = add("N32", QStringLiteral("图像扫描"), &FormPictureMenu::N32Click);
    N5 = add("N5", QStringLiteral("插入图像"), &FormPictureMenu::N5Click);
    DisplayPict = add("DisplayPict", QStringLiteral("显示图像"), &FormPictureMenu::DisplayPictClick);
    PopupMenu_Pict.addSeparator();
    N3 = add("N3", QStringLiteral("保存图像"), &FormPictureMenu::N3Click);
    PopupMenu_Pict.addSeparator();
    N7 = add("N7", QStringLiteral("清除图像"), &FormPictureMenu::N7Click);
}

void FormPictureMenu::attach(zel::ui::PictureBox* box)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
        current_ = box;
        // The state is worked out on each opening, because the rights, the form's mode and the
        // picture may have changed since the last one. Clearing needs both the right to change and
        // a picture to clear; saving needs only the picture.
        const bool change = mayChange();
        N32->setEnabled(change);
        N5->setEnabled(change);
        N7->setEnabled(change && !box->showsPlaceholder());
        N3->setEnabled(!box->showsPlaceholder());
        PopupMenu_Pict.menu()->popup(box->mapToGlobal(at));
    });
}

// Query mode and an open designer rule out changes whatever the kind of form. After that the kind
// decides: a record form asks the modify right, the display twin only whether it is a read-only
// view. The commands ask again themselves, since they are public and can be called without the
// menu.
bool FormPictureMenu::mayChange() const
{
    if (form_.context().queryMode || (form_.Designer && form_.Designer->InDesignMode))
        return false;
    switch (form_.Config.fileCommands) {
    case zel::form::FormKind::Record:
        return form_.Buttons.modify;
    case zel::form::FormKind::Design:
        return false;
    case zel::form::FormKind::Display:
        return !form_.ReadOnlyView;
    }
    return false;
}

bool FormPictureMenu::store(zel::ui::PictureBox* box, const QByteArray& bytes)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (!ds || !form_.Pictures)
        return false;
    if (!form_.Pictures->replace(box, *ds, bytes)) {
        zel::ShowMessageBox(QStringLiteral("文件不是可以显示的图片（JPEG、PNG、BMP或GIF），图像没有改变。"),
                            zel::MessageIcon::Warning);
        return false;
    }
    return true;
}

void FormPictureMenu::N5Click(zel::ui::PictureBox* box)
{
    if (!mayChange() || !form_.FieldClicks)
        return;
    const QString path = form_.FieldClicks->chooseOpenFile(QStringLiteral("选择图片"),
                                                           QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif)"));
    if (path.isEmpty())
        return;
    // The display twin takes pictures of any size.
    if (form_.Config.fileCommands != zel::form::FormKind::Display) {
        try {
            int limitKB = 0;
            if (!zel::FileWithinImportLimit(path, &limitKB)) {
                // The message gives the file's size in whole KB, rounded down: 1,536 bytes count
                // as 1.
                zel::ShowMessageBox(zel::PictureLimitMessage(limitKB, QFileInfo(path).size() / 1024),
                                    zel::MessageIcon::Question);
                return;
            }
        } catch (const zel::FileError& e) {
            zel::ShowMessageBox(e.message(), zel::MessageIcon::Warning);
            return;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        zel::ShowMessageBox(QStringLiteral("无法打开文件 '%1': %2").arg(path, file.errorString()),
                            zel::MessageIcon::Warning);
        return;
    }
    store(box, file.readAll());
}

void FormPictureMenu::DisplayPictClick(zel::ui::PictureBox* box)
{
    if (!form_.FieldClicks)
        return;
    QByteArray bytes;
    // The viewer gets a null image in place of the placeholder, so the placeholder is not taken
    // for the field's own picture.
    const QImage shown = box->showsPlaceholder() ? QImage() : box->picture();
    if (!form_.FieldClicks->showPicture(shown, zel::form::PictureCaption(box->toolTip()), bytes) || bytes.isEmpty())
        return;
    if (form_.context().queryMode || form_.ReadOnlyView)
        return;
    store(box, bytes);
}

void FormPictureMenu::N3Click(zel::ui::PictureBox* box)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (box->showsPlaceholder() || !ds || !form_.FieldClicks || !form_.Pictures)
        return;
    const QString field = form_.Pictures->fieldOf(box);
    const zel::db::Field* f = field.isEmpty() ? nullptr : ds->findField(field);
    const QByteArray stored = f ? f->asBytes() : QByteArray();
    const bool display = form_.Config.fileCommands == zel::form::FormKind::Display;
    const QString filter = display ? QStringLiteral("位图 (*.bmp)")
                                   : QStringLiteral("JPEG 图像 (*.jpg *.jpeg);;PNG 图像 (*.png);;位图 (*.bmp)");
    QString path = form_.FieldClicks->chooseSaveFile(filter, QString());
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the default one, so "photo" becomes "photo.jpg", or
    // "photo.bmp" in the display twin. This must come before the suffix is read, as the suffix
    // selects the format.
    if (QFileInfo(path).suffix().isEmpty())
        path += display ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    const QString suffix = QFileInfo(path).suffix();
    // The stored bytes are written as they are when they already have the format the name
    // says; otherwise the picture is encoded in that format.
    QSaveFile file(path);
    bool written = false;
    // A stored PNG saved as "a.png" is copied byte for byte and loses nothing; saved as "a.jpg" it
    // is decoded and encoded anew.
    if (!stored.isEmpty() && DetectPictureFormat(stored) == pictureFormatOfSuffix(suffix)) {
        // QSaveFile writes to a temporary file and puts it in place of the target only on
        // commit(). When a step fails the chain stops before that, and an existing file of that
        // name keeps its content.
        written = file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size() && file.commit();
    } else if (const char* format = pictureWriteFormat(suffix)) {
        // Without stored bytes the picture is taken from the control itself.
        const QImage picture = stored.isEmpty() ? box->picture() : zel::DecodePicture(stored);
        written = file.open(QIODevice::WriteOnly) && picture.save(&file, format) && file.commit();
    } else {
        zel::ShowMessageBox(QStringLiteral("图像只能保存为 JPG、PNG 或 BMP 文件。"), zel::MessageIcon::Warning);
        return;
    }
    if (!written)
        zel::ShowMessageBox(QStringLiteral("文件【%1】不能写入。").arg(path), zel::MessageIcon::Warning);
}

void FormPictureMenu::N7Click(zel::ui::PictureBox* box)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (!mayChange() || !ds || !form_.Pictures)
        return;
    form_.Pictures->clear(box, *ds);
}

void FormPictureMenu::N32Click(zel::ui::PictureBox* box)
{
    if (!mayChange() || !form_.FieldClicks)
        return;
    QString jpegPath;
    const ScanOutcome outcome = form_.FieldClicks->scan(jpegPath);
    if (outcome == ScanOutcome::Cancelled)
        return;
    QByteArray bytes;
    if (outcome == ScanOutcome::Scanned) {
        QFile file(jpegPath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // Closed before it is removed, because Windows does not delete a file that is still open.
        file.close();
        QFile::remove(jpegPath);
    }
    // No scanner, or nothing came of the scan: the viewer (with its camera) instead.
    if (zel::DecodePicture(bytes).isNull()) {
        DisplayPictClick(box);
        return;
    }
    store(box, bytes);
}
