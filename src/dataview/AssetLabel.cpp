/*
 * Turns an asset's record into a label: ReadAssetLabel fills an AssetLabelData from 固定资产, and
 * PaintAssetLabel lays it out in millimetres on a QPainter, asking MakeCode128 for the bars.
 * PrintAssetLabel, PreviewAssetLabel and AssetLabelToPdf set up a printer and end in that same
 * painting, so preview, paper and PDF share one layout. The page size and margins have to be set
 * before a painter begins on the printer. No state is kept between calls.
 */
#include "dataview/AssetLabel.h"

#include "library/store/LibraryQuery.h"
#include "platform/db/DbTypes.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <zint.h>

using namespace zel;

// The outcome is told by the result's error text, not by an exception. The zint symbol is owned
// here, so each return after its creation must delete it first.
BarcodeDrawing MakeCode128(const QString& data)
{
    BarcodeDrawing out;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        out.error = QStringLiteral("条码组件无法初始化");
        return out;
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->height = 30;
    symbol->show_hrt = 1;
    symbol->whitespace_width = 10; // the quiet zone readers need on either side
    const QByteArray utf8 = data.toUtf8();
    int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are success or mere warnings, after which the symbol can still be
    // drawn.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(symbol, 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        // The message lives inside the symbol, so it is copied before the delete.
        out.error = QString::fromLatin1(symbol->errtxt);
        ZBarcode_Delete(symbol);
        return out;
    }
    const zint_vector* v = symbol->vector;
    out.size = QSizeF(v->width, v->height);
    // The rectangles are a linked list owned by the symbol; copying them lets the drawing outlive
    // it.
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.bars << QRectF(r->x, r->y, r->width, r->height);
    // Only the first string of zint's list is taken; without one the text stays empty and the font
    // size 0.
    if (const zint_vector_string* s = v->strings) {
        out.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        out.textCentre = QPointF(s->x, s->y);
        out.fontSize = s->fsize;
    }
    ZBarcode_Delete(symbol);
    return out;
}

QSizeF AssetLabelSize()
{
    return {70, 40};
}

