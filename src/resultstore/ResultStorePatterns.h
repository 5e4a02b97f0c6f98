#pragma once
// The search's match patterns as the store's engines match them, so that the statement that answers a
// search keeps exactly the rows the walk's matcher (LikePattern) keeps. That matcher turns the value
// and the pattern into upper case one character at a time and compares them; the engines have no such
// case rule (SQLite's upper() and LIKE know ASCII letters alone, a server's those of its locale). So
// every character of a pattern becomes the set of every character whose upper case is that one (for
// "e": "eE"; for "i" also the dotless "ı"; for "s" also the long "ſ"; "ß" stays alone), and a list of
// characters the same: a case-exact class of the engine's own (GLOB on SQLite, a regular expression
// with ~ on a server), written so that no character of the pattern means anything but itself there
// ("%", "_", "\", quotes, "*", "?", "[" and "]"). The text is always bound to the statement.
//
// The values are the lists' texts as read from the files (Windows-1252): characters of the basic plane
// only. A character of the pattern outside it, or a half of a pair, matches no such value: a pattern
// that holds one as a plain character matches nothing.

#include "toolbox/modConvert.h"

#include <QString>

namespace tormelle {

/// Values in a range compared without regard to case (the folded column against folded bounds).
struct StoreRange {
    QString low;   ///< the first value (with exact: the value)
    QString high;  ///< the first value beyond (empty: none)
    bool exact = false;
};

/// What every value that a match pattern matches begins with, without regard to case: the pattern's
/// plain characters up to its first wildcard ("*", "?", "#", "["), and of them only the plain letters,
/// digits and signs (whose other case is one too). whole: the pattern is that text alone. False when
/// there is no such beginning. A statement narrows its rows by it through a column's index. (Of the
/// characters besides whose upper case is a plain letter, "ı" and "ſ", a file's Windows-1252 text holds
/// none.)
bool LikeLiteralPrefix(const QString& pattern, QString* prefix, bool* whole);
/// The range of values beginning with a prefix, compared without regard to case.
StoreRange PrefixRange(const QString& prefix, bool whole);

/// The pattern as the engine's own: a GLOB pattern (regex false) or an anchored regular expression
/// (regex true) that matches exactly the values `pattern` matches. False (and no text) when the pattern
/// matches no value at all.
bool StorePatternText(const LikePattern& pattern, bool regex, QString* out);

}  // namespace tormelle
