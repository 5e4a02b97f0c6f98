#pragma once
// The outcome of taking one instrument answer apart. A parser reads an answer into the record its
// caller gives it (a cycle record, a program model, a table) and into nothing else: no link state,
// no process-wide record, no message. A field that cannot be converted raises inside the parser as
// every conversion of the program does; ParseAnswer turns that into a fault its caller decides on.
// The blocking readers raise it again inside their own trap, so that their reports and results stay
// what they are.

#include "records/RuntimeError.h"

#include <QString>
#include <cstdint>
#include <utility>

namespace tormelle {

/// Taken (error 0), or the run-time error that ended the parse with its description.
struct AnswerParse {
    int32_t error = 0;
    QString description;
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
};

/// Runs a parser's body; a run-time error it raises becomes the fault.
template <typename F>
AnswerParse ParseAnswer(F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (const RuntimeError& e) {
        return {e.number != 0 ? e.number : int32_t{kErrInvalidCall}, e.description};
    }
    return {};
}

/// Raises a fault again (nothing for a parse that was taken): a reader's trap reports it as its own.
inline void RaiseAnswerFault(const AnswerParse& parse)
{
    if (!parse.ok())
        RaiseRuntimeError(parse.error, parse.description);
}

}  // namespace tormelle
