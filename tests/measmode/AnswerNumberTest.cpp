// The numbers of answer fields: AnswerSingle, AnswerInt and AnswerByte give, for every field, what the
// trimmed field checked with IsNumeric (no "&" constant) and read with Val gives: the same value bit
// for bit, or the same error.

#include "measmode/modMeasureRead.h"
#include "toolbox/modConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tormelle;

namespace {

/// The bits of a result, or the number of the error raised.
struct Outcome {
    bool failed = false;
    int error = 0;
    // Starts at zero because outcomeOf copies in only as many bytes as the result has; the bytes
    // left over must be equal on both sides.
    uint64_t bits = 0;
    // Comparing bits and not values keeps 0 and -0 apart, which a comparison of floats would take
    // as equal.
    bool operator==(const Outcome&) const = default;
};

// Takes results of up to eight bytes. Only a RuntimeError becomes an outcome; another exception
// ends the test.
template <typename F>
Outcome outcomeOf(F&& f)
{
    Outcome o;
    try {
        const auto value = f();
        std::memcpy(&o.bits, &value, sizeof value);
    } catch (const RuntimeError& e) {
        o.failed = true;
        o.error = e.number;
    }
    return o;
}

// The slow but plain reference the three readers are measured by. The check has to come before
// Val, which would take the number at the start of a text such as 12a and drop the rest.
double checkedVal(const QString& field)
{
    // trimmed also takes off Unicode white space, so 1 with a no-break or em space beside it is
    // read as 1.
    const QString t = field.trimmed();
    if (!IsNumeric(t) || t.startsWith(QLatin1Char('&')))
        RaiseRuntimeError(kErrTypeMismatch);
    return Val(t);
}

// One field goes through all three types because their limits differ: 256 is too large for a byte
// but not for the others.
void compareField(const QString& field)
{
    SCOPED_TRACE("field \"" + field.toStdString() + "\"");
    EXPECT_EQ(outcomeOf([&] { return AnswerSingle(field); }), outcomeOf([&] { return CSng(checkedVal(field)); }));
    EXPECT_EQ(outcomeOf([&] { return AnswerInt(field); }), outcomeOf([&] { return CInt(checkedVal(field)); }));
    EXPECT_EQ(outcomeOf([&] { return AnswerByte(field); }), outcomeOf([&] { return CByte(checkedVal(field)); }));
}

}  // namespace

TEST(AnswerNumber, EdgeFields)
{
    // Among them are the values around the byte and 16-bit limits, ties such as 2.5,
    // 9007199254740993, which is 2^53 + 1 and has no exact double, and 2^128 written out, which is
    // just beyond a float.
    const char* const fields[] = {
        "", " ", "0", "-0", "+0", "00", "-00.000", "1", "-1", "+1", "255", "256", "-1.5", "0.5", "1.5", "2.5",
        "32767", "32768", "-32768", "-32769", "32767.5", "-32768.5", "1.", "-1.", ".5", "-.5", "+.5", ".", "-",
        "+", "-.", "1..2", "1.2.3", "--1", "+-1", "- 1", "-  1", "1 2", " 12.5 ", "\t3\n", "\r\n7\r\n", "\v8\f",
        "1e3", "1E3", "1d3", "1e", "1e+", "1e-2", "2.5E-3", "&H10", "&h10", "&O17", "&", "&H", "0x10", "12a",
        "a12", "1,5", "1;5", "0.1", "0.2", "0.3", "123456789", "1234567890", "123456789012345", "1234567890123456",
        "12345678901234567890", "0.000000000000001", "0.0000000000000000000001", "0.00000000000000000000001",
        "9007199254740993", "900719925474099.3", "3.4028235e38", "340282350000000000000000000000000000000",
        "340282366920938463463374607431768211456", "1e39", "-1e39", "99999999999999.9", "0.1234567890123",
        "000000000000000000000001", "1.000000000000000000001", "٣", "１", "1\u00A0", "\u00A01", "1\u2003",
    };
    for (const char* f : fields)
        compareField(QString::fromUtf8(f));
}

TEST(AnswerNumber, RandomFields)
{
    // The fixed seed repeats the same fields in every run with the same standard library, so a
    // failure can be brought back.
    std::mt19937 random(3);
    const auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    // 40 of the 48 characters are figures, so about five in six drawn are, and many of the random
    // texts come close to a number.
    const char kChars[] = "0123456789012345678901234567890123456789.-+ eE&\t";
    for (int i = 0; i < 40000; ++i) {
        std::string f;
        if (below(2) == 0) {
            // Mostly well-formed decimals of every length, with spaces around them.
            f.append(static_cast<size_t>(below(3)), ' ');
            if (below(3) == 0)
                f.push_back(below(2) == 0 ? '-' : '+');
            // Up to 17 figures here and 17 more after the point go past the 15 or so a double
            // holds for certain; none at all is possible too, which leaves fields such as a lone
            // point or sign.
            const int whole = below(18);
            for (int d = 0; d < whole; ++d)
                f.push_back(static_cast<char>('0' + below(10)));
            if (below(2) == 0) {
                f.push_back('.');
                const int fraction = below(18);
                for (int d = 0; d < fraction; ++d)
                    f.push_back(static_cast<char>('0' + below(10)));
            }
            f.append(static_cast<size_t>(below(3)), below(2) == 0 ? ' ' : '\t');
        } else {
            const int length = below(14);
            for (int d = 0; d < length; ++d)
                f.push_back(kChars[below(static_cast<int>(sizeof kChars) - 1)]);
        }
        compareField(QString::fromLatin1(f));
    }
}
