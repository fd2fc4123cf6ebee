#pragma once
// The plain text of a rich-text (RTF) document, as a rich-edit control shows it: the text of the
// body without the font, colour and style tables, document information, pictures, objects and
// other destinations. Text bytes and "\'hh" escapes are GBK; "\uN" gives the character N and
// skips its fallback characters ("\ucN", default 1). Paragraph and line marks become CR LF (a
// last paragraph mark at the end of the document gives none), "\tab" and "\cell" a tab.

#include <QByteArrayView>
#include <QString>

namespace zel::text {

// True when the data starts (after blanks) with "{\rtf".
bool isRtf(QByteArrayView data);

// The plain text of an RTF document. Malformed input (unbalanced groups, a cut-off escape)
// never fails: what can be read is returned.
QString rtfToPlainText(QByteArrayView rtf);

} // namespace zel::text
