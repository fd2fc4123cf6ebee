/*
 * Brings rows from Excel, CSV, Access, library and dBase or Paradox files into the dataset of a
 * table window. InstallImport hooks the commands up; importData settles a pending edit, gets a
 * file name and passes it through ImportFileIntoWindow to importFile, which opens the source, lets
 * a dialog pick the table and hands the rows to the record library. The dialogs answer through two
 * channels: the table name is their return value, while the mode and the key field travel in the
 * window's context, which importFile reads afterwards. Two window flags, ImportWriting and
 * ImportInProgress, decide which level refreshes the grouping tree. The batch return of loaned
 * equipment is a separate path that reuses the file dialog, the source opening and the Access
 * chooser.
 */
#include "tablewindow/ImportWindow.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryFileSource.h"
#include "library/output/CsvExchange.h"
#include "library/output/ExcelOutput.h"
#include "library/records/CustomerRules.h"
#include "library/records/ImportRows.h"
#include "platform/base/PictureLimits.h"
#include "platform/db/DataSet.h"
#include "platform/sources/ExternalTable.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/WorkProgress.h"
#include "tablewindow/EquipmentImportCheck.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringConverter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

using zel::sources::ExternalTable;

using namespace zel;

// When set, it replaces the whole file dialog in chooseFile. An empty result means the user gave
// up, and the command then ends without a message.
std::function<QString(TfrmDBGrid&)> ChooseImportFileHook;
// Stands in for chooseAccessTable in both importFile and batchReturn. A replacement has to put
// importMode and importKey into the window's context itself, because importFile takes them from
// there and gets only the table name back.
ChooseSourceTableFn ChooseAccessTableHook;
// Stands in for previewExcelImport under the same contract: the sheet name is returned, empty for
// cancel, and the mode and key go through the context.
ChooseSourceTableFn PreviewExcelImportHook;

