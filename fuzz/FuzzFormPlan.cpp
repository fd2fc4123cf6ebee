// Record-form layouts: the input is the layout text. The form's controls and the layout's own
// elements are planned from it for a one-page and a two-page form.

#include "platform/text/IniFile.h"
#include "recordform/core/FormPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zel::form;
using zel::db::FieldType;

namespace {

// Measures text by fixed arithmetic instead of real fonts, so the same input gives the same sizes
// on any machine: four characters are 32 wide in any font.
class Metrics : public TextMetrics {
public:
    int width(const QString& text, const FontText&) const override { return int(text.size()) * 8; }
    // The sign is dropped, so a font height of -12 measures 12 and no text gets a negative height.
    int height(const FontText& font) const override { return qAbs(font.height); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    // Made once per process; each input then truncates and rewrites the one file in it.
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-formplan-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("layout.ini"));
    {
        // The inner scope closes the file, flushing its bytes before IniFile opens the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    const zel::text::IniFile ini(path);
    static const Metrics metrics;
    PlanInput input;
    // Only addresses are stored here, so ini and metrics must outlive both planning passes below.
    input.layout = &ini;
    input.metrics = &metrics;
    input.section = QStringLiteral("T-1");
    input.appTitle = QStringLiteral("人员");
    input.pageFields = QStringLiteral("照片,备注");
    input.fields = {{QStringLiteral("姓名"), FieldType::String, 20},    {QStringLiteral("党员"), FieldType::Boolean, 0},
                    {QStringLiteral("照片"), FieldType::Graphic, 0},    {QStringLiteral("附件"), FieldType::Blob, 0},
                    {QStringLiteral("附件kzm"), FieldType::String, 50}, {QStringLiteral("备注"), FieldType::Memo, 0},
                    {QStringLiteral("ID"), FieldType::Integer, 0}};
    // Both passes share one input; only the page count differs.
    for (const int pages : {1, 2}) {
        input.pageCount = pages;
        const FormPlan plan = PlanFormControls(input);
        QList<QRect> bounds;
        // last() needs a non-empty list, so a plan must hold at least one page.
        for (const LayoutElement& e : plan.model.pages.last().elements)
            bounds << e.bounds;
        SortTabOrder(bounds);
    }
    return 0;
}
