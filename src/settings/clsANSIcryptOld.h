#pragma once
// The program's own character-substitution cipher for the instrument's menu passwords (MPAS, UPAS)
// in parameter and device-settings files. They must be sent back to an instrument, so they stay
// reversible; the key comes from the settings ([SERVICE] MenuPasswordKey). This keeps the values
// out of plain sight in a file; it is no protection against someone who has the program.
// Characters are taken by their Windows-1252 codes. The output holds only codes 32 to 255 without
// the double quote, comma and caret, so it is safe as an ini value.

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

class clsANSIcryptOld {
public:
    /// Builds the substitution table from the key text; an empty key leaves the table unchanged.
    void Init(const QString& keyText);
    /// Enciphers a text (characters below 32 or above 252 are taken as "_"); as long as the text.
    QString Encrypt(const QString& text) const;
    /// Deciphers a text; as long as the text.
    QString Decrypt(const QString& text) const;

    /// The substitution table (tests).
    const std::array<int32_t, 256>& table() const { return table_; }

private:
    static int32_t XorOfCodes(const QByteArray& codes);
    static int32_t SumOfCodes(const QByteArray& codes);

    std::array<int32_t, 256> table_{};
};

}  // namespace tormelle
