#include "app/report/log_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "compressed/gzip_bytes.h"
#include "log/log_kind.h"

namespace kdk {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 text on every system.
fs::path path_of(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}
std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Where the last line without a line end starts, read from the file's end.
std::int64_t complete_bytes_of(std::FILE* file, std::uint64_t size) {
  if (size == 0) return -1;
  char buffer[65536];
  std::uint64_t end = size;
  bool last_byte = true;
  while (end > 0) {
    const std::uint64_t start = end > sizeof buffer ? end - sizeof buffer : 0;
#if defined(_WIN32)
    if (_fseeki64(file, static_cast<long long>(start), SEEK_SET) != 0) return -1;
#else
    if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0) return -1;
#endif
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(end - start), file);
    if (n != end - start) return -1;
    for (std::size_t i = n; i > 0; --i) {
      if (buffer[i - 1] == '\n') return last_byte ? -1 : static_cast<std::int64_t>(start + i);
      last_byte = false;
    }
    end = start;
  }
  return 0;
}

// The first kLogKindBytes of the file's text, decompressed when it is gzip
// data (`compressed` says so); false when a compressed file is damaged
// within them.
bool read_text_start(std::FILE* file, std::string& start, bool& compressed) {
  start.resize(kLogKindBytes);
  start.resize(std::fread(start.data(), 1, start.size(), file));
  compressed = starts_as_gzip(start);
  if (!compressed) return true;
  std::rewind(file);
  GzipBytes content(file, GzipBytes::Inflate::kOnReadersThread);
  start.resize(kLogKindBytes);
  std::size_t got = 0;
  while (got < start.size()) {
    const std::size_t n = content.read(start.data() + got, start.size() - got);
    if (n == 0) break;
    got += n;
  }
  start.resize(got);
  return !content.failed();
}

bool is_listed(const std::vector<platform::FileIdentity>& identities,
               const platform::FileIdentity& identity) {
  return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// Adds the file at `path` to the logs, or to the skipped files when its
// first lines are no usage log's; a file listed before is not listed again.
std::optional<std::string> add_log(const std::string& path, LogInputs& inputs) {
  std::vector<LogInput>& logs = inputs.logs;
  // A pipe or a device has no end to wait for: only regular files are logs.
  std::error_code kind_error;
  if (!fs::is_regular_file(path_of(path), kind_error)) return "cannot read " + path;
  std::FILE* file = platform::open_log(path);
  if (file == nullptr) return "cannot read " + path;
  LogInput input;
  input.path = path;
  const std::optional<platform::FileIdentity> identity = platform::identity_of(file);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path_of(path), error);
  if (!identity || error) {
    std::fclose(file);
    return "cannot read " + path;
  }
  const bool named_before = std::any_of(logs.begin(), logs.end(), [&](const LogInput& other) {
    return other.identity == *identity;
  });
  if (named_before || is_listed(inputs.skipped_identities, *identity)) {
    std::fclose(file);
    return std::nullopt;
  }
  input.identity = *identity;
  input.size = size;
  std::string text_start;
  const bool start_read = read_text_start(file, text_start, input.compressed);
  if (!input.compressed) input.complete_bytes = complete_bytes_of(file, size);
  std::fclose(file);
  // A compressed log damaged within its first lines is read, so that its
  // damage is reported.
  if (start_read && !begins_like_a_usage_log(text_start)) {
    inputs.skipped.push_back({path, "not a usage log", {}});
    inputs.skipped_identities.push_back(input.identity);
    return std::nullopt;
  }
  text_start.resize(std::min(text_start.size(), kContentStartBytes));
  input.content_start = std::move(text_start);
  logs.push_back(std::move(input));
  return std::nullopt;
}

}  // namespace

LogInputs gather_log_inputs(const std::vector<std::string>& names) {
  LogInputs inputs;
  for (const std::string& name : names) {
    std::error_code error;
    const fs::path path = path_of(name);
    if (fs::is_directory(path, error)) {
      std::vector<std::string> files;
      for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (it->is_regular_file(kind_error)) files.push_back(text_of(it->path()));
      }
      if (error) {
        inputs.error = "cannot read folder " + name;
        return inputs;
      }
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) {
        if ((inputs.error = add_log(file, inputs))) return inputs;
      }
      continue;
    }
    if (!fs::exists(path, error)) {
      inputs.error = "no such log: " + name;
      return inputs;
    }
    if ((inputs.error = add_log(name, inputs))) return inputs;
  }
  return inputs;
}

}  // namespace kdk
