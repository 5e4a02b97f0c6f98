/*
 * Checks the checksum that a file carries in its own [SECURITY32] section, from the bytes it
 * covers through the CRC to the entry written and the verdict on reading. BitwiseCrc and
 * PlainCovered are slow, plain models of the CRC and of the covered bytes, and the program's
 * functions must agree with them. Most tests write a small file, let the program set or judge its
 * entry, and compare the result with the models or with a fixed number. The last tests turn to the
 * older form with a [SECURITY] section and to a file that does not exist.
 */
#include "common/TestSupport.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modServices.h"

#include <QFileInfo>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::writeTempFile;

namespace {

// An independent CRC-16 (poly 0x8005, init 0, no reflection), bit by bit as the data-file format
// describes it.
int BitwiseCrc(const QByteArray& bytes)
{
    // The bits of each byte go in from the highest down. The feedback is the top bit of the
    // register XOR the incoming bit, and the register is masked to 15 bits before the shift so
    // that it stays within 16. For the single byte 0x01 the first seven bits leave 0, and the last
    // one gives a feedback of 1 and the result 0x8005.
    unsigned crc = 0;
    for (char ch : bytes) {
        const unsigned code = static_cast<unsigned char>(ch);
        for (int bit = 7; bit >= 0; --bit) {
            const unsigned feedback = ((crc >> 15) & 1u) ^ ((code >> bit) & 1u);
            crc = (crc & 0x7FFFu) << 1;
            if (feedback)
                crc ^= 0x8005u;
        }
    }
    return static_cast<int>(crc);
}

// A parameter-like file of some size, with blanks, tabs and Windows-1252 letters.
QByteArray SampleFile()
{
    // The literal is split after \xFC because the f that follows is a hex digit and would become
    // part of the escape.
    QByteArray text = "[COMMON]\r\nDATE=13.12.2026\r\nNAME=Pr\xFC" "fstand  7\r\n";
    for (int p = 1; p <= 3; ++p) {
        text += "[PROGRAM" + QByteArray::number(p) + "]\r\n";
        // Each line holds k * p, a comma, a tab and k, so K2 in PROGRAM3 reads "K2=6,<tab>2". The
        // verdict cases search for pieces of this text, such as the tab before the 1 in the K1
        // lines; a change here can leave their edits without effect.
        for (int k = 0; k < 40; ++k)
            text += "K" + QByteArray::number(k) + "=" + QByteArray::number(k * p) + ",\t" + QByteArray::number(k) + "\r\n";
    }
    return text;
}

uint8_t Verdict(const QString& file)
{
    return fkt_ToolsControlChecksumOK(file);
}

}  // namespace

TEST(Checksum, CrcCheckValues)
{
    // 65256 is 0xFEE8, the usual check value of this 16-bit CRC for the digits 1 to 9. The result
    // is 16 bits wide although the name of the function says 32. An empty text leaves the start
    // value 0.
    EXPECT_EQ(fkt_ToolsCRC32(QStringLiteral("123456789")), 65256);
    EXPECT_EQ(fkt_ToolsCRC32(QStringLiteral("abc")), 51931);
    EXPECT_EQ(fkt_ToolsCRC32(QString()), 0);
    const QByteArray sample = SampleFile();
    EXPECT_EQ(ChecksumCrc16(sample), BitwiseCrc(sample));
}

