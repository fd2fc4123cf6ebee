#pragma once
// One running instance per user: a lock file in the user's runtime folder stands for the
// system-wide named mutex. A lock left by a process that died is taken over.

#include <QString>
#include <memory>

class QLockFile;

namespace zel::sys {

class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock; false when another live process holds it.
    bool tryAcquire();
    bool isHeld() const;
    QString lockFilePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace zel::sys
