/*
 * Init turns the key into a permutation of 0 to 255. Encrypt adds its entries to the character
 * codes modulo 221, and Decrypt subtracts them again. Both begin at entry 0 and start over after
 * 256 characters, so a text must be deciphered from its beginning with the same table.
 */
#include "settings/clsANSIcryptOld.h"

#include "toolbox/modCodec.h"

namespace tormelle {

namespace {
constexpr int kFirstCode = 32;
constexpr int kCodeRange = 221;  // codes 32 to 252
constexpr int kUnderscore = 95;
}  // namespace

int32_t clsANSIcryptOld::XorOfCodes(const QByteArray& codes)
{
    int32_t x = 0;
    for (char c : codes)
        x ^= static_cast<unsigned char>(c);
    return x;
}

int32_t clsANSIcryptOld::SumOfCodes(const QByteArray& codes)
{
    int32_t sum = 0;
    for (char c : codes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

void clsANSIcryptOld::Init(const QString& keyText)
{
    if (keyText.isEmpty())
        return;
    const QByteArray key = ToAnsi(keyText);
    std::array<bool, 256> marked{};
    int32_t b = (XorOfCodes(key) ^ SumOfCodes(key)) & 0xFF;
    qsizetype next = 0;
    for (int j = 255; j >= 0; --j) {
        b = (b + static_cast<unsigned char>(key.at(next))) % 256;
        next = (next + 1) % key.size();
        // Steps on to the next free value, so no value occurs twice; with 256 values for 256
        // places one is always left.
        while (marked[static_cast<size_t>(b)])
            b = (b + 1) % 256;
        table_[static_cast<size_t>(j)] = b;
        marked[static_cast<size_t>(b)] = true;
    }
}

QString clsANSIcryptOld::Encrypt(const QString& text) const
{
    QByteArray codes = ToAnsi(text);
    size_t k = 0;
    for (char& ch : codes) {
        int c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 252)
            c = kUnderscore;
        // With a table entry of 200, "A" (65) gives 233 mod 221 + 32 = 44, a comma, which is
        // stored as 254.
        int v = ((table_[k] + c - kFirstCode) % kCodeRange) + kFirstCode;
        if (v == 34)
            v = 253;
        else if (v == 44)
            v = 254;
        else if (v == 94)
            v = 255;
        ch = static_cast<char>(v);
        k = (k + 1) % 256;
    }
    return FromAnsi(codes);
}

QString clsANSIcryptOld::Decrypt(const QString& text) const
{
    QByteArray codes = ToAnsi(text);
    size_t k = 0;
    for (char& ch : codes) {
        int e = static_cast<unsigned char>(ch);
        if (e == 253)
            e = 34;
        else if (e == 254)
            e = 44;
        else if (e == 255)
            e = 94;
        // The way back: 254 became 44, and 44 - 32 - 200 = -188 keeps its sign in the remainder;
        // adding 221 gives 33, and 33 + 32 is 65 again.
        int d = (e - kFirstCode - table_[k]) % kCodeRange;
        if (d < 0)
            d += kCodeRange;
        ch = static_cast<char>(d + kFirstCode);
        k = (k + 1) % 256;
    }
    return FromAnsi(codes);
}

}  // namespace tormelle
