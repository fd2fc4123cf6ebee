/*
 * Fetches files and name lists over FTP with libcurl and keeps the connection settings in the
 * program's ini file. Both transfers go through run(), which checks the port, builds the URL, sets
 * the options and hands the callbacks a Transfer: where the bytes go, and why a callback stopped.
 * FtpDownload gives it a temporary file beside the target, FtpListNames a memory buffer.
 * FtpGetDocument sits on top: it reads the settings, has them confirmed, downloads and shows a
 * failure. The two hooks start empty and are tested before each call.
 */
#include "library/output/FtpDocument.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "platform/text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace zel {

std::function<void()> ShowTemplateDownloadHook;
std::function<std::function<bool(qint64, qint64)>(const QString&)> DownloadProgressHook;

namespace {

const QString kSection = QStringLiteral("download");

void initCurl()
{
    // libcurl's global set-up must come before the first easy handle and is not to be run twice
    // side by side; call_once lets one thread do it and makes the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reaches both callbacks through libcurl's user pointer. The callers set either file (a download)
// or buffer (a listing), and run() takes a null file as the wish for a listing. The flags keep the
// cause of a stop that libcurl would report only in general terms.
struct Transfer {
    QFile* file = nullptr;
    QByteArray* buffer = nullptr;
    const FtpOptions* options = nullptr;
    bool writeFailed = false;
    bool cancelled = false;
};

size_t writeData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * count);
    if (t->buffer) {
        t->buffer->append(data, n);
        return size_t(n);
    }
    if (t->file->write(data, n) != n) {
        // Returning fewer bytes than were handed over makes libcurl end the transfer; the flag
        // lets run() name the file and the disk's own error.
        t->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

int progress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero result aborts the transfer. libcurl also calls this while no data arrives, so a
    // cancel works during a stall too.
    if (t->options->progress && !t->options->progress(qint64(done), qint64(total))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// The reason of a failure in the user's words, with libcurl's own text.
QString reason(CURLcode code, const char* detail, const FtpSettings& s)
{
    const QString server = QStringLiteral("%1:%2").arg(s.address, s.port);
    // libcurl does not fill the error buffer for every failure; the standard text of the code then
    // stands in.
    const QString extra = detail && *detail
        ? QStringLiteral("（%1）").arg(QString::fromLocal8Bit(detail).trimmed())
        : QStringLiteral("（%1）").arg(QString::fromLatin1(curl_easy_strerror(code)));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("找不到FTP服务器%1").arg(s.address) + extra;
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接FTP服务器%1").arg(server) + extra;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("FTP服务器%1响应超时").arg(server) + extra;
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("FTP服务器%1拒绝登录，请检查用户名称和密码").arg(server) + extra;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return QStringLiteral("FTP服务器上没有该文件") + extra;
    default:
        return QStringLiteral("FTP传输失败") + extra;
    }
}

FtpResult run(const FtpSettings& s, const QString& remotePath, Transfer& t, const FtpOptions& options)
{
    bool portOk = false;
    // Text such as "abc", "0" or "70000" ends here with a message, before any connection is tried.
    const int port = s.port.trimmed().toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        return {false, QStringLiteral("端口\"%1\"不是有效的端口号").arg(s.port)};
    initCurl();
    CURL* curl = curl_easy_init();
    if (!curl)
        return {false, QStringLiteral("FTP组件无法初始化")};
    // QUrl percent-encodes the name, so spaces and Chinese characters give a valid URL. An empty
    // remotePath leaves "/", the start folder itself, which is what a listing needs.
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(s.address.trimmed());
    url.setPort(port);
    url.setPath(QLatin1Char('/') + remotePath);
    const QByteArray urlText = url.toEncoded();
    const QByteArray user = s.username.toUtf8();
    const QByteArray password = s.password.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    t.options = &options;
    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    // FTP answers (login, PASV) and the data may stall: both count against the stall limit.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, options.stallTimeoutMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Milliseconds are cut to whole seconds, at least 1: 30000 gives 30 and 500 gives 1, since 0
    // would switch the limit off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(std::max(1, options.stallTimeoutMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default in libcurl; without this the function set below would not
    // run and nothing could be cancelled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    if (!t.file)
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK)
        return {true, {}};
    // The flags are asked before the code, because a stop by a callback would otherwise reach
    // reason() as a general transfer failure. writeFailed is set only when there is a file, so
    // t.file can be used below.
    if (t.cancelled)
        return {false, QStringLiteral("下载已取消")};
    if (t.writeFailed)
        return {false,
                QStringLiteral("文件\"%1\"无法写入：%2")
                    .arg(QDir::toNativeSeparators(t.file->fileName()), t.file->errorString())};
    return {false, reason(code, errorText, s)};
}

} // namespace

