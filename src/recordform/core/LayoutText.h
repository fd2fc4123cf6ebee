#pragma once
// The stored layout text of a record form: what the form reads when it opens, and the text the
// layout writer makes from a layout model.
//
// The text is INI text in three sections: "[<table>-<application id>]" (the layout), "[CalcField]"
// (calculated fields and the field list) and "[TitlePanel]" (empty). Lines end in CR LF; the
// registry keeps it as text, the files that carry it are GBK.

#include "recordform/core/LayoutModel.h"

#include <optional>

namespace zel::form {

// The layout text a form opens with, its first line replaced by "[<section>]" (the stored header
// names the table and row it was saved under, which may have changed since). formData is the
// registry row's FormData, nothing when it could not be read; then formData1 is taken as it is;
// when neither can be read the text is the header alone. An empty FormData gives the header alone.
QString LayoutTextForForm(const std::optional<QString>& formData, const std::optional<QString>& formData1,
                          const QString& section);

// The layout text of a model: the layout section (window bounds, each page's elements in order,
// the page counts and colour, the totals, MasterDetail and SecondTable), "[CalcField]" and
// "[TitlePanel]". programDir (with its trailing separator) is removed from the front of picture and
// video file names.
QString WriteLayoutText(const LayoutModel& model, const QString& programDir);

} // namespace zel::form
