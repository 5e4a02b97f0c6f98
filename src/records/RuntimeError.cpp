/*
 * Maps error numbers to description texts and throws both together as a RuntimeError.
 */
#include "records/RuntimeError.h"

namespace tormelle {

QString RuntimeErrorDescription(int number)
{
    switch (number) {
    case kErrInvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case kErrOverflow: return QStringLiteral("Overflow");
    case kErrOutOfMemory: return QStringLiteral("Out of memory");
    case kErrSubscript: return QStringLiteral("Subscript out of range");
    case kErrDivisionByZero: return QStringLiteral("Division by zero");
    case kErrTypeMismatch: return QStringLiteral("Type mismatch");
    case kErrFileNotFound: return QStringLiteral("File not found");
    case kErrPathFileAccess: return QStringLiteral("Path/File access error");
    case kErrPathNotFound: return QStringLiteral("Path not found");
    case kErrInvalidPattern: return QStringLiteral("Invalid pattern string");
    case kErrInvalidPropertyValue: return QStringLiteral("Invalid property value");
    // Numbers without a case, such as 10, still get a text, so the lookup never fails.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void RaiseRuntimeError(int number)
{
    // RuntimeError has no base class, so a handler for std::exception does not catch it.
    throw RuntimeError{number, RuntimeErrorDescription(number)};
}

void RaiseRuntimeError(int number, const QString& description)
{
    // The caller's text is carried as given, even when it is empty or the number has a standard
    // description.
    throw RuntimeError{number, description};
}

}  // namespace tormelle
