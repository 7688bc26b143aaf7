#include "session_signer.h"

#include <charconv>

#include "base64_text.h"
#include "base/checksum.h"
#include "log/log_format.h"
#include "seed_reading.h"

namespace kdk::logwriter {
namespace {

template <typename Number>
std::string_view decimal_text(Number value, char (&digits)[24]) {
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return {digits, static_cast<std::size_t>(result.ptr - digits)};
}

}  // namespace

std::uint32_t check_text_checksum(std::string_view written_body, std::string_view sequence_token) {
  std::string check_text;
  check_text.reserve(written_body.size() + 1 + sequence_token.size());
  check_text.append(written_body).append(" ").append(sequence_token);
  return line_checksum(check_text, kChecksumVariant);
}

void append_trailer(std::string& out, const Trailer& trailer) {
  char digits[24];
  out.push_back(' ');
  out.append(trailer.sequence_token);
  out.push_back(' ');
  out.append(decimal_text(trailer.checksum, digits));
  out.push_back(' ');
  append_base64(out, decimal_text(trailer.chain_field, digits));
}

void SessionSigner::open_session(int log_version, std::uint32_t startup_checksum) {
  log_version_ = log_version;
  const bool chained_from_startup = log_version >= kLogVersion2;
  chain_value_ = chained_from_startup ? startup_checksum : 0;
  chain_addend_ = chained_from_startup ? kChainAddendV2 : 0;
  next_sequence_ = 0;
}

void SessionSigner::close_session() {
  chain_value_ = 0;
  next_sequence_ = 0;
}

Trailer SessionSigner::sign(std::string_view written_body, int layout,
                            std::optional<std::int64_t> sequence_override) {
  Trailer trailer;
  char digits[24];
  append_base64(trailer.sequence_token,
                decimal_text(sequence_override.value_or(next_sequence_), digits));
  check_text_.clear();
  check_text_.append(written_body).append(" ").append(trailer.sequence_token);
  trailer.checksum = line_checksum(check_text_, kChecksumVariant);
  // A reader starts the chain of a session's first record line from the line
  // itself whenever nothing set it before (log versions 0 and 1, and a
  // startup checksum that happens to be 0).
  if (next_sequence_ == 0 && chain_value_ == 0) {
    chain_value_ = chain_start_of(check_text_, layout == kLayoutEncodedBody);
  }
  trailer.chain_field = trailer.checksum + chain_value_ + chain_addend_;
  chain_value_ = trailer.checksum;
  ++next_sequence_;
  return trailer;
}

}  // namespace kdk::logwriter
