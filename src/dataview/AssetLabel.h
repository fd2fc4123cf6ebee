#pragma once
// The asset label: the asset's number as a Code 128 bar code (drawn from libzint's vector
// output, with zint's own text under it) and its particulars, laid out on a label of 70 by
// 40 millimetres and painted on any QPainter: the preview, the printer or a PDF file.

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// The label's data under the names of the label query.
struct AssetLabelData {
    QString bh, mc, lb, xh, sccj, ccrq, bm, syqk, cfdd, bgy;
};

// A bar code in the units zint gives (one unit one module): its bars and its text.
struct BarcodeDrawing {
    QSizeF size;
    QList<QRectF> bars;
    QString text;       // the human-readable text
    QPointF textCentre; // the text's baseline centre
    qreal fontSize = 0;
    QString error; // why the data could not be encoded; empty when it was
};
BarcodeDrawing MakeCode128(const QString& data);

// The label's size in millimetres.
QSizeF AssetLabelSize();
// Paints the label into the rectangle (device units) of the painter.
void PaintAssetLabel(QPainter& painter, const QRectF& target, const AssetLabelData& data);
// Who the label names as the asset's keeper: the table window prints its user, the record form
// its keeper.
enum class AssetKeeper { User, Keeper };
// The label of the record of 固定资产 with that 编号; false when there is none or the query
// failed.
bool ReadAssetLabel(const QString& number, AssetLabelData& data, AssetKeeper keeper = AssetKeeper::User);
// Writes the label as a one-page PDF of the label's size; false, with the reason, when it could
// not.
bool AssetLabelToPdf(const AssetLabelData& data, const QString& fileName, QString* error = nullptr);
// The label in a preview window, from which it prints.
void PreviewAssetLabel(const AssetLabelData& data, QWidget* parent);
// Prints the label on the printer (its page the label's size).
bool PrintAssetLabel(const AssetLabelData& data, QPrinter& printer);
