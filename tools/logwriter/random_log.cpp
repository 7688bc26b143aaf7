#include "random_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <thread>

#include "base64_text.h"
#include "log/log_format.h"
#include "marker_lines.h"
#include "record_text.h"
#include "session_signer.h"
#include "stamp_clock.h"

namespace kdk::logwriter {
namespace {

// SplitMix64: small, fast and the same on every platform, unlike the
// distributions of <random>.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  bool percent(unsigned share) { return below(100) < share; }

 private:
  std::uint64_t state_;
};

// A number as text, kept in place so a RecordBody can view it.
struct NumberText {
  char digits[24];
  std::size_t size = 0;
  std::string_view set(std::int64_t value) {
    size =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    return view();
  }
  std::string_view view() const { return {digits, size}; }
};

struct Feature {
  std::string name, version_token, toolkit, capacity_flag, capacity;
};

constexpr std::array<std::string_view, 30> kStems = {
    "solver",  "mesher", "render",   "cadcore",  "camflow",  "femcalc",  "cfdrun",  "optim",
    "layout",  "router", "synth",    "simcore",  "timing",   "powerx",   "verify",  "placer",
    "extract", "drcchk", "lvschk",   "spicesim", "thermal",  "acoustic", "structa", "fluidyn",
    "motion",  "vision", "compiler", "debugger", "profiler", "tracer"};
constexpr std::array<std::string_view, 12> kSuffixes = {
    "", "_pro", "_lite", "x", "_hpc", "_gui", "_batch", "_net", "_adv", "_std", "_ent", "_dev"};
constexpr std::array<std::string_view, 4> kToolkits = {"9.4.2.0010", "9.5.0.0001", "9.6.0.0028",
                                                       "9.7.1.0003"};
constexpr std::array<std::string_view, 24> kGivenNames = {
    "alice", "bob",    "carol",   "dave",    "erin",   "frank",   "grace",  "heidi",
    "ivan",  "judy",   "mallory", "niaj",    "olivia", "peggy",   "rupert", "sybil",
    "trent", "victor", "walter",  "yolanda", "zoe",    "quentin", "ursula", "xavier"};
constexpr std::array<std::string_view, 8> kGroups = {
    "eng-sim", "eng-cad", "research", "design-a", "design-b", "qa-lab", "ops-batch", "training"};

// Status codes by weight; the bound of the log version filters them.
constexpr std::array<std::uint32_t, 40> kStatusDraw = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    1, 1, 3, 3, 4, 5, 6, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

std::uint32_t status_bound(int log_version) {
  return log_version == kLogVersion0   ? kMaxStatusV0
         : log_version == kLogVersion1 ? kMaxStatusV1
                                       : kMaxStatusV2;
}

// Read-only tables shared by all sessions: features with their keys, users.
struct Catalogue {
  std::vector<Feature> features;
  std::vector<std::string> users, hosts, ttys, licence_ids;

  // Short lines take the short forms of the same texts, made from the same
  // draws, so the rest of the log stays as it is.
  Catalogue(std::uint64_t seed, bool short_lines) {
    Random random(seed);
    for (const std::string_view stem : kStems) {
      for (const std::string_view suffix : kSuffixes) {
        Feature feature;
        feature.name = std::string(stem).append(suffix);
        feature.version_token =
            "v" + std::to_string(1 + random.below(12)) + "." + std::to_string(random.below(10));
        feature.toolkit = std::string(kToolkits[random.below(kToolkits.size())]);
        const std::uint32_t capacity_kind = random.below(4);
        feature.capacity_flag = capacity_kind == 0 ? "0" : "1";
        feature.capacity = capacity_kind == 0   ? "-"
                           : capacity_kind == 1 ? "-1"  // infinite
                                                : std::to_string(4 + random.below(60));
        features.push_back(std::move(feature));
      }
    }
    for (std::size_t at = 0; at < 160; ++at) {
      const std::string_view group = kGroups[at % kGroups.size()];
      const std::string host_number = std::to_string(1000 + at * 7);
      users.push_back(std::string(kGivenNames[at % kGivenNames.size()]) +
                      std::to_string(at / kGivenNames.size() + 1));
      hosts.push_back(short_lines ? "ws" + host_number
                                  : "ws-" + std::string(group) + "-" + host_number +
                                        ".build.emea.corp.korvane.example");
      ttys.push_back((short_lines ? "pts/" : "/dev/pts/") + std::to_string(at % 40));
      const std::uint64_t licence = random.next();
      licence_ids.push_back(
          "lic-" + std::to_string(short_lines ? licence % 1000000ull : licence % 100000000000ull));
    }
  }
};

// How many record lines a session has and how far apart sessions start.
// Record lines come 1 to 30 seconds apart.
struct SessionPlan {
  // Sessions of 2,000 to 8,000 record lines start three days apart, up to
  // half a day late.
  std::uint32_t fewest_records = 2000;
  std::uint32_t record_choices = 6000;        // records: fewest + below(choices)
  std::uint32_t start_delay_choices = 43200;  // seconds
  LogTime start_spacing = 3 * 86400;

