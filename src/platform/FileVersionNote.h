#pragma once
// The version that the program's own libraries carry. On Windows their version resource holds it
// (made from FileVersion.rc.in); elsewhere an ELF note of its own does, in the note section
// ".note.tormelle.version": owner "Tormelle", type kFileVersionNoteType, and as description the file
// type (32 bits) and the major, minor, build and revision numbers (16 bits each), in the file's byte
// order. PlatformFileVersion reads either without loading the file. Plain C++ without Qt: Relaydock
// and the plug-ins compile it on their own.

#include <cstdint>

namespace tormelle {

inline constexpr char kFileVersionNoteOwner[] = "Tormelle";  ///< the note's name, with its closing NUL
inline constexpr uint32_t kFileVersionNoteType = 0x54560001;
inline constexpr uint32_t kFileTypeLibrary = 2;  ///< the file type of a library, as in a version resource

/// The note as it lies in the file: its head, its name padded to four bytes, its description.
struct FileVersionNote {
    uint32_t nameSize;
    uint32_t descriptionSize;
    uint32_t type;
    char name[12];
    uint32_t fileType;
    uint16_t major;
    uint16_t minor;
    uint16_t build;
    uint16_t revision;
};
static_assert(sizeof(FileVersionNote) == 36, "the note has no padding");

inline constexpr uint32_t kFileVersionNoteDescriptionSize = 12;

}  // namespace tormelle

/// Puts the version note of the build (TORMELLE_VERSION_MAJOR, _MINOR, _PATCH) into a library; at file
/// scope of one of its sources. Nothing where the system keeps a version resource instead.
#if defined(__ELF__)
#define TORMELLE_FILE_VERSION_NOTE(fileType)                                                                     \
    [[gnu::section(".note.tormelle.version"), gnu::used, gnu::aligned(4)]] static const tormelle::FileVersionNote \
        tormelleFileVersionNote = {sizeof(tormelle::kFileVersionNoteOwner),                                      \
                                   tormelle::kFileVersionNoteDescriptionSize,                                     \
                                   tormelle::kFileVersionNoteType,                                                \
                                   "Tormelle",                                                                    \
                                   (fileType),                                                                    \
                                   TORMELLE_VERSION_MAJOR,                                                        \
                                   TORMELLE_VERSION_MINOR,                                                        \
                                   TORMELLE_VERSION_PATCH,                                                        \
                                   0}
#else
#define TORMELLE_FILE_VERSION_NOTE(fileType) static_assert(true, "the version resource carries it")
#endif
