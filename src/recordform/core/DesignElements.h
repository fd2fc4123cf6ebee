#pragma once
// The decorative elements of a record form's pages as the design tools add them (user labels,
// bevel frames, shape lines, pictures, videos), the files of pictures and videos, and the texts
// the memo panel loads and saves. QtCore only: the form makes the controls.

#include "recordform/core/LayoutModel.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace zel::text {
class IniFile;
}

namespace zel::form {

// The numbers of the elements of each kind a form has made so far; a tool numbers its element on
// from them. Numbers are not capped.
struct ElementCounters {
    int userLabels = 0; // the highest user label number
    int bevelLines = 0; // the highest bevel frame number (numbered from 1)
    int shapeLines = 0; // the highest shape line number (numbered from 1)
    int pictures = 0;   // the pictures counted (numbered from 0)
    int videos = 0;     // the videos counted (numbered from 0)
};

// The counters of a form built from this model. A picture or video whose file was missing still
// stands in the model, so it is counted too.
ElementCounters CountElements(const LayoutModel& model);

// An element a design tool adds, and the layout count key the tool increases by one (empty: none).
struct NewElement {
    LayoutElement element;
    QString countKey;
};

class TextMetrics;

// "添加标签": user label userLabels + 1, captioned "标签" (spaced out as the form's field labels
// are when `spaceCaption`), in the form's control font, one line high and as wide as its text, at
// the top left of the page, where a label anchored on the page itself stands.
NewElement NewUserLabel(ElementCounters& counters, const FontText& font, bool spaceCaption, const TextMetrics& metrics);
// "添加画线" (frame): bevel frame bevelLines + 1, lowered, 100 by 100 at (10, 25).
NewElement NewBevelFrame(ElementCounters& counters);
// "添加画线" (line): shape line shapeLines + 1, black, 210 by 3 at (10, 25).
NewElement NewShapeLine(ElementCounters& counters);

// The bounds of an element drawn between two points.
QRect BoundsFromPoints(const QPoint& from, const QPoint& to);

// Where element files are looked for: the program folder and the working folder.
struct ElementFolders {
    QString programDir;
    QString workingDir;
    // Whether the control can load the file (a picture that decodes); none: any readable file.
    std::function<bool(const QString& file)> loads;
};

// The file of a picture or video as the layout or the user names it: a bare name in the program
// folder; a relative name with a folder in the working folder, then in the program folder; an
// absolute name as it is. "\" separates folders as "/" does. None when no such file can be read
// or loaded: such an element is skipped like a missing one.
std::optional<QString> ResolveElementFile(const QString& name, const ElementFolders& folders);

// "添加图片" and "添加视频" with the file the user picked. The counter is increased whether or not
// the file is found; a picture takes the count before the increase, a video the count after it.
// The bounds are read from the layout section ("picture<k>_Left", ...; defaults 100, 0, 50, 50)
// when a layout is given. None when the file cannot be read.
std::optional<LayoutElement> NewPicture(ElementCounters& counters, const QString& file, const ElementFolders& folders,
                                        const zel::text::IniFile* layout = nullptr, const QString& section = QString());
std::optional<LayoutElement> NewVideo(ElementCounters& counters, const QString& file, const ElementFolders& folders,
                                      const zel::text::IniFile* layout = nullptr, const QString& section = QString());

// The memo panel's files.
// "保存(&S)" on a text GBK cannot hold (caption "系统提示", Yes and No).
extern const QString MemoNotGbkQuestion;

// The text of a loaded file, line breaks as "\n". GBK text (UTF-8 when the bytes are plainly
// UTF-8); with rtf (the panel's editor reads rich text) an RTF document gives its plain text.
QString MemoFileText(QByteArrayView data, bool rtf);

// The bytes "保存(&S)" writes: the lines in GBK, each ended by CR LF; exact tells whether GBK held
// every character (a character it cannot hold is written as "?").
struct MemoFileBytes {
    QByteArray bytes;
    bool exact = true;
};
MemoFileBytes MemoSaveBytes(const QString& text);

} // namespace zel::form
