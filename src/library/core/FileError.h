#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be opened, read or written, or that holds no picture.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
