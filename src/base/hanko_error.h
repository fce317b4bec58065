#pragma once
#include <QString>
#include <stdexcept>

namespace hanko {

// The one exception type of the program; the message is shown to the user as is.
class HankoError : public std::runtime_error {
public:
    explicit HankoError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace hanko