TEST(Checksum, CoveredTextLeavesOutBlanksAndLineBreaks)
{
    // The covered text here is "[COMMON]DATE=13.12.2026". The form argument is also an output: it
    // goes in as 0 and must come back as -1, the mark of a file without a [SECURITY] section.
    const QString file = writeTempFile(QStringLiteral("c.txt"), "[COMMON]\r\nDATE=13.12.2026\r\n");
    int16_t form = 0;
    EXPECT_EQ(fkt_ToolsCalculateFileChecksum(file, form, -1), 63842);
    EXPECT_EQ(form, -1);
    EXPECT_EQ(ChecksumCoveredBytes("[A] \r\nx = 1\r\n\0[SECURITY32]\r\nValue=5"), QByteArray("[A]x=1"));
    // After c the first CR stands before another CR and stays; only the second one forms a pair
    // with the LF and goes.
    EXPECT_EQ(ChecksumCoveredBytes("a\rb\nc\r\r\nd"), QByteArray("a\rb\nc\rd")) << "lone CR and LF stay";
    EXPECT_EQ(ChecksumCoveredBytes("a[security32]b"), QByteArray("a[security32]b")) << "the header in other case is no end";
    EXPECT_EQ(ChecksumCoveredBytes("a\r \nb"), QByteArray("ab")) << "blanks between CR and LF go first";
    // Taking out the middle pair brings a CR and an LF together that were apart before. They stay,
    // because the text is gone through once and not searched again for new pairs.
    EXPECT_EQ(ChecksumCoveredBytes("a\r\r\n\nb\n\r"), QByteArray("a\r\nb\n\r")) << "pairs from the left";
    // The size is given because a plain conversion of the literal would stop at the first NUL.
    // With the NULs gone, CR and LF are neighbours and go as a pair.
    EXPECT_EQ(ChecksumCoveredBytes(QByteArray("a\0\r\0\nb", 7)), QByteArray("ab")) << "NULs go";
}

namespace {

// The covered bytes as the rule states them, a character at a time.
QByteArray PlainCovered(const QByteArray& bytes)
{
    // The order of the three steps is part of the rule: NULs and blanks go first, then CR LF
    // pairs, and the header is looked for last, in the shortened text. So "x = 1", a line end and
    // the header give "x=1".
    QByteArray kept;
    for (char c : bytes)
        if (c != '\0' && c != ' ')
            kept += c;
    QByteArray out;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n')
            ++i;  // a pair, taken from the left
        else
            out += kept[i];
    }
    // Without the header the whole shortened text is covered.
    const qsizetype cut = out.indexOf("[SECURITY32]");
    return cut >= 0 ? out.left(cut) : out;
}

}  // namespace

TEST(Checksum, LongTextsAreCoveredAndSummedAsByteForByte)
{
    // Texts of every length up to 80 and long ones, with the characters that the covered bytes leave
    // out or pair up at every place, among long runs of ordinary ones, and all 256 byte values.
    std::vector<QByteArray> texts;
    // Doubled, these are 512 bytes. Only the two NULs and the two blanks drop out, since no CR is
    // followed by an LF here, which leaves 508 covered bytes.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    texts.push_back(all + all);
    const char specials[] = {'\0', ' ', '\r', '\n'};
    // The fixed seed gives the same texts in every run, so a failure can be repeated. The unsigned
    // arithmetic may overflow, as it then wraps around in a defined way. Each call gives a number
    // from 0 to 32767.
    unsigned seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFFu;
    };
    for (int length = 0; length <= 80; ++length) {
        // Six texts for each of the 81 lengths make 486. About one character in five is a special
        // one; the others run from '0' to 'W', so the bracket of a section header cannot turn up
        // by chance.
        for (int round = 0; round < 6; ++round) {
            QByteArray text;
            for (int i = 0; i < length; ++i)
                text += (next() % 5 == 0) ? specials[next() % 4] : static_cast<char>('0' + next() % 40);
            texts.push_back(text);
        }
    }
    QByteArray curveLike = "[CCHART]\r\nCount=4000\r\n";
    for (int line = 1; line <= 40; ++line) {
        curveLike += "KURX" + QByteArray::number(line) + "=";
        for (int i = 0; i < 100; ++i)
            curveLike += QByteArray::number(next() % 0x10000, 16).toUpper() + ',';
        curveLike += (line % 7 == 0) ? "\r \n" : "\r\n";
    }
    texts.push_back(curveLike);
    // The text behind the header must not count, although it is as long as the part before it.
    texts.push_back(curveLike + "[SECURITY32]\r\nValue=1\r\n" + curveLike);
    // Puts a lone CR at the very start, a lone LF at offset 16, and a CR and an LF around a real
    // pair at the end.
    texts.push_back("\r" + curveLike.left(15) + "\n" + curveLike.mid(15, 16) + "\r\r\n\n");
    for (const QByteArray& text : texts) {
        // Percent encoding keeps control characters visible in the trace.
        SCOPED_TRACE(text.left(60).toPercentEncoding().toStdString());
        const QByteArray covered = ChecksumCoveredBytes(text);
        EXPECT_EQ(covered, PlainCovered(text));
        // The CRC is compared on the raw text too, so that NULs, blanks and line breaks pass
        // through the sum as well.
        EXPECT_EQ(ChecksumCrc16(text), BitwiseCrc(text));
        EXPECT_EQ(ChecksumCrc16(covered), BitwiseCrc(covered));
    }
}

