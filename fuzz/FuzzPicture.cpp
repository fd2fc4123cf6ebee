// Pictures of binary fields: the input is a field's bytes, recognised and decoded by content as
// the grid and the picture window decode them, then scaled into a cell. Bytes that hold no
// picture give a null image; nothing crashes, and no picture is decoded beyond Qt's allocation
// limit.

#include "library/records/FileFields.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PictureFormat format = DetectPictureFormat(bytes);
    const QImage image = DecodePicture(bytes);
    if (format == PictureFormat::None && !image.isNull())
        abort(); // a picture decoded from bytes that were not recognised as one
    if (!image.isNull())
        image.scaled(120, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return 0;
}
