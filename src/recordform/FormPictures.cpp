#include "recordform/FormPictures.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/PictureBox.h"

using zel::db::DataSet;

FormPictures::FormPictures(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FormPictures"));
}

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
    if (!e || QImage::fromData(bytes).isNull())
        return false;
    zel::db::Field* f = ds.findField(e->field);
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
    f->setValue(QVariant());
    e->change = Change::Cleared;
    e->bytes.clear();
    return true;
}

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

void FormPictures::reset()
{
    for (Entry& e : entries_) {
        e.change = Change::Unchanged;
        e.bytes.clear();
    }
}