namespace {

// The index is the mode: the radio buttons get the same numbers as their ids, and the checked id
// is stored as importMode. 0 imports, 1 appends and updates, 2 only updates, so the order must not
// change. Modes above 0 need a key field.
const char* const ModeTexts[] = {"数据导入", "追加+更新", "仅更新"};
constexpr int PreviewPicture = 48; // pixels of a picture cell in a preview

// The text of a file column's cell whose companion extension column names a file that is not a
// picture: "包含附件:" and the extension in brackets when the cell holds the file, "无附件" when
// it is empty; empty text when the cell is to show its picture (a picture extension or none).
QString attachmentText(const QVariant& data, const QVariant& extension, bool hasCompanion)
{
    if (!hasCompanion)
        return {};
    // The comparison expects the leading dot, in either letter case: ".jpg" becomes ".JPG" and
    // gives no note. ".pdf" with data gives "包含附件:(.pdf)". A companion column with an empty
    // extension still gives a note, "包含附件:" without brackets when the cell holds bytes.
    const QString ext = extension.toString().trimmed();
    const QString upper = ext.toUpper();
    if (upper == u".BMP" || upper == u".JPG" || upper == u".JPGE")
        return {};
    // A value that is present but zero bytes long counts as no attachment, just like null.
    const bool holds = data.isValid() && !data.isNull() && !data.toByteArray().isEmpty();
    if (!holds)
        return QStringLiteral("无附件");
    return ext.isEmpty() ? QStringLiteral("包含附件:") : QStringLiteral("包含附件:(%1)").arg(ext);
}

bool isFileColumn(const zel::sources::ExternalColumn& c)
{
    return c.type == zel::db::FieldType::Blob || c.type == zel::db::FieldType::Graphic;
}

// Fills a read-only preview grid with the first rows of a table (rows with an even record
// number shaded); gives the row count. A file column shows its picture in small, or what its
// companion extension column ("<name>kzm") says of an attachment that is not a picture.
int fillPreview(QTableWidget* grid, ExternalTable& table, const QStringList& onlyColumns = {})
{
    const auto columns = table.columns();
    // Grid column c shows source column shown[c], and companion runs parallel to shown. With the
    // columns photo, photokzm and name and no filter, shown is 0, 1, 2 and companion is 1, -1, -1.
    QList<int> shown;
    QList<int> companion; // per shown column: its extension column, -1 without one
    QStringList heads;
    for (int i = 0; i < columns.size(); ++i) {
        // An empty filter means every column, so a sheet that matches none of the window's
        // captions is still previewed in full.
        if (!onlyColumns.isEmpty() && !onlyColumns.contains(columns[i].name))
            continue;
        shown << i;
        heads << columns[i].name;
        int ext = -1;
        // The companion is looked up among all source columns, not just the shown ones, so the
        // attachment note still works when the filter hides the extension column.
        if (isFileColumn(columns[i]))
            for (int j = 0; j < columns.size(); ++j)
                if (columns[j].name.compare(columns[i].name + QStringLiteral("kzm"), Qt::CaseInsensitive) == 0)
                    ext = j;
        companion << ext;
    }
    // QTableWidget::clear drops the cells and headers but keeps the dimensions, so the row count
    // is set to 0 separately before rows of the new table are inserted.
    grid->clear();
    grid->setColumnCount(int(shown.size()));
    grid->setHorizontalHeaderLabels(heads);
    grid->setRowCount(0);
    int rows = 0;
    bool pictures = false;
    auto cursor = table.rows();
    while (cursor->next()) {
        // Only the first 1000 rows get cells, which bounds the widgets built for a large file, but
        // the cursor runs on to the end. A table of 2500 rows shows 1000 and returns 2500; the
        // callers display that figure and use it to enable the import button.
        if (rows < 1000) {
            grid->insertRow(rows);
            for (int c = 0; c < shown.size(); ++c) {
                const QVariant v = cursor->value(shown[c]);
                auto* item = new QTableWidgetItem;
                // A byte array in a column of another type is treated as a file cell too. Its
                // companion is -1, so it never gets an attachment note and goes straight to the
                // attempt at a picture.
                if (isFileColumn(columns[shown[c]]) || v.typeId() == QMetaType::QByteArray) {
                    const int ext = companion[c];
                    const QString note = attachmentText(v, ext >= 0 ? cursor->value(ext) : QVariant(), ext >= 0);
                    QImage image;
                    if (v.isValid() && note.isEmpty()) {
                        const QByteArray bytes = v.toByteArray();
                        QBuffer buffer;
                        buffer.setData(bytes);
                        QImageReader reader(&buffer);
                        // QImageReader::size takes the dimensions without decoding the picture, so
                        // the limit is tested before memory for the pixels is spent. A refused
                        // picture leaves the image null and the cell blank.
                        if (zel::pictures::pixelsAllowed(reader.size(), bytes.size()))
                            image = reader.read();
                    }
                    if (!note.isEmpty()) {
                        item->setText(note);
                    } else if (!image.isNull()) {
                        // Bitmap, JPEG or any picture Qt reads; bytes that are none show nothing.
                        item->setData(Qt::DecorationRole,
                                      QPixmap::fromImage(image.scaled(PreviewPicture, PreviewPicture,
                                                                      Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                        // The size is that of the stored picture; only the icon was scaled down.
                        item->setToolTip(QStringLiteral("图片 %1×%2").arg(image.width()).arg(image.height()));
                        pictures = true;
                    }
                } else {
                    item->setText(v.toString());
                }
                // rows counts from 0, so the shaded rows are 1, 3, 5, which are records 2, 4, 6 as
                // the user counts them.
                if (rows % 2 == 1)
                    item->setBackground(QColor(0xF6, 0xF6, 0xF6));
                grid->setItem(rows, c, item);
            }
        }
        ++rows;
    }
    // Rows grow to 52 pixels, the 48 of the icon plus 4, only once a picture was really decoded;
    // attachment notes alone keep the text height.
    if (pictures) {
        grid->setIconSize(QSize(PreviewPicture, PreviewPicture));
        grid->verticalHeader()->setDefaultSectionSize(PreviewPicture + 4);
    }
    return rows;
}

// The radio group "导入模式" with its three items, item 0 checked.
QButtonGroup* addModes(QDialog* dialog, QBoxLayout* layout)
{
    auto* group = new QButtonGroup(dialog);
    auto* box = new QHBoxLayout;
    box->addWidget(new QLabel(QStringLiteral("导入模式"), dialog));
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(ModeTexts[i]), dialog);
        // The id given here comes back from checkedId and idClicked and is stored as the import
        // mode.
        group->addButton(b, i);
        box->addWidget(b);
    }
    group->button(0)->setChecked(true);
    layout->addLayout(box);
    return group;
}

// TfrmAccessTable: the tables of an Access or library file, a preview, the mode and the key.
QString chooseAccessTable(TfrmDBGrid& window, zel::sources::ExternalSource& source, const QString& file)
{
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("TfrmAccessTable"));
    dialog.setWindowTitle(QStringLiteral("数据导入"));
    dialog.resize(760, 520);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("数据库文件导入及更新"), &dialog));
    auto* split = new QHBoxLayout;
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListBox1"));
    list->addItems(source.tableNames());
    list->setMaximumWidth(220);
    auto* preview = new QTableWidget(&dialog);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* previewLabel = new QLabel(QStringLiteral("数据预览"), &dialog);
    auto* right = new QVBoxLayout;
    right->addWidget(previewLabel);
    right->addWidget(preview);
    split->addWidget(list);
    split->addLayout(right, 1);
    layout->addLayout(split, 1);
    QButtonGroup* modes = addModes(&dialog, layout);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("唯一性字段"), &dialog));
    auto* key = new QComboBox(&dialog);
    key->setObjectName(QStringLiteral("ComboBox1"));
    key->setEditable(true);
    key->setToolTip(QStringLiteral("更新模式时指定"));
    key->setEnabled(false);
    keyRow->addWidget(key, 1);
    layout->addLayout(keyRow);
    auto* status = new QLabel(QStringLiteral("选中数据表进行数据导入操作"), &dialog);
    layout->addWidget(status);
    auto* buttons = new QHBoxLayout;
    auto* importButton = new QPushButton(QStringLiteral("数据导入"), &dialog);
    importButton->setObjectName(QStringLiteral("BitBtn1"));
    importButton->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    QString chosen;
    // The former choice is dropped and the button disabled before anything is read, and chosen is
    // set only after the preview succeeded. A table that fails to read therefore leaves nothing
    // that could be imported. The lambda captures locals by reference, which holds because the
    // modal exec ends before this function returns.
    QObject::connect(list, &QListWidget::currentTextChanged, &dialog, Guarded([&](const QString& name) {
                         chosen.clear();
                         importButton->setEnabled(false);
                         try {
                             auto table = source.table(name);
                             const int rows = fillPreview(preview, *table);
                             previewLabel->setText(QStringLiteral("数据预览(%1)").arg(rows));
                             key->clear();
                             for (const auto& c : table->columns())
                                 key->addItem(c.name);
                             // A combo box selects its first item by itself when filled from
                             // empty. Resetting it forces a deliberate choice, so the first column
                             // is not taken as the key by accident; a key picked for the previous
                             // table is lost as well.
                             key->setCurrentIndex(-1);
                             chosen = name;
                             // A table without rows can be looked at but not imported.
                             importButton->setEnabled(rows > 0);
                         } catch (const std::exception& e) {
                             ShowMessageBox(zel::sources::readErrorText(e, file), MessageIcon::Error);
                         }
                     }));
    // idClicked answers the user's clicks only, not setChecked. The key box is therefore disabled
    // explicitly when it is built, to agree with mode 0 being checked at the start.
    QObject::connect(modes, &QButtonGroup::idClicked, &dialog, [&](int id) {
        key->setEnabled(id > 0);
        importButton->setText(QString::fromUtf8(ModeTexts[id]));
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(importButton, &QPushButton::clicked, &dialog, [&] {
        window.context().importMode = modes->checkedId();
        // The box is editable, so text of blanks alone has to count as no key. The return leaves
        // the dialog open with the focus on the box that needs an answer.
        if (window.context().importMode > 0 && key->currentText().trimmed().isEmpty()) {
            key->setFocus();
            ShowMessageBox(QStringLiteral("选择更新模式，请选择唯一性字段,再进行此操作!"), MessageIcon::Warning);
            return;
        }
        dialog.accept();
    });
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The key is written after a cancel as well; only the empty return value tells the caller that
    // nothing was chosen. A caller that must keep its context has to save and restore it, as
    // batchReturn does.
    window.context().importKey = key->currentText().trimmed();
    return ok ? chosen : QString();
}

// TfrmDatatimport: the Excel preview. The sheet named like the application, else the list of
// sheets; the key box keeps the captions that are columns of the sheet.
QString previewExcelImport(TfrmDBGrid& window, zel::sources::ExternalSource& source, const QString& file)
{
    const QString title = window.context().title;
    QStringList captions;
    for (int i = 0; i < window.FieldComboBox->count(); ++i)
        captions << window.FieldComboBox->itemText(i);
    // Cleared first so that a cancelled preview does not leave the key of an earlier import
    // behind. The final key is written after the dialog was accepted.
    window.context().importKey.clear();

    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("TfrmDatatimport"));
    dialog.setWindowTitle(QStringLiteral("导入数据预览【%1】").arg(title));
    dialog.resize(860, 600);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(QStringLiteral("EXCEL数据文件导入及更新"), &dialog);
    heading->setObjectName(QStringLiteral("AppLabel"));
    layout->addWidget(heading);
    auto* pages = new QTabWidget(&dialog);
    pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages, 1);

    // Page "待导入数据源": the sheet list (its own page "数据表名称"), the preview, the red panel
    // and the status line with the sheet and the file.
    auto* sourcePage = new QWidget(pages);
    auto* sourceLayout = new QVBoxLayout(sourcePage);
    auto* split = new QHBoxLayout;
    auto* listPages = new QTabWidget(sourcePage);
    listPages->setMaximumWidth(200);
    auto* list = new QListWidget(listPages);
    list->setObjectName(QStringLiteral("ListBox1"));
    listPages->addTab(list, QStringLiteral("数据表名称"));
    auto* preview = new QTableWidget(sourcePage);
    preview->setObjectName(QStringLiteral("DBGrid1"));
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    split->addWidget(listPages);
    split->addWidget(preview, 1);
    sourceLayout->addLayout(split, 1);
    auto* error = new QLabel(QStringLiteral("选择数据源，无对应的导入数据项"), sourcePage);
    error->setObjectName(QStringLiteral("PanelError"));
    error->setStyleSheet(QStringLiteral("background:red;color:white;padding:4px"));
    error->hide();
    sourceLayout->addWidget(error);
    auto* sheetStatus = new QLabel(sourcePage);
    sheetStatus->setObjectName(QStringLiteral("SheetStatus"));
    sourceLayout->addWidget(sheetStatus);
    pages->addTab(sourcePage, QStringLiteral("待导入数据源"));

    // Page "格式说明": the application's picture "web/images/<title>.jpg" when there is one.
    auto* formatPage = new QScrollArea(pages);
    auto* picture = new QLabel(formatPage);
    picture->setObjectName(QStringLiteral("FormatPicture"));
    picture->setAlignment(Qt::AlignCenter);
    const QString picturePath = ProgramDir + QStringLiteral("web/images/") + title + QStringLiteral(".jpg");
    if (QFileInfo(picturePath).isFile())
        picture->setPixmap(QPixmap(picturePath));
    formatPage->setWidget(picture);
    formatPage->setWidgetResizable(true);
    pages->addTab(formatPage, QStringLiteral("格式说明"));

    auto* modePanel = new QWidget(&dialog);
    modePanel->setObjectName(QStringLiteral("ModalPanel"));
    auto* modeLayout = new QVBoxLayout(modePanel);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    auto* modeBox = new QWidget(modePanel);
    modeBox->setObjectName(QStringLiteral("RadioGroup1"));
    auto* modes = new QButtonGroup(&dialog);
    {
        auto* box = new QHBoxLayout(modeBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new QLabel(QStringLiteral("导入模式"), modeBox));
        for (int i = 0; i < 3; ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(ModeTexts[i]), modeBox);
            modes->addButton(b, i);
            box->addWidget(b);
        }
        modes->button(0)->setChecked(true);
        box->addWidget(new QLabel(QStringLiteral("唯一性字段"), modeBox));
        modeLayout->addWidget(modeBox);
    }
    auto* key = new QComboBox(&dialog);
    key->setObjectName(QStringLiteral("ComboBox1"));
    key->setToolTip(QStringLiteral("更新模式时指定，出现与该字段相同的内容时，记录进行更新操作"));
    key->setEnabled(false);
    // Adding the box to this layout makes modeBox its parent. Hiding modePanel or disabling
    // modeBox therefore takes the key box along with the radio buttons.
    modeBox->layout()->addWidget(key);
    layout->addWidget(modePanel);
    auto* status = new QLabel(&dialog);
    status->setText(QStringLiteral(
        "系统提供数据导入、追加+更新和仅更新三种模式。选中更新模式时，系统已存在相关联数据时，只对其内容进行更新。"));
    status->setWordWrap(true);
    layout->addWidget(status);
    auto* buttons = new QHBoxLayout;
    auto* onlyModule = new QCheckBox(QStringLiteral("仅显示模块包含的数据项"), &dialog);
    onlyModule->setObjectName(QStringLiteral("CheckBox"));
    buttons->addWidget(onlyModule);
    buttons->addStretch(1);
    auto* emptyTemplate = new QPushButton(QStringLiteral("空模板"), &dialog);
    emptyTemplate->setObjectName(QStringLiteral("BitBtn3"));
    emptyTemplate->setToolTip(QStringLiteral("生产空的数据导入模板"));
    auto* importButton = new QPushButton(QStringLiteral("数据导入"), &dialog);
    importButton->setObjectName(QStringLiteral("BitBtn1"));
    importButton->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
    buttons->addWidget(emptyTemplate);
    buttons->addWidget(importButton);
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The fixed applications: their captions, and the mode and key some of them preset.
    const bool stockIn = title == QStringLiteral("装备入库");
    const bool stockOut = title == QStringLiteral("装备出库");
    const bool retired = title == QStringLiteral("退休在册人员");
    // One row per application with fixed wording. A null text keeps the general caption set above:
    // 设备借出, for example, changes just the heading and keeps "数据导入" on the button and both tab
    // names.
    struct Preset {
        const char* title;
        const char* button;
        const char* heading;
        const char* sourceTab;
        const char* formatTab;
    };
    static const Preset presets[] = {
        {"装备入库", "批量入库", "EXCEL批量装备数据入库", "待入库装备数据源", "装备入库格式说明"},
        {"装备出库", "批量出库", "EXCEL批量装备数据出库", "待出库装备数据源", "装备出库格式说明"},
        {"设备报废", "批量报废", "EXCEL批量数据报废", "待报废数据", nullptr},
        {"设备借出", nullptr, "EXCEL批量数据借出", nullptr, nullptr},
        {"退休在册人员", "退休导入", "EXCEL批量退休在册人员入库", "待入库退休在册人员数据源",
         "退休在册人员入库格式说明"},
    };
    QString presetKey;
    for (const Preset& p : presets) {
        if (title != QString::fromUtf8(p.title))
            continue;
        // These applications offer no choice of mode or key. Whatever differs from mode 0 without
        // a key is preset in code below.
        modePanel->hide();
        if (p.button)
            importButton->setText(QString::fromUtf8(p.button));
        heading->setText(QString::fromUtf8(p.heading));
        if (p.sourceTab)
            pages->setTabText(0, QString::fromUtf8(p.sourceTab));
        if (p.formatTab)
            pages->setTabText(1, QString::fromUtf8(p.formatTab));
    }
    if (stockOut) {
        modeBox->setEnabled(false);
        // setChecked does not emit idClicked, so no handler stores the mode; it is written to the
        // context by hand. Accepting this application later skips the general branch that stores
        // the mode, so this is the assignment that counts.
        modes->button(2)->setChecked(true);
        window.context().importMode = 2;
        presetKey = QStringLiteral("编号");
        status->clear();
    } else if (title == QStringLiteral("设备报废")) {
        status->setText(QStringLiteral("EXCEL设备批量报废。报废完成将删除设备管理中的设备信息!"));
    } else if (title == QStringLiteral("设备借出")) {
        status->setText(QStringLiteral("EXCEL设备批量借出。"));
    } else if (retired) {
        // Mode 1 updates the people already present and appends the others, matched by 身份证号. As
        // setChecked emits no click, the button keeps its preset text "退休导入".
        modes->button(1)->setChecked(true);
        window.context().importMode = 1;
        presetKey = QStringLiteral("身份证号");
        onlyModule->hide();
        // The user cannot switch sheets here. Without a sheet named like the application, the
        // first one is taken by the setCurrentRow call below.
        list->setEnabled(false);
    }
    sheetStatus->setText(QStringLiteral("数据源:") + file);

    // Shared by showSheet and the handlers below. sheet is the name returned in the end, and table
    // is the data last read. Both are empty while nothing usable is loaded, and the click handler
    // takes an empty table as the sign that a sheet has to be read again.
    QString sheet;
    std::shared_ptr<ExternalTable> table;
    auto showSheet = [&](const QString& name) {
        sheet.clear();
        table.reset();
        importButton->setEnabled(false);
        key->clear();
        QStringList matching;
        int rows = 0;
        try {
            {
                // Over the preview once it shows, over the window before.
                zel::ui::WorkProgress progress(dialog.isVisible() ? static_cast<QWidget*>(&dialog) : &window,
                                               QStringLiteral("正在读取工作表“%1”...").arg(name));
                table = source.readTable(name, progress.callback());
            }
            QStringList columnNames;
            for (const auto& c : table->columns())
                columnNames << c.name;
            // The order follows the window's captions, not the sheet. Captions 名称, 型号 and a sheet
            // with 编号, 名称 give just 名称, which becomes the only key on offer. Names must agree
            // exactly, letter case included.
            for (const QString& c : captions)
                if (columnNames.contains(c))
                    matching << c;
            rows = fillPreview(preview, *table, onlyModule->isChecked() ? matching : QStringList());
        } catch (const zel::sources::ReadCancelled&) {
            // A cancelled read is the user's own wish, so it ends without a message. The button
            // was disabled at the start and stays so.
            table.reset();
            return;
        } catch (const std::exception& e) {
            table.reset();
            ShowMessageBox(zel::sources::readErrorText(e, file), MessageIcon::Error);
            return;
        }
        key->addItems(matching);
        key->setCurrentIndex(-1);
        // The red panel and the button follow the same test: with no common column there is
        // nothing to import. The button also needs at least one row.
        error->setVisible(matching.isEmpty());
        importButton->setEnabled(!matching.isEmpty() && rows > 0);
        sheet = table->name();
        sheetStatus->setText(sheet + QStringLiteral("    数据源:") + file
                             + QStringLiteral("    文件包含数据:%1条").arg(rows));
    };
    const QStringList sheets = source.tableNames();
    // A sheet named like the application is taken at once, in any letter case, and the list is not
    // shown; the user then cannot pick another sheet.
    if (sheets.contains(title, Qt::CaseInsensitive)) {
        list->hide();
        listPages->hide();
        showSheet(title);
    } else {
        list->addItems(sheets);
        QObject::connect(list, &QListWidget::currentTextChanged, &dialog, Guarded(showSheet));
        // A sheet whose reading was cancelled is read again when it is clicked.
        QObject::connect(list, &QListWidget::itemClicked, &dialog, Guarded([&](QListWidgetItem* item) {
                             // A click on a new row has already triggered the read through
                             // currentTextChanged, so a loaded table is left alone and the sheet
                             // is not read twice.
                             if (!table)
                                 showSheet(item->text());
                         }));
        // The connection above has to exist before this call, because selecting the first row is
        // what loads the first preview.
        if (!sheets.isEmpty())
            list->setCurrentRow(0);
    }
    // With no sheet to show, the dialog opens on the format description, and the import button
    // remains disabled.
    if (sheets.isEmpty())
        pages->setCurrentIndex(1);
    QObject::connect(onlyModule, &QCheckBox::toggled, &dialog, Guarded([&] {
                         if (!sheet.isEmpty()) {
                             const QString current = key->currentText();
                             showSheet(sheet);
                             key->setCurrentIndex(key->findText(current));
                         }
                     }));
    // The preset key first, then the key last confirmed for this application where the sheet has it.
    zel::text::IniFile view(settings::viewFilePath());
    if (!presetKey.isEmpty())
        key->setCurrentIndex(key->findText(presetKey));
    // The key stored for this application wins over the preset when the sheet has it: for 退休在册人员 a
    // stored 编号 found in the sheet replaces 身份证号. 装备出库 ignores the stored key and keeps 编号. With
    // neither a stored key found nor a preset, the box is left without a selection.
    const int remembered = key->findText(view.readString(title, QStringLiteral("uniqueKey")));
    if (remembered >= 0 && !stockOut)
        key->setCurrentIndex(remembered);
    else if (presetKey.isEmpty())
        key->setCurrentIndex(-1);
    if (stockOut)
        key->setCurrentText(presetKey);
    QObject::connect(modes, &QButtonGroup::idClicked, &dialog, [&](int id) {
        key->setEnabled(id > 0);
        importButton->setText(QString::fromUtf8(ModeTexts[id]));
    });
    QObject::connect(emptyTemplate, &QPushButton::clicked, &dialog,
                     Guarded([&] { OpenExcelImportTemplate(title, window.DataSource1->dataSet()); }));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(
        importButton, &QPushButton::clicked, &dialog, Guarded([&] {
            if (!table)
                return;
            // Stock-in has its own gate: the sheet is checked before the dialog may close, and
            // only a count of 0 accepts it.
            if (stockIn) {
                QStringList errors;
                QStringList missing;
                const int count = CheckEquipmentImport(*table, *window.DataSource1->dataSet()->connection(),
                                                       EquipmentDeptCondition(session().UserDeptChain), file, errors,
                                                       missing);
                if (!missing.isEmpty())
                    ShowMessageBox(QStringLiteral("导入模板格式错误,缺少") + missing.join(u',')
                                       + QStringLiteral("栏目"),
                                   MessageIcon::Warning);
                // Any count other than 0 stops the import and writes the error list; only a
                // positive one is reported as a number of errors. Missing columns have already
                // been named in the message above.
                if (count != 0) {
                    if (count > 0)
                        ShowMessageBox(QStringLiteral("导入的数据内容存在%1处错误，请修改导入数据模板。").arg(count),
                                       MessageIcon::Warning);
                    const QString path = ProgramDir + QStringLiteral("入库错误.txt");
                    QFile out(path);
                    // The file is overwritten at each check, so it holds the errors of the latest
                    // attempt only.
                    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                        QTextStream ts(&out);
                        ts << errors.join(u'\n') << '\n';
                        // Closing the file also flushes the text stream into it, so the program
                        // opened next finds the complete list.
                        out.close();
                        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                    }
                    dialog.reject();
                    return;
                }
                dialog.accept();
                return;
            }
            if (title == QStringLiteral("装备出库")) {
                dialog.accept();
                return;
            }
            // The key box holds just the columns shared by sheet and window, so 编号 has to be in
            // both. It serves as the key of this application whatever the box shows, which is why
            // the test comes before accepting.
            if (title == QStringLiteral("设备报废") && key->findText(QStringLiteral("编号")) < 0) {
                ShowMessageBox(QStringLiteral("数据源中至少要包含有要报废设备的编号，请检查数据文件"),
                               MessageIcon::Warning);
                dialog.reject();
                return;
            }
            if (key->count() == 0) {
                ShowMessageBox(
                    QStringLiteral(
                        "未发现有相同属性（字段）的数据项，请检查数据文件是否正确或编辑表头后再进行导入操作"),
                    MessageIcon::Warning);
                dialog.reject();
                return;
            }
            // Unlike the refusals above, this one keeps the dialog open, since the user can still
            // pick a key.
            if (modes->checkedId() > 0 && key->currentText().isEmpty()) {
                ShowMessageBox(QStringLiteral("选择更新模式，请选择唯一性字段,再进行此操作!"), MessageIcon::Warning);
                return;
            }
            // Stored under the application's title and read back the next time its preview opens.
            // An empty choice does not overwrite the stored one.
            if (!key->currentText().isEmpty())
                view.writeString(title, QStringLiteral("uniqueKey"), key->currentText());
            window.context().importMode = modes->checkedId();
            dialog.accept();
        }));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    window.context().importKey = title == QStringLiteral("设备报废") ? QStringLiteral("编号") : key->currentText();
    return sheet;
}

