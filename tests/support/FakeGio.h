#pragma once
// A stand-in for GIO's `gio` tool, first on PATH while it lives: "gio mount smb://..." asks for the
// user, domain and password as gio does and mounts when the password is the one given; "gio info"
// shows the local folder of a mounted share. It records its arguments and the answers it read, so
// that a test sees what the program gave on the command line and on the standard input.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

class FakeGio {
public:
    explicit FakeGio(const QByteArray& password)
    {
        savedPath_ = qgetenv("PATH");
        QDir().mkpath(share());
        const QByteArray script = "#!/bin/sh\n"
                                  "state='"
            + dir.path().toUtf8()
            + "'\n"
              "printf '%s\\n' \"$*\" >> \"$state/arguments\"\n"
              "case \"$1\" in\n"
              "info)\n"
              "  if [ -f \"$state/mounted\" ]; then echo \"uri: $2\"; echo \"local path: $state/share\"; exit 0; fi\n"
              "  echo \"gio: $2: The specified location is not mounted\" >&2; exit 2;;\n"
              "mount)\n"
              "  printf 'User [someone]: '; IFS= read -r user\n"
              "  printf 'Domain [WORKGROUP]: '; IFS= read -r domain\n"
              "  printf 'Password: '; IFS= read -r pw\n"
              "  printf '%s|%s|%s\\n' \"$user\" \"$domain\" \"$pw\" >> \"$state/answers\"\n"
              "  if [ \"$pw\" = '"
            + password
            + "' ]; then touch \"$state/mounted\"; exit 0; fi\n"
              "  printf 'Password: '\n"
              "  if IFS= read -r again; then echo \"again|$again\" >> \"$state/answers\"; fi\n"
              "  echo \"gio: $2: Failed to mount Windows share: Permission denied\"; exit 2;;\n"
              "esac\n"
              "exit 1\n";
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QFile gio(dir.filePath(QStringLiteral("bin/gio")));
        QVERIFY(gio.open(QIODevice::WriteOnly));
        gio.write(script);
        gio.close();
        gio.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + savedPath_);
    }
    ~FakeGio() { qputenv("PATH", savedPath_); }

    QString share() const { return dir.filePath(QStringLiteral("share")); }
    QString arguments() const { return read(QStringLiteral("arguments")); }
    QString answers() const { return read(QStringLiteral("answers")); }

    QTemporaryDir dir;

private:
    QString read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QByteArray savedPath_;
};

} // namespace testsupport
