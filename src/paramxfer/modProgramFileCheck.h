#pragma once
// The check of a program section ("PROGRAM" and its number) of a parameter, device-settings or
// program file before anything of it is used: every key the section holds is checked against one
// table of the program keys (their form: a whole number, a number, a list of numbers, one of a few
// words, a switch point, the curve scaling, a transfer value; and their range). The editor's
// reader, the restore and the opening of a parameter file all check with it, so that a damaged
// program never reaches the editor or an instrument.

#include <QString>

namespace tormelle {

class FileCheck;

/// Texts of the check.
inline constexpr int kTextNoneOfTheWords = 9855;   ///< "The key %% holds %%, which is none of these values: %%."
inline constexpr int kTextNoNumberInRange = 9856;  ///< "The key %% holds %%, which is no number from %% to %%."
inline constexpr int kTextNoNumberList = 9857;     ///< "The key %% holds %%, which is not %% numbers separated by commas."

/// Checks the program section `section` of `path` (a missing section holds nothing to check). True
/// when every key it holds is sound; else false and the first fault in `check`. whole: a section this
/// program wrote (it holds SOURCE) must also end with its window keys; a file the user took although
/// it was cut short is checked without that.
bool CheckProgramSection(const QString& path, const QString& section, FileCheck& check, bool whole = true);

}  // namespace tormelle