// The progress dialog of an import, with 取消 to cancel it.
class ImportProgress : public zel::ui::WorkProgress {
public:
    explicit ImportProgress(QWidget* parent) : WorkProgress(parent, QStringLiteral("正在导入数据...")) {}
};

// The column names of an import source and the field names of the window's dataset, for the
// structure test.
QStringList sourceColumnNames(const ExternalTable& table)
{
    QStringList names;
    for (const auto& c : table.columns())
        names << c.name;
    return names;
}

QStringList fieldNames(const zel::db::DataSet& target)
{
    QStringList names;
    for (const zel::db::Field* f : target.fields())
        names << f->name();
    return names;
}

// The CSV import with the window's progress dialog, which can cancel it.
void importCsvFile(TfrmDBGrid& window, const QString& file, zel::db::DataSet* target)
{
    ImportProgress progress(&window);
    ImportCsv(file, target, progress.callback());
}

std::unique_ptr<zel::sources::ExternalSource> openSource(const QString& file, const QString& ext)
{
    // Library files have their own reader, the other types share the general one. Callers must be
    // ready for a null source and end quietly on it.
    if (ext == u"ZEL")
        return OpenLibraryFileSource(file);
    return zel::sources::openSourceFile(file);
}

void importFile(TfrmDBGrid& window, const QString& file, bool append, bool stockIn)
{
    zel::db::DataSet* target = window.DataSource1 ? window.DataSource1->dataSet() : nullptr;
    // The import writes into the open dataset, so without one there is nothing to do and no
    // message appears.
    if (!target || !target->isActive())
        return;
    const QString ext = QFileInfo(file).suffix().toUpper();
    // The CSV importer gets just the file, the dataset and the progress callback: no table choice,
    // mode, key or summary message belongs to this path.
    if (ext == u"CSV") {
        importCsvFile(window, file, target);
        return;
    }
    // Declared outside the try block so that source and table both live until the rows have been
    // read further down, long after the block has ended.
    std::unique_ptr<zel::sources::ExternalSource> source;
    std::shared_ptr<ExternalTable> table;
    try {
        source = openSource(file, ext);
        if (!source)
            return;
        QString name;
        if (ext == u"MDB" || ext == u"ACCDB" || ext == u"ZEL") {
            name = (ChooseAccessTableHook ? ChooseAccessTableHook : chooseAccessTable)(window, *source, file);
        } else if (ext == u"XLS" || ext == u"XLSX") {
            name = (PreviewExcelImportHook ? PreviewExcelImportHook : previewExcelImport)(window, *source, file);
        } else {
            // Files such as DBF and DB hold one table named after the file, so no dialog appears.
            // The mode and key the context already holds then apply.
            name = zel::sources::tableNameOfFile(file);
        }
        if (name.isEmpty())
            return;
        table = source->table(name);
    } catch (const zel::sources::ReadCancelled&) {
        return;
    } catch (const std::exception& e) {
        // Whatever the reader throws, memory that ran out included, ends here with nothing imported.
        ShowMessageBox(zel::sources::readErrorText(e, file), MessageIcon::Error);
        return;
    }

    // The confirmation is asked only when the column names do not differ from the dataset's
    // fields; otherwise the import goes on without a question.
    if (!StructuresDiffer(sourceColumnNames(*table), fieldNames(*target))) {
        const QString question = stockIn ? QStringLiteral("确定要进行导入数据吗?")
                                         : ImportQuestion(window.context().importMode, window.context().title);
        if (!AskYesNo(question, MessageIcon::Information))
            return;
    }

    ImportOptions options;
    options.mode = window.context().importMode;
    options.keyField = window.context().importKey;
    options.append = append;
    options.title = window.context().title;
    options.captionNames = window.ComboFieldNames;
    for (int i = 0; i < window.FieldComboBox->count(); ++i)
        options.captions << window.FieldComboBox->itemText(i);
    options.fileFolder = QFileInfo(file).absolutePath();
    // Called when rows refer to files outside the folder of the import file, with their number and
    // the first path. The user answers once for all of them, and the result says whether they may
    // be read.
    options.readOutside = [](int count, const QString& first) {
        return AskYesNo(QStringLiteral(
                            "导入的数据指向%1个导入文件所在文件夹以外的文件，第一个是：\n%2\n要把这些文件读入数据表吗？"
                            "（选“否”时这些字段留空）")
                            .arg(count)
                            .arg(QDir::toNativeSeparators(first)),
                        MessageIcon::Question);
    };
    ImportResult result;
    {
        // The inner block closes the progress window before any result message opens.
        // options.progress refers to this object, so the options must not be used for another
        // import after the block.
        ImportProgress progress(&window);
        options.progress = progress.callback();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = stockIn ? ImportStockInRows(*table, *target, options) : ImportRows(*table, *target, options);
        QApplication::restoreOverrideCursor();
    }
    // Stored before the outcome is examined, because the loan command looks at this number once
    // the import has returned.
    window.ImportedCount = result.imported;
    switch (result.outcome) {
    case ImportResult::Outcome::Refused:
        ShowMessageBox(result.message, MessageIcon::Error);
        return;
    case ImportResult::Outcome::Failed:
        ShowMessageBox(QStringLiteral("导入失败，没有导入任何记录：%1").arg(result.message), MessageIcon::Error);
        return;
    // Cancelling needs no message. Only Done goes on to the summary and the new grouping tree.
    case ImportResult::Outcome::Cancelled:
        return;
    case ImportResult::Outcome::Done:
        break;
    }
    // Rows that were refused turn the summary into a warning, although the import as a whole
    // succeeded.
    ShowMessageBox(ImportSummary(result, stockIn ? QString() : window.context().title),
                   result.refused.count() > 0 ? MessageIcon::Warning : MessageIcon::Information);
    window.InitGroupTree();
}

} // namespace

