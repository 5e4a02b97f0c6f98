/*
 * Supplies the workbook's wording in the language currently set for the process. A text is found
 * by number in a constant table, its column is picked by the language, and the UTF-8 literal is
 * converted to Windows-1252 on each call. Keywords take one step more: they are matched to a text
 * number and then go through the same lookup. The language is the only mutable state, so it has to
 * be set before the first text is fetched; texts already handed out do not change with it.
 */
#include "sheetwriter/modSheetTexts.h"

#include "toolbox/modCodec.h"

#include <QString>
#include <algorithm>
#include <iterator>

namespace tormelle {

namespace {

// One row of the text table. The language number is used directly as the subscript of text, so the
// four entries must stay in the order of kSheetGerman to kSheetItalian, 0 to 3, and a fifth
// language needs a larger array as well as a wider range check in SheetGetText.
struct SheetText {
    // The key of the lookup. Numbers may have gaps (1026 and 1027 are not used), but must not
    // repeat: the search stops at the first match, so a second row with the same number would
    // never be reached.
    int id;
    const char* text[4];  ///< German, English, French, Italian (UTF-8 here, Windows-1252 in the workbook)
};

// clang-format off
const SheetText kTexts[] = {
    {1000, {"Tormelle 4720 Excel-Statistik", "Tormelle 4720 Excel-Statistic", "Tormelle 4720 Excel-Statistiques", "Tormelle 4720 Excel-Statistica"}},
    {1001, {"Beginn", "Beginning", "Début", "Inizio"}},
    {1002, {"Erfasst mit TARVENTIS", "Collected with TARVENTIS", "Enregistré TARVENTIS", "Rilevato con il TARVENTIS"}},
    {1003, {"TARVENTIS-SN", "TARVENTIS-S/N", "TARVENTIS S/N", "TARVENTIS S/N"}},
    {1004, {"Name in der Gruppe", "Name in the group", "Nom dans le groupe", "Nome nel gruppo"}},
    {1005, {"Bemerkung", "Remark", "Observation", "Nota"}},
    {1006, {"Bauteil", "Component", "Composant", "Componenti"}},
    {1007, {"Programm-Nr.", "Program-No.", "Numéro du programme", "Numero programma"}},
    {1008, {"Programmname", "Program name", "Nom du programme", "Nome programma"}},
    {1009, {"Einheit X", "Unit X", "Unité X", "Unità X"}},
    {1010, {"Einheit Y", "Unit Y", "Unité Y", "Unità Y"}},
    {1011, {"Identifikation", "Identification", "Identification", "Identificazione"}},
    {1012, {"Uhrzeit", "Time", "Heure", "Ora"}},
    {1013, {"Charge", "Charge", "Charge", "Carica"}},
    {1014, {"Teile-SN", "Part No.", "Nr. de Sér. Composants", "Numero pezzo"}},
    {1015, {"Ergebnis", "Result", "Résultat", "Risultato"}},
    {1016, {"Kurvenergebnisse", "Curve Results", "Résultats courbes", "Risultati curva"}},
    {1017, {"X-Minimum (X/Y)", "X-Minimum (X/Y)", "X-Minimum (X/Y)", "X-Minimo (X/Y)"}},
    {1018, {"X-Maximum (X/Y)", "X-Maximum (X/Y)", "X-Maximum (X/Y)", "X-Massimo (X/Y)"}},
    {1019, {"Y-Minimum (X/Y)", "Y-Minimum (X/Y)", "Y-Minimum (X/Y)", "Y-Minimo (X/Y)"}},
    {1020, {"Y-Maximum (X/Y)", "Y-Maximum (X/Y)", "Y-Maximum (X/Y)", "Y-Massimo (X/Y)"}},
    {1021, {"Start bei (X/Y)", "Start at (X/Y)", "Start (X/Y)", "Start a (X/Y)"}},
    {1022, {"Ende (Stopp) bei (X/Y)", "End (Stop) at (X/Y)", "Stop (X/Y)", "Fine (Stopp) a  (X/Y)"}},
    {1023, {"Eintritt (X/Y)", "Entry (X/Y)", "Entrée (X/Y)", "Ingresso (X/Y)"}},
    {1024, {"Blockwert (X/Y)", "Block Value (X/Y)", "Valeur Bloc (X/Y)", "Valore di blocco (X/Y)"}},
    {1025, {"Austritt (X/Y)", "Exit (X/Y)", "Sortie (X/Y)", "Uscita (X/Y)"}},
    {1028, {"Hüllkurve: Ein", "Envelope: On", "Enveloppe: Marche", "Envelope: On"}},
    {1029, {"Hüllkurve: Aus", "Envelope: Off", "Enveloppe: Arret", "Envelope: Off"}},
    {1030, {"Hüllkurve: n.v.", "Envelope: n.a.", "Enveloppe: Indisponible", "Envelope: non esistente"}},
    {1031, {"NIO-Koord. (X/Y)", "NOK-Coordinates (X/Y)", "Coordonnées NOK  (X/Y)", "Coordinate NOK (X/Y)"}},
    {1032, {"Trend: Ein", "Trend: On", "Tendance: Marche", "Trend: On"}},
    {1033, {"Trend: Aus", "Trend: Off", "Tendance: Arret", "Trend: Off"}},
    {1034, {"Trend: n.v.", "Trend: n.a.", "Tendance: Indisponible", "Trend: non esistente"}},
    {1035, {"Grenze err.", "Lim. reached", "Lim. est atteinte", "Limite raggiunto"}},
    {1036, {"Fehlergrund", "Cause", "Cause", "Causa"}},
    {1037, {"%d.%m.%Y", "%d.%m.%Y", "%d.%m.%Y", "%d.%m.%Y"}},
    {1038, {"Station", "Station", "Station", "Station"}},
    {1039, {"Keiner Gruppe zugeordnet", "No group assigned", "Pas de groupe assigné", "Non e assegnato a alcuno gruppo "}},
    {1040, {"Fenster", "Window", "Fenêtre", "Finestra"}},
    {1041, {"Durchlauf", "Pass", "Passer", "Pass"}},
    {1042, {"Online", "Online", "Online", "Online"}},
    {1043, {"Block", "Block", "Bloc", "Blocco"}},
    {1044, {"n.v.", "n.a.", "n.v.", "Non esistente"}},
    {1045, {"Aus", "Off", "Hors tension", "Off"}},
    {1046, {"Hüllkurve", "Envelope", "Enveloppe", "Banda Lim"}},
    {1047, {", Onlinefenster", ", Online Window", ", Fenêtre Online", ", Finestra online"}},
    {1048, {"Onlinefenster", "Online Window", "Fenêtre Online", "Finestra online"}},
    {1049, {", Blockfenster", ", Block Window", ", Fenêtre Bloc", ", Finestra a blocco"}},
    {1050, {"Blockfenster", "Block Window", "Fenêtre Bloc", "Finestra a blocco"}},
    {1051, {"Ja", "Yes", "Oui", "Si"}},
    {1052, {"Nein", "No", "Non", "No"}},
    {2006, {"IO", "OK", "OK", "OK"}},
    {2007, {"NIO", "NOK", "NOK", "NOK"}},
    {2012, {"Rechts", "Right", "Droite", "Destra"}},
    {2013, {"Links", "Left", "Gauche", "Sinistra"}},
    {2014, {"Oben", "Top", "Haut", "In alto"}},
    {2015, {"Unten", "Bottom", "Bas", "In basso"}},
    {2016, {"Egal", "Don't Care", "Indifférent", "Indifferente"}},
    {2022, {"Ein", "On", "Prêt", "On"}},
    {2026, {"Restbodendicke RBD", "Residual bottom thickness RBT", "Reste epaisseur RE", "Spessore residuo SR"}},
    {2027, {"Blechpaketdicke BPD", "Total material thickness TMT", "Epaisseur toles ET", "Spessore totale ST"}},
    {2028, {"Messwert", "Value", "Valeur", "Valore"}},
    {2030, {"IOW", "OKW", "OKW", "OKW"}},
};
// clang-format on

struct Keyword {
    // Compared whole and case-sensitively, so "io" or "IO " does not match "IO".
    const char* word;
    // Number of a row in kTexts. A number without a row there would put the invalid-id message
    // into the cell.
    int text;
};
// Several words may share one text: NIO and NOK both lead to 2007, which reads "NIO" in German and
// "NOK" in the other languages. Because whole words are compared, IO, NIO and IOW do not catch
// each other and their order is free.
const Keyword kKeywords[] = {
    {"BLOCK", 1043}, {"DURCH", 1041}, {"ONLINE", 1042}, {"RECHTS", 2012}, {"LINKS", 2013}, {"OBEN", 2014},
    {"UNTEN", 2015}, {"EGAL", 2016},  {"IO", 2006},     {"NIO", 2007},    {"IOW", 2030},   {"NOK", 2007},
};

}  // namespace

// Hands out a reference to one function-local static, so callers set the language by assigning to
// the result, and the value lasts from one export to the next. Nothing is checked on assignment:
// SheetReadStore can store any digit from 0 to 9. Reads and writes are not synchronised.
int& sheetLanguage()
{
    static int language = kSheetEnglish;
    return language;
}

QByteArray SheetGetText(int id)
{
    const int language = sheetLanguage();
    // The range check guards the subscript below: a language of 7 would otherwise read past the
    // four texts. It skips the search altogether, so even a number that is in the table then gives
    // the message.
    if (language >= kSheetGerman && language <= kSheetItalian) {
        // A linear search, so the table needs no sorting and new rows may go anywhere.
        const auto* t = std::find_if(std::begin(kTexts), std::end(kTexts), [id](const SheetText& s) { return s.id == id; });
        if (t != std::end(kTexts))
            return ToAnsi(QString::fromUtf8(t->text[language]));
    }
    // The colon in the literal and the one in the pattern both appear: number 1026 in English
    // gives "Invalid Text-Id:: 1026".
    const char* invalid = language == kSheetEnglish ? "Invalid Text-Id:" : "Ungültige Text-Id:";
    // The literal goes through fromUtf8 and ToAnsi like the table texts, so the umlaut of the
    // German message also arrives as a single Windows-1252 byte.
    return ToAnsi(QStringLiteral("%1: %2").arg(QString::fromUtf8(invalid)).arg(id));
}

// The result depends on the current language: "RECHTS" maps to 2012 and comes back as "Right" in
// English and "Destra" in Italian.
QByteArray SheetTranslateKeyword(const QByteArray& keyword)
{
    for (const Keyword& k : kKeywords) {
        if (keyword == k.word)
            return SheetGetText(k.text);
    }
    // Free text and an empty field pass through here without being converted, so they must already
    // be in the workbook's encoding.
    return keyword;
}

}  // namespace tormelle
