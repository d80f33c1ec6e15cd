#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace platform {

// Failures are exceptions. RuntimeException is the base of the framework's own kinds; each carries a
// message and an error number, as the framework's exceptions do.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const QString& message = QString(), int errorNumber = 0)
        : std::runtime_error(message.toStdString()), message_(message), errorNumber_(errorNumber) {}
    const QString& message() const { return message_; }
    int errorNumber() const { return errorNumber_; }

private:
    QString message_;
    int errorNumber_;
};

#define PIKSELORA_EXCEPTION_KIND(Name)                                                   \
    class Name : public RuntimeException {                                              \
    public:                                                                             \
        using RuntimeException::RuntimeException;                                       \
    };

// The kinds that the image import catches and logs.
PIKSELORA_EXCEPTION_KIND(EndException)
PIKSELORA_EXCEPTION_KIND(FunctionNotFoundException)
PIKSELORA_EXCEPTION_KIND(HTMLViewerException)
PIKSELORA_EXCEPTION_KIND(IllegalCastException)
PIKSELORA_EXCEPTION_KIND(InvalidParentException)
PIKSELORA_EXCEPTION_KIND(IOException)
PIKSELORA_EXCEPTION_KIND(JSONException)
PIKSELORA_EXCEPTION_KIND(KeychainException)
PIKSELORA_EXCEPTION_KIND(KeyNotFoundException)
PIKSELORA_EXCEPTION_KIND(MenuHasParentException)
PIKSELORA_EXCEPTION_KIND(NilObjectException)
PIKSELORA_EXCEPTION_KIND(ObjCException)
PIKSELORA_EXCEPTION_KIND(OLEException)
PIKSELORA_EXCEPTION_KIND(OutOfBoundsException)
PIKSELORA_EXCEPTION_KIND(OutOfMemoryException)
PIKSELORA_EXCEPTION_KIND(PlatformNotSupportedException)
PIKSELORA_EXCEPTION_KIND(RegExException)
PIKSELORA_EXCEPTION_KIND(RegistryAccessErrorException)
PIKSELORA_EXCEPTION_KIND(ShellNotRunningException)
PIKSELORA_EXCEPTION_KIND(SOAPException)
PIKSELORA_EXCEPTION_KIND(SpotlightException)
PIKSELORA_EXCEPTION_KIND(StackOverflowException)
PIKSELORA_EXCEPTION_KIND(ThreadAlreadyRunningException)
PIKSELORA_EXCEPTION_KIND(ThreadEndException)
PIKSELORA_EXCEPTION_KIND(TypeMismatchException)
PIKSELORA_EXCEPTION_KIND(UnsupportedFormatException)
PIKSELORA_EXCEPTION_KIND(UnsupportedOperationException)
PIKSELORA_EXCEPTION_KIND(XMLDomException)
PIKSELORA_EXCEPTION_KIND(XMLException)
PIKSELORA_EXCEPTION_KIND(XMLReaderException)

#undef PIKSELORA_EXCEPTION_KIND

// An error raised by the GraphicsMagick layer. It is deliberately not one of the kinds above: the
// import lets it pass, and the open roads catch it by name.
class GMErrorException : public std::runtime_error {
public:
    explicit GMErrorException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace platform
