#pragma once
// Small texts about fields and their captions, shared by the library's dictionary routines and
// the record form's planner (which stands on the platform alone).

#include <QString>
#include <QStringList>

namespace zel::text {

// A caption of two Chinese characters gets four blanks between them ("姓    名"), one of three
// gets a blank between each ("出 生 地"); any other caption comes back unchanged.
QString SpaceCaption(const QString& caption);

// The caption the list gives for the field (names compared ignoring letter case), else the
// field name.
void CaptionFromValueList(const QStringList& valueList, const QString& field, QString& caption);

// True exactly for the field names 照片, 图片, 图像, pictuer, image and photo (letter case as written).
bool IsPictureFieldName(const QString& fieldName);

} // namespace zel::text
