#pragma once
// The one error-trap helper: a procedure with side effects runs its body through TrapErrors, which
// catches what the body raises, fills ErrorInfo, reports through the error reporter and returns the
// procedure's failure value. Nothing is thrown across procedures.

#include "toolbox/modConvert.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <utility>

namespace tormelle {

/// Text and number of the last trapped run-time error.
struct ErrorInfo {
    QString strErrDescription;  ///< description of the last trapped error
    int32_t lngErrNumber = 0;   ///< number of the last trapped error
};

ErrorInfo& errorInfo();
void resetErrorInfo();

/// The program-wide error reporter: every error trap and the clock report through it (message,
/// error number, non-zero when the failure concerns the PLC port). It is the instrument link's
/// (sub_SerialShowError), which lies above the toolbox, so start-up installs it; tests may put a
/// recorder in. Without one (an empty function) a report goes to the debug output.
using ErrorReporter = std::function<void(const QString& message, int32_t number, int16_t plcFlag)>;
void setErrorReporter(ErrorReporter reporter);
/// Hands one report to the installed reporter.
void ReportError(const QString& message, int32_t number, int16_t plcFlag);

/// How a trap words its report. Most procedures use text 9103 and a blank before their name; the
/// settings-file and device-list writers use text 7421 and ": ".
struct TrapOptions {
    int headTextNumber = 9103;          ///< text before the procedure name
    QString separator = QStringLiteral(" ");
    int plcFlag = 0;                    ///< non-zero when the failure concerns the PLC port
    bool fillErrorInfo = true;          ///< a few traps (the clock) report without filling ErrorInfo
    bool report = true;                 ///< false: a silent trap only returns the failure value
};

/// A trap that only gives the failure value: nothing is reported and ErrorInfo stays as it is.
inline TrapOptions SilentTrap()
{
    TrapOptions options;
    options.report = false;
    options.fillErrorInfo = false;
    return options;
}

/// The report text of a trapped error: head text, separator, procedure name, line break, text 9104,
/// ": ", the description and ".".
QString FormatTrappedError(const QString& procName, const QString& description, const TrapOptions& options = {});
/// Fills ErrorInfo (unless the options say not to) and reports through the error reporter.
void ReportTrappedError(const QString& procName, int number, const QString& description,
                        const TrapOptions& options = {});

/// Runs body; on a RuntimeError or C++ exception reports it as procName's error and returns failValue.
/// The name may carry more than the procedure's name (a few reports add the value in question).
template <typename R, typename F>
R TrapErrors(const QString& procName, R failValue, F&& body, const TrapOptions& options = {})
{
    try {
        return std::forward<F>(body)();
    } catch (const RuntimeError& e) {
        ReportTrappedError(procName, e.number, e.description, options);
    } catch (const std::bad_alloc&) {
        ReportTrappedError(procName, kErrOutOfMemory, RuntimeErrorDescription(kErrOutOfMemory), options);
    } catch (const std::exception& e) {
        ReportTrappedError(procName, kErrInvalidCall, QString::fromLocal8Bit(e.what()), options);
    }
    return failValue;
}

template <typename R, typename F>
R TrapErrors(const char* procName, R failValue, F&& body, const TrapOptions& options = {})
{
    return TrapErrors(QString::fromLatin1(procName), std::move(failValue), std::forward<F>(body), options);
}

/// Runs body; on a run-time error or C++ exception hands it as a RuntimeError to onError and returns
/// what onError returns. For procedures whose report or failure value depends on the error's number
/// or on the state the body had reached (onError may read variables the body captured by reference).
template <typename F, typename H>
auto TrapErrorsHandled(F&& body, H&& onError) -> decltype(std::forward<F>(body)())
{
    try {
        return std::forward<F>(body)();
    } catch (const RuntimeError& e) {
        return onError(e);
    } catch (const std::bad_alloc&) {
        return onError(RuntimeError{kErrOutOfMemory, RuntimeErrorDescription(kErrOutOfMemory)});
    } catch (const std::exception& e) {
        return onError(RuntimeError{kErrInvalidCall, QString::fromLocal8Bit(e.what())});
    }
}

/// The same for procedures without a result.
template <typename F>
void TrapErrorsVoid(const QString& procName, F&& body, const TrapOptions& options = {})
{
    TrapErrors(procName, 0, [&] { std::forward<F>(body)(); return 0; }, options);
}

template <typename F>
void TrapErrorsVoid(const char* procName, F&& body, const TrapOptions& options = {})
{
    TrapErrors(procName, 0, [&] { std::forward<F>(body)(); return 0; }, options);
}

}  // namespace tormelle
