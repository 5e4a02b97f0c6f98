#pragma once
// Reading and writing one key of an ini-form file, the way every part of the program does it.
// Both helpers go through the program's ini engine (modIniEngine.h). They store the sixteen long list
// keys of the instrument's curve tables in pieces of 500 characters under the key name followed by
// 1, 2, … (at most 1200 pieces) and join them again on reading. With the firmware check on, the
// write helper leaves out keys that the current station's firmware does not know, and empty values.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

class IniDocument;

/// Characters per piece of a list key, and the largest number of pieces.
inline constexpr int kListKeyPieceLength = 500;
inline constexpr int kListKeyMaxPieces = 1200;

/// The sixteen list keys, compared exactly (case matters).
const QStringList& ListKeyNames();
bool IsListKey(const QString& key);

/// The value of a key, or the default when the file, section or key is missing (a key present
/// with an empty value gives the empty text). List keys are joined from their pieces.
QString fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          const QString& file);
/// The full form: the value goes to `returned` and the result is its length. An ordinary key is cut
/// to `length` characters; list keys ignore the length. Empty section or key: the default and 0.
int32_t fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          QString& returned, int32_t length, const QString& file);

/// One file taken from the ini engine once and read key by key by the rules of
/// fkt_SystemGetPrivateProfileString: for a reader that takes many keys of one file in a row, so that
/// the file's stamp is looked at once and not for every key. What it reads is the file as it was
/// when the view was made (or the text of a write batch open on it then).
class ProfileFileView {
public:
    /// No file: every key reads as its default.
    ProfileFileView() = default;
    explicit ProfileFileView(const QString& file);
    /// As fkt_SystemGetPrivateProfileString with this view's file.
    int32_t read(const QString& section, const QString& key, const QString& defaultValue, QString& returned,
                 int32_t length) const;
    /// The value of a key cut to `length` characters (-1: whole), or the default.
    QString text(const QString& section, const QString& key, int32_t length, const QString& defaultValue = {}) const;
    /// The value of a key that is no list key as the file holds it (Windows-1252 bytes, trimmed as
    /// text() trims it, not cut): for a reader that compares the values of many files and turns only
    /// those that differ into text. False, and `value` empty, when the file, section or key is missing.
    bool bytes(const QByteArray& section, const QByteArray& key, QByteArray* value) const;
    /// Whether the file's bytes hold a NUL character.
    bool holdsNul() const;
    /// Whether a regular file was read (no file, or something else at its name: every key reads as
    /// its default).
    bool opened() const { return doc_ != nullptr; }
    /// Whether the file holds the section (names without regard to case).
    bool hasSection(const QString& section) const;

private:
    std::shared_ptr<const IniDocument> doc_;
};

/// Writes one key (no firmware check). The result of the last write: 1 on success, 0 on failure
/// or when nothing was written.
int32_t fkt_SystemWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                            const QString& file);
/// The full form. firmwareCheck -1: the key is written only when the value is not empty and the
/// current station's firmware knows the key. A list key's value is consumed: afterwards it holds
/// what was left unwritten (the rest beyond 1200 pieces, normally nothing). ownEngineAllowed is kept
/// for the callers' sake; there is only one engine.
int32_t fkt_SystemWritePrivateProfileString(int16_t firmwareCheck, const QString& section, const QString& key,
                                            QString& value, const QString& file, int16_t ownEngineAllowed);

/// True (-1): the program always takes the path of the newer systems.
int16_t fkt_ToolsIsMinWin2000();

/// The firmware gate of the current station: -1 when its firmware knows the command or key, 0 when
/// not. The instrument link installs it; until then every key counts as known.
using CommandVersionGate = std::function<int16_t(const QString& commandOrKey)>;
void setCommandVersionGate(CommandVersionGate gate);
/// Asks the installed gate (-1 without one).
int16_t ProfileCommandVersionOk(const QString& commandOrKey);

}  // namespace tormelle