// The grouping tree follows the rows an import wrote once, at its end, whichever command started
// it (the window's own commands refresh it as they clear the import flag).
void ImportFileIntoWindow(TfrmDBGrid& window, const QString& file, bool append, bool stockIn)
{
    // A nested call finds the flag set and only does the work. Clearing the flag and refreshing
    // the tree are left to the outermost call, so neither happens too early or twice.
    if (window.ImportWriting) {
        importFile(window, file, append, stockIn);
        return;
    }
    window.ImportWriting = true;
    // Clears the flag when importFile leaves by an exception, so the window does not stay marked
    // as importing.
    struct Clear {
        TfrmDBGrid& w;
        ~Clear() { w.ImportWriting = false; }
    } clear{window};
    importFile(window, file, append, stockIn);
    // The guard would act only at the end of the function, after the refresh. Clearing the flag
    // here lets the tree refresh run with the import already over.
    window.ImportWriting = false;
    // While ImportInProgress is set, flagged is the caller and refreshes the tree itself, so the
    // refresh is skipped here to avoid doing it twice.
    if (!window.ImportInProgress && GridSeams().refreshGroupTree)
        RunGuarded([&window] { GridSeams().refreshGroupTree(window); });
}

namespace {

// OpenDialog1: one file dialog per window, kept, so that it opens again in the folder and with the
// file type chosen last.
QString chooseFile(TfrmDBGrid& window)
{
    if (ChooseImportFileHook)
        return ChooseImportFileHook(window);
    // The object name is the key by which the dialog is found again, so it must match the name set
    // below. The window is its parent and deletes it.
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new QFileDialog(&window, QStringLiteral("选择数据文件(库)"));
        dialog->setObjectName(QStringLiteral("OpenDialog1"));
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters({QStringLiteral("Excel(*.xls *.xlsx)"), QStringLiteral("CSV(逗号分隔)(*.csv)"),
                                QStringLiteral("Access(*.mdb)"), QStringLiteral("库文件(*.zel)"),
                                QStringLiteral("XBase dbf (*.dbf)"), QStringLiteral("Paradox db (*.db)"),
                                QStringLiteral("All (*.db *.dbf *.xls *.xlsx *.csv *.mdb *.zel)")});
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

void importData(TfrmDBGrid& window, bool append, bool stockIn)
{
    if (zel::db::DataSet* target = window.DataSource1 ? window.DataSource1->dataSet() : nullptr) {
        try {
            // A pending edit is settled before the file dialog opens, so the import does not start
            // in the middle of it. An empty dataset is skipped.
            if (target->isActive() && !target->isEmpty())
                target->checkBrowseMode();
        } catch (const zel::db::DbError&) {
            // An unsaved edit that cannot be posted stays as it is.
        }
    }
    const QString file = chooseFile(window);
    if (!file.isEmpty())
        ImportFileIntoWindow(window, file, append, stockIn);
}

// The window's own import commands set the import flag around the import; the grouping tree
// follows the import's posts once, at its end.
void flagged(TfrmDBGrid& window, const std::function<void()>& run)
{
    // While this is set, ImportFileIntoWindow leaves the tree alone. It is cleared on both ways
    // out, before the refresh on the normal one; after an exception the error goes on to the
    // caller and no refresh takes place. A cancelled file dialog counts as a normal end and still
    // refreshes.
    window.ImportInProgress = true;
    try {
        run();
    } catch (...) {
        window.ImportInProgress = false;
        throw;
    }
    window.ImportInProgress = false;
    if (GridSeams().refreshGroupTree)
        RunGuarded([&window] { GridSeams().refreshGroupTree(window); });
}

} // namespace

namespace {

// The batch return of loaned equipment from a file.
void batchReturn(TfrmDBGrid& window)
{
    zel::db::DataSet* target = window.DataSource1 ? window.DataSource1->dataSet() : nullptr;
    if (!target || !target->isActive())
        return;
    const QString file = chooseFile(window);
    if (file.isEmpty())
        return;
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == u"CSV") {
        importCsvFile(window, file, target);
        return;
    }
    std::unique_ptr<zel::sources::ExternalSource> source;
    std::shared_ptr<ExternalTable> table;
    try {
        source = openSource(file, ext);
        if (!source)
            return;
        if (ext == u"XLS" || ext == u"XLSX") {
            try {
                // A workbook for returns needs a sheet of exactly this name; there is no sheet
                // choice. The inner handler turns a missing or unreadable sheet into one plain
                // message, while other errors reach the outer handler.
                table = source->table(QStringLiteral("设备归还"));
            } catch (const zel::sources::SourceError&) {
                ShowMessageBox(QStringLiteral("归还数据文件错误！"), MessageIcon::Error);
                return;
            }
        } else if (ext == u"MDB" || ext == u"ACCDB" || ext == u"ZEL") {
            // The chooser's mode and key do not apply to a return.
            const int mode = window.context().importMode;
            const QString key = window.context().importKey;
            const QString name = (ChooseAccessTableHook ? ChooseAccessTableHook : chooseAccessTable)(window, *source,
                                                                                                     file);
            // Restored before the name is tested, since the chooser writes to the context on
            // cancel too. Without this a return would change the mode and key of the next import
            // that opens no dialog.
            window.context().importMode = mode;
            window.context().importKey = key;
            if (name.isEmpty())
                return;
            table = source->table(name);
        } else {
            table = source->table(zel::sources::tableNameOfFile(file));
        }
    } catch (const std::exception& e) {
        ShowMessageBox(zel::sources::readErrorText(e, file), MessageIcon::Error);
        return;
    }
    // As in importFile, the question is asked only when the structures agree, here compared by
    // position. Saying no ends the command; a differing structure goes on without asking.
    if (!StructuresDifferByPosition(sourceColumnNames(*table), fieldNames(*target))
        && !AskYesNo(QStringLiteral("确定要批量归还设备吗？"), MessageIcon::Information))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportResult result = BatchReturnRows(*table, *target);
    QApplication::restoreOverrideCursor();
    window.ImportedCount = result.imported;
    // Three ways to end: a count when done, silence when cancelled, and the result's own message
    // for the rest.
    if (result.outcome == ImportResult::Outcome::Done)
        ShowMessageBox(QStringLiteral("共归还%1条数据").arg(result.imported), MessageIcon::Information);
    else if (result.outcome != ImportResult::Outcome::Cancelled)
        ShowMessageBox(result.message, MessageIcon::Error);
}

// Opens a sample workbook of the program folder.
void openSampleWorkbook(const QString& name)
{
    const QString path = ProgramDir + QStringLiteral("导入数据样式/") + name;
    // Tested first so that a missing sample gets its own message and is not reported as a missing
    // Excel.
    if (!QFileInfo(path).isFile()) {
        ShowMessageBox(QStringLiteral("请检查文件") + path + QStringLiteral("是否存在！"), MessageIcon::Error);
        return;
    }
    // An unset hook and one that returns false are treated alike: no program could open the
    // workbook.
    if (!OpenDocumentHook || !OpenDocumentHook(path))
        ShowMessageBox(QStringLiteral("未发现安装的Office EXCEL程序！"), MessageIcon::Error);
}

} // namespace

