#pragma once
// The base of the program's errors: a message for the user, kept as given. what() holds the same
// text in UTF-8 for code that knows only std::exception. Each layer derives its own errors from it
// (database, office files, files, conversions, expressions, templates...), so that one catch of
// zel::Error reports any of them with its message.

#include <QString>
#include <stdexcept>

namespace zel {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace zel