void PaintAssetLabel(QPainter& painter, const QRectF& target, const AssetLabelData& data)
{
    painter.save();
    // Millimetres from here on.
    const QSizeF mm = AssetLabelSize();
    painter.translate(target.topLeft());
    // One unit is now one millimetre: a target 1400 dots wide gives 1400 / 70 = 20 dots per unit.
    // The label fills the target, so a target of other proportions would stretch it.
    painter.scale(target.width() / mm.width(), target.height() / mm.height());
    // A font of the given points in the painter's millimetres (point sizes follow the device's
    // resolution; the painter's scale then applies).
    const qreal dpi = painter.device()->logicalDpiY();
    auto font = [dpi](qreal points, bool bold = false) {
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        // At 600 dpi, 9 points become 9 * 25.4 / 600 = 0.381; Qt makes that 0.381 * 600 / 72 =
        // 3.175 units, which is 9 points in millimetres. Without the division the text would grow
        // with the device's resolution.
        f.setPointSizeF(points * 25.4 / dpi);
        f.setBold(bold);
        return f;
    };
    QPen frame(Qt::black);
    frame.setWidthF(0.3);
    painter.setPen(frame);
    painter.drawRect(QRectF(1, 1, mm.width() - 2, mm.height() - 2));

    painter.setFont(font(9, true));
    painter.drawText(QRectF(2, 2, mm.width() - 4, 5), Qt::AlignCenter,
                     data.mc.isEmpty() ? QStringLiteral("固定资产") : data.mc);
    painter.setFont(font(6));
    const QList<std::pair<QString, QString>> lines = {
        {QStringLiteral("类别"), data.lb},   {QStringLiteral("型号"), data.xh},    {QStringLiteral("部门"), data.bm},
        {QStringLiteral("存放"), data.cfdd}, {QStringLiteral("使用人"), data.bgy}, {QStringLiteral("日期"), data.ccrq}};
    qreal y = 7.5;
    for (int i = 0; i < lines.size(); ++i) {
        // Even entries go left, odd ones right, and y moves on only after the right one. The six
        // entries thus take three rows at 7.5, 10.7 and 13.9, ending at 16.9, above the bar code's
        // area at 18. A further pair would run into it.
        const qreal x = i % 2 == 0 ? 3 : 36;
        painter.drawText(QRectF(x, y, 32, 3), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1：%2").arg(lines[i].first, lines[i].second));
        if (i % 2 == 1)
            y += 3.2;
    }

    // The bar code in the lower part, centred, its text under it.
    const BarcodeDrawing code = MakeCode128(data.bh);
    const QRectF area(4, 18, mm.width() - 8, mm.height() - 20);
    // A number that cannot be encoded is still printed as plain text, so the label stays usable by
    // eye.
    if (!code.error.isEmpty() || code.size.isEmpty()) {
        painter.drawText(area, Qt::AlignCenter, data.bh);
    } else {
        // The smaller ratio fits both ways and keeps the bars' proportions. A code of 200 by 100
        // in the area of 62 by 20 gets min(0.31, 0.2) = 0.2, is 40 mm wide and starts at 35 - 20 =
        // 15.
        const qreal s = std::min(area.width() / code.size.width(), area.height() / code.size.height());
        painter.save();
        painter.translate(area.center().x() - code.size.width() * s / 2, area.top());
        painter.scale(s, s);
        // A pen would add its width around each rectangle, thickening the bars and narrowing the
        // gaps.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const QRectF& bar : code.bars)
            painter.drawRect(bar);
        painter.setPen(Qt::black);
        QFont f(QStringLiteral("Noto Sans Mono"));
        f.setPointSizeF(code.fontSize * 72.0 / dpi); // in modules, as the painter is scaled
        painter.setFont(f);
        // Twice the code's width, centred on the text's centre, leaves room for text wider than
        // the bars. The top lies one font size above because textCentre is on the baseline.
        painter.drawText(QRectF(code.textCentre.x() - code.size.width(), code.textCentre.y() - code.fontSize,
                                code.size.width() * 2, code.fontSize * 1.3),
                         Qt::AlignHCenter | Qt::AlignTop, code.text);
        painter.restore();
    }
    painter.restore();
}

// On false, data keeps what it held before, since it is assigned only after the values have been
// read.
bool ReadAssetLabel(const QString& number, AssetLabelData& data, AssetKeeper keeper)
{
    // The column is one of two fixed names, never the user's text.
    const QString keeperColumn = keeper == AssetKeeper::User ? QStringLiteral("使用人") : QStringLiteral("保管员");
    try {
        LibraryQuery q(QStringLiteral(
                           "select 编号 as bh,名称 as mc,二级分类 as lb,型号 as xh,生产厂家 as sccj,入帐日期 as ccrq "
                           ",部门 as bm,使用情况 as syqk,存放地点 as cfdd,%1 as bgy from 固定资产 \n where  编号=:bh")
                           .arg(keeperColumn),
                       {{QStringLiteral("bh"), number}});
        if (q.isEmpty())
            return false;
        // The values follow the member order of AssetLabelData. All are strings, so a swapped pair
        // would compile and print under the wrong heading.
        data = {q.trimmed(QStringLiteral("bh")), q.trimmed(QStringLiteral("mc")),   q.trimmed(QStringLiteral("lb")),
                q.trimmed(QStringLiteral("xh")), q.trimmed(QStringLiteral("sccj")), q.trimmed(QStringLiteral("ccrq")),
                q.trimmed(QStringLiteral("bm")), q.trimmed(QStringLiteral("syqk")), q.trimmed(QStringLiteral("cfdd")),
                q.trimmed(QStringLiteral("bgy"))};
        return true;
    } catch (const zel::db::DbError&) {
        return false;
    }
}

bool PrintAssetLabel(const AssetLabelData& data, QPrinter& printer)
{
    printer.setPageSize(QPageSize(AssetLabelSize(), QPageSize::Millimeter, QStringLiteral("资产标签")));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // With no margins and the full page, the painter's origin is the paper's corner, which is what
    // paperRect below assumes.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Smoothing would turn bar edges that fall between dots grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintAssetLabel(painter, printer.paperRect(QPrinter::DevicePixel), data);
    return painter.end();
}

void PreviewAssetLabel(const AssetLabelData& data, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(AssetLabelSize(), QPageSize::Millimeter, QStringLiteral("资产标签")));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("标签预览"));
    // The dialog asks for the page again whenever it needs it, printing included. Holding data by
    // reference works because exec blocks until the window closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&data](QPrinter* p) {
        QPainter painter(p);
        PaintAssetLabel(painter, p->paperRect(QPrinter::DevicePixel), data);
    });
    preview.exec();
}

bool AssetLabelToPdf(const AssetLabelData& data, const QString& fileName, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // PrintAssetLabel sets the page format itself, so only the output is chosen here.
    if (!PrintAssetLabel(data, printer)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(QFileInfo(fileName).absoluteFilePath());
        return false;
    }
    return true;
}