TEST(Checksum, WrittenEntryAgreesWithAnIndependentCrc)
{
    // The entry is appended behind the unchanged body. Its number can be worked out from the body
    // alone, because the section that holds it is not covered.
    const QByteArray body = SampleFile();
    const QString file = writeTempFile(QStringLiteral("p.txt"), body);
    EXPECT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
    const QByteArray written = readFile(file);
    ASSERT_TRUE(written.startsWith(body));
    const QByteArray tail = written.mid(body.size());
    const int expected = BitwiseCrc(ChecksumCoveredBytes(body));
    EXPECT_EQ(tail, "[SECURITY32]\r\nValue=" + QByteArray::number(expected) + "\r\n");
    EXPECT_EQ(Verdict(file), kChecksumValid);
}

TEST(Checksum, AnEntrySetInsideAWriteBatchCoversTheBatchText)
{
    const QByteArray before = "[OLD]\r\nx=1\r\n";
    const QString file = writeTempFile(QStringLiteral("b.txt"), before);
    // While the batch is open, the key and the checksum entry exist only in the batch. The entry
    // must be reckoned from that pending text, "[OLD]x=1[A]k=1"; reckoned from the file on disk it
    // would be wrong as soon as the batch is committed.
    IniWriteBatch batch(file);
    fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"), file);
    EXPECT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
    EXPECT_EQ(readFile(file), before) << "the file waits for the batch";
    ASSERT_TRUE(batch.commit());
    const QByteArray body = before + "[A]\r\nk=1\r\n";
    EXPECT_EQ(readFile(file), body + "[SECURITY32]\r\nValue=" + QByteArray::number(BitwiseCrc(ChecksumCoveredBytes(body)))
                                  + "\r\n");
    EXPECT_EQ(Verdict(file), kChecksumValid);
}

