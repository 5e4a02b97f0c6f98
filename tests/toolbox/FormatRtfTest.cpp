/*
 * Checks how sub_FormatSetRtfFormat sets the character format for the text inserted next into a
 * QTextEdit, and how it reports a null box. The first test alternates format call and insertion,
 * then reads the formats back with a cursor; the second needs the recording services installed
 * before the call.
 */
#include "toolbox/modFormatRtf.h"
#include "toolbox/modServices.h"

#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(FormatRtf, HeadingAndBodyGetTheirCharacterFormats)
{
    QTextEdit box;
    sub_FormatSetRtfFormat(&box, true, true, 10, 0);
    box.insertPlainText(QStringLiteral("Heading\n"));
    sub_FormatSetRtfFormat(&box, false, false, 9, 0);
    box.insertPlainText(QStringLiteral("Body"));

    QTextCursor cursor(box.document());
    // charFormat describes the character before the cursor, so position 2 reads the "e" of
    // "Heading".
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(cursor.charFormat().fontItalic());
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 10.0);
    cursor.setPosition(box.toPlainText().size());
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
    EXPECT_FALSE(cursor.charFormat().fontItalic());
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 9.0);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::black));
}

TEST(FormatRtf, MissingBoxIsReportedNotACrash)
{
    auto& rec = installRecordingUiServices();
    sub_FormatSetRtfFormat(nullptr, true, false, 10, 0);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("sub_FormatSetRtfFormat")));
    setUiServices(nullptr);
}
