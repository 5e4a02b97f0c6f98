/*
 * Reads and writes ini values as text on top of IniEngine, and spreads long list values over
 * numbered keys. A key from ListKeyNames is cut into key1, key2 and so on when written, and joined
 * again when read, so both directions depend on the same table and piece limit. Reads go through a
 * ProfileFileView, which fetches the document once in its constructor. A gate set from outside can
 * stop writes of commands the firmware lacks.
 */
#include "settings/modProfile.h"

#include "settings/modIniEngine.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"

#include <cstring>

namespace tormelle {

namespace {

// Holds the one gate of the program; it is empty until setCommandVersionGate is called.
CommandVersionGate& gateSlot()
{
    static CommandVersionGate gate;
    return gate;
}

// Windows-1252 bytes as text; the curve tables are plain ASCII, which converts fastest as Latin-1.
QString TextOf(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Tests eight bytes at once: the mask keeps the top bit of each byte, so a nonzero result
    // means a byte of 0x80 or more. With 19 bytes, two rounds cover 0 to 15 and the loop below
    // takes 16 to 18. memcpy is used because the data need not be aligned for a quint64.
    for (; i + 8 <= n; i += 8) {
        quint64 chunk;
        memcpy(&chunk, p + i, 8);
        if (chunk & 0x8080808080808080ull)
            return FromAnsi(bytes);
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return FromAnsi(bytes);
    return QString::fromLatin1(bytes);
}

// Gives 1 when written and 0 when not; a blank section or key name, or an empty file name, never
// reaches the engine.
int32_t WriteOne(const QString& file, const QString& section, const QString& key, const QString& value)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || file.isEmpty())
        return 0;
    return IniEngine::instance().writeValue(file, section, key, IniOneLine(value)) ? 1 : 0;
}

}  // namespace

const QStringList& ListKeyNames()
{
    static const QStringList names = {
        QStringLiteral("RXWE"), QStringLiteral("RYWE"), QStringLiteral("RYMI"), QStringLiteral("RYMA"),
        QStringLiteral("RYTR"), QStringLiteral("RYSU"), QStringLiteral("KYWE"), QStringLiteral("KXWE"),
        QStringLiteral("KYMI"), QStringLiteral("KYMA"), QStringLiteral("KYTR"), QStringLiteral("KYSU"),
        QStringLiteral("KURX"), QStringLiteral("KURY"), QStringLiteral("RUEX"), QStringLiteral("RUEY"),
    };
    return names;
}

// Only the exact capital form without a number counts: "RXWE" is a list key, while "rxwe" and
// "RXWE1" are read and written as ordinary keys.
bool IsListKey(const QString& key) { return key.size() == 4 && ListKeyNames().contains(key, Qt::CaseSensitive); }

void setCommandVersionGate(CommandVersionGate gate) { gateSlot() = std::move(gate); }

int16_t ProfileCommandVersionOk(const QString& commandOrKey)
{
    const CommandVersionGate& gate = gateSlot();
    // Without a gate every command passes, since -1 is the value callers take as known.
    return gate ? gate(commandOrKey) : int16_t(-1);
}

int16_t fkt_ToolsIsMinWin2000() { return -1; }

QString fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          const QString& file)
{
    QString returned;
    fkt_SystemGetPrivateProfileString(section, key, defaultValue, returned, -1, file);
    return returned;
}

int32_t fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          QString& returned, int32_t length, const QString& file)
{
    if (section.isEmpty() || key.isEmpty()) {
        returned = defaultValue;
        return 0;
    }
    // Builds a view for this one value; a caller with many reads from a file can hold one view and
    // ask for the document once.
    return ProfileFileView(file).read(section, key, defaultValue, returned, length);
}

// doc_ may be null; the methods below test it first and then answer as if the entry were missing.
ProfileFileView::ProfileFileView(const QString& file) : doc_(IniEngine::instance().document(file)) {}

bool ProfileFileView::holdsNul() const { return doc_ && doc_->holdsNul(); }

bool ProfileFileView::hasSection(const QString& section) const { return doc_ && doc_->hasSection(ToAnsi(section)); }

int32_t ProfileFileView::read(const QString& section, const QString& key, const QString& defaultValue,
                              QString& returned, int32_t length) const
{
    // The default is returned uncut here, and the result is 0 although the text may not be empty.
    if (section.isEmpty() || key.isEmpty()) {
        returned = defaultValue;
        return 0;
    }
    if (!IsListKey(key)) {
        QByteArray raw;
        QString value = doc_ && doc_->value(ToAnsi(section), ToAnsi(key), &raw) ? FromAnsi(raw) : defaultValue;
        // The cut applies to the default too: length 3 turns a default of "12345" into "123". A
        // negative length means no cut, and list keys ignore the length altogether.
        if (length >= 0 && value.size() > length)
            value.truncate(length);
        returned = value;
        return static_cast<int32_t>(returned.size());
    }
    // List key: the pieces key1, key2, … joined until the first missing or empty one.
    const QByteArray joined = doc_ ? doc_->joinedPieces(ToAnsi(section), ToAnsi(key), kListKeyMaxPieces) : QByteArray();
    // The pieces are joined as bytes and converted once. A missing first piece and an empty one
    // look alike here, and both give the default.
    returned = joined.isEmpty() ? defaultValue : TextOf(joined);
    return static_cast<int32_t>(returned.size());
}

bool ProfileFileView::bytes(const QByteArray& section, const QByteArray& key, QByteArray* value) const
{
    if (doc_ && !section.isEmpty() && !key.isEmpty() && doc_->value(section, key, value))
        return true;
    // Cleared so that a failed read leaves nothing from an earlier call in the caller's buffer.
    value->clear();
    return false;
}

QString ProfileFileView::text(const QString& section, const QString& key, int32_t length,
                              const QString& defaultValue) const
{
    QString value;
    read(section, key, defaultValue, value, length);
    return value;
}

int32_t fkt_SystemWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                            const QString& file)
{
    QString copy = value;
    return fkt_SystemWritePrivateProfileString(0, section, key, copy, file, 0);
}

// For a list key the value is used up while its pieces are written, so callers who still need it
// pass a copy. An empty list value writes no piece and gives 0.
int32_t fkt_SystemWritePrivateProfileString(int16_t firmwareCheck, const QString& section, const QString& key,
                                            QString& value, const QString& file, int16_t /*ownEngineAllowed*/)
{
    int32_t result = 0;
    TrapErrorsVoid("fkt_SystemWritePrivateProfileString", [&] {
        if (firmwareCheck == -1 && (value.isEmpty() || ProfileCommandVersionOk(key) != -1))
            return;
        if (!IsListKey(key)) {
            result = WriteOne(file, section, key, value);
            return;
        }
        // The pieces of one list value go to the file together: a failed write keeps the old file.
        const QString original = value;
        IniWriteBatch batch(file);
        for (int n = 1; n <= kListKeyMaxPieces; ++n) {
            if (value.isEmpty())
                break;
            // If the piece length were 100, a value of 250 characters would go out as key1 and
            // key2 with 100 each and key3 with 50.
            const QString piece = value.left(kListKeyPieceLength);
            value.remove(0, piece.size());
            result = WriteOne(file, section, key + QString::number(n), piece);
            if (result < 1)
                break;
        }
        // The single writes may have reported 1 before the commit failed, so the result is set
        // back to 0, and the value, shortened by the loop, is restored.
        if (!batch.commit()) {
            value = original;
            result = 0;
        }
    });
    return result;
}

}  // namespace tormelle
