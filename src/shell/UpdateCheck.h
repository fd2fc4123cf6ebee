#pragma once
// The online update check without widgets: the update description and its parsing, the version
// comparison, the program's own version and the non-blocking fetch over libcurl.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>

struct TUpdate {
    std::uint32_t VersionHigh = 0; // a * 65536 + b
    std::uint32_t VersionLow = 0;  // c * 65536 + d
    QString VersionText;
    QDateTime Date;
    QString Url; // at most 255 characters
};

struct FileVersion {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

// The text from just after the first `open` up to the first `close` (both searched from the
// start); empty when either is missing or the close comes first.
QString TextBetween(const QString& text, const QString& open, const QString& close);

// "a.b.c.d" into the two halves. An empty text leaves them unchanged and gives true; a missing
// part or a part that is no whole number in 0..65535 gives false and leaves them unchanged.
bool ParseVersionText(const QString& text, std::uint32_t& high, std::uint32_t& low);

// The update part between "update" and "/update" into the record. False, the record untouched,
// when there is no update part or its version or date cannot be read.
bool ParseUpdateText(const QString& text, TUpdate& update);

bool VersionLess(const FileVersion& p, const FileVersion& q);

// The four-part version compiled into the program.
FileVersion ProgramFileVersion();
QString ProgramFileVersionText();

// What a check ends in, from the fetched text (or a failed fetch).
enum class UpdateOutcome { Newer, UpToDate, Failed };
UpdateOutcome DecideUpdate(bool fetched, const QString& text, const FileVersion& own, TUpdate& update);

// The address of "update.txt": [Update] Address of "ini\zel2000.ini" (a folder address) plus the
// file name.
QString UpdateTextAddress();

// One GET over libcurl with a connect and a total time-out, driven from the event loop (no thread,
// no blocking): `finished` comes exactly once.
class UpdateFetch : public QObject {
    Q_OBJECT
public:
    explicit UpdateFetch(QObject* parent = nullptr);
    ~UpdateFetch() override;
    void start(const QString& url, int connectTimeoutMs = 5000, int totalTimeoutMs = 15000);
    static constexpr int MaxBodyBytes = 64 * 1024;
signals:
    void finished(bool ok, const QByteArray& body, const QString& error);

private:
    void poll();
    void finish(bool ok, const QString& error);
    void* multi_ = nullptr;
    void* easy_ = nullptr;
    QByteArray body_;
    class QTimer* timer_ = nullptr;
    bool done_ = false;
    friend std::size_t updateFetchWrite(char*, std::size_t, std::size_t, void*);
};
