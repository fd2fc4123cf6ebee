// Form printing benchmark: a record form's page of 300 controls whose memo of 6,000 lines pushes
// them over 100 pages.
// - the print command to page 1 painted in the preview window (goal <= 300 ms);
// - all pages laid out and painted, against the same draw calls replayed by QPainter on page
//   images without layout (goal <= 1.5), both through the preview's recorded pages and straight
//   onto page images;
// - the memory the open preview adds (goal <= 10 page images: pages are painted when in view);
// - a margin button to the visible page painted again (goal <= 150 ms);
// - printing every page to a PDF file, against the same draw calls on a QPdfWriter (goal <= 1.3).
// Each comparison alternates our run and the reference's `runs` times (ZEL_BENCH_ROUNDS when set)
// and gives the best and the median of each.
//
// Usage: bench_formprint [runs]   (default 5; QT_QPA_PLATFORM=offscreen without a display)

#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PrintFormControl.h"
#include "platform/ui/TfrmPreviewControl.h"

#include "../BenchCommon.h"
#include "../BenchRounds.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <memory>

using namespace zel;
using namespace zel::bench;
using namespace zel::ui;

namespace {

// Notes when the first page of a preview is painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Image1"))
            painted = true;
        return false;
    }
};

void waitForPage1(PaintWatch& watch)
{
    watch.painted = false;
    for (int i = 0; i < 100000 && !watch.painted; ++i)
        QApplication::processEvents();
}

// The page: a memo at the top, 300 controls in rows below it.
std::unique_ptr<QScrollArea> makeSurface()
{
    auto area = std::make_unique<QScrollArea>();
    // The usual size of a form's texts (五号).
    QFont font;
    font.setPointSizeF(10.5);
    area->setFont(font);
    auto* content = new QWidget;
    content->resize(800, 3400);
    area->setWidget(content);
    Rng rng;
    auto name = [&] {
        QString s;
        s += QChar(Surnames[rng.below(30)]);
        s += QChar(Given[rng.below(30)]);
        s += QChar(Given[rng.below(30)]);
        return s;
    };
    auto* memo = new DbMemo(content);
    memo->setGeometry(10, 10, 400, 120);
    QStringList lines;
    const QString pool = QString::fromUtf16(MemoPool);
    for (int i = 0; i < 6000; ++i)
        lines << QStringLiteral("%1 %2").arg(i + 1).arg(pool.mid(rng.below(20), 8 + rng.below(10)));
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    int made = 1;
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(QColor(120, 160, 200));
    for (int row = 0; made < 300; ++row) {
        const int y = 150 + row * 32;
        auto* label = new QLabel(QStringLiteral("字段%1").arg(row + 1), content);
        label->setGeometry(10, y + 4, 70, 20);
        auto* edit = new DbEdit(content);
        edit->setText(name());
        edit->setGeometry(90, y, 160, 24);
        made += 2;
        switch (row % 4) {
        case 0: {
            auto* combo = new QComboBox(content);
            combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
            combo->setGeometry(300, y, 80, 24);
            break;
        }
        case 1: {
            auto* check = new DbCheckBox(content);
            check->setChecked(row % 3 == 0);
            check->setGeometry(300, y, 80, 24);
            break;
        }
        case 2: {
            auto* line = new QFrame(content);
            line->setGeometry(300, y + 12, 300, 2);
            MarkPrintBevel(line, BevelShape::TopLine);
            break;
        }
        default: {
            auto* picture = new PictureBox(content);
            picture->setPicture(photo);
            picture->setGeometry(300, y, 24, 24);
            break;
        }
        }
        ++made;
    }
    return area;
}

