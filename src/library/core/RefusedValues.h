#pragma once
// The values an import could not store in their fields (a text under a number field): how many,
// and where, for the import's closing message. Such a value is left out and the field keeps what
// it had; the message says so instead of counting the record as taken whole.

#include <QString>
#include <QStringList>

namespace zel {

class RefusedValues {
public:
    // A value of the source's record (counted from 1) that the field (named by its caption)
    // refused.
    void add(qint64 record, const QString& field);
    int count() const { return count_; }
    // Empty when no value was refused; else how many and the first places, as a line of the
    // closing message.
    QString text() const;

private:
    static constexpr int ShownPlaces = 10;
    int count_ = 0;
    QStringList places_;
};

} // namespace zel
