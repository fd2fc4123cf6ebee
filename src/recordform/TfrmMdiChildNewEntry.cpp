// Entering records in the record form: the record-entry rules on the form's own query, the
// form's picture and attachment controls, and the handler that follows every change of the
// record (buttons, counter, coded combos, title rules, attachment texts).

#include "recordform/FormCustomerRules.h"
#include "recordform/TfrmMdiChildNew.h"

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Settings.h"
#include "library/records/FileFields.h"
#include "library/records/RecordRules.h"
#include "library/records/TitleRules.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/RecordNavigator.h"
#include "recordform/FormLookups.h"
#include "recordform/FormPictures.h"
#include "recordform/RecordFormServices.h"

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>

using namespace zel;
using zel::db::DataSet;
using zel::db::Field;
using zel::form::ElementKind;

namespace {

// The placeholder drawn when the program folder has no picture for it.
QImage drawnPlaceholder()
{
    QImage image(151, 150, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&image);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // An outline one pixel wide reaches one pixel past the rectangle's size, so the rectangle is
    // shrunk by one each way: 150 x 149 here draws over columns 0 to 150 and rows 0 to 149, and
    // the right and bottom edges stay inside the image.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("无图像"));
    return image;
}

// A file that is missing or cannot be read gives a null image, which callers test with isNull() to
// choose their fallback.
QImage pictureFile(const QString& path)
{
    QImage image;
    if (QFile::exists(path))
        image.load(path);
    return image;
}

// The numbers of the applications that number their records by day or by month.
bool numbersByCaption(const QString& caption)
{
    for (const char* c : {"借阅登记", "领用申请", "礼品领用登记", "礼品领用审批", "设备故障事故"})
        if (caption == QString::fromUtf8(c))
            return true;
    return false;
}

} // namespace

// Image1 is taken from the first source that gives a picture: the application's own photo, the
// common one, then the drawn one, so it is not null afterwards. ImageEWM has no such fallback and
// may stay null.
void TfrmMdiChildNew::loadPlaceholders()
{
    const QString images = ProgramDir + QStringLiteral("web/images/");
    Image1 = pictureFile(images + AppCaption + QStringLiteral("photo.jpg"));
    if (Image1.isNull())
        Image1 = pictureFile(images + QStringLiteral("photo.jpg"));
    if (Image1.isNull())
        Image1 = drawnPlaceholder();
    ImageEWM = context_.title == QStringLiteral("装备台帐") ? pictureFile(images + QStringLiteral("ewm.bmp"))
                                                            : QImage();
}

void TfrmMdiChildNew::attachEntryRules()
{
    // Pictures and Rules are made anew on each call; RebuildFormControls deletes the old ones
    // before it calls this again.
    Pictures = new FormPictures(this);
    // The form's picture and attachment controls, in field order.
    QList<qsizetype> controls;
    // ElementWidgets and PlannedElements run in parallel, so one index serves both. A widget
    // deleted since leaves a null entry, and elements without a field have a negative index; both
    // are passed over.
    for (qsizetype i = 0; i < ElementWidgets.size(); ++i)
        if (ElementWidgets[i] && PlannedElements[i].fieldIndex >= 0)
            controls << i;
    // Stable, so several controls of one field keep their order in the plan: field indexes 4, 1, 4
    // at positions 0, 1, 2 give positions 1, 0, 2.
    std::stable_sort(controls.begin(), controls.end(), [this](qsizetype a, qsizetype b) {
        return PlannedElements[a].fieldIndex < PlannedElements[b].fieldIndex;
    });
    MoreChoiceFields.clear();
    for (const qsizetype i : std::as_const(controls)) {
        QWidget* w = ElementWidgets[i];
        const zel::form::LayoutElement& e = PlannedElements[i];
        if (auto* box = qobject_cast<zel::ui::PictureBox*>(w); box && e.kind == ElementKind::FieldPicture) {
            // Image1 stays set once loaded, so further picture fields and later rebuilds do not
            // read the files again.
            if (Image1.isNull())
                loadPlaceholders(); // for a form with picture fields
            Pictures->add(box, e.field, e.field == QStringLiteral("二维码") ? ImageEWM : Image1);
        }
        // The list is only added to here; RebuildFormControls empties it together with the
        // controls.
        if (auto* edit = qobject_cast<zel::ui::AttachmentEdit*>(w))
            AttachmentEdits << edit;
        if (e.moreChoices && !MoreChoiceFields.contains(e.field, Qt::CaseInsensitive))
            MoreChoiceFields << e.field;
    }

    RecordRulesOptions o;
    o.insertAtEnd = true;
    o.approvalDate = false;
    o.firstNumberAsStored = false;
    o.wholeFilterValues = true;
    o.ageAndSeniority = true;
    // Needs the loop above to have finished, as it collects these names.
    o.moreChoiceFields = MoreChoiceFields;
    o.qrPicture = [](const QString& text) { return QRCodeBitmapData(text, 2, 3, 0, 0xFFFFFF); };
    // A field with a computed default takes the text its field object computes.
    o.computedText = [](DataSet& ds, const QString& name) {
        // An unknown field, or one without a getText handler, gives an empty text.
        Field* f = ds.findField(name);
        return f && f->getText ? f->getText(*f) : QString();
    };
    // The title is captured by value: a later change of context_.title does not reach these rules.
    o.titleRules = [title = context_.title](DataSet& ds) { RunFormTitleComputations(title, ds); };
    // The callbacks hold this raw pointer rather than reading the member, so Rules has to be
    // deleted before Pictures, as RebuildFormControls does.
    FormPictures* pictures = Pictures;
    o.writePictures = [pictures](DataSet& ds) { pictures->writeInto(ds); };
    o.resetPictures = [pictures](DataSet&) { pictures->reset(); };
    // An answer other than Yes counts as a refusal.
    o.ask = [this](const QString& text) { return askQuestion(text, false) == zel::form::Answer::Yes; };
    switch (Config.entryRules) {
    case zel::form::EntryRules::All:
        break;
    case zel::form::EntryRules::RequiredAndUnique:
        o.checksOnly = true;
        break;
    case zel::form::EntryRules::Display:
        o.refuseNewRecords = true;
        o.qrCode = false;
        // Replaces the title callback set above with an empty one, so it must come after that
        // assignment.
        o.titleRules = {};
        break;
    }
    Rules = new RecordRules(RulesContextOf(context_), o, this);
    Rules->setObjectName(QStringLiteral("RecordRules"));
    Rules->attach(*Query1);

    // The applications numbering their records by day or month give their numbers after the
    // rules' own.
    if (Config.entryRules == zel::form::EntryRules::All && numbersByCaption(AppCaption)) {
        const QString caption = AppCaption;
        const QString title = context_.title;
        Query1->onNewRecord.add(this, [this, caption, title](DataSet& ds) {
            // Read for each new record, so a changed setting applies without reopening the form; 7
            // is used when the title has no entry.
            const zel::text::IniFile view(settings::viewFilePath());
            const int loanDays = view.readInteger(title, QStringLiteral("应归还时间"), 7);
            RunTitleNumbering(caption, ds, context_.autoAddFields, loanDays, CurrentDate());
        });
    }
}

