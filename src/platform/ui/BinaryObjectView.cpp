/*
 * Shows the size of a bound blob field and lets the user save it or open a copy. bind() creates a
 * FieldLink whose show callback runs showBlob(), which refreshes the label and the buttons. The
 * blob is not kept here: bytes() reads it from the field on each call. Both buttons end in
 * saveTo(), saveAs() with a path the user picks and openCopy() through writeCopy(), whose
 * temporary file goes to openFile.
 */
#include "platform/ui/BinaryObjectView.h"

#include "platform/db/Field.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/FieldLink.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSaveFile>

namespace zel::ui {

BinaryObjectView::BinaryObjectView(QWidget* parent) : QFrame(parent), size_(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    saveButton = new QPushButton(QStringLiteral("另存为..."), this);
    openButton = new QPushButton(QStringLiteral("打开"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(size_, 1);
    layout->addWidget(saveButton);
    layout->addWidget(openButton);
    connect(saveButton, &QPushButton::clicked, this, &BinaryObjectView::saveAs);
    connect(openButton, &QPushButton::clicked, this, &BinaryObjectView::openCopy);
    // Nothing is bound yet, so this shows the empty state with both buttons disabled.
    showBlob();
}

void BinaryObjectView::bind(DataSource* source, const QString& fieldName)
{
    // Binding again replaces the link; on the first call it is null and the delete does nothing.
    delete link_;
    FieldLink::Control side;
    side.show = [this](const zel::db::Field*, bool) { showBlob(); };
    link_ = new FieldLink(this, side, source, fieldName);
    link_->setReadOnly(true);
}

QByteArray BinaryObjectView::bytes() const
{
    const zel::db::Field* f = link_ ? link_->field() : nullptr;
    // No link, no field and a null value all give an empty array, so they look the same as an
    // empty blob.
    return f && !f->isNull() ? f->asBytes() : QByteArray();
}

QString BinaryObjectView::sizeText() const
{
    const qsizetype n = bytes().size();
    return n > 0 ? QStringLiteral("%1 字节").arg(n) : QStringLiteral("(空)");
}

void BinaryObjectView::showBlob()
{
    const bool has = !bytes().isEmpty();
    size_->setText(sizeText());
    saveButton->setEnabled(has);
    openButton->setEnabled(has);
    openButton->setVisible(bool(openFile));
}

void BinaryObjectView::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    showBlob(); // openFile may have been set since
}

bool BinaryObjectView::saveTo(const QString& path, QString* message) const
{
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was. An empty blob writes 0 bytes, which counts as success.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes()) >= 0 && file.commit())
        return true;
    if (message)
        *message = QStringLiteral("文件【%1】不能写入：%2").arg(path, file.errorString());
    return false;
}

QString BinaryObjectView::writeCopy(QString* message) const
{
    const QByteArray data = bytes();
    const QString suffix = QMimeDatabase().mimeTypeForData(data).preferredSuffix();
    // Without a known suffix the name gets no extension, not even the dot.
    const QString path = zel::sys::createTempFile(QStringLiteral("ole"),
                                                  suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    QString why;
    if (!path.isEmpty() && saveTo(path, &why))
        return path;
    // With an empty path saveTo() never ran and why is empty, hence the fixed text.
    if (message)
        *message = path.isEmpty() ? QStringLiteral("临时文件夹中不能建立文件。") : why;
    return {};
}

void BinaryObjectView::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"));
    QString message;
    // An empty path means the dialog was cancelled, which needs no message.
    if (!path.isEmpty() && !saveTo(path, &message))
        QMessageBox::warning(this, QStringLiteral("系统提示"), message);
}

void BinaryObjectView::openCopy()
{
    if (!openFile)
        return;
    QString message;
    const QString path = writeCopy(&message);
    if (path.isEmpty())
        QMessageBox::warning(this, QStringLiteral("系统提示"), message);
    else
        openFile(path);
}

} // namespace zel::ui
