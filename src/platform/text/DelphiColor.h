#pragma once
// Delphi TColor values as settings files hold them: $00BBGGRR for a plain colour, and
// $FF000000 or'ed with a Windows system colour index for a system colour (clBtnFace is
// $FF00000F, which an Integer read of the file gives as -16777201).

#include <QColor>
#include <QString>

namespace zel::text {

// Well-known TColor values (as signed 32-bit numbers).
inline constexpr qint64 clNone = 0x1FFFFFFF;
inline constexpr qint64 clDefault = 0x20000000;

// The colour of a TColor value. Accepts the value signed (-16777201) or unsigned
// (4278190095). System colours give the classic Windows default colour of their index
// (0..30); clNone, clDefault, an unknown system index and values outside 32 bits give an
// invalid QColor.
QColor colorFromDelphi(qint64 value);

// The TColor value ($00BBGGRR) of a colour; an invalid colour gives clNone. Alpha is dropped.
qint64 colorToDelphi(const QColor& color);

// The value of a VCL colour constant name ("clBtnFace", "clRed", case-insensitive), as a
// signed 32-bit number. False, leaving *value alone, for any other text.
bool colorFromName(const QString& name, qint64* value);

} // namespace zel::text