void TfrmMdiChildNew::SetLookupSelectedValue(const QString& value)
{
    // Without rules, as before attachEntryRules has run, the value is dropped and not kept for
    // later.
    if (Rules)
        Rules->context().lookupValue = value;
}

void TfrmMdiChildNew::DataSource1DataChange()
{
    if (!Activated)
        return;
    DataSet* ds = dataSet();
    const bool active = ds && ds->isActive();
    const bool hasRecords = active && !ds->isEmpty();
    const bool editing = ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
    btnDel->setEnabled(hasRecords);
    btnModi->setEnabled(hasRecords);
    btnPrint->setEnabled(hasRecords);
    btnSave->setEnabled(editing);
    btnCan->setEnabled(editing);
    btnRefresh->setEnabled(active && !editing); // a refresh would drop the values typed
    // With no data set, active is false and the test ends there, so ds is not dereferenced.
    DBNavigator2->setEnabled(!active || ds->state() == DataSet::State::Browse);
    // The record is as stored again (moved, posted or cancelled): no picture waits for a post.
    if (!editing && Pictures)
        Pictures->reset();

    if (active) {
        const QString count = QString::number(ds->recordCount());
        const int recNo = ds->recNo();
        // A negative record number means no position to show: with 12 records, -1 shows "记录数:12"
        // and 3 shows "3/12".
        showCounter(recNo < 0 ? QStringLiteral("记录数:") + count : QString::number(recNo) + QLatin1Char('/') + count);
        if (context_.recordHints.isEmpty())
            context_.recordHints = QStringLiteral("记录数");
        RecordNumber = context_.recordHints + QLatin1Char(':') + count;
    }
    // Skipped only while an existing record is being edited; an insert and a closed data set still
    // refresh the names.
    if (Lookups && !(active && ds->state() == DataSet::State::Edit))
        Lookups->showCodedNames();

    // Title rules of the customer applications.
    if (CustomerRules)
        CustomerRules->followRecord();

    // CallerDataSet is tested first because two null pointers would otherwise compare equal.
    if (StandaloneBrowse || (CallerDataSet && ds == CallerDataSet))
        showAttachmentTexts();
}

void TfrmMdiChildNew::showAttachmentTexts()
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    const bool modifyVisible = Buttons.modify;
    for (const QPointer<zel::ui::AttachmentEdit>& edit : std::as_const(AttachmentEdits)) {
        // The list holds guarded pointers, which turn null when their control is deleted.
        if (!edit)
            continue;
        const Field* blob = ds->findField(edit->fieldName());
        const Field* ext = ds->findField(AttachmentExtensionField(edit->fieldName()));
        // Both the content field and its extension field are needed; without either, the edit
        // keeps its present text.
        if (!blob || !ext)
            continue;
        // With no records there is no current value to judge, so an empty data set counts as
        // having no attachment.
        const bool none = ds->isEmpty() || blob->isNull();
        edit->setText(AttachmentEditText(none, ext->asString().trimmed(), modifyVisible));
    }
}
