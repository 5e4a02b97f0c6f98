#pragma once
// The chart-settings program's own texts: a string table compiled into the program with German at
// the number and English at the number + 10000. They are not the main program's text table.

#include <QString>
#include <cstdint>

namespace tormelle::plottuner {

/// Numbers of the program's texts (German; English at + 10000).
enum ResTextNumber : int32_t {
    kResCaption = 1000,             ///< window caption
    kResPresentation = 1001,        ///< fraPresentation
    kResFrame = 1002,               ///< fraFrame
    kResNote = 1003,                ///< labNote
    kResShowScaling = 1004,         ///< chkShowScaling
    kResChannel2 = 1005,            ///< labChannel2 … labChannel8 follow (1005 to 1009)
    kResColumnAddress = 1010,       ///< list column titles 2 to 6 (1010 to 1014)
    kResColumnHardware = 1015,      ///< built-in title of column 7 (not loaded)
    kResOk = 1016,                  ///< cmdOk
    kResQuit = 1017,                ///< cmdQuit
    kResDeleteTip = 1018,           ///< tooltip of cmdDelete
    kResDiscardTitle = 1019,        ///< title of the discard question
    kResDiscardText = 1020,         ///< text of the discard question
    kResUnusableValues = 1021,      ///< head of the box that names the store's values it cannot use
    kResNoWholeNumber = 1022,       ///< one such value: "[section] key=value: not a whole number from … to …."
    kResMoreValues = 1023,          ///< the count of those values the box does not list
};
/// Offset of the English texts.
inline constexpr int32_t kResEnglishOffset = 10000;

/// The program's text with that number; an empty text when there is none. With bytLanguage 1 the
/// caller's id is raised by 10000 first (the caller sees the raised number).
QString fkt_ToolsResText(int32_t& id);
/// The same for a number the caller does not keep.
QString ResText(int32_t id);

}  // namespace tormelle::plottuner
