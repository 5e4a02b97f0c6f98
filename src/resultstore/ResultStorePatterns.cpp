#include "resultstore/ResultStorePatterns.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tormelle {

namespace {

using Ranges = std::vector<std::pair<char16_t, char16_t>>;

/// Whether a character can stand in a stored value (and in a statement's text): not NUL, not a half
/// of a pair.
bool Storable(char32_t u) { return u != 0 && (u < 0xD800 || u > 0xDFFF); }

/// For every upper-case character: the characters whose upper case it is (itself among them when it
/// is its own), made once.
const QHash<char16_t, std::vector<char16_t>>& CharactersOfUpper()
{
    static const QHash<char16_t, std::vector<char16_t>> table = [] {
        QHash<char16_t, std::vector<char16_t>> t;
        for (char32_t u = 1; u <= 0xFFFF; ++u)
            if (Storable(u))
                t[LikePattern::upperUnit(static_cast<char16_t>(u))].push_back(static_cast<char16_t>(u));
        return t;
    }();
    return table;
}

/// The characters a token takes as one character of a value, as ranges in order.
Ranges CharactersOf(const LikePattern::Token& t)
{
    Ranges out;
    const auto add = [&out](char16_t c) {
        if (!out.empty() && out.back().second + 1 == c)
            out.back().second = c;
        else
            out.emplace_back(c, c);
    };
    if (t.kind == LikePattern::Token::Literal) {
        const auto& table = CharactersOfUpper();
        const auto it = table.constFind(t.ch);
        if (it != table.cend())
            for (const char16_t c : *it)
                add(c);
        return out;
    }
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        if (!Storable(u))
            continue;
        const char16_t up = LikePattern::upperUnit(static_cast<char16_t>(u));
        bool in = false;
        if (t.kind == LikePattern::Token::Digit) {
            in = up >= u'0' && up <= u'9';
        } else {
            for (const auto& [first, last] : t.ranges)
                if (up >= first && up <= last) {
                    in = true;
                    break;
                }
            in = in != t.negate;
        }
        if (in)
            add(static_cast<char16_t>(u));
    }
    return out;
}

/// Ranges without the characters given: they are written apart (those with a meaning of their own at
/// some place of a class).
Ranges Without(const Ranges& ranges, std::initializer_list<char16_t> apart, std::vector<char16_t>* found)
{
    Ranges out = ranges;
    for (const char16_t c : apart) {
        Ranges next;
        for (const auto& [first, last] : out) {
            if (c < first || c > last) {
                next.emplace_back(first, last);
                continue;
            }
            found->push_back(c);
            if (first < c)
                next.emplace_back(first, static_cast<char16_t>(c - 1));
            if (c < last)
                next.emplace_back(static_cast<char16_t>(c + 1), last);
        }
        out = std::move(next);
    }
    return out;
}

bool Has(const std::vector<char16_t>& list, char16_t c) { return std::find(list.begin(), list.end(), c) != list.end(); }

/// A set of characters in SQLite's GLOB. A class "[…]" takes "]" as itself only first, "-" only last,
/// and "^" anywhere but first; "*", "?" and "[" are themselves in a class. A single character is
/// written as itself, or in a class of its own where it means something.
QString GlobClass(const Ranges& ranges)
{
    if (ranges.size() == 1 && ranges.front().first == ranges.front().second) {
        const QChar c(ranges.front().first);
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            return QStringLiteral("[") + c + QStringLiteral("]");
        return QString(c);
    }
    std::vector<char16_t> apart;
    const Ranges rest = Without(ranges, {u']', u'-', u'^'}, &apart);
    QString inner;
    for (const auto& [first, last] : rest) {
        inner += QChar(first);
        if (last != first) {
            if (last != first + 1)
                inner += QLatin1Char('-');
            inner += QChar(last);
        }
    }
    QString out = QStringLiteral("[");
    if (Has(apart, u']'))
        out += QLatin1Char(']');
    if (Has(apart, u'^') && inner.isEmpty() && !Has(apart, u']')) {
        // "^" would stand first: after a "-" that stands first (itself), or alone.
        if (!Has(apart, u'-'))
            return QStringLiteral("^");
        return QStringLiteral("[-^]");
    }
    out += inner;
    if (Has(apart, u'^'))
        out += QLatin1Char('^');
    if (Has(apart, u'-'))
        out += QLatin1Char('-');
    return out + QLatin1Char(']');
}

/// A character in a regular expression of the server: its code, never itself.
QString RegexCharacter(char16_t c) { return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')); }

QString RegexClass(const Ranges& ranges)
{
    if (ranges.size() == 1 && ranges.front().first == ranges.front().second)
        return RegexCharacter(ranges.front().first);
    QString out = QStringLiteral("[");
    for (const auto& [first, last] : ranges) {
        out += RegexCharacter(first);
        if (last != first)
            out += QLatin1Char('-') + RegexCharacter(last);
    }
    return out + QLatin1Char(']');
}

}  // namespace

bool LikeLiteralPrefix(const QString& pattern, QString* prefix, bool* whole)
{
    prefix->clear();
    *whole = true;
    for (const QChar c : pattern) {
        const char16_t u = c.unicode();
        if (u == u'*' || u == u'?' || u == u'#' || u == u'[' || u >= 0x80 || u < 0x20) {
            *whole = false;
            break;
        }
        prefix->append(c);
    }
    return *whole || !prefix->isEmpty();
}

StoreRange PrefixRange(const QString& prefix, bool whole)
{
    StoreRange r;
    r.low = prefix;
    r.exact = whole;
    if (!whole && !prefix.isEmpty()) {
        // The first text beyond every text that begins with the prefix in either case.
        QString high = prefix.toLower();
        const char16_t last = high.back().unicode();
        if (last < 0x7E) {
            high.back() = QChar(static_cast<char16_t>(last + 1));
            r.high = high;
        }
    }
    return r;
}

bool StorePatternText(const LikePattern& pattern, bool regex, QString* out)
{
    out->clear();
    if (regex)
        *out += QLatin1Char('^');
    for (const LikePattern::Token& t : pattern.tokens()) {
        switch (t.kind) {
        case LikePattern::Token::Star: *out += regex ? QStringLiteral(".*") : QStringLiteral("*"); break;
        case LikePattern::Token::Any: *out += regex ? QLatin1Char('.') : QLatin1Char('?'); break;
        default: {
            const Ranges chars = CharactersOf(t);
            if (chars.empty()) {
                out->clear();
                return false;
            }
            *out += regex ? RegexClass(chars) : GlobClass(chars);
        }
        }
    }
    if (regex)
        *out += QLatin1Char('$');
    return true;
}

}  // namespace tormelle
