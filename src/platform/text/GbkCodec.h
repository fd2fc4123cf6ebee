#pragma once
// The GBK (code page 936) codec used for every file the system reads or writes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zel::text {

class Gbk {
public:
    // Text to GBK bytes. A character GBK cannot hold becomes "?" (one per character, as Windows
    // does); *exact, when given, tells whether every character was held.
    static QByteArray encode(const QString& text, bool* exact = nullptr);

    // GBK bytes to text. A byte that starts no valid character decodes to U+FFFD and decoding
    // goes on with the next byte; a well-formed but unassigned pair becomes one U+FFFD.
    static QString decode(QByteArrayView bytes);

    // A byte of 0x81..0xFE starts a two-byte character.
    static constexpr bool isLeadByte(uchar byte) { return byte >= 0x81 && byte <= 0xFE; }

    // A byte that can follow a lead byte: 0x40..0xFE except 0x7F.
    static constexpr bool isTrailByte(uchar byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

    // Length of the text in GBK bytes.
    static qsizetype byteLength(const QString& text);

    // Whether bytes meant as GBK are UTF-8 text instead: they begin with UTF-8's byte-order mark,
    // or they are valid UTF-8 holding a character of several bytes, which Chinese GBK text
    // practically never is.
    static bool isUtf8Text(QByteArrayView bytes);
};

} // namespace zel::text
