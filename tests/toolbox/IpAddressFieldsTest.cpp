// The dotted-quad entry: two addresses of four parts each, typed into with real key events.

#include "WindowChecks.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsIpAddressFields.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

/// A window with an IP address (part 4 from 1) and a gateway, as the configuration window has them.
struct Window {
    QWidget form;
    clsIpAddressFields fields{&form};
    clsIpAddressFields::AddressBox address;
    clsIpAddressFields::AddressBox gateway;

    Window()
    {
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel(QStringLiteral("Gateway:"), &form);
        label->setObjectName(QStringLiteral("labGateway"));
        address = clsIpAddressFields::CreateAddressBox(&form, QStringLiteral("txtTcpIpAddress"));
        gateway = clsIpAddressFields::CreateAddressBox(&form, QStringLiteral("txtGateway"));
        layout->addWidget(address.holder);
        layout->addWidget(label);
        layout->addWidget(gateway.holder);
        std::array<clsIpAddressFields::Part, 4> a;
        std::array<clsIpAddressFields::Part, 4> g;
        for (size_t k = 0; k < 4; ++k) {
            a[k] = {address.parts[k], int16_t(k == 3 ? 1 : 0), 255};
            g[k] = {gateway.parts[k], 0, 255};
        }
        fields.addGroup(a);
        fields.addGroup(g);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    QLineEdit* A(int k) { return address.parts[static_cast<size_t>(k - 1)]; }
    QLineEdit* G(int k) { return gateway.parts[static_cast<size_t>(k - 1)]; }
    /// Empties a part and puts the caret into it.
    void Enter(QLineEdit* part, const QString& text = QString())
    {
        part->setFocus();
        part->setText(text);
        part->setCursorPosition(static_cast<int>(text.size()));
    }
};

class IpAddressFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = kTextOffsetEnglish;
        recorder = &installRecordingUiServices();
    }
    void TearDown() override { setUiServices(nullptr); }
    RecordingUiServices* recorder = nullptr;
};

}  // namespace

TEST_F(IpAddressFields, BoxesAreNamedLikeTheSystemsControls)
{
    Window w;
    for (const char* name : {"txtTcpIpAddress", "txtTcpIpAddress1", "txtTcpIpAddress4", "txtTcpIpAddressPoint1",
                             "txtTcpIpAddressPoint3", "txtGateway", "txtGateway2", "txtGatewayPoint2"})
        EXPECT_NE(w.form.findChild<QLineEdit*>(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(w.address.background->isEnabled());
    EXPECT_TRUE(w.address.background->text().isEmpty());
    EXPECT_EQ(w.address.points[1]->text(), QStringLiteral("."));
    EXPECT_FALSE(w.address.points[1]->isEnabled());
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(w.A(k)->maxLength(), 3);
        EXPECT_EQ(w.G(k)->maxLength(), 3) << "every part takes at most three characters";
        EXPECT_FALSE(w.A(k)->hasFrame());
    }
}

TEST_F(IpAddressFields, TypedCharactersOutsideTheRuleAreTakenBack)
{
    Window w;
    struct Case {
        int part;
        const char* before;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {2, "1", ".", "1"},    // the dots are fixed boxes
        {2, "1", "a", "1"},    // letters
        {2, "25", "6", "25"},  // 256 is above the range
        {4, "", "0", ""},      // part 4 starts at 1
        {4, "", "7", "7"},
    };
    for (const Case& c : cases) {
        w.Enter(w.A(c.part), QLatin1String(c.before));
        QTest::keyClicks(w.A(c.part), QLatin1String(c.typed));
        EXPECT_EQ(w.A(c.part)->text(), QLatin1String(c.after)) << c.before << " + " << c.typed;
        EXPECT_TRUE(w.A(c.part)->hasFocus()) << c.before << " + " << c.typed;
        EXPECT_EQ(w.A(c.part)->cursorPosition(), static_cast<int>(qstrlen(c.after))) << "the caret stays where it was";
    }
}

TEST_F(IpAddressFields, CaretMovesThroughTheFourPartsOfOneAddressOnly)
{
    Window w;
    // The third digit goes on to the next part with its text selected.
    w.G(1)->setText(QString());
    w.G(2)->setText(QStringLiteral("168"));
    w.Enter(w.G(1));
    QTest::keyClicks(w.G(1), QStringLiteral("192"));
    EXPECT_TRUE(w.G(2)->hasFocus());
    EXPECT_EQ(w.G(2)->selectedText(), QStringLiteral("168"));
    // Typing over the selection replaces it.
    QTest::keyClicks(w.G(2), QStringLiteral("10"));
    EXPECT_EQ(w.G(2)->text(), QStringLiteral("10"));
    // Left at the very start of a part: the end of the previous part.
    w.G(3)->setText(QStringLiteral("1"));
    w.G(3)->setFocus();
    w.G(3)->setCursorPosition(0);
    QTest::keyClick(w.G(3), Qt::Key_Left);
    EXPECT_TRUE(w.G(2)->hasFocus());
    EXPECT_EQ(w.G(2)->cursorPosition(), 2);
    // Right at the very end: the start of the next part.
    QTest::keyClick(w.G(2), Qt::Key_Right);
    EXPECT_TRUE(w.G(3)->hasFocus());
    EXPECT_EQ(w.G(3)->cursorPosition(), 0);
    // Shift with an arrow key only selects.
    w.G(3)->setCursorPosition(1);
    QTest::keyClick(w.G(3), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(w.G(3)->hasFocus());
    EXPECT_EQ(w.G(3)->selectedText(), QStringLiteral("1"));
    // The last part of the address does not lead into the gateway.
    w.Enter(w.A(4), QStringLiteral("25"));
    QTest::keyClicks(w.A(4), QStringLiteral("4"));
    EXPECT_TRUE(w.A(4)->hasFocus());
    EXPECT_EQ(w.A(4)->text(), QStringLiteral("254"));
    // Digits of the key pad count as digits.
    w.Enter(w.G(1), QStringLiteral("12"));
    QTest::keyClick(w.G(1), Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(w.G(1)->text(), QStringLiteral("127"));
    EXPECT_TRUE(w.G(2)->hasFocus());
}

TEST_F(IpAddressFields, GatewayCheckNamesTheGatewayLabel)
{
    Window w;
    const QStringList parts = {QStringLiteral("10"), QString(), QStringLiteral("0"), QStringLiteral("1")};
    for (int k = 1; k <= 4; ++k)
        w.G(k)->setText(parts[k - 1]);
    EXPECT_EQ(fkt_FormatCheckAddressFields(&w.form, QStringLiteral("txtGateway"), QStringLiteral("labGateway")), 0);
    EXPECT_TRUE(w.G(2)->hasFocus());
    ASSERT_EQ(recorder->boxes.size(), 1);
    EXPECT_EQ(recorder->boxes[0].text, TextWith(7265, QStringLiteral("2"), QStringLiteral("Gateway:"), kLineBreak));
    w.G(2)->setText(QStringLiteral("0"));
    EXPECT_EQ(fkt_FormatCheckAddressFields(&w.form, QStringLiteral("txtGateway"), QStringLiteral("labGateway")), -1);
}