  explicit SessionPlan(std::uint32_t session_lines) {
    if (session_lines == 0) return;
    fewest_records = session_lines - session_lines / 2;
    record_choices = 2 * (session_lines / 2) + 1;
    start_delay_choices = 600;
    // Room for the longest session and its shutdown, and no more: a log of
    // short sessions stays within a few decades of stamps.
    const LogTime most_records = fewest_records + record_choices - 1;
    start_spacing = most_records * 30 + 120 + start_delay_choices;
  }
};

// Writes one whole session, startup to shutdown, into its own buffer. Its
// random stream and start time depend only on the seed and the session's
// index, so sessions can be made in parallel and still give the same bytes.
class SessionMaker {
 public:
  SessionMaker(const Catalogue& catalogue, const RandomLogOptions& options, const SessionPlan& plan,
               std::uint64_t index)
      : catalogue_(catalogue),
        options_(options),
        plan_(plan),
        random_(options.seed * 0x100000001B3ull + index + 1),
        clock_(1546300800 + static_cast<LogTime>(index) * plan.start_spacing) {}

  std::string make(int session_number, int log_version) {
    clock_ += random_.below(plan_.start_delay_choices);
    std::string startup = startup_text(session_number, log_version, clock_);
    std::uint32_t checksum = 0;
    if (log_version >= kLogVersion2) {
      checksum = startup_checksum(startup);
      startup.append(" ").append(std::to_string(checksum));
    }
    signer_.open_session(log_version, checksum);
    const std::uint32_t records = plan_.fewest_records + random_.below(plan_.record_choices);
    out_.reserve(std::size_t{records} * 240);
    emit(startup);
    const std::uint32_t switch_at = random_.percent(30) ? random_.below(records) : records;
    for (std::uint32_t record = 0; record < records; ++record) {
      if (record == switch_at) {
        emit(switch_line("usage-" + std::to_string(session_number) + "b.log", clock_));
      }
      write_record(record == 0, log_version);
    }
    release_held_line();
    clock_ += random_.below(120);
    signer_.close_session();
    emit(shutdown_line(session_number, clock_));
    return std::move(out_);
  }

