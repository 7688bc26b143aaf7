// kdk-logwriter: writes signed usage logs for tests, examples and benchmarks.
//   kdk-logwriter [-o OUT] DESCRIPTION
//   kdk-logwriter --random --seed N --size BYTES [-o OUT] [--versions 0,2]
//                 [--damage-percent P] [--session-lines N] [--short-lines]
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "log_composer.h"
#include "random_log.h"

namespace {

constexpr const char* kUsage =
    "usage: kdk-logwriter [-o OUT] DESCRIPTION   (DESCRIPTION '-' reads standard input)\n"
    "       kdk-logwriter --random --seed N --size BYTES[K|M|G] [-o OUT]\n"
    "                     [--versions 0,1,2] [--damage-percent P]\n"
    "                     [--session-lines N] [--short-lines]\n";

// Each thread of the random log makes a whole session in memory: at this
// bound, up to 1.5 million record lines, some 300 MB.
constexpr unsigned long long kMostSessionLines = 1000000;

bool read_file(const std::string& path, std::string* text) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
  const bool ok = !std::ferror(file);
  if (file != stdin) std::fclose(file);
  return ok;
}

bool read_unsigned(std::string_view text, unsigned long long* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (result.ec != std::errc{}) return false;
  const std::string_view suffix(result.ptr,
                                static_cast<std::size_t>(text.data() + text.size() - result.ptr));
  const unsigned long long scale = suffix.empty()  ? 1
                                   : suffix == "K" ? 1ull << 10
                                   : suffix == "M" ? 1ull << 20
                                   : suffix == "G" ? 1ull << 30
                                                   : 0;
  *value *= scale;
  return scale != 0;
}

bool read_versions(std::string_view text, std::vector<int>* versions) {
  versions->clear();
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item != "0" && item != "1" && item != "2") return false;
    versions->push_back(item[0] - '0');
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return !versions->empty();
}

int fail_usage(const std::string& message) {
  std::fprintf(stderr, "kdk-logwriter: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path;
  std::string description_path;
  bool random = false;
  kdk::logwriter::RandomLogOptions options;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    const bool has_value = at + 1 < args.size();
    unsigned long long number = 0;
    if (arg == "-o" && has_value) {
      out_path = args[++at];
    } else if (arg == "--random") {
      random = true;
    } else if (arg == "--seed" && has_value && read_unsigned(args[++at], &number)) {
      options.seed = number;
    } else if (arg == "--size" && has_value && read_unsigned(args[++at], &number)) {
      options.size_bytes = number;
    } else if (arg == "--damage-percent" && has_value && read_unsigned(args[++at], &number) &&
               number <= 100) {
      options.damage_percent = static_cast<unsigned>(number);
    } else if (arg == "--session-lines" && has_value && read_unsigned(args[++at], &number) &&
               number >= 1 && number <= kMostSessionLines) {
      options.session_lines = static_cast<std::uint32_t>(number);
    } else if (arg == "--short-lines") {
      options.short_lines = true;
    } else if (arg == "--versions" && has_value && read_versions(args[++at], &options.versions)) {
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (description_path.empty() && !random && (arg == "-" || !arg.starts_with('-'))) {
      description_path = arg;
    } else {
      return fail_usage("bad argument '" + std::string(arg) + "'");
    }
  }
  if (random == !description_path.empty()) return fail_usage("give a DESCRIPTION or --random");

  std::FILE* out = out_path.empty() ? stdout : std::fopen(out_path.c_str(), "wb");
  if (out == nullptr) return fail_usage("cannot create " + out_path);
  std::string err;
  bool ok;
  if (random) {
    ok = kdk::logwriter::write_random_log(options, out, &err);
  } else {
    std::string text, log;
    std::vector<kdk::logwriter::Directive> directives;
    if (!read_file(description_path, &text)) {
      err = "cannot read " + description_path;
      ok = false;
    } else {
      ok = kdk::logwriter::parse_description(text, &directives, &err) &&
           kdk::logwriter::compose_log(directives, &log, &err);
      if (ok && std::fwrite(log.data(), 1, log.size(), out) != log.size()) {
        err = "write failed";
        ok = false;
      }
    }
    if (!ok && description_path != "-") err = description_path + ": " + err;
  }
  if (out != stdout && std::fclose(out) != 0 && ok) {
    err = "write failed";
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "kdk-logwriter: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