void InstallImport()
{
    // This seam does not set ImportInProgress, so unless its caller did, ImportFileIntoWindow
    // refreshes the tree itself.
    GridSeams().importData = [](TfrmDBGrid& window, bool append) { importData(window, append, false); };
    // The title is looked at when the command runs, not at installation, so the same command does
    // stock-in in the 装备入库 window and a plain append elsewhere.
    auto stockInOrAppend = [](TfrmDBGrid& window) {
        flagged(window, [&] { importData(window, true, window.context().title == QStringLiteral("装备入库")); });
    };
    GridCommands().insert(QStringLiteral("mnudata"), stockInOrAppend);
    GridCommands().insert(QStringLiteral("btnData1"), stockInOrAppend);
    GridCommands().insert(QStringLiteral("DataInput"),
                          [](TfrmDBGrid& window) { flagged(window, [&] { importData(window, true, false); }); });
    for (const char* name : {"ghbatch", "ghbtn"})
        GridCommands().insert(QString::fromLatin1(name), [](TfrmDBGrid& window) { batchReturn(window); });
    for (const char* name : {"jcbatch", "jcbtn"})
        GridCommands().insert(QString::fromLatin1(name), [](TfrmDBGrid& window) {
            // Reset first, because a cancelled file dialog never reaches the line that stores a
            // new count; the number of an earlier import would otherwise trigger the filling
            // below.
            window.ImportedCount = 0;
            flagged(window, [&] { importData(window, true, false); });
            if (window.ImportedCount > 0) {
                // The loan rows are completed from the equipment data outside the open dataset, so
                // it is closed and opened again to show them.
                FillLoanFromEquipment();
                if (zel::db::DataSet* target = window.DataSource1->dataSet()) {
                    target->close();
                    target->open();
                }
            }
        });
    GridCommands().insert(QStringLiteral("RKXLS"),
                          [](TfrmDBGrid&) { openSampleWorkbook(QStringLiteral("装备入库模板.xls")); });
    GridCommands().insert(QStringLiteral("CKXLS"),
                          [](TfrmDBGrid&) { openSampleWorkbook(QStringLiteral("装备出库模板.xls")); });
    // The lambda holds its own copy of the command, as the local variable is gone once
    // InstallImport returns. The dataset is reopened whatever the import's result, a cancelled one
    // included.
    GridCommands().insert(QStringLiteral("btnZBCRK"), [stockInOrAppend](TfrmDBGrid& window) {
        stockInOrAppend(window);
        if (zel::db::DataSet* target = window.DataSource1->dataSet()) {
            target->close();
            target->open();
        }
    });
}
