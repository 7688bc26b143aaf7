// The Windows side of the platform layer, run under Windows or Wine. Tests
// that depend on the system's locale and code pages check for a United
// States English system (ANSI 1252, OEM 437) first.
#if defined(_WIN32)

#include "base/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace kdk::platform {
namespace {

// True only when all three settings match, since each expected text below was worked out for one
// of them: the date picture, ANSI 1252 or OEM 437. If GetLocaleInfoA fails, picture stays empty,
// the comparison fails and the caller skips its test.
bool is_us_english_system() {
  char picture[80] = {};
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, picture, sizeof picture);
  return GetACP() == 1252 && GetOEMCP() == 437 && std::string(picture) == "M/d/yyyy";
}

// A scratch folder under the temporary folder, removed with its files.
class ScratchFolder {
 public:
  // GetTempPathA returns a path that ends in a backslash, so the folder name is joined on
  // directly. The process id keeps test runs at the same time apart.
  ScratchFolder() {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    path_ = std::string(base) + "kdk-platform-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  // RemoveDirectoryA takes only an empty folder, so the files go first. A file made in the folder
  // without file() or remember() would keep the folder in place.
  ~ScratchFolder() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(path_.c_str());
  }
  // Binary mode keeps the bytes exactly as given, with no line end conversion.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = path_ + "\\" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    files_.push_back(path);
    return path;
  }
  // For files that the test or the tested code creates itself. Called before the file exists, so
  // that an ASSERT leaving the test early still finds the path on the list.
  std::string remember(const std::string& path) {
    files_.push_back(path);
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Reads in binary mode, because text mode would turn "\r\n" back into "\n" and hide what the CSV
// check looks for. A file that does not open reads as empty.
std::string read_bytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// The first three dates exist; the others must come out in the same M/d/yyyy form although the
// system cannot format them. 1900 was no leap year, being divisible by 100 but not by 400. The
// year 70000 does not fit a 16-bit field such as SYSTEMTIME's: cut to 16 bits it would be 4464, a
// plausible but wrong year.
TEST(WindowsShortDate, SystemFormatAndNumbersItRefuses) {
  if (!is_us_english_system()) GTEST_SKIP() << "needs a United States English system locale";
  const struct {
    std::int32_t year, month, day;
    const char* text;
  } cases[] = {
      // clang-format off
      {2019, 2, 14, "2/14/2019"},
      {2019, 12, 31, "12/31/2019"},
      {2020, 2, 29, "2/29/2020"},
      {2019, 4, 31, "4/31/2019"},   // no such day: filled in by hand
      {2019, 2, 29, "2/29/2019"},   // not a leap year
      {1900, 2, 29, "2/29/1900"},
      {2019, 2, -3, "2/-3/2019"},
      {1500, 1, 2, "1/2/1500"},     // before the system calendar
      {70000, 1, 2, "1/2/70000"},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::string out;
    append_short_date(c.year, c.month, c.day, out);
    EXPECT_EQ(out, c.text) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(WindowsNarrowText, AnsiCodePageWithCompositionAndBestFit) {
  if (!is_us_english_system()) GTEST_SKIP() << "needs the ANSI code page 1252";
  const struct {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"caf\u00E9", "caf\xE9"},
      {u"e\u0301t\u00E9", "\xE9t\xE9"},  // base letter and combining mark: one character
      {u"\u0100bc", "Abc"},              // no A macron in 1252: its best fit
      {u"\u9862", "?"},                  // nothing fits: the default character
      {u"\u2019", "\x92"},
      {std::u16string{u'\xD800', u'x'}, "?x"},  // lone surrogates
      {std::u16string{u'x', u'\xDC00'}, "x?"},
      {std::u16string{u'\xDC00', u'\xD800'}, "??"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    // The bracket shows that the text is appended and not assigned; for the empty case it must be
    // all that is left.
    std::string out = "[";
    append_narrow(c.units, out);
    EXPECT_EQ(out, "[" + c.bytes);
  }
}

// The same letter is C3 A9 in UTF-8, E9 in code page 1252 and 82 in 437, so a conversion to the
// ANSI page would fail here.
TEST(WindowsConsolePath, Utf8PathInTheOemCodePage) {
  if (!is_us_english_system()) GTEST_SKIP() << "needs the OEM code page 437";
  EXPECT_EQ(path_for_console("C:\\logs\\caf\xC3\xA9.log"), "C:\\logs\\caf\x82.log");
  EXPECT_EQ(path_for_console("plain.log"), "plain.log");
}

TEST(WindowsEnvironment, ValueAsUtf8) {
  SetEnvironmentVariableW(L"KDK_PLATFORM_TEST", L"C:\\logs\\caf\u00E9.log");
  EXPECT_EQ(read_environment("KDK_PLATFORM_TEST"),
            std::optional<std::string>("C:\\logs\\caf\xC3\xA9.log"));
  // A variable set to nothing is not the same as a missing one. GetEnvironmentVariableW returns 0
  // for both, and only the last error tells them apart.
  SetEnvironmentVariableW(L"KDK_PLATFORM_TEST", L"");
  EXPECT_EQ(read_environment("KDK_PLATFORM_TEST"), std::optional<std::string>(""));
  // A null value deletes the variable.
  SetEnvironmentVariableW(L"KDK_PLATFORM_TEST", nullptr);
  EXPECT_EQ(read_environment("KDK_PLATFORM_TEST"), std::nullopt);
  // Well above MAX_PATH (260), so a reader with one fixed buffer of that size would not pass.
  const std::wstring long_value(3000, L'x');
  SetEnvironmentVariableW(L"KDK_PLATFORM_TEST", long_value.c_str());
  EXPECT_EQ(read_environment("KDK_PLATFORM_TEST"),
            std::optional<std::string>(std::string(3000, 'x')));
  SetEnvironmentVariableW(L"KDK_PLATFORM_TEST", nullptr);
}

TEST(WindowsFiles, Utf8NamesSameFileAndDirectories) {
  ScratchFolder folder;
  const std::string log_path = folder.remember(folder.path() + "\\caf\xC3\xA9.log");
  // UTF-8 never needs fewer bytes than UTF-16 needs units, so size() + 1 has room for the text and
  // its terminator. Length -1 makes the call count the terminator too, and the 1 taken off drops
  // it again.
  const std::wstring wide_log = [&] {
    std::wstring w(log_path.size() + 1, L'\0');
    w.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, log_path.c_str(), -1,
                                                          w.data(), static_cast<int>(w.size())) -
                                      1));
    return w;
  }();
  // Created through the wide call, so the name on disk is right whatever the ANSI code page, and
  // open_log has to find it from the UTF-8 path.
  if (std::FILE* f = _wfopen(wide_log.c_str(), L"wb")) {
    std::fputs("line\r\n", f);
    std::fclose(f);
  }
  const std::string other_path = folder.file("other.log", "x");

  std::FILE* log = open_log(log_path);
  ASSERT_NE(log, nullptr) << "a UTF-8 path opens";
  EXPECT_TRUE(is_same_file(log, log_path));
  EXPECT_FALSE(is_same_file(log, other_path));
  EXPECT_FALSE(is_same_file(log, folder.path() + "\\missing.log"));
  // A hard link gives one file two names, so comparing paths would answer wrongly; the file's
  // identity has to be compared. The check is left out where no link can be made, as on file
  // systems without them.
  const std::string link_path = folder.remember(folder.path() + "\\link.log");
  if (CreateHardLinkA(link_path.c_str(), other_path.c_str(), nullptr) != 0) {
    std::FILE* other = open_log(other_path);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(is_same_file(other, link_path));
    std::fclose(other);
  }
  std::fclose(log);

  EXPECT_EQ(open_log(folder.path()), nullptr) << "a directory is refused";

  const std::string csv_path = folder.remember(folder.path() + "\\out.csv");
  std::FILE* csv = create_csv(csv_path);
  ASSERT_NE(csv, nullptr);
  std::fputs("a,b\nc\n", csv);
  // Closed before reading back, so that the buffered text is on disk.
  std::fclose(csv);
  EXPECT_EQ(read_bytes(csv_path), "a,b\r\nc\r\n");
}

}  // namespace
}  // namespace kdk::platform

#endif
