#pragma once
// The size of picture the program decodes: a picture file states its width and height in a few
// bytes, and a tiny file can claim millions of pixels (a 43-byte GIF of 65,280 x 255), which
// decoding would fill in memory and time. The size is checked before decoding.

#include <QSize>
#include <QtGlobal>

namespace zel::pictures {

// 10,000 x 10,000: more than any camera or scanner the program meets.
constexpr qint64 MaxPixels = qint64(100) << 20;
// A picture's pixels per byte of its file beyond the first million: the best packing of a
// one-colour picture (1 bit a pixel, packed a thousand to one) stays below it.
constexpr qint64 MaxPixelsPerByte = 10000;

// Whether a picture of this size, in a file of `bytes` bytes, may be decoded.
inline bool pixelsAllowed(QSize size, qint64 bytes)
{
    if (!size.isValid())
        return true; // the format states no size: its reader bounds what it makes
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels <= MaxPixels && pixels <= (qint64(1) << 20) + qMax<qint64>(0, bytes) * MaxPixelsPerByte;
}

} // namespace zel::pictures
