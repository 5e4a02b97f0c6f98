#pragma once
// Whole-file text access and the named entry points of the ini engine. Every text file is
// Windows-1252; every whole-file write goes through a temporary file and a rename, so a failed
// write keeps the old file.

#include <QString>
#include <cstdint>

namespace tormelle {

/// True (-1) when the path names an existing file (not a folder).
int16_t fkt_FileExists(const QString& path);
/// Deletes a file: -1 when it existed and was deleted, 0 otherwise.
int16_t fkt_FileDeleteFile(const QString& path);
/// Removes a whole section from an ini-form file: -1 when the section is gone afterwards (also for
/// a missing file or section), 0 when the file could not be written. The last argument is kept for
/// the callers' sake; there is only one engine.
int16_t fkt_FileDeleteSectionEntry(const QString& section, const QString& path, int16_t ownEngineAllowed);
/// The whole text of a file (Windows-1252); empty for a missing file.
QString fkt_FileReadTextFile32(const QString& path);
/// Writes a text as the whole content of a file, replacing it: the number of characters written,
/// 0 on failure (the old file then stays as it was).
int32_t fkt_FileWriteTextFile32(const QString& text, const QString& path);
/// Reads one key into `returned` (the whole value; `size` is not used); the result is its length.
int32_t fkt_FileGetPrivateProfileString32(const QString& section, const QString& key, const QString& defaultValue,
                                          QString& returned, int32_t size, const QString& path);
/// Removes a section: -1 when it is gone afterwards, 0 when the file could not be written.
int16_t fkt_FileDeleteSection32(const QString& section, const QString& path);
/// Writes one key: the value's length when the file was written, else 0 (an empty value gives 0).
int32_t fkt_FileWritePrivateProfileString32(const QString& section, const QString& key, const QString& value,
                                            const QString& path);
/// The section names of an ini text, each followed by one NUL character, in the order in which
/// they stand; names are taken wherever brackets stand; a section named exactly "SECURITY" is left out.
QString fkt_FileGetSectionsFromBuffer(const QString& text);

}  // namespace tormelle