TEST(Checksum, VerdictsForChangedMissingAndForeignValues)
{
    const QByteArray body = SampleFile();
    // Each edit gets the text of a file with a valid entry and returns the changed text. Blanks
    // and CR LF pairs may come and go in the covered part, but a tab or a lone line feed counts.
    // Behind the value only blanks and line breaks may follow, and nothing may stand between the
    // header and the value.
    struct Case { const char* name; std::function<QByteArray(QByteArray)> edit; uint8_t verdict; };
    const Case cases[] = {
        {"unchanged", [](QByteArray t) { return t; }, kChecksumValid},
        {"a letter edited", [](QByteArray t) { return t.replace("DATE=13", "DATE=14"); }, kChecksumChanged},
        {"a tab edited", [](QByteArray t) { return t.replace(",\t1\r\n", ", 1\r\n"); }, kChecksumChanged},
        {"a lone line feed added", [](QByteArray t) { return t.replace("DATE=13", "DATE=\n13"); }, kChecksumChanged},
        {"blanks added", [](QByteArray t) { return t.replace("DATE=13", "DATE = 13"); }, kChecksumValid},
        {"line breaks moved", [](QByteArray t) { return t.replace("DATE=13", "DATE=\r\n13"); }, kChecksumValid},
        {"section removed", [](QByteArray t) { return t.left(t.indexOf("[SECURITY32]")); }, kChecksumMissing},
        {"value not a number",
         [](QByteArray t) { return t.left(t.indexOf("[SECURITY32]")) + "[SECURITY32]\r\nValue=abc\r\n"; },
         kChecksumNotNumber},
        {"a section after the checksum",
         [](QByteArray t) { return t + "[MORE]\r\nx=1\r\n"; }, kChecksumChanged},
        {"a section moved behind the checksum",
         [](QByteArray t) {
             // Cuts out the part from [PROGRAM3] up to the checksum and puts it back behind the
             // checksum. No byte is lost, only the order changes.
             const qsizetype from = t.indexOf("[PROGRAM3]");
             const qsizetype to = t.indexOf("[SECURITY32]");
             return t.left(from) + t.mid(to) + t.mid(from, to - from);
         },
         kChecksumChanged},
        {"a key after the value", [](QByteArray t) { return t + "MERG=999999,0\r\n"; }, kChecksumChanged},
        {"a comment after the value", [](QByteArray t) { return t + ";note\r\n"; }, kChecksumChanged},
        {"a word after the value's line end", [](QByteArray t) { return t + "x"; }, kChecksumChanged},
        {"a section header after the value", [](QByteArray t) { return t + "[X]"; }, kChecksumChanged},
        {"a key between header and value",
         [](QByteArray t) { return t.replace("[SECURITY32]\r\n", "[SECURITY32]\r\nx=1\r\n"); }, kChecksumChanged},
        {"no line end after the value", [](QByteArray t) { return t.chopped(2); }, kChecksumValid},
        {"a word joined to the value without its line end", [](QByteArray t) { return t.chopped(2) + "x"; },
         kChecksumChanged},
        {"a section joined to the value without its line end",
         [](QByteArray t) { return t.chopped(2) + "[MORE]\r\nx=1\r\n"; }, kChecksumChanged},
        {"a line feed alone after the value", [](QByteArray t) { return t.chopped(2) + "\n"; }, kChecksumValid},
        {"blank lines after the value", [](QByteArray t) { return t + "\r\n  \r\n\n"; }, kChecksumValid},
    };
    for (const Case& c : cases) {
        // The body is written and given its entry anew for each case, so the edits do not add up.
        const QString file = writeTempFile(QStringLiteral("v.txt"), body);
        ASSERT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
        writeTempFile(QStringLiteral("v.txt"), c.edit(readFile(file)));
        EXPECT_EQ(Verdict(file), c.verdict) << c.name;
    }
}

TEST(Checksum, SettingTheEntryAgainReplacesItInPlaceAndMovesItBehindTextThatFollowedIt)
{
    // The section is already the last one, so only its value changes. The covered text is
    // "[A]x=1", and the old Value=1 has no part in it.
    const QString last = writeTempFile(QStringLiteral("l.txt"), "[A]\r\nx=1\r\n[SECURITY32]\r\nValue=1\r\n");
    EXPECT_EQ(fkt_ToolsSetChecksumEntry(last), -1);
    EXPECT_EQ(readFile(last), "[A]\r\nx=1\r\n[SECURITY32]\r\nValue=" + QByteArray::number(BitwiseCrc("[A]x=1")) + "\r\n");
    EXPECT_EQ(Verdict(last), kChecksumValid);

    // Text behind the section would not be covered: the section goes to the end and covers it.
    const QString file = writeTempFile(QStringLiteral("r.txt"), "[A]\r\nx=1\r\n[SECURITY32]\r\nValue=1\r\n[B]\r\ny=2\r\n");
    EXPECT_EQ(Verdict(file), kChecksumChanged);
    EXPECT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
    const QByteArray text = readFile(file);
    EXPECT_EQ(text, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[SECURITY32]\r\nValue=" + QByteArray::number(BitwiseCrc("[A]x=1[B]y=2"))
                        + "\r\n");
    EXPECT_EQ(Verdict(file), kChecksumValid);
}

