/*
 * Gives a test a fresh database with one table of people and replaces the desktop by hooks that
 * write down what would have been shown, asked or opened. A test adds rows with addPerson, opens
 * them with people(), runs an output routine and compares the recorded lists. The lists, hooks and
 * ProgramDir are global, so one library should exist at a time; its constructor resets them, and a
 * test with several outputs clears the lists in between. The query from people() points at the
 * library's connection and must be destroyed before the library.
 */
#pragma once
// A library with the system tables and a table of people, a program folder of its own, and the
// desktop hooks recording what the office routines show, ask and open.

#include "../../LibraryFixture.h"

#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/RecordedMessages.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

using namespace zel;

namespace testsupport {

struct Question {
    QString text;
    QString caption;
};

// Inline variables, so every source file that includes this header shares the same lists.
inline QStringList openedDocuments;
inline QList<Question> questions;
inline bool answerYes = true;

// A small picture as a blob field holds it.
inline QByteArray pictureBytes(const char* format = "PNG")
{
    QImage image(60, 80, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it makes each call give the same picture.
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class OfficeLibrary : public LibraryFixture {
public:
    // The application whose templates the tests store.
    const QString appTitle = QStringLiteral("人员档案");

    OfficeLibrary()
    {
        ProgramDir = program.path() + QLatin1Char('/');
        CreateSystemTables();
        // The counter numbers people in the order they are added, which the default order of
        // people() relies on.
        db().execute(QStringLiteral(
            "create table 人员 (ID counter, 姓名 varchar(20), 性别 varchar(2), 出生年月 datetime, 部门 varchar(20),"
            " 职务 varchar(20), 身份证号 varchar(18), 工资 double, 单价 double, 数量 double, 备注 memo,"
            " 照片 image, 照片kzm varchar(10))"));
        messages.clear();
        openedDocuments.clear();
        questions.clear();
        answerYes = true;
        ShowMessageHook = recordMessage;
        // Returning true reports the document as opened, though no program is started.
        OpenDocumentHook = [](const QString& file) {
            openedDocuments << file;
            return true;
        };
        // The answer is read when the question comes, so a test may change answerYes after
        // building the library. The icon is not recorded.
        AskYesNoHook = [](const QString& text, const QString& caption, zel::MessageIcon) {
            questions << Question{text, caption};
            return answerYes;
        };
        // An empty hook means there is no way to print. Resetting it also drops a hook that refers
        // to local variables of an earlier test.
        PrintDocumentHook = {};
    }

    // Empty birth date, note, picture, extension and title are stored as null; the other values
    // are passed on unchanged.
    void addPerson(const QString& name, const QString& sex, const QString& born, const QString& department,
                   const QString& idNumber, double pay, const QString& note = QString(),
                   const QByteArray& picture = QByteArray(), const QString& extension = QString(),
                   const QVariant& price = QVariant(), const QVariant& count = QVariant(),
                   const QString& title = QString())
    {
        db().execute(QStringLiteral(
                         "insert into 人员 (姓名, 性别, 出生年月, 部门, 职务, 身份证号, 工资, 单价, 数量, 备注, 照片,"
                         " 照片kzm) values (:a, :b, :c, :d, :t, :e, :f, :p, :q, :g, :h, :i)"),
                     {{"a", name},
                      {"b", sex},
                      {"c", born.isEmpty() ? QVariant() : QVariant(born)},
                      {"d", department},
                      {"t", title.isEmpty() ? QVariant() : QVariant(title)},
                      {"e", idNumber},
                      {"f", pay},
                      {"p", price},
                      {"q", count},
                      {"g", note.isEmpty() ? QVariant() : QVariant(note)},
                      {"h", picture.isEmpty() ? QVariant() : QVariant(picture)},
                      {"i", extension.isEmpty() ? QVariant() : QVariant(extension)}});
    }

    // Returned already open, with record number n being the nth person added.
    std::unique_ptr<zel::db::Query> people(const QString& sql = QStringLiteral("select * from 人员 order by ID"))
    {
        auto q = std::make_unique<zel::db::Query>(&db());
        q->setSql(sql);
        q->open();
        return q;
    }

    QTemporaryDir program;
};

} // namespace testsupport
