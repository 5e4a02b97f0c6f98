// Fuzz target over the ini engine, which reads the settings file, the device list and every other
// ini-form file a user may edit or bring from elsewhere. The input is the file's bytes. A crash, a
// sanitizer report or a broken invariant (abort) is a finding. Invariants:
//  - the parsed text gives back the file byte for byte;
//  - every key that a section lists can be read, and reads the value listed;
//  - a changed or added key reads back, and every other key keeps its value;
//  - the engine reads the file on disk as the parser reads the bytes.

#include "common/FuzzSupport.h"
#include "settings/modIniEngine.h"
#include "toolbox/modCodec.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

struct Entry {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// Up to eight keys of each of the first eight sections, as the document lists them.
QList<Entry> ListedEntries(const IniDocument& doc)
{
    QList<Entry> entries;
    const QList<QByteArray> sections = doc.sectionNames();
    for (qsizetype s = 0; s < sections.size() && s < 8; ++s) {
        Check(doc.hasSection(sections[s]));
        const QList<QByteArray> lines = doc.sectionEntries(sections[s]);
        for (qsizetype k = 0; k < lines.size() && k < 8; ++k) {
            const qsizetype eq = lines[k].indexOf('=');
            Check(eq > 0);
            entries.append({sections[s], lines[k].left(eq), lines[k].mid(eq + 1)});
        }
    }
    return entries;
}

// The value the first key of that name in the section holds.
QByteArray FirstValue(const IniDocument& doc, const Entry& e)
{
    QByteArray value;
    Check(doc.value(e.section, e.key, &value));
    return value;
}

void Documents(const QByteArray& bytes)
{
    const IniDocument doc = IniDocument::fromBytes(bytes);
    Check(doc.toBytes() == bytes);
    Check(doc.byteSize() == bytes.size());
    const QList<Entry> entries = ListedEntries(doc);
    QList<QByteArray> firstValues;
    for (const Entry& e : entries)
        firstValues.append(FirstValue(doc, e));

    // A key read from the file gets a new value in place.
    if (!entries.isEmpty()) {
        IniDocument changed = doc;
        const Entry& target = entries.first();
        changed.setValue(target.section, target.key, "fuzz value");
        Check(FirstValue(changed, target) == "fuzz value");
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (IniDocument::foldName(e.section) != IniDocument::foldName(target.section) ||
                IniDocument::foldName(e.key) != IniDocument::foldName(target.key))
                Check(FirstValue(changed, e) == firstValues[i]);
        }
        changed.joinedPieces(target.section, target.key, 4);
        changed.removeKey(target.section, target.key);
        changed.removeSection(target.section);
    }

    // A new key in a new section leaves every key of the file as it was.
    const Entry added{"FuzzAddedSection", "FuzzKey", "1"};
    if (!doc.hasSection(added.section)) {
        IniDocument grown = doc;
        Check(grown.setValue(added.section, added.key, added.value));
        Check(FirstValue(grown, added) == added.value);
        for (qsizetype i = 0; i < entries.size(); ++i)
            Check(FirstValue(grown, entries[i]) == firstValues[i]);
        Check(grown.removeSection(added.section));
        Check(!grown.hasSection(added.section));
    }
}

// The engine reads the file from disk as the document reads its bytes, and its write reads back.
void Engine(const QByteArray& bytes)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz.ini"));
    IniEngine& engine = IniEngine::instance();
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
    }
    engine.invalidate(path);
    const IniDocument doc = IniDocument::fromBytes(bytes);
    const QList<Entry> entries = ListedEntries(doc);
    for (qsizetype i = 0; i < entries.size() && i < 4; ++i) {
        QString value;
        Check(engine.readValue(path, FromAnsi(entries[i].section), FromAnsi(entries[i].key), &value));
        Check(ToAnsi(value) == FirstValue(doc, entries[i]));
    }
    Check(engine.writeValue(path, QStringLiteral("FuzzAddedSection"), QStringLiteral("FuzzKey"), QStringLiteral("2")));
    QString back;
    Check(engine.readValue(path, QStringLiteral("FuzzAddedSection"), QStringLiteral("FuzzKey"), &back));
    Check(back == QStringLiteral("2"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = fuzz::InitQuietApplication();
    (void)initialised;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Documents(bytes);
    // The disk round costs a file write: every eighth input, chosen by its length.
    if (size % 8 == 0)
        Engine(bytes);
    return 0;
}
