#pragma once
// The dotted-quad entry of a window: each address (IP address, subnet mask, gateway) is four small
// boxes with fixed "." boxes between them. One object per window watches all its address boxes and
// holds the window's key memory (the text and caret of the box at its last key-down). After each key:
// a character other than a digit, or a value outside the box's range, is taken back at once (the
// caret one place left of where it stood); Left at the start of a part goes to the end of the
// previous part, Right at the end to the start of the next, and the third digit of a part moves on to
// the next part with its text selected. Shift with an arrow key only selects. The groups are not
// chained: the last part of one address does not lead into the next address.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QLineEdit;
class QWidget;

namespace tormelle {

class clsIpAddressFields : public QObject {
    Q_OBJECT
public:
    /// Characters a part takes.
    static constexpr int kPartLength = 3;

    /// One part of an address and the values it takes.
    struct Part {
        QLineEdit* box = nullptr;
        int16_t minimum = 0;
        int16_t maximum = 255;
    };

    /// The controls of one address box: the disabled, empty box `name` drawn behind the borderless,
    /// centred parts `name`1 … 4 and the fixed dots `name`Point1 … 3, all inside `holder`, which a
    /// layout places.
    struct AddressBox {
        QWidget* holder = nullptr;
        QLineEdit* background = nullptr;
        std::array<QLineEdit*, 4> parts{};
        std::array<QLineEdit*, 3> points{};
    };
    static AddressBox CreateAddressBox(QWidget* parent, const QString& name);

    explicit clsIpAddressFields(QObject* parent = nullptr);

    /// Watches the four parts of one address, part 1 first; each takes at most kPartLength characters.
    void addGroup(const std::array<Part, 4>& parts);

    /// Key-down of a part: remembers its text and caret.
    void KeyDown(QLineEdit* box);
    /// Key-up of a part with the system key code (VirtualKeyCode) and whether Shift alone was held:
    /// the check of the part, then the caret movement.
    void KeyUp(QLineEdit* box, int keyCode, bool shiftAlone);

    QString strKeyDownText;         ///< text of the part at its last key-down
    int16_t intKeyDownSelStart = 0; ///< caret position in that part at its last key-down

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        Part part;
        QLineEdit* previous = nullptr;  ///< part before it in its address, none for part 1
        QLineEdit* next = nullptr;      ///< part after it, none for part 4
    };
    const Entry* entryOf(const QObject* box) const;

    std::vector<Entry> m_entries;
};

}  // namespace tormelle
