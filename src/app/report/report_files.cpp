/*
 * Opens report files, hands them to a caller's `write` function and closes them. That function
 * returns nothing, so failed writes come to light in close_written, whose result decides what
 * write_report_file and write_csv_tables return. Failures are printed through print_cannot_write,
 * with system errors worded by reason_of. For the CSV tables the folder is made first and all
 * files are opened before anything is written.
 */
#include "app/report/report_files.h"

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kdk {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 text on every system.
fs::path path_of(const std::string& text) {
  // Going through char8_t makes the path read the bytes as UTF-8 instead of the system's narrow
  // encoding.
  return fs::path(std::u8string(text.begin(), text.end()));
}

void print_cannot_write(Output& err, const std::string& path, const std::string& reason) {
  err.print("kdk-report: cannot write %s: %s\n", platform::path_for_console(path).c_str(),
            reason.c_str());
}

// Flushes and closes `file`; false (message printed) when either failed.
bool close_written(std::FILE* file, const std::string& path, Output& err) {
  // Cleared so that an error left by an earlier call is not given as the reason.
  errno = 0;
  const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  // Saved now because fclose may change errno.
  const int write_error = errno;
  // fclose stands first in the condition so that the file is closed even when the flush failed.
  if (std::fclose(file) != 0 || failed) {
    print_cannot_write(err, path, reason_of(write_error != 0 ? write_error : errno));
    return false;
  }
  return true;
}

// Creates `folder` and its parents where missing; false (message printed)
// when it cannot be, or names something other than a folder.
bool make_folder(const std::string& folder, Output& err) {
  std::error_code error;
  const fs::path path = path_of(folder);
  // Tested beforehand so that a plain file in the way is reported as "not a folder".
  if (fs::exists(path, error) && !fs::is_directory(path, error)) {
    print_cannot_write(err, folder, "not a folder");
    return false;
  }
  fs::create_directories(path, error);
  if (error) {
    std::string reason = error.message();
    if (!reason.empty()) {
      reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    print_cannot_write(err, folder, reason);
    return false;
  }
  return true;
}

}  // namespace

std::string reason_of(int error) {
  if (error == EISDIR) return "is a folder";
  std::string reason = std::strerror(error);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

bool same_report_file(const std::string& a, const std::string& b) {
  // "-" is standard output, so it matches nothing but another "-".
  if (a == "-" || b == "-") return a == b;
  const std::optional<platform::FileIdentity> first = platform::identity_of_path(a);
  const std::optional<platform::FileIdentity> second = platform::identity_of_path(b);
  // Identities also match when one file is reached by two spellings or a link. Where either has
  // none, as with a report not yet created, the worked-out paths are compared.
  if (first && second) return *first == *second;
  std::error_code error;
  const auto full = [&error](const std::string& path) {
    return fs::weakly_canonical(fs::absolute(path_of(path), error), error);
  };
  const fs::path full_a = full(a);
  const fs::path full_b = full(b);
  return error ? a == b : full_a == full_b;
}

bool write_report_file(const std::string& path, Output& out, Output& err,
                       const std::function<void(Output&)>& write) {
  if (path == "-") {
    write(out);
    return true;
  }
  errno = 0;
  std::FILE* file = platform::create_report_file(path);
  if (file == nullptr) {
    print_cannot_write(err, path, reason_of(errno));
    return false;
  }
  FileOutput to_file(file);
  write(to_file);
  return close_written(file, path, err);
}

std::vector<std::string> csv_table_paths(const std::string& folder, bool with_groups) {
  // Both separators count, so "out" and "out/" give the same paths.
  const bool ends_in_separator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  std::vector<std::string> paths;
  for (const CsvTable table : csv_tables_written(with_groups)) {
    std::string path = folder;
    if (!ends_in_separator) path.push_back('/');
    path.append(csv_table_file_name(table));
    paths.push_back(std::move(path));
  }
  return paths;
}

bool write_csv_tables(const std::string& folder, bool with_groups, Output& err,
                      const std::function<void(const CsvTableOutputs&)>& write) {
  if (!make_folder(folder, err)) return false;
  const std::vector<CsvTable> written_tables = csv_tables_written(with_groups);
  // Both lists come from csv_tables_written with the same argument, so index i means the same
  // table in each.
  const std::vector<std::string> paths = csv_table_paths(folder, with_groups);
  const std::size_t count = written_tables.size();
  std::vector<std::FILE*> files(count, nullptr);
  std::vector<std::unique_ptr<FileOutput>> outputs(count);
  // Indexed by the table's enum value, not by i. Tables not written stay null, and `write` must
  // expect that.
  CsvTableOutputs tables{};
  for (std::size_t i = 0; i < count; ++i) {
    errno = 0;
    files[i] = platform::create_binary_report_file(paths[i]);
    if (files[i] == nullptr) {
      print_cannot_write(err, paths[i], reason_of(errno));
      // Files opened so far are closed without `write` having run; they stay behind, created or
      // emptied.
      for (std::size_t opened = 0; opened < i; ++opened) std::fclose(files[opened]);
      return false;
    }
    outputs[i] = std::make_unique<FileOutput>(files[i]);
    tables[static_cast<std::size_t>(written_tables[i])] = outputs[i].get();
  }
  write(tables);
  bool written = true;
  for (std::size_t i = 0; i < count; ++i) {
    // close_written comes before `&&` so that it runs for every file; the other way round, one
    // failure would leave the later files open and unreported.
    written = close_written(files[i], paths[i], err) && written;
  }
  return written;
}

}  // namespace kdk
