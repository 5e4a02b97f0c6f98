#pragma once
// A run-time error of the old run time as the program raises and traps it: its number and its
// description. The records raise it themselves (a subscript outside a table, a count that
// overflows); the conversions (toolbox/modConvert.h) raise it for their rules, and the one error-trap
// helper (toolbox/modErrorTrap.h) catches it.

#include <QString>

namespace tormelle {

/// Run-time error numbers of the old run time that callers and reports rely on.
enum RuntimeErrorNumber : int {
    kErrInvalidCall = 5,       ///< invalid procedure call or argument
    kErrOverflow = 6,          ///< overflow
    kErrOutOfMemory = 7,       ///< out of memory
    kErrSubscript = 9,         ///< subscript out of range
    kErrDivisionByZero = 11,   ///< division by zero
    kErrTypeMismatch = 13,     ///< type mismatch
    kErrFileNotFound = 53,     ///< file not found
    kErrPathFileAccess = 75,   ///< path/file access error
    kErrPathNotFound = 76,     ///< path not found
    kErrInvalidPattern = 93,   ///< invalid pattern string (Like)
    kErrInvalidPropertyValue = 380,  ///< a control refused a value
};

/// A run-time error raised by a conversion or a procedure; caught by the error trap helper.
struct RuntimeError {
    int number = 0;        ///< error number (6 overflow, 13 type mismatch, ...)
    QString description;   ///< the run time's description text
};

/// The run time's description of an error number ("Overflow", "Type mismatch", ...).
QString RuntimeErrorDescription(int number);
/// Throws RuntimeError with the number and its standard description.
[[noreturn]] void RaiseRuntimeError(int number);
[[noreturn]] void RaiseRuntimeError(int number, const QString& description);

}  // namespace tormelle