FtpSettings ReadFtpSettings(const QString& programDir)
{
    const zel::text::IniFile ini(settings::programFilePath(programDir));
    FtpSettings s;
    s.confirmed = ini.readBool(kSection, QStringLiteral("DOCDIR"), false);
    // The struct's own value is the fallback, so a missing entry keeps the default, such as port
    // "21".
    s.address = ini.readString(kSection, QStringLiteral("address"), s.address);
    s.port = ini.readString(kSection, QStringLiteral("port"), s.port);
    s.username = ini.readString(kSection, QStringLiteral("username"), s.username);
    s.password = ini.readString(kSection, QStringLiteral("password"), s.password);
    return s;
}

bool WriteFtpSettings(const FtpSettings& s, const QString& programDir)
{
    zel::text::IniFile ini(settings::programFilePath(programDir));
    // The chain stops at the first failed write. DOCDIR comes last, so the settings count as newly
    // confirmed only once the other four are stored.
    return ini.writeString(kSection, QStringLiteral("address"), s.address)
        && ini.writeString(kSection, QStringLiteral("port"), s.port)
        && ini.writeString(kSection, QStringLiteral("username"), s.username)
        && ini.writeString(kSection, QStringLiteral("password"), s.password)
        && ini.writeBool(kSection, QStringLiteral("DOCDIR"), true);
}

FtpResult FtpDownload(const FtpSettings& settings, const QString& remoteName, const QString& localPath,
                      const FtpOptions& options)
{
    const QFileInfo target(localPath);
    if (target.exists())
        return {false, QStringLiteral("文件\"%1\"已经存在").arg(QDir::toNativeSeparators(localPath))};
    if (!QDir().mkpath(target.absolutePath()))
        return {false, QStringLiteral("无法建立文件夹\"%1\"").arg(QDir::toNativeSeparators(target.absolutePath()))};
    // In the target's own folder, so the final rename stays on one volume and need not copy the
    // data.
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.download-XXXXXX"));
    if (!part.open())
        return {false,
                QStringLiteral("文件\"%1\"无法写入：%2").arg(QDir::toNativeSeparators(localPath), part.errorString())};
    Transfer t;
    t.file = &part;
    FtpResult r = run(settings, remoteName, t, options);
    if (!r.ok)
        return r; // the temporary file goes with `part`
    // Buffered bytes may reach the disk only now, so a full disk can still show after a successful
    // transfer.
    if (!part.flush())
        return {false,
                QStringLiteral("文件\"%1\"无法写入：%2").arg(QDir::toNativeSeparators(localPath), part.errorString())};
    part.close();
    // QFile::rename does not replace an existing file: a file made meanwhile is kept.
    if (!part.rename(localPath))
        return {false,
                QStringLiteral("文件\"%1\"无法写入：%2").arg(QDir::toNativeSeparators(localPath), part.errorString())};
    // After the rename the object stands for the finished file; left on, auto-remove would delete
    // it on return.
    part.setAutoRemove(false);
    return {true, {}};
}

FtpResult FtpListNames(const FtpSettings& settings, QStringList* names, const FtpOptions& options)
{
    QByteArray listing;
    Transfer t;
    t.buffer = &listing;
    FtpResult r = run(settings, QString(), t, options);
    if (r.ok && names) {
        names->clear();
        // Trimming also takes the CR of a CRLF line end: "a.doc\r\nb.doc\r\n" gives a.doc and
        // b.doc, and the empty piece after the last LF is skipped.
        for (const QByteArray& line : listing.split('\n')) {
            const QString name = QString::fromUtf8(line).trimmed();
            if (!name.isEmpty())
                names->append(name);
        }
    }
    return r;
}

bool FtpGetDocument(const QString& path)
{
    FtpSettings s = ReadFtpSettings();
    if (!s.confirmed && ShowTemplateDownloadHook) {
        ShowTemplateDownloadHook();
        // Read again, as the dialog may have stored other values than those read above.
        s = ReadFtpSettings();
    }
    // The server is asked for the last part of the path only: "doc/a.doc" fetches a.doc, while the
    // local file keeps its folder.
    const QString remote = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    FtpOptions options;
    if (DownloadProgressHook)
        options.progress = DownloadProgressHook(remote);
    const FtpResult r = FtpDownload(s, remote, QDir::fromNativeSeparators(path), options);
    // Lets go of the progress function, and with it a display that lives as long as the function,
    // before a message box opens.
    options.progress = nullptr;
    if (r.ok)
        return true;
    ShowMessageBox(QStringLiteral("模板文件\"%1\"下载失败：%2").arg(remote, r.error), MessageIcon::Warning);
    if (ShowTemplateDownloadHook)
        ShowTemplateDownloadHook();
    return false;
}

} // namespace zel
