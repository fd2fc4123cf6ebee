#pragma once
// A statement that its owner runs again and again with new values (once per record of a run,
// say): the connection prepares it on its first run (translated, its parameter names checked),
// after that its values are bound in place and it runs again, so that a hundred thousand runs
// translate and prepare it once. It waits for other writers as the connection's statements do.
//
// The values are bound by position: the parameters are numbered in the order their names first
// appear in the text, and the Params given must list each name once, in that order. Values are
// bound as the connection binds them (texts, whole numbers, dates; an invalid value as Null); a
// kind of value that may change the statement's text (a Boolean) makes the connection prepare it
// anew, as does a connection other than that of the last run, or one opened again.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

namespace zel::db {

class KeptStatement {
public:
    explicit KeptStatement(QString jetSql) : text_(std::move(jetSql)) {}
    KeptStatement(KeptStatement&&) noexcept = default;
    KeptStatement& operator=(KeptStatement&&) noexcept = default;
    ~KeptStatement();

    const QString& text() const { return text_; }

    // Runs the statement with these values and reads its first row: true when there is one,
    // whose values value() gives until reset() or the next run. Throws DbError when the
    // statement fails.
    bool run(Connection& connection, const Params& params);
    QVariant value(int i) const { return statement_.value(i); }
    // Ends the reading, so that no read stays open between runs; the statement stays prepared.
    void reset();

private:
    bool bindInPlace(const Params& params);
    void clearBindings();

    QString text_;
    Statement statement_;
    std::vector<QByteArray> room_; // the texts bound, encoded (bound without a copy)
};

} // namespace zel::db
