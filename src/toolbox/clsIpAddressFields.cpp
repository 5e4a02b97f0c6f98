/*
 * Builds the four-part address boxes and steers typing in them. An event filter sees a key before
 * the box does: the press stores the text and caret as they were, and the release, when the box
 * has already changed, compares the new text with that memory, corrects it and may move the focus
 * to a neighbouring part. The memory is shared by all watched boxes, so it describes the last key
 * press in whichever part had it. Parts not registered through addGroup() are ignored.
 */
#include "toolbox/clsIpAddressFields.h"

#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace tormelle {

namespace {

// The arrow keys have consecutive codes from 37 to 40, so one range test in KeyUp covers all four.
constexpr int kKeyLeft = 37;
constexpr int kKeyDown = 40;

}  // namespace

clsIpAddressFields::AddressBox clsIpAddressFields::CreateAddressBox(QWidget* parent, const QString& name)
{
    AddressBox box;
    box.holder = new QWidget(parent);
    box.background = new QLineEdit(box.holder);
    box.background->setObjectName(name);
    box.background->setEnabled(false);
    box.background->setReadOnly(true);
    box.background->setFocusPolicy(Qt::NoFocus);
    // Disabled, the box keeps the look of an entry box, so that the four parts read as one address.
    QPalette look = box.background->palette();
    look.setColor(QPalette::Disabled, QPalette::Base, look.color(QPalette::Active, QPalette::Base));
    box.background->setPalette(look);

    auto* row = new QWidget(box.holder);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(TwipsToPixels(60), 0, TwipsToPixels(60), 0);
    rowLayout->setSpacing(0);
    const QFontMetrics metrics(box.background->font());
    // Measured with the widest usual digit in the current font, so three digits fit even when a
    // large font outgrows the fixed minimum.
    const int partWidth = std::max(TwipsToPixels(375), metrics.horizontalAdvance(QStringLiteral("888")) + 6);
    // A box keeps 2 pixels free on each side of its text: the point needs its own width and those.
    const int pointWidth = std::max(TwipsToPixels(75), metrics.horizontalAdvance(QLatin1Char('.')) + 4);
    for (int k = 0; k < 4; ++k) {
        QLineEdit* part = new QLineEdit(row);
        part->setObjectName(name + QString::number(k + 1));
        part->setFrame(false);
        part->setAlignment(Qt::AlignCenter);
        part->setMaxLength(kPartLength);
        part->setFixedWidth(partWidth);
        part->setTextMargins(0, 0, 0, 0);
        box.parts[static_cast<size_t>(k)] = part;
        rowLayout->addWidget(part);
        // Four parts need three points, so the loop ends before a point is added behind the last
        // part.
        if (k == 3)
            break;
        QLineEdit* point = new QLineEdit(QStringLiteral("."), row);
        point->setObjectName(name + QStringLiteral("Point") + QString::number(k + 1));
        point->setFrame(false);
        point->setReadOnly(true);
        point->setEnabled(false);
        point->setFocusPolicy(Qt::NoFocus);
        point->setAlignment(Qt::AlignCenter);
        point->setFixedWidth(pointWidth);
        point->setTextMargins(0, 0, 0, 0);
        QPalette dot = point->palette();
        dot.setColor(QPalette::Disabled, QPalette::Base, dot.color(QPalette::Active, QPalette::Base));
        dot.setColor(QPalette::Disabled, QPalette::Text, dot.color(QPalette::Active, QPalette::Text));
        point->setPalette(dot);
        box.points[static_cast<size_t>(k)] = point;
        rowLayout->addWidget(point);
    }
    // Both in one cell: the background box lies behind the row of parts.
    auto* cell = new QGridLayout(box.holder);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(box.background, 0, 0);
    cell->addWidget(row, 0, 0, Qt::AlignCenter);
    row->raise();
    const int height = std::max(TwipsToPixels(345), metrics.height() + 10);
    box.background->setFixedHeight(height);
    // The row may be wider than the minimum when the font is large; the holder then grows with it,
    // so that the last part is not cut off.
    box.holder->setFixedSize(std::max(TwipsToPixels(1995), row->sizeHint().width() + 4), height);
    return box;
}

clsIpAddressFields::clsIpAddressFields(QObject* parent) : QObject(parent) {}

void clsIpAddressFields::addGroup(const std::array<Part, 4>& parts)
{
    for (size_t k = 0; k < parts.size(); ++k) {
        // Neighbours come from this array alone, which keeps the groups apart. Entries are added
        // and not replaced: for a box registered twice, entryOf() finds the first entry.
        Entry entry;
        entry.part = parts[k];
        entry.previous = k > 0 ? parts[k - 1].box : nullptr;
        entry.next = k + 1 < parts.size() ? parts[k + 1].box : nullptr;
        parts[k].box->setMaxLength(kPartLength);
        parts[k].box->installEventFilter(this);
        m_entries.push_back(entry);
    }
}

const clsIpAddressFields::Entry* clsIpAddressFields::entryOf(const QObject* box) const
{
    for (const Entry& entry : m_entries)
        if (entry.part.box == box)
            return &entry;
    return nullptr;
}

void clsIpAddressFields::KeyDown(QLineEdit* box)
{
    // Runs before the box handles the key, so this is the text without the new character, which
    // the check at key-up can go back to.
    strKeyDownText = box->text();
    intKeyDownSelStart = static_cast<int16_t>(box->cursorPosition());
}

void clsIpAddressFields::KeyUp(QLineEdit* box, int keyCode, bool shiftAlone)
{
    const Entry* entry = entryOf(box);
    if (!entry)
        return;
    // Shift with an arrow key selects text; nothing is checked or moved then.
    if (keyCode >= kKeyLeft && keyCode <= kKeyDown && shiftAlone)
        return;

    // The check works on this copy of the box's state; the box itself is changed afterwards, and
    // its caret is set only if sub_FormatTakeCheckedText() returns true.
    TextBoxState state;
    state.text = box->text();
    state.cursorPosition = box->cursorPosition();
    state.selectionLength = static_cast<int>(box->selectedText().size());
    fkt_FormatCheckIpAdressSegment(state, strKeyDownText, entry->part.minimum, entry->part.maximum);
    if (sub_FormatTakeCheckedText(box, state))
        box->setCursorPosition(state.cursorPosition);
    if (state.wantsFocus)
        box->setFocus();

    // Needs the caret from key-down, because the box has already moved it: Left pressed at
    // position 1 leaves the caret at 0, just as Left pressed at 0 does, and only the second may
    // leave the part.
    sub_FormatSelectAll(keyCode, intKeyDownSelStart, box, entry->previous, entry->next);
}

bool clsIpAddressFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box && entryOf(box)) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress) {
                KeyDown(box);
            } else if (!key->isAutoRepeat()) {
                // Other flags, such as the one Qt sets for keypad keys, are masked out; otherwise
                // Shift with a keypad arrow would not compare equal to Shift alone.
                const Qt::KeyboardModifiers held =
                    key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
                // The release is handled after the box has taken the key.
                KeyUp(box, VirtualKeyCode(key), held == Qt::ShiftModifier);
            }
        }
    }
    // The base class returns false, so the key still reaches the box.
    return QObject::eventFilter(watched, event);
}

}  // namespace tormelle
