#pragma once
// Text of a file's code page to UTF-8 and back, fast enough for a million rows. GBK (code page
// 936) decodes through a table built once from the GBK codec; other code pages go through
// iconv. Decoding is strict: a byte sequence that is not a character of the code page is an
// error (a file in another code page than it says), not a silent replacement character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zel::sources {

class CodePage {
public:
    // 936 (GBK) by default; any Windows or DOS code page number that iconv knows as "CPnnn".
    explicit CodePage(int number = 936);
    int number() const { return number_; }

    // Appends the UTF-8 text of the bytes to out; false (out unspecified) when the bytes are
    // not text of this code page.
    bool appendUtf8(QByteArrayView bytes, QByteArray& out) const;
    // The text of the bytes; false in *ok (and U+FFFD for the bad bytes) when they are not
    // text of this code page.
    QString decode(QByteArrayView bytes, bool* ok = nullptr) const;
    // The bytes of the text; false in *exact when a character has no code in this page (it
    // becomes "?").
    QByteArray encode(const QString& text, bool* exact = nullptr) const;

    // The code page named by a dBase language-driver byte (header byte 29); 936 for 0 and for
    // bytes that name no code page.
    static int fromDbfLanguageDriver(uchar mark);
    // The language-driver byte that names a code page (0x7A for 936), 0 when there is none.
    static uchar dbfLanguageDriver(int codePage);

private:
    int number_;
};

} // namespace zel::sources
