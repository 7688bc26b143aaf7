// The one platform layer: the environment, opening files, paths in messages,
// the locale's short date and the narrow character set of the CSV output.
// Linux and other POSIX systems take the locale from the environment
// (LC_CTYPE for the character set, LC_TIME for the date); Windows uses the
// system's default locale, its ANSI code page for the CSV text and its OEM
// code page for paths in messages, and holds arguments as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kdk::platform {

// Takes the character set and date conventions from the environment and
// lets writes to a console that is gone fail quietly.
void init_process();

std::optional<std::string> read_environment(const char* name);

enum class OpenResult { kOk, kFailed };
// Opens the usage log for reading as bytes; a directory cannot be opened.
std::FILE* open_log(const std::string& path);
// True when `path` names the file open as `log` (same device and inode),
// through whatever spelling or link.
bool is_same_file(std::FILE* log, const std::string& path);
// Creates the CSV file, or opens it to be written over from its start (on
// Windows: emptied at once), open for writing in text mode and
// unbuffered: the CSV writer hands it large blocks of its own, which a stream
// buffer would only split in two (the whole buffers, then the rest copied and
// kept back for the next block).
std::FILE* create_csv(const std::string& path);
// Cuts the CSV file where the rows written end (what an older, longer file
// held after them); call once every row is flushed. False when the file
// cannot be cut. The CSV file is then exactly the rows written.
bool end_csv(std::FILE* file);

// What tells one file from another: device and file number. Two paths, or
// two open streams, with the same identity are the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identity_of(std::FILE* file);
// Without opening the file for anything but a look; nullopt when it does not exist.
std::optional<FileIdentity> identity_of_path(const std::string& path);

// Creates or empties a report file, open for writing in text mode.
std::FILE* create_report_file(const std::string& path);
// The same, open for writing bytes as they are: a report whose line ends
// are part of its format (CSV's CR LF) must not have them translated.
std::FILE* create_binary_report_file(const std::string& path);

// True when `stream` is a terminal (a console window on Windows).
bool is_terminal(std::FILE* stream);

// A path as printed in a message (the console's code page where it differs).
std::string path_for_console(const std::string& path);

// The short date of the locale for the values as read; a two-digit year is
// written with four digits so no century is lost.
void append_short_date(std::int32_t year, std::int32_t month, std::int32_t day, std::string& out);

// Appends one UTF-16 text in the narrow character set: characters the set
// does not hold, and lone surrogates, become "?".
void append_narrow(std::u16string_view units, std::string& out);
// True when the narrow set writes bytes below 0x80 as themselves.
bool narrow_is_ascii_compatible();

}  // namespace kdk::platform
