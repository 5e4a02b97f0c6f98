#pragma once
// What kind of binary a file holds, read from its header alone (nothing is loaded or mapped): a
// program that the system starts, a library that only a program loads, or neither. Both the ELF
// form (Linux) and the PE form (Windows) are read on every system.

#include <QString>

namespace tormelle {

enum class PlatformBinaryKind {
    kOther,     ///< no binary of either form (a script, a text, a damaged or missing file)
    kProgram,   ///< an executable: ELF of type EXEC, or DYN with an interpreter (a position-independent program); PE without the DLL flag
    kLibrary,   ///< a shared library: ELF of type DYN without an interpreter; PE with the DLL flag
};

/// The kind of the file at path by its header.
PlatformBinaryKind PlatformBinaryKindOf(const QString& path);

}  // namespace tormelle
