/*
 * Fetches a short update description over HTTP and judges whether it names a version above the
 * program's own. UpdateFetch drives one libcurl transfer from a timer: updateFetchWrite collects
 * the body, poll notices the end and finish reports it once. The text then goes to DecideUpdate,
 * which parses it with ParseUpdateText and compares versions as two 32-bit halves.
 */
#include "shell/UpdateCheck.h"

#include "library/core/Globals.h"
#include "library/core/Settings.h"
#include "platform/text/IniFile.h"

#include <QStringList>
#include <QTimer>
#include <curl/curl.h>

#ifndef ZEL_FILE_VERSION
#define ZEL_FILE_VERSION "0.0.0.0"
#endif

using namespace zel;

QString TextBetween(const QString& text, const QString& open, const QString& close)
{
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    if (start < 0 || end < 0)
        return {};
    const qsizetype from = start + open.size();
    if (end < from)
        return {};
    return text.mid(from, end - from);
}

bool ParseVersionText(const QString& text, std::uint32_t& high, std::uint32_t& low)
{
    if (text.isEmpty())
        return true;
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    std::uint32_t v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = parts[i].trimmed().toUInt(&ok);
        if (!ok || n > 0xFFFF)
            return false;
        v[i] = n;
    }
    high = (v[0] << 16) | v[1];
    low = (v[2] << 16) | v[3];
    return true;
}

bool ParseUpdateText(const QString& text, TUpdate& update)
{
    const QString part = TextBetween(text, QStringLiteral("update"), QStringLiteral("/update"));
    if (part.isEmpty())
        return false;
    // Filled locally so that a failure leaves the caller's record alone. The url is optional:
    // without one Url is empty and a click in the notice opens nothing.
    TUpdate u;
    u.VersionText = TextBetween(part, QStringLiteral("<ver>"), QStringLiteral("</ver>")).trimmed();
    if (u.VersionText.isEmpty() || !ParseVersionText(u.VersionText, u.VersionHigh, u.VersionLow))
        return false;
    const QDate date = QDate::fromString(
        TextBetween(part, QStringLiteral("<date>"), QStringLiteral("</date>")).trimmed(), QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        return false;
    u.Date = QDateTime(date, QTime(0, 0));
    u.Url = TextBetween(part, QStringLiteral("<url>"), QStringLiteral("</url>")).trimmed().left(255);
    update = u;
    return true;
}

bool VersionLess(const FileVersion& p, const FileVersion& q)
{
    return p.high == q.high ? p.low < q.low : p.high < q.high;
}

QString ProgramFileVersionText()
{
    return QStringLiteral(ZEL_FILE_VERSION);
}

FileVersion ProgramFileVersion()
{
    FileVersion v;
    ParseVersionText(ProgramFileVersionText(), v.high, v.low);
    return v;
}

UpdateOutcome DecideUpdate(bool fetched, const QString& text, const FileVersion& own, TUpdate& update)
{
    // A description without a readable update part is a failed check: nothing says the program
    // is current.
    if (!fetched || !ParseUpdateText(text, update))
        return UpdateOutcome::Failed;
    return VersionLess(own, FileVersion{update.VersionHigh, update.VersionLow}) ? UpdateOutcome::Newer
                                                                                : UpdateOutcome::UpToDate;
}

QString UpdateTextAddress()
{
    zel::text::IniFile ini(settings::programFilePath());
    QString base = ini.readString(QStringLiteral("Update"), QStringLiteral("Address"),
                                  QStringLiteral("http://update.zel2000.invalid/"));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("update.txt");
}

// libcurl calls this from inside poll as data arrives. A return other than n aborts the transfer,
// so finish gets false and withholds the part already collected.
std::size_t updateFetchWrite(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* self = static_cast<UpdateFetch*>(user);
    const std::size_t n = size * count;
    if (self->body_.size() + qsizetype(n) > UpdateFetch::MaxBodyBytes)
        return 0; // an answer this long is no update description: the transfer fails
    self->body_.append(data, qsizetype(n));
    return n;
}

UpdateFetch::UpdateFetch(QObject* parent) : QObject(parent)
{
    // The static runs libcurl's global set-up once per process, before this class makes a handle.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

UpdateFetch::~UpdateFetch()
{
    // An easy handle must leave its multi handle before either is freed.
    if (easy_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
        curl_easy_cleanup(static_cast<CURL*>(easy_));
    }
    if (multi_)
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// One object serves one transfer, since done_ is never reset.
void UpdateFetch::start(const QString& url, int connectTimeoutMs, int totalTimeoutMs)
{
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    easy_ = easy;
    multi_ = multi;
    if (!easy || !multi) {
        QTimer::singleShot(0, this, [this] { finish(false, QStringLiteral("curl")); });
        return;
    }
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    // A redirect to another scheme, such as file, makes the transfer fail.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An HTTP status of 400 or above ends in failure instead of delivering the error page as the
    // body.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &updateFetchWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(multi, easy);
    timer_ = new QTimer(this);
    timer_->setInterval(20);
    connect(timer_, &QTimer::timeout, this, &UpdateFetch::poll);
    timer_->start();
    poll();
}

void UpdateFetch::poll()
{
    if (done_)
        return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
        finish(false, QStringLiteral("curl"));
        return;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            const CURLcode code = msg->data.result;
            finish(code == CURLE_OK, code == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(code)));
            return;
        }
    }
}

void UpdateFetch::finish(bool ok, const QString& error)
{
    if (done_)
        return;
    done_ = true;
    if (timer_)
        timer_->stop();
    // Must stay last: a receiver may delete this object, and neither this method nor poll touches
    // a member afterwards.
    emit finished(ok, ok ? body_ : QByteArray(), error);
}