// A painter on fresh white page images, one after another.
struct PageImages {
    explicit PageImages(QSize size) : size(size) {}
    QSize size;
    QList<QImage> pages;
    QPainter painter;
    QPainter* next()
    {
        if (painter.isActive())
            painter.end();
        pages.append(QImage(size, QImage::Format_ARGB32_Premultiplied));
        pages.last().fill(Qt::white);
        painter.begin(&pages.last());
        return &painter;
    }
    void finish()
    {
        if (painter.isActive())
            painter.end();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : benchRounds(5);
    QTemporaryDir dir;
    TPrintFormControl::ProgramFolder() = dir.path();
    TPrintFormControl::PrinterNames() = [] { return QStringList{QStringLiteral("PDF")}; };

    std::unique_ptr<QScrollArea> surface = makeSurface();
    TPrintFormControl print(nullptr);
    print.setControl(surface.get());
    QPrinter& printer = print.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    print.setPaperSize(TPaperSize::A4);

    PaintWatch watch;
    app.installEventFilter(&watch);

    // Page size in screen pixels, as the preview takes it.
    const double screenDpi = surface->logicalDpiY();
    const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
    const QSize pageSize(qRound(pageRect.width() * screenDpi / printer.resolution()),
                         qRound(pageRect.height() * screenDpi / printer.resolution()));
    const double pageImageBytes = double(pageSize.width()) * pageSize.height() * 4;

    // 1. The print command to page 1 painted; the memory the open preview adds.
    double first = 1e300;
    qint64 added = 0, addedScrolled = 0;
    int pageCount = 0;
    for (int r = 0; r < runs; ++r) {
        const qint64 before = statusValue("VmRSS:");
        std::unique_ptr<TfrmPreviewControl> preview;
        const double t = seconds([&] {
            preview = std::make_unique<TfrmPreviewControl>(print);
            preview->resize(1024, 768);
            preview->show();
            waitForPage1(watch);
        });
        first = std::min(first, t);
        pageCount = preview->pageCount();
        added = std::max(added, statusValue("VmRSS:") - before);
        // Every page comes into view once.
        for (int p = 2; p <= pageCount; ++p) {
            preview->ScrollBox1->verticalScrollBar()->setValue(preview->page(p)->y());
            QApplication::processEvents();
        }
        addedScrolled = std::max(addedScrolled, statusValue("VmRSS:") - before);
    }
    std::printf("surface: 300 controls, memo of 6000 lines: %d pages of %dx%d screen pixels\n", pageCount,
                pageSize.width(), pageSize.height());
    std::printf("print command to page 1 painted in the preview: %.1f ms (goal <= 300 ms)\n", first * 1000);
    std::printf("memory added by the open preview: %.1f MB, after every page was in view %.1f MB; "
                "10 page images are %.1f MB (goal <= 10 page images)\n",
                added / 1e6, addedScrolled / 1e6, 10 * pageImageBytes / 1e6);

    // 2. All pages laid out and painted, against the recorded calls replayed on page images.
    RecordingPageSink recorded;
    print.RenderPreview(recorded, pageSize.height());
    // The reference: the recorded draw calls replayed on page images, without layout.
    auto replayed = [&](int) {
        return timed([&] {
            PageImages images(pageSize);
            PainterPageSink sink([&] { return images.next(); });
            recorded.replay(sink);
            images.finish();
        });
    };
    const RoundsComparison viaPictures = alternatingRounds(runs, replayed, [&](int) {
        return timed([&] {
            // As the preview does it: each page recorded, then painted when in view.
            QList<std::shared_ptr<QPicture>> pictures;
            QPainter recorder;
            PainterPageSink sink([&] {
                if (recorder.isActive())
                    recorder.end();
                pictures.append(std::make_shared<QPicture>());
                recorder.begin(pictures.last().get());
                return &recorder;
            });
            print.RenderPreview(sink, pageSize.height());
            recorder.end();
            PageImages images(pageSize);
            for (const auto& picture : pictures)
                images.next()->drawPicture(0, 0, *picture);
            images.finish();
        });
    });
    const RoundsComparison direct = alternatingRounds(runs, replayed, [&](int) {
        return timed([&] {
            PageImages images(pageSize);
            PainterPageSink sink([&] { return images.next(); });
            print.RenderPreview(sink, pageSize.height());
            images.finish();
        });
    });
    std::printf("%lld pages laid out and painted through recorded pages: best %.1f ms, median %.1f ms; replayed draw "
                "calls: best %.1f ms, median %.1f ms; ratio best %.2f, median %.2f (cpu best %.2f, median %.2f) "
                "(goal <= 1.5)\n",
                qint64(recorded.pages.size()), viaPictures.measured.best() * 1000, viaPictures.measured.median() * 1000,
                viaPictures.reference.best() * 1000, viaPictures.reference.median() * 1000, viaPictures.bestRatio(),
                viaPictures.medianRatio(), viaPictures.bestCpuRatio(), viaPictures.medianCpuRatio());
    std::printf("the same straight onto page images: best %.1f ms, median %.1f ms; replayed: best %.1f ms, median "
                "%.1f ms; ratio best %.2f, median %.2f (cpu best %.2f, median %.2f)\n",
                direct.measured.best() * 1000, direct.measured.median() * 1000, direct.reference.best() * 1000,
                direct.reference.median() * 1000, direct.bestRatio(), direct.medianRatio(), direct.bestCpuRatio(),
                direct.medianCpuRatio());

    // 3. A margin button to the visible page painted again.
    {
        TfrmPreviewControl preview(print);
        preview.resize(1024, 768);
        preview.show();
        waitForPage1(watch);
        double margin = 1e300;
        for (int r = 0; r < runs; ++r) {
            QToolButton* button = r % 2 ? preview.SpeedButton1 : preview.SpeedButton2;
            margin = std::min(margin, seconds([&] {
                                  button->click();
                                  waitForPage1(watch);
                              }));
        }
        std::printf("margin button to the visible page painted again: %.1f ms (goal <= 150 ms)\n", margin * 1000);
    }

    // 4. Every page to a PDF file, against the same draw calls on a QPdfWriter.
    const QString ours = dir.filePath(QStringLiteral("form.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("writer.pdf"));
    printer.setOutputFileName(ours);
    const QWidget* screen = surface.get();
    RecordingPageSink printed;
    print.PrintTo(printed, printer.resolution() / double(screen->logicalDpiX()),
                  printer.resolution() / double(screen->logicalDpiY()), qRound(pageRect.height()));
    const RoundsComparison pdf = alternatingRounds(
        runs,
        [&](int) {
            return timed([&] {
                QPdfWriter writer(theirs);
                writer.setResolution(printer.resolution());
                writer.setPageLayout(printer.pageLayout());
                QPainter painter;
                PainterPageSink sink([&] {
                    if (!painter.isActive())
                        painter.begin(&writer);
                    else
                        writer.newPage();
                    return &painter;
                });
                printed.replay(sink);
                painter.end();
            });
        },
        [&](int) { return timed([&] { print.PrintForm(); }); });
    std::printf("%lld pages printed to a PDF file: best %.1f ms, median %.1f ms (%.1f MB); the same draw calls on a "
                "QPdfWriter: best %.1f ms, median %.1f ms (%.1f MB); ratio best %.2f, median %.2f (cpu best %.2f, "
                "median %.2f) (goal <= 1.3)\n",
                qint64(printed.pages.size()), pdf.measured.best() * 1000, pdf.measured.median() * 1000,
                QFile(ours).size() / 1e6, pdf.reference.best() * 1000, pdf.reference.median() * 1000,
                QFile(theirs).size() / 1e6, pdf.bestRatio(), pdf.medianRatio(), pdf.bestCpuRatio(),
                pdf.medianCpuRatio());
    return 0;
}