TEST(Checksum, ProtocolWritersFormWithoutFinalLineBreakVerifies)
{
    // The blank line before the header and the missing line break at the end are both outside the
    // covered text, so the CRC of the joined entries fits.
    const QByteArray body = "[RESULT]\r\nResult=IO\r\nStoreCode=3\r\n";
    const int crc = fkt_ToolsCRC32(QStringLiteral("[RESULT]Result=IOStoreCode=3"));
    const QString file =
        writeTempFile(QStringLiteral("q.qpo"), body + "\r\n[SECURITY32]\r\nValue=" + QByteArray::number(crc));
    EXPECT_EQ(Verdict(file), kChecksumValid);
    // A protocol's section moved behind the checksum, changed there: the checksum of what is left
    // before it fits, and still the file is not intact.
    const int front = fkt_ToolsCRC32(QStringLiteral("[BASIC]ProgramNo=3"));
    // The front part carries a matching checksum, so the CRC alone would pass this file. The
    // verdict has to come from the [RESULT] section found behind the value.
    writeTempFile(QStringLiteral("q.qpo"), "[BASIC]\r\nProgramNo=3\r\n\r\n[SECURITY32]\r\nValue=" + QByteArray::number(front)
                                               + "\r\n" + QByteArray(body).replace("IO", "NIO"));
    EXPECT_EQ(Verdict(file), kChecksumChanged);
}

TEST(Checksum, OlderFormIsVerifiedAndLimitedToSmallFiles)
{
    const QString file = writeTempFile(QStringLiteral("old.txt"), "[A]\r\nx = 1\r\ny=2\r\n[B]\r\n");
    int16_t form = -1;
    const int32_t checksum = fkt_ToolsCalculateFileChecksum(file, form, -1);
    EXPECT_EQ(form, -1) << "no SECURITY section yet";
    // The older form: each section's entries ended by NUL in a blank 10000-character buffer.
    fkt_SystemWritePrivateProfileString(QStringLiteral("SECURITY"), QStringLiteral("Value"), QStringLiteral("1"), file);
    // Section A uses 9 characters of its buffer: two entries of 3, a NUL after each and a closing
    // NUL. The NULs are not summed, which leaves 6 characters and 9991 blanks. The empty section B
    // uses only the closing NUL, so 9999 blanks remain. Unlike in the newer form, these blanks
    // count and the section headers do not.
    QByteArray covered = "x=1y=2" + QByteArray(10000 - 9, ' ') + QByteArray(10000 - 1, ' ');
    const int old = BitwiseCrc(covered);
    EXPECT_EQ(fkt_ToolsCalculateFileChecksum(file, form, -1), old);
    EXPECT_EQ(form, 0);
    EXPECT_NE(old, checksum);
    // The [SECURITY] section is not part of the sum, so storing the right value in it does not
    // change the checksum.
    fkt_SystemWritePrivateProfileString(QStringLiteral("SECURITY"), QStringLiteral("Value"), QString::number(old), file);
    EXPECT_EQ(Verdict(file), kChecksumValid);

    // Both sections: the older form decides.
    fkt_SystemWritePrivateProfileString(QStringLiteral("SECURITY32"), QStringLiteral("Value"), QStringLiteral("7"), file);
    EXPECT_EQ(Verdict(file), kChecksumChanged) << "SECURITY32 is covered by the older form";

    // More than 32000 bytes with a SECURITY section: not computable.
    const QString big = writeTempFile(QStringLiteral("big.txt"), "[A]\r\nx=" + QByteArray(32100, 'a') + "\r\n[SECURITY]\r\nValue=1\r\n");
    EXPECT_EQ(Verdict(big), kChecksumNotComputable);
}

TEST(Checksum, MissingFileIsReportedAndHasNoChecksum)
{
    // The recorder catches the message boxes, so the test can count them without a user. The count
    // is taken right after the verdict and covers that call alone.
    auto& rec = installRecordingUiServices();
    const QString missing = test::tempRoot() + QStringLiteral("/none.txt");
    EXPECT_EQ(Verdict(missing), kChecksumMissing);
    EXPECT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(fkt_ToolsSetChecksumEntry(missing), 0);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "no file is made up for a checksum";
    // Takes the recorder out again, so that it does not stay in place for later tests.
    setUiServices(nullptr);
}
