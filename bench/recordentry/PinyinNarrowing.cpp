// Pinyin narrowing in a record form (offscreen, one run): a combo of 1,000 entries (a value list
// of Chinese names), one typed character each time from an empty text, the keystroke handled
// as the user's (the search list filtered and refilled, the record's lookup and cascade looked
// for), against the bare filter of the 1,000 entries by the same character. Each character is
// typed and filtered alternately, five rounds (ZEL_BENCH_ROUNDS), and the best and the median of
// each are kept. Goal: 10 ms a keystroke.
//
// Usage: bench_recordentry_pinyin

#include "../BenchCommon.h"
#include "../BenchLibrary.h"
#include "../BenchRounds.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/TextUtils.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/StandardIcons.h"
#include "recordform/FormLookups.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zel;
using namespace zel::bench;

namespace {

// 1,000 distinct names of two or three characters.
QStringList sampleNames()
{
    const QString surnames = QString::fromUtf16(Surnames);
    const QString given = QString::fromUtf16(Given);
    QStringList names;
    Rng r;
    while (names.size() < 1000) {
        QString name = QString(surnames[r.below(int(surnames.size()))]) + given[r.below(int(given.size()))];
        if (r.below(2))
            name += given[r.below(int(given.size()))];
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::ui::installIconKeepingStyle(); // as the program sets itself up
    BenchLibrary library;
    zel::db::Connection& conn = library.connection();

    const QStringList names = sampleNames();
    conn.execute(QStringLiteral("create table 人员 (姓名 char(10), 备注 char(20))"));
    conn.execute(QStringLiteral("insert into 人员 (姓名) values ('张三')"));
    conn.execute(QStringLiteral("insert into usys_dict (TableName, EField, IsDefine, Range) "
                                "values ('人员登记', '姓名', 1, :r)"),
                 {{QStringLiteral("r"), names.join(QStringLiteral("\r\n"))}});
    const zel::AppContext application = BenchLibrary::openApplication(QStringLiteral("人员登记"), 1,
                                                                      QStringLiteral("人员"));

    TfrmMdiChildNew form(application, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("人员登记")});
    form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
    form.show();
    auto* combo = qobject_cast<zel::ui::DbComboBox*>(form.Lookups->ControlFieldMap.value(QStringLiteral("姓名")));
    if (!combo || combo->count() != 1000) {
        std::fprintf(stderr, "the combo of 1,000 entries was not made\n");
        return 1;
    }
    QLineEdit* edit = combo->lineEdit();

    // Letters that keep many entries, few and none; "?" keeps every entry. Per character the
    // best and the median of the rounds, typed and filtered alternately.
    const QString typed = QStringLiteral("zwlhx?");
    std::vector<RoundsComparison> timings(typed.size()); // the keystroke against the bare filter
    std::vector<int> shown(typed.size(), 0);
    const int rounds = benchRounds(5);
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed[i];
            edit->clear();
            timings[i].measured.add(timed([&] {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }));
            shown[i] = int(form.Lookups->SearchList->count());
            timings[i].reference.add(timed([&] {
                if (FilterByPinyinInitials(names, QString(c)).size() > names.size())
                    std::abort();
            }));
        }
    }
    form.close();
    std::printf("pinyin narrowing, 1,000 entries, one typed character (best and median of %d rounds each):\n", rounds);
    std::printf("  char  listed  keystroke ms best  median  bare filter ms best  median\n");
    double worst = 0, worstMedian = 0;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const RoundsComparison& t = timings[i];
        std::printf("  %-4c  %6d  %17.3f  %6.3f  %19.3f  %6.3f\n", typed[i].toLatin1(), shown[i],
                    t.measured.best() * 1e3, t.measured.median() * 1e3, t.reference.best() * 1e3,
                    t.reference.median() * 1e3);
        worst = std::max(worst, t.measured.best());
        worstMedian = std::max(worstMedian, t.measured.median());
    }
    std::printf("slowest keystroke best %.3f ms, median %.3f ms (goal <= 10 ms): %s\n", worst * 1e3, worstMedian * 1e3,
                worst <= 0.010 ? "met" : "NOT met");
    return 0;
}