 private:
  void write_record(bool first_of_session, int log_version) {
    clock_ += 1 + random_.below(30);
    const Feature& feature =
        catalogue_.features[random_.below(static_cast<std::uint32_t>(catalogue_.features.size()))];
    std::uint32_t status = kStatusDraw[random_.below(kStatusDraw.size())];
    if (status > status_bound(log_version)) status = random_.below(2) * 2;  // issue or duration
    const bool server = random_.percent(3);
    const std::uint32_t person = random_.below(static_cast<std::uint32_t>(catalogue_.users.size()));
    const bool details = has_exported_status_details(status);

    RecordBody body;
    stamp_.clear();
    append_stamp(stamp_, clock_);
    body.stamp = stamp_;
    if (first_of_session) body.seed = seed_.set(clock_);
    body.feature = feature.name;
    body.version_token = feature.version_token;
    body.status = status_.set(status);
    body.number = number_.set(1 + random_.below(9999));
    body.duration = duration_.set(is_duration_status(status) ? 1 + random_.below(36000) : 0);
    body.user = server ? kServerUserName : std::string_view(catalogue_.users[person]);
    body.text_a = catalogue_.hosts[person];
    body.toolkit = feature.toolkit;
    body.tokens = tokens_.set(1 + random_.below(4));
    body.text_b =
        server ? std::string_view("/dev/null") : std::string_view(catalogue_.ttys[person]);
    body.status_detail_1 = details ? detail_1_.set(random_.below(64)) : "-";
    body.status_detail_2 = details ? detail_2_.set(random_.below(8)) : "-";
    body.status_detail_3 = details ? detail_3_.set(random_.below(3600)) : "-";
    body.text_c = kGroups[person % kGroups.size()];
    body.capacity_flag = feature.capacity_flag;
    body.capacity = feature.capacity;
    body.capacity_issued = feature.capacity_flag == "1" ? tokens_.view() : "-";
    body.extension_token = "1";
    body.extension_field = catalogue_.licence_ids[person];

    const std::uint32_t draw = random_.below(100);
    const int layout = draw < 46 ? 1 : draw < 92 ? 2 : draw < 95 ? 0 : draw < 98 ? 3 : 4;
    const BodyShape shape = default_shape(body, log_version);
    written_body_.clear();
    append_body(written_body_, body, shape, layout, scratch_);
    Trailer trailer = signer_.sign(written_body_, layout);

    const bool damaged = options_.damage_percent > 0 && random_.percent(options_.damage_percent);
    const std::uint32_t damage = damaged ? random_.below(100) : 100;
    if (damage < 40) return;  // the line is lost
    if (damage < 75) {        // altered after signing, and from 60 on re-signed
      body.duration = duration_.set(36001 + random_.below(9));
      written_body_.clear();
      append_body(written_body_, body, shape, layout, scratch_);
      if (damage >= 60)
        trailer.checksum = check_text_checksum(written_body_, trailer.sequence_token);
    }
    line_.clear();
    line_.push_back(static_cast<char>('0' + layout));
    line_.push_back(' ');
    line_.push_back(static_cast<char>('0' + layout));
    line_.append(" MTIzNDU= ");  // vendor code 12345
    line_.append(written_body_);
    append_trailer(line_, trailer);
    if (damage >= 75 && damage < 100) {  // swapped with the next line
      release_held_line();
      held_line_ = line_;
      holding_ = true;
      return;
    }
    emit(line_);
    release_held_line();
  }

  void emit(std::string_view line) {
    out_.append(line);
    out_.push_back('\n');
  }

  void release_held_line() {
    if (!holding_) return;
    holding_ = false;
    emit(held_line_);
  }

  const Catalogue& catalogue_;
  const RandomLogOptions& options_;
  const SessionPlan& plan_;
  Random random_;
  LogTime clock_;
  SessionSigner signer_;
  std::string out_, stamp_, written_body_, scratch_, line_, held_line_;
  bool holding_ = false;
  NumberText seed_, status_, number_, duration_, tokens_, detail_1_, detail_2_, detail_3_;
};

}  // namespace

bool write_random_log(const RandomLogOptions& options, std::FILE* out, std::string* err) {
  const Catalogue catalogue(options.seed, options.short_lines);
  const SessionPlan plan(options.session_lines);
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // Short sessions go to a worker some at a time, so that a thread's start
  // weighs little against its work.
  const std::uint64_t sessions_per_worker = std::max(1u, 2000 / plan.fewest_records);
  const int first_session = 1 + static_cast<int>(Random(options.seed).below(20));
  std::vector<std::string> batch(workers * sessions_per_worker);
  std::uint64_t written = 0;
  std::uint64_t index = 0;
  // Sessions are made a batch at a time, each worker a run of them, and
  // written in order; the log ends with the first session that reaches the
  // size.
  while (index == 0 || written < options.size_bytes) {
    std::vector<std::thread> threads;
    for (unsigned worker = 0; worker < workers; ++worker) {
      threads.emplace_back([&, worker] {
        for (std::uint64_t at = worker * sessions_per_worker;
             at < (worker + 1) * sessions_per_worker; ++at) {
          const std::uint64_t session_index = index + at;
          const int log_version = options.versions[session_index % options.versions.size()];
          batch[at] = SessionMaker(catalogue, options, plan, session_index)
                          .make(first_session + static_cast<int>(session_index), log_version);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t at = 0; at < batch.size() && (index == 0 || written < options.size_bytes);
         ++at, ++index) {
      if (std::fwrite(batch[at].data(), 1, batch[at].size(), out) != batch[at].size()) {
        *err = "write failed";
        return false;
      }
      written += batch[at].size();
    }
  }
  if (std::fflush(out) != 0) {
    *err = "write failed";
    return false;
  }
  return true;
}

}  // namespace kdk::logwriter
