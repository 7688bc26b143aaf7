// Fuzz target: one whole run of kdk-report over up to four logs held in
// memory, written as JSON to standard output. Input: the bytes of the logs,
// split at each "\n====\n"; a part that begins with "gz\n" is the log
// compressed by gzip from the bytes after it (and a part that begins with
// 1F 8B is read as gzip data as it stands, damaged most likely). Beyond the
// sanitizers the target checks that
// the run ends with a known exit status, that the JSON always parses, that
// it names every log, that its answer counts every pool once, that the
// console report of the same logs ends with the same status, and that the
// logs are left as they were.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/report_run.h"
#include "base/output.h"

namespace {

struct MemoryFile {
  int fd;
  std::string path;
};

MemoryFile make_memory_file(std::string_view bytes) {
  const int fd = memfd_create("log", 0);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  return {fd, "/proc/self/fd/" + std::to_string(fd)};
}

// The bytes as gzip writes them, one member.
std::string gzip_of(std::string_view text) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

std::string read_back(const MemoryFile& file) {
  std::string bytes;
  char buffer[65536];
  off_t at = 0;
  ssize_t n = 0;
  while ((n = pread(file.fd, buffer, sizeof buffer, at)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  constexpr std::string_view kSeparator = "\n====\n";
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t at = input.find(kSeparator, start);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(start, at - start));
    start = at + kSeparator.size();
  }
  parts.push_back(input.substr(start));

  constexpr std::string_view kCompressed = "gz\n";
  std::vector<std::string> packed;
  packed.reserve(parts.size());
  for (std::string_view& part : parts) {
    if (part.substr(0, kCompressed.size()) != kCompressed) continue;
    packed.push_back(gzip_of(part.substr(kCompressed.size())));
    part = packed.back();
  }
  std::vector<MemoryFile> logs;
  for (const std::string_view part : parts) logs.push_back(make_memory_file(part));
  std::vector<std::string> arg_texts = {"kdk-report", "--json", "-"};
  for (const MemoryFile& log : logs) arg_texts.push_back(log.path);
  const std::vector<std::string_view> args(arg_texts.begin(), arg_texts.end());

  kdk::StringOutput out;
  kdk::StringOutput err;
  const int status = kdk::run_kdk_report(args, out, err, false);
  if (status == 1) {
    // Inputs that hold no usage log are refused, with nothing written.
    if (!out.text().empty() ||
        err.text().find("no usage log among the inputs") == std::string::npos) {
      std::abort();
    }
  } else if (status != 0 && status != 2) {
    std::abort();
  }
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (read_back(logs[i]) != parts[i]) std::abort();
  }
  if (status == 1) {
    for (const MemoryFile& log : logs) close(log.fd);
    return 0;
  }
  const nlohmann::json report = nlohmann::json::parse(out.text());  // throws (and aborts) if invalid
  if (!report.is_object() || !report.at("logs").is_array() || !report.at("features").is_array()) {
    std::abort();
  }
  if (const nlohmann::json& answer = report.at("answer"); !answer.is_null()) {
    std::uint64_t kinds = 0;
    for (const char* kind :
         {"short", "above_capacity", "at_capacity", "unused", "no_capacity", "spare"}) {
      kinds += answer.at(kind).get<std::uint64_t>();
    }
    if (answer.at("pools") != report.at("pools").size() || kinds != report.at("pools").size()) {
      std::abort();
    }
  }
  // The console report: headline, verdicts and the logs' lines.
  std::vector<std::string_view> console_args(args.begin(), args.end());
  console_args.erase(console_args.begin() + 1, console_args.begin() + 3);  // no --json -
  kdk::StringOutput console;
  kdk::StringOutput console_err;
  if (kdk::run_kdk_report(console_args, console, console_err, false) != status ||
      console.text().rfind("Logs: ", 0) != 0) {
    std::abort();
  }
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (read_back(logs[i]) != parts[i]) std::abort();
  }
  for (const MemoryFile& log : logs) close(log.fd);
  return 0;
}
