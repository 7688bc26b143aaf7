// POSIX side of the platform layer.
#include "base/platform.h"

#if !defined(_WIN32)

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <csignal>
#include <langinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kdk::platform {
namespace {

bool codeset_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_number(std::string& out, long long value, int min_digits) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%0*lld", min_digits, value);
  if (n > 0) out.append(text, static_cast<std::size_t>(n));
}

}  // namespace

void init_process() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  // Output to a closed pipe is dropped, as to any console that is gone.
  std::signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string> read_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::FILE* open_log(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool is_same_file(std::FILE* log, const std::string& path) {
  struct stat log_info {};
  struct stat other {};
  if (fstat(fileno(log), &log_info) != 0 || stat(path.c_str(), &other) != 0) return false;
  return log_info.st_dev == other.st_dev && log_info.st_ino == other.st_ino;
}

std::FILE* create_csv(const std::string& path) {
  // Not emptied here: freeing the blocks of last run's export (users re-run
  // the same command) costs more than the export itself. The rows are
  // written over the old ones and end_csv cuts what is left after them.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool end_csv(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;  // a device or a pipe has nothing left over
  const off_t end = ftello(file);
  return end >= 0 && (info.st_size <= end || ftruncate(fileno(file), end) == 0);
}

std::optional<FileIdentity> identity_of(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::FILE* create_report_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  // A report is written in many small pieces: a large buffer makes few writes.
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return file;
}

std::FILE* create_binary_report_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // A report is written in many small pieces: a large buffer makes few writes.
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return file;
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string path_for_console(const std::string& path) { return path; }

void append_short_date(std::int32_t year, std::int32_t month, std::int32_t day, std::string& out) {
  const char* picture = nl_langinfo(D_FMT);
  if (picture == nullptr || *picture == '\0') picture = "%m/%d/%y";
  for (const char* p = picture; *p != '\0'; ++p) {
    if (*p != '%' || p[1] == '\0') {
      out.push_back(*p);
      continue;
    }
    ++p;
    while (*p == 'E' || *p == 'O') ++p;  // alternative-digit modifiers
    switch (*p) {
      case 'd': append_number(out, day, 2); break;
      case 'e': {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%2d", day);
        if (n > 0) out.append(text, static_cast<std::size_t>(n));
        break;
      }
      case 'm': append_number(out, month, 2); break;
      case 'y':  // widened: the century is never dropped
      case 'Y':
      case 'G': append_number(out, year, 1); break;
      case 'C': append_number(out, year / 100, 2); break;
      case 'D':
        append_number(out, month, 2);
        out.push_back('/');
        append_number(out, day, 2);
        out.push_back('/');
        append_number(out, year, 1);
        break;
      case 'F':
        append_number(out, year, 1);
        out.push_back('-');
        append_number(out, month, 2);
        out.push_back('-');
        append_number(out, day, 2);
        break;
      case '%': out.push_back('%'); break;
      default: {
        // Names (%b, %a, ...) come from the locale; the month is always 1..12.
        std::tm tm{};
        tm.tm_mon = (month >= 1 && month <= 12) ? month - 1 : 0;
        tm.tm_mday = (day >= 1 && day <= 31) ? day : 1;
        tm.tm_year = (year >= 1 && year <= 9999) ? year - 1900 : 100;
        const char conversion[3] = {'%', *p, '\0'};
        char text[64];
        const std::size_t n = std::strftime(text, sizeof text, conversion, &tm);
        out.append(text, n);
        break;
      }
    }
  }
}

void append_narrow(std::u16string_view units, std::string& out) {
  // Looked up on every call (a pointer read in the C runtime), so a change of
  // locale within the process is followed.
  const bool utf8 = codeset_is_utf8();
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a UTF-8 set joins a high and a low surrogate into one character;
      // any other set writes each unit it cannot hold as "?".
      const bool pair = utf8 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                        units[i + 1] <= 0xDFFF;
      if (!pair) {
        out.push_back('?');
        continue;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (utf8) {
      append_utf8(c, out);
    } else {
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
      if (n == static_cast<std::size_t>(-1)) {
        out.push_back('?');
      } else {
        out.append(bytes, n);
      }
    }
  }
}

bool narrow_is_ascii_compatible() { return true; }

}  // namespace kdk::platform

#endif
