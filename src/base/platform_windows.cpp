// Windows side of the platform layer.
//
// Text inside the tool is UTF-8: the command line is taken as UTF-8 (see
// main.cpp), MOLDRSTA is brought from the ANSI code page to UTF-8 here, and
// files are opened through the wide-character open. Paths in messages go to
// the console's OEM code page; CSV text goes to the ANSI code page.
#include "base/platform.h"

#if defined(_WIN32)

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string_view>

#include "base/date_picture.h"

namespace kdk::platform {
namespace {

std::wstring to_wide(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), n);
  return wide;
}

void append_narrow_in(UINT code_page, DWORD flags, std::wstring_view wide, std::string& out) {
  if (wide.empty()) return;
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data() + at, n, nullptr, nullptr);
}

std::string from_wide(std::wstring_view wide, UINT code_page) {
  std::string out;
  append_narrow_in(code_page, 0, wide, out);
  return out;
}

// Windows 95, 98 and Me keep environment strings in the OEM code page.
bool is_windows_95_family() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) != 0 && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// A date of the system calendar (1601 to 30827). Checked here, since not
// every GetDateFormatA refuses a 29 February of a common year.
bool is_system_date(std::int32_t year, std::int32_t month, std::int32_t day) {
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The locale's short date picture with its year widened to four digits.
std::string short_date_picture() {
  char picture[80];
  if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, picture, sizeof picture) == 0) {
    return "M/d/yyyy";
  }
  return widen_year(picture);
}

}  // namespace

void init_process() {
  // Text mode: every line feed written reaches the console or file as CR LF.
  _setmode(_fileno(stdout), _O_TEXT);
  _setmode(_fileno(stderr), _O_TEXT);
}

std::optional<std::string> read_environment(const char* name) {
  char small[512];
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string value;
  if (n < sizeof small) {
    value.assign(small, n);
  } else {
    value.resize(n);
    n = GetEnvironmentVariableA(name, value.data(), n);
    value.resize(n);
  }
  if (is_windows_95_family())
    OemToCharBuffA(value.c_str(), value.data(), static_cast<DWORD>(value.size()));
  return from_wide(to_wide(value, CP_ACP), CP_UTF8);
}

std::FILE* open_log(const std::string& path) {
  // Binary: the line reader itself reads a CR LF pair as one line end, and a
  // Ctrl-Z byte does not end the log early.
  std::FILE* file = _wfopen(to_wide(path, CP_UTF8).c_str(), L"rb");
  if (file == nullptr) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileInformationByHandle(handle, &info) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool is_same_file(std::FILE* log, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION log_info{};
  const auto log_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(log)));
  if (GetFileInformationByHandle(log_handle, &log_info) == 0) return false;
  // No access asked for: opening only to look at the file never disturbs it.
  const HANDLE other = CreateFileW(to_wide(path, CP_UTF8).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION other_info{};
  const bool known = GetFileInformationByHandle(other, &other_info) != 0;
  CloseHandle(other);
  return known && log_info.dwVolumeSerialNumber == other_info.dwVolumeSerialNumber &&
         log_info.nFileIndexHigh == other_info.nFileIndexHigh &&
         log_info.nFileIndexLow == other_info.nFileIndexLow;
}

std::FILE* create_csv(const std::string& path) {
  std::FILE* file = _wfopen(to_wide(path, CP_UTF8).c_str(), L"wt");
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

namespace {
std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
}  // namespace

std::optional<FileIdentity> identity_of(std::FILE* file) {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  // No access asked for: opening only to look at the file never disturbs it.
  const HANDLE handle = CreateFileW(to_wide(path, CP_UTF8).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_of_handle(handle);
  CloseHandle(handle);
  return identity;
}

bool end_csv(std::FILE*) { return true; }  // create_csv emptied the file

std::FILE* create_report_file(const std::string& path) {
  std::FILE* file = _wfopen(to_wide(path, CP_UTF8).c_str(), L"wt");
  // A report is written in many small pieces: a large buffer makes few writes.
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return file;
}

std::FILE* create_binary_report_file(const std::string& path) {
  std::FILE* file = _wfopen(to_wide(path, CP_UTF8).c_str(), L"wb");
  // A report is written in many small pieces: a large buffer makes few writes.
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return file;
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::string path_for_console(const std::string& path) {
  return from_wide(to_wide(path, CP_UTF8), CP_OEMCP);
}

void append_short_date(std::int32_t year, std::int32_t month, std::int32_t day, std::string& out) {
  const std::string picture = short_date_picture();
  char text[64] = {};
  int n = 0;
  if (is_system_date(year, month, day)) {
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    n = GetDateFormatA(LOCALE_SYSTEM_DEFAULT, 0, &date, picture.c_str(), text, sizeof text);
  }
  std::string ansi;
  if (n > 0) {
    ansi.assign(text);
  } else {  // a date the system refuses (day 31 of a 30-day month, a negative day)
    fill_date_picture(picture, year, month, day, ansi);
  }
  // The row is read back as UTF-8 on its way to the ANSI code page.
  out.append(from_wide(to_wide(ansi, CP_ACP), CP_UTF8));
}

void append_narrow(std::u16string_view units, std::string& out) {
  std::wstring wide(units.size(), L'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    const bool paired =
        (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ||
        (low && i > 0 && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF);
    wide[i] = (high || low) && !paired ? L'?' : static_cast<wchar_t>(u);
  }
  // Composite checking is refused for a UTF-8 ANSI code page.
  const UINT code_page = GetACP();
  append_narrow_in(CP_ACP, code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK, wide, out);
}

bool narrow_is_ascii_compatible() { return true; }

}  // namespace kdk::platform

#endif
