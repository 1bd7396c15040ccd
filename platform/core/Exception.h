#pragma once
// The platform's exception family. Every failure the module reports carries a Spanish message
// meant for the user; the kinds let callers tell conversion problems from database problems.

#include <QByteArray>
#include <QString>
#include <exception>

namespace nm {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text or value that does not convert (dates, numbers, formats).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Variant failures; a type-cast error is a value that cannot become the requested kind.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// Datasets, the application server and the databases behind it.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

} // namespace nm
