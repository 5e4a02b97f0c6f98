#pragma once
// The plug-in's own texts in four languages (it does not use the program's text table) and the map
// from the instrument's keywords to words. Texts come as Windows-1252 bytes, as the workbook holds them.

#include <QByteArray>

namespace tormelle {

/// Languages of the texts.
inline constexpr int kSheetGerman = 0;
inline constexpr int kSheetEnglish = 1;
inline constexpr int kSheetFrench = 2;
inline constexpr int kSheetItalian = 3;

/// The plug-in's language: English when the library has just been loaded; the entry sets it from
/// the program's store at every call.
int& sheetLanguage();

/// The text of a number in the current language. A number the table lacks gives "Invalid Text-Id:: n"
/// in English and "Ungültige Text-Id:: n" in the other languages; a language outside 0 to 3 gives
/// that German text for every number.
QByteArray SheetGetText(int id);

/// The word for an instrument keyword ("BLOCK", "DURCH", "IO", "NOK" …); any other text unchanged.
QByteArray SheetTranslateKeyword(const QByteArray& keyword);

}  // namespace tormelle
