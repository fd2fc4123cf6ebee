#pragma once
// dBase III/IV and (Visual) FoxPro tables (.dbf) with their memo files (.dbt, .fpt): read, and
// written in place (rows inserted at the end, changed in place, deleted by their deletion
// mark). Character fields are in the code page that the header's language-driver byte names,
// GBK when it names none. Deleted rows are skipped; a row's id is its record number (from 1).

#include "platform/sources/CodePage.h"
#include "platform/sources/ExternalTable.h"

#include <QFile>
#include <memory>
#include <vector>

namespace zel::sources {

class DbfTable : public ExternalTable, public std::enable_shared_from_this<DbfTable> {
public:
    enum class Format {
        DBase3, // version 0x03, memo 0x83 with a dBase III .dbt
        DBase4, // version 0x03, memo 0x8B with a dBase IV .dbt
        FoxPro, // version 0x03, memo 0xF5 with a FoxPro .fpt
    };
    // A field of a new table: type C, N, F, D, L or M; name at most 10 bytes in the code page.
    struct FieldSpec {
        QString name;
        char type = 'C';
        int length = 10;
        int decimals = 0;
    };

    // Opens a table, for writing when the file (and its memo file) can be written, else
    // read-only. Throws SourceError when the file is no dBase table or its header does not
    // agree with its size.
    static std::shared_ptr<DbfTable> open(const QString& path);
    // Creates an empty table (and its memo file when a field is a memo). Throws SourceError.
    static std::shared_ptr<DbfTable> create(const QString& path, const QList<FieldSpec>& fields,
                                            Format format = Format::DBase3, int codePage = 936);

    ~DbfTable() override;

    QString name() const override;
    QList<ExternalColumn> columns() const override;
    std::unique_ptr<RowCursor> rows() override;
    qint64 rowCountHint() const override { return recordCount_; }
    QString readOnlyReason() const override { return readOnlyReason_; }
    qint64 insertRow(const QVariantList& values) override;
    void updateRow(qint64 rowId, const QVariantList& values) override;
    void removeRow(qint64 rowId) override;

    QString path() const { return path_; }
    int codePage() const { return codePage_.number(); }
    uchar version() const { return version_; }

private:
    friend class DbfCursor;
    enum class MemoKind { None, DBase3, DBase4, FoxPro };
    struct Field {
        QString name;
        char type = 'C';
        int offset = 0; // in the record, after the deletion mark
        int length = 0;
        int decimals = 0;
        int nullBit = -1; // bit in the _NullFlags field of Visual FoxPro, -1 when not nullable
        bool binaryMemo = false;
    };

    DbfTable() = default;
    void readHeader();
    void openMemo();
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn]] void failRecord(qint64 record, const Field& field, const QString& what) const;
    bool isMemoField(const Field& f) const;

    // Reading one field of a record (the record's bytes after the deletion mark).
    Cell readCell(qint64 record, const char* data, const Field& field, QByteArray& scratch);
    bool isNullByFlags(const char* data, const Field& field) const;
    QByteArray readMemo(qint64 record, const Field& field, qint64 block);

    // Writing.
    void checkWritable() const;
    QByteArray encodeRecord(const QVariantList& values, const QByteArray& old);
    void encodeField(char* data, const Field& field, const QVariant& value, char* nullFlags);
    qint64 writeMemo(const QByteArray& bytes, bool text);
    void writeAt(QFile& file, qint64 offset, const QByteArray& bytes);
    void stampHeader();
    qint64 recordOffset(qint64 record) const { return headerLength_ + (record - 1) * recordLength_; }
    QByteArray readRecord(qint64 record);

    QString path_;
    QString name_;
    mutable QFile file_;
    QFile memo_;
    MemoKind memoKind_ = MemoKind::None;
    qint64 memoBlockSize_ = 512;
    uchar version_ = 0x03;
    qint64 headerLength_ = 0;
    qint64 recordLength_ = 0;
    qint64 recordCount_ = 0;
    CodePage codePage_;
    std::vector<Field> fields_; // visible fields
    int nullFlagsOffset_ = -1;  // offset of Visual FoxPro's _NullFlags, -1 without
    int nullFlagsLength_ = 0;
    bool visualFoxPro_ = false;
    QString readOnlyReason_;
};

// The dBase tables of a folder: every ".dbf" file (any letter case), named without extension.
class DbfSource : public ExternalSource {
public:
    explicit DbfSource(const QString& folder);
    QString kindName() const override { return QStringLiteral("dBase"); }
    QStringList tableNames() const override;
    std::shared_ptr<ExternalTable> table(const QString& name) override;

private:
    QString folder_;
};

} // namespace zel::sources
