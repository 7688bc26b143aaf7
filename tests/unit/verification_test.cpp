/*
 * Checks how signed session lines and startup lines are verified, using lines that the tests sign
 * themselves. A record line's checksum covers its body and sequence number, and its chain field
 * adds the checksum of the line before, so the helpers can damage one link at a time. The fixture
 * passes lines to verify_record_line or verify_and_parse, which change a shared VerificationState
 * and collect Findings; tests then compare result, state and printed text. That state carries over
 * from line to line, so independent cases need fresh_run between them.
 */
#include "integrity/verification.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/checksum.h"
#include "log/log_format.h"
#include "base/numbers.h"
#include "log/record_parser.h"
#include "base/output.h"

namespace kdk {
namespace {

// ---- Writing signed record lines, independently of the verifier -------------

std::string base64_encode(std::string_view text) {
  // Three bytes make 24 bits, cut into four 6-bit indexes; '=' stands in for each missing byte.
  // The text "0" is the byte 0x30, giving indexes 12 and 0 and so "MA==". The casts to unsigned
  // char keep bytes above 127 from setting higher bits of the group.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) group |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) group |= static_cast<unsigned char>(text[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < text.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// Encodes the decimal digits, not the bytes of the number: 2 becomes "Mg==".
template <typename Number>
std::string b64(Number n) {
  return base64_encode(std::to_string(n));
}

// 24 characters of date and two spaces, so the seed value starts right after the 26th character.
// Seeding looks for it by position, which makes the two closing spaces necessary.
constexpr std::string_view kStamp = "Thu Feb 14 09:30:00 2019  ";
constexpr std::string_view kGroup = "2 2 MTIzNDU=";
constexpr std::uint32_t kSeed = 1550136600;  // below 4294967295: the chain starts at it

// A plain body with a seed value; `user` tells the lines of a session apart.
std::string body(const std::string& user, const std::string& seed = "1550136600") {
  // The parser takes "solverx v2.1" as one feature key although it is two tokens here.
  return std::string(kStamp) + seed + " solverx v2.1 0 1 0 " + user +
         " ws17 9.5.0.0001 1 ttyA - - - grpA -";
}

// Covers the body, one space and the encoded sequence number. The leading group is outside it, so
// a test can announce another layout without changing the checksum.
std::uint32_t checksum_of(const std::string& body_text, std::int64_t sequence) {
  return line_checksum(body_text + " " + b64(sequence), kChecksumVariant);
}

// A record line with the trailer tokens given outright (for damaged lines).
std::string assemble(std::string_view group, const std::string& body_text, std::int64_t sequence,
                     std::uint64_t checksum_token, std::uint64_t chain_field) {
  // The sequence number and chain field are Base64, the checksum plain decimal. Both checksum and
  // chain field are taken as 64 bits so that tests can write values that do not fit in 32.
  return std::string(group) + " " + body_text + " " + b64(sequence) + " " +
         std::to_string(checksum_token) + " " + b64(chain_field);
}

// A correctly signed record line that builds on `chain_before`.
std::string signed_line(std::string_view group, const std::string& body_text,
                        std::int64_t sequence, std::uint32_t chain_before,
                        std::uint32_t addend = 0) {
  const std::uint32_t k = checksum_of(body_text, sequence);
  const std::uint32_t chain = k + chain_before + addend;  // modulo 2^32
  return assemble(group, body_text, sequence, k, chain);
}

// The record lines of one session, each chained on the one before.
class SessionWriter {
 public:
  // The start is the seed value for a plain session and the startup line's checksum for log
  // version 2. Sequence numbers run from 0 while record positions run from 1, so an undamaged line
  // has its position minus 1.
  explicit SessionWriter(std::uint32_t start_chain, std::uint32_t addend = 0)
      : chain_(start_chain), addend_(addend) {}
  std::string next(const std::string& body_text) {
    const std::string line = signed_line(kGroup, body_text, sequence_, chain_, addend_);
    // The next line builds on this line's checksum alone, not on its chain field, so the chain is
    // no running total and damage to one line cannot spread beyond the next one. It must be taken
    // before the sequence number moves on.
    chain_ = checksum_of(body_text, sequence_);
    ++sequence_;
    return line;
  }
  // The checksum of the line written last.
  std::uint32_t last_checksum() const { return chain_; }

 private:
  std::uint32_t chain_;
  std::uint32_t addend_;
  std::int64_t sequence_ = 0;
};

// ---- Findings as printed (session 7) -----------------------------------------

std::string on_line(int line, const std::string& text) {
  // The finding's text brings its own newline, so each finding prints a second line holding a
  // single space.
  return "On line number : " + std::to_string(line) + "  ERROR:   " + text + " \n";
}
std::string tampered(int line) {
  return on_line(line, " Line is tampered for session number 7 \n");
}
std::string either_missing(int line) {
  return on_line(line, " Either line is missing or tampered for session number 7 \n");
}
std::string lines_missing(int from, int to) {
  return on_line(to, " Lines from " + std::to_string(from) + " to " + std::to_string(to) +
                         " are missing for session number 7 \n");
}
std::string line_missing(int line) {
  return on_line(line, " Line is missing for session number 7 \n");
}

// Holds the state and findings that successive calls build on, and turns both into values the
// tests can compare.
class VerificationTest : public ::testing::Test {
 protected:
  VerificationTest() { fresh_run(); }

  // Leaves the chain value at 0, which is what lets a line at position 1 be seeded from its own
  // seed value. Session number 7 is the one written into the expected texts above.
  void fresh_run() {
    state_ = VerificationState{};
    state_.session_number = 7;
    findings_ = std::make_unique<Findings>();
  }

  bool verify(const std::string& line, std::int32_t position, int layout = 2) {
    const VerifiedBody result = verify_record_line({state_, *findings_}, line, position, layout);
    // Emptied on failure so that a test cannot see the body of an earlier line.
    body_ = result.ok ? std::string(result.body) : std::string();
    return result.ok;
  }

  // As the scan calls it: the leading group read first, the layout in and out.
  int verify_and_parse_line(const std::string& line, std::int32_t position, int& layout,
                            int log_version = 0) {
    line_ = line;
    work_.assign(kMaxReadChars + 1, '\0');
    // -99 is none of the results the tests expect (0 and -2), so an unreadable group shows up as
    // such.
    if (parse_leading_group(line_, group_) != 0) return -99;
    return verify_and_parse({state_, *findings_}, line_,
                            std::span<char>(work_.data(), work_.size()), record_, group_, layout,
                            log_version, position);
  }

  std::string printed() const {
    StringOutput out;
    findings_->print_findings(out);
    return out.text();
  }

  VerificationState state_;
  std::unique_ptr<Findings> findings_;
  std::string body_;
  std::string line_;
  std::string work_;
  UsageRecord record_;
  LeadingGroup group_;
};

// ---- One line: every outcome ---------------------------------------------------

TEST_F(VerificationTest, OutcomesAtAGlance) {
  // With the chain intact the expected sequence number goes from 40 to 41 whatever number the line
  // carries. After a broken chain it is the line's own number plus one, so sequence number 6
  // leaves 7. Either way the chain value becomes the checksum token as written, which lets the
  // following line verify.
  constexpr std::uint32_t kChain = 123456;     // left by the previous line
  constexpr std::int32_t kExpected = 40;        // expected sequence number before
  constexpr std::uint32_t kPrevious = 999;      // previous chain value before
  const std::string b = body("alice");
  const std::string altered = body("mallory");
  // The altered rows pair the other user's body with k, so the checksum fails, or with k_altered,
  // so it holds but no longer fits the old chain field.
  const auto k = [&](std::int64_t sequence) { return checksum_of(b, sequence); };
  const auto k_altered = [&](std::int64_t sequence) { return checksum_of(altered, sequence); };

  // A checksum finding names the record position while the chain holds, but the sequence number
  // once it is broken: tampered(5) at position 1, tampered(3) at position 4. At position 4,
  // sequence number 4 means one lost line and gives no range, while 6 gives the range 4 to 6.
  struct Case {
    const char* what;
    std::uint32_t chain_before;  // 0 with position 1: the line is seeded from its seed value
    std::int32_t position;
    std::string line;
    bool ok;
    std::string findings;
    std::int32_t expected_after;
    std::uint32_t chain_after;
  } cases[] = {
      {"verified, sequence number is the record position minus 1", kChain, 3,
       signed_line(kGroup, b, 2, kChain), true, "", kExpected + 1, k(2)},
      {"verified through the expected sequence number", kChain, 3,
       signed_line(kGroup, b, kExpected, kChain), true, "", kExpected + 1, k(kExpected)},
      {"sequence out of order", kChain, 3, signed_line(kGroup, b, 9, kChain), false,
       line_missing(3), kExpected + 1, k(9)},
      {"checksum mismatch", kChain, 3, assemble(kGroup, altered, 2, k(2), k(2) + kChain), false,
       tampered(3), kExpected + 1, k(2)},
      {"chain broken, seeded line", 0, 1, signed_line(kGroup, b, 0, kSeed + 1), false,
       tampered(1), 1, k(0)},
      {"chain broken, seeded line, sequence number 1 opens no gap", 0, 1,
       signed_line(kGroup, b, 1, kSeed + 1), false, tampered(1), 2, k(1)},
      {"chain broken, seeded line, gap and checksum fail too", 0, 1,
       assemble(kGroup, altered, 5, k(5), k(5) + kSeed + 1), false,
       tampered(1) + lines_missing(1, 5) + tampered(5), 6, k(5)},
      {"chain broken, one line missing before", kChain, 4, signed_line(kGroup, b, 4, kChain + 1),
       false, either_missing(4), 5, k(4)},
      {"chain broken, lines missing before", kChain, 4, signed_line(kGroup, b, 6, kChain + 1),
       false, either_missing(4) + lines_missing(4, 6), 7, k(6)},
      {"chain broken and checksum fails", kChain, 4,
       assemble(kGroup, altered, 3, k(3), k(3) + kChain + 1), false,
       either_missing(4) + tampered(3), 4, k(3)},
      {"chain broken, body and checksum altered together", kChain, 4,
       assemble(kGroup, altered, 3, k_altered(3), k(3) + kChain), false, either_missing(4), 4,
       k_altered(3)},
  };
  for (const auto& c : cases) {
    fresh_run();
    state_.chain_value = c.chain_before;
    // Set to a value no row uses as its chain, so that an unwanted move of the previous chain
    // value shows.
    state_.previous_chain_value = kPrevious;
    state_.expected_sequence_number = kExpected;
    EXPECT_EQ(verify(c.line, c.position), c.ok) << c.what;
    EXPECT_EQ(printed(), c.findings) << c.what;
    EXPECT_EQ(state_.expected_sequence_number, c.expected_after) << c.what;
    EXPECT_EQ(state_.chain_value, c.chain_after) << c.what;
    // Only a verified line moves the previous chain value.
    EXPECT_EQ(state_.previous_chain_value, c.ok ? c.chain_before : kPrevious) << c.what;
    if (c.ok) {
      EXPECT_EQ(body_, b) << c.what;  // the body alone, at the start of the buffer
    }
  }
}

TEST_F(VerificationTest, LayoutsZeroAndOneFailSilently) {
  // Sequence number 3 fits position 4 and the checksum is right, so the broken chain is the only
  // failure and the reporting layouts print just one finding.
  const std::string broken = signed_line(kGroup, body("alice"), 3, 1);  // chain built on 1
  for (const int layout : {-1, 0, 1}) {
    fresh_run();
    state_.chain_value = 5000;
    EXPECT_FALSE(verify(broken, 4, layout)) << layout;
    EXPECT_EQ(findings_->finding_count(), 0) << layout;
    EXPECT_EQ(state_.expected_sequence_number, 4) << layout;  // the state moves as in layout 2
    EXPECT_EQ(state_.chain_value, checksum_of(body("alice"), 3)) << layout;
  }
  for (const int layout : {2, 3, 4, 5}) {
    fresh_run();
    state_.chain_value = 5000;
    EXPECT_FALSE(verify(broken, 4, layout)) << layout;
    EXPECT_EQ(printed(), either_missing(4)) << layout;
  }
}

TEST_F(VerificationTest, DamagedTrailersAreFindingsNotCrashes) {
  // A nonzero chain value is needed: a chain field of 0 then fails against 0 + 5000, whereas with
  // chain value 0 the missing tokens would add up.
  state_.chain_value = 5000;
  // No trailer at all: every token reads as 0.
  EXPECT_FALSE(verify("2 2 V", 2));
  EXPECT_EQ(printed(), either_missing(2));

  // One token after the group: no space in the rest, sequence number 0.
  fresh_run();
  state_.chain_value = 5000;
  EXPECT_FALSE(verify("2 2 V x", 2));
  EXPECT_EQ(printed(), either_missing(2) + tampered(0));
  EXPECT_EQ(state_.expected_sequence_number, 1);
}

// ---- Sessions ------------------------------------------------------------------

TEST_F(VerificationTest, CompleteSessionVerifiesFromItsSeedValue) {
  // The writer is given the seed value outright; the verifier starts at chain value 0 and has to
  // take the same number from the first body.
  SessionWriter writer(kSeed);
  for (std::int32_t position = 1; position <= 5; ++position) {
    const std::string b = body("user" + std::to_string(position));
    EXPECT_TRUE(verify(writer.next(b), position)) << position;
    EXPECT_EQ(body_, b);
  }
  EXPECT_EQ(findings_->finding_count(), 0);
  EXPECT_EQ(state_.chain_value, writer.last_checksum());
  EXPECT_EQ(state_.expected_sequence_number, 5);
}

// Writes whole sessions for the tests to damage before they are verified from the first line on.
class SessionDamageTest : public VerificationTest {
 protected:
  std::vector<std::string> write_session(std::size_t count) {
    SessionWriter writer(kSeed);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
      lines.push_back(writer.next(body("user" + std::to_string(i))));
    }
    return lines;
  }
  std::vector<bool> verify_all(const std::vector<std::string>& lines) {
    std::vector<bool> results;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Positions count the lines that are left, so after a removal they lag behind the sequence
      // numbers.
      results.push_back(verify(lines[i], static_cast<std::int32_t>(i + 1)));
    }
    return results;
  }
};

TEST_F(SessionDamageTest, OneLineRemovedIsReportedOnceAndTheNextVerifies) {
  std::vector<std::string> lines = write_session(6);
  // Sequence number 3 now stands at position 3 and its chain misses the checksum of number 2. That
  // break sets the expected number to 4, which is why number 4 verifies at position 4 although it
  // is not the position minus 1.
  lines.erase(lines.begin() + 2);  // sequence number 2 is gone
  EXPECT_EQ(verify_all(lines), (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(printed(), either_missing(3));
}

TEST_F(SessionDamageTest, ThreeLinesRemovedGiveTheRangeFinding) {
  std::vector<std::string> lines = write_session(8);
  // The end of the erased range is exclusive, so sequence number 5 moves up to position 3 and the
  // range printed is 3 to 5.
  lines.erase(lines.begin() + 2, lines.begin() + 5);  // sequence numbers 2, 3 and 4
  EXPECT_EQ(verify_all(lines), (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(printed(), either_missing(3) + lines_missing(3, 5));
}

TEST_F(SessionDamageTest, AlteredBodyIsTamperedAndTheNextVerifies) {
  std::vector<std::string> lines = write_session(4);
  // The checksum token and chain field stay as written, so the chain still holds and only the
  // checksum test fails. The next line chains on that token and verifies.
  lines[1].replace(lines[1].find("user1"), 5, "userX");
  EXPECT_EQ(verify_all(lines), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(printed(), tampered(2));
}

TEST_F(SessionDamageTest, AlteredBodyAndChecksumBreakTwoChains) {
  std::vector<std::string> lines = write_session(5);
  // Sequence number 1 rewritten with a matching checksum but the old chain field.
  const std::string forged = body("userX");
  // The sum the original line carried. The forged checksum does not fit it, and the third line
  // still builds on the checksum of "user1", so both chains break; the sequence numbers stay in
  // place and no range is printed.
  const std::uint32_t old_chain_field = checksum_of(body("user1"), 1) + checksum_of(body("user0"), 0);
  lines[1] = assemble(kGroup, forged, 1, checksum_of(forged, 1), old_chain_field);
  EXPECT_EQ(verify_all(lines), (std::vector<bool>{true, false, false, true, true}));
  EXPECT_EQ(printed(), either_missing(2) + either_missing(3));
}

TEST_F(SessionDamageTest, SameDamageInLayoutOneIsSilent) {
  SessionWriter writer(kSeed);
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(writer.next(body("user" + std::to_string(i))));
  lines.erase(lines.begin() + 2);
  // Index 3 holds "user4" only because a line was erased before it. This line fails on its
  // checksum but still steps the expected number from 4 to 5, which the last line, number 5 at
  // position 5, needs in order to verify.
  lines[3].replace(lines[3].find("user4"), 5, "userX");
  std::vector<bool> results;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    results.push_back(verify(lines[i], static_cast<std::int32_t>(i + 1), 1));
  }
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, false, true}));
  EXPECT_EQ(findings_->finding_count(), 0);
}

// ---- Seeding -------------------------------------------------------------------

TEST_F(VerificationTest, PlainSeedingTakesTheSeedModulo4294967295) {
  // Modulo 2^32 - 1, 2^32 counts as 1. So 2^63 - 1 = 2^31 * 2^32 - 1 leaves 2^31 - 1 = 2147483647,
  // and -2^63 leaves -2147483648, whose low 32 bits read as 2147483648.
  struct Case {
    const char* seed;
    std::uint32_t chain_start;
  } cases[] = {
      {"1550136600", 1550136600u},
      {"4294967296", 1u},
      {"-5", 4294967291u},  // truncating remainder -5, low 32 bits
      {"9223372036854775807", 2147483647u},
      {"-9223372036854775808", 2147483648u},
      {"99999999999999999999", 2147483647u},  // clamps to the 64-bit limit first
  };
  for (const auto& c : cases) {
    fresh_run();
    const std::string line = signed_line(kGroup, body("alice", c.seed), 0, c.chain_start);
    // The line is signed on chain_start, so it passes only if the verifier derives exactly that
    // start from the seed text.
    EXPECT_TRUE(verify(line, 1)) << c.seed;
    EXPECT_EQ(findings_->finding_count(), 0) << c.seed;
  }
}

TEST_F(VerificationTest, SeedingOnlyAtPositionOneWithChainValueZero) {
  // Sequence number 1 fits position 2 in both lines, so they differ only in the chain they start
  // from: the seed value or 0.
  const std::string seeded = signed_line(kGroup, body("alice"), 1, kSeed);
  const std::string unseeded = signed_line(kGroup, body("alice"), 1, 0);
  EXPECT_FALSE(verify(seeded, 2));
  fresh_run();
  EXPECT_TRUE(verify(unseeded, 2));

  // A chain value already set (a version 2 startup line) is not replaced.
  fresh_run();
  state_.chain_value = 31337;
  EXPECT_FALSE(verify(signed_line(kGroup, body("alice"), 0, kSeed), 1));
  // An unseeded line gets the either-missing finding even at position 1; tampered(1) for a broken
  // chain is kept for a seeded one.
  EXPECT_EQ(printed(), either_missing(1));
  fresh_run();
  state_.chain_value = 31337;
  EXPECT_TRUE(verify(signed_line(kGroup, body("alice"), 0, 31337), 1));
}

// A layout 4 body: the plain body as one Base64 token.
std::string encoded_body(const std::string& seed = "1550136600") {
  // Base64 has no spaces, so the whole body is a single token, and the line is signed over this
  // encoded text.
  return base64_encode(body("alice", seed));
}

TEST_F(VerificationTest, DecodedSeedingReadsTheEncodedBody) {
  const std::string encoded = encoded_body();
  // The plain reading finds no number in the encoded text from its 26th character.
  ASSERT_FALSE(has_leading_number(encoded.substr(kStampChars - 1)));

  EXPECT_TRUE(verify(signed_line("4 4 V", encoded, 0, kSeed), 1, 4));
  // Decoding serves only to find the seed value; the body handed back is still encoded.
  EXPECT_EQ(body_, encoded);

  // In another layout the decoded reading steps in when the plain reading gives 0.
  fresh_run();
  EXPECT_TRUE(verify(signed_line(kGroup, encoded, 0, kSeed), 1, 2));

  fresh_run();
  EXPECT_TRUE(verify(signed_line("4 4 V", encoded_body("-5"), 0, 4294967291u), 1, 4));
  EXPECT_EQ(findings_->finding_count(), 0);

  // Layout 4 never takes the plain reading.
  fresh_run();
  EXPECT_FALSE(verify(signed_line("4 4 V", body("alice"), 0, kSeed), 1, 4));
  EXPECT_EQ(printed(), tampered(1));
}

// ---- Log version 2 -----------------------------------------------------------------

TEST_F(VerificationTest, LogVersionTwoChainsAddTheAddend) {
  constexpr std::uint32_t kStartupChecksum = 31337;
  SessionWriter writer(kStartupChecksum, kChainAddendV2);
  // As this is not 0, the seed value in the first body is ignored and the chain starts from the
  // startup checksum. The addend then goes into every link, the first included.
  state_.chain_value = kStartupChecksum;
  state_.chain_addend = kChainAddendV2;
  for (std::int32_t position = 1; position <= 3; ++position) {
    EXPECT_TRUE(verify(writer.next(body("user" + std::to_string(position))), position));
  }
  EXPECT_EQ(findings_->finding_count(), 0);

  // A line chained without the addend breaks the chain.
  fresh_run();
  state_.chain_value = kStartupChecksum;
  state_.chain_addend = kChainAddendV2;
  EXPECT_FALSE(verify(signed_line(kGroup, body("alice"), 0, kStartupChecksum), 1));
  EXPECT_EQ(printed(), either_missing(1));
}

// ---- Trailer numbers beyond 31 and 32 bits ----------------------------------------

TEST_F(VerificationTest, ChecksumTokenAboveTwoToThe31IsReadUnsigned) {
  // No real line has such a checksum, so the checksum test fails; the chain test,
  // which uses the token as read, passes only if it keeps its unsigned value.
  constexpr std::uint32_t kBigToken = 3000000000u;
  state_.chain_value = 5000;
  // The sum 3000005000 stays below 2^32, so no wrap-around is involved here. Read as a signed
  // 32-bit number, the token would not give this sum.
  EXPECT_FALSE(verify(assemble(kGroup, body("alice"), 1, kBigToken, kBigToken + 5000ull), 2));
  EXPECT_EQ(printed(), tampered(2));
  EXPECT_EQ(state_.chain_value, kBigToken);
}

TEST_F(VerificationTest, ChainFieldIsComparedOnItsLow32Bits) {
  state_.chain_value = 4294967000u;  // the chain sum wraps past 2^32
  const std::string b = body("alice");
  const std::uint64_t sum = std::uint64_t{checksum_of(b, 1)} + 4294967000u;
  // Holds only if the checksum is above 295. Without a carry past 2^32 the full and the masked sum
  // below would be the same number and the test would show nothing.
  ASSERT_GT(sum, 4294967295u);
  EXPECT_TRUE(verify(assemble(kGroup, b, 1, checksum_of(b, 1), sum), 2));  // written unwrapped
  fresh_run();
  state_.chain_value = 4294967000u;
  // Adding 5 * 2^32 changes only the upper half of the field.
  EXPECT_TRUE(verify(assemble(kGroup, b, 1, checksum_of(b, 1), sum + (5ull << 32)), 2));
  fresh_run();
  state_.chain_value = 4294967000u;
  EXPECT_TRUE(verify(assemble(kGroup, b, 1, checksum_of(b, 1), sum & 0xFFFFFFFFu), 2));
  EXPECT_EQ(findings_->finding_count(), 0);
}

// ---- Layout retry --------------------------------------------------------------------

TEST_F(VerificationTest, FirstLineIsRetriedInTheOtherLayouts) {
  // The chain field is off by one, so the line fails in every layout.
  const std::string broken = signed_line("1 1 V", body("alice"), 0, kSeed + 1);
  // One attempt and five retries: the layout goes up by one and from 4 or above back to 0. From 1
  // that is 1, 2, 3, 4, 0, 1, of which 2, 3 and 4 print a finding; from -3 only the last attempt,
  // in layout 2, does.
  struct Case {
    int first_layout;
    int finding_sets;  // one per failed attempt in a layout above 1
    int last_layout;
  } cases[] = {
      {1, 3, 1},   // 1, 2, 3, 4, 0, 1
      {3, 4, 3},   // 3, 4, 0, 1, 2, 3
      {0, 3, 0},   // 0, 1, 2, 3, 4, 0
      {4, 4, 4},   // 4, 0, 1, 2, 3, 4
      {7, 4, 4},   // 7, 0, 1, 2, 3, 4
      {-3, 1, 2},  // -3, -2, -1, 0, 1, 2
  };
  for (const auto& c : cases) {
    fresh_run();
    int layout = c.first_layout;
    EXPECT_EQ(verify_and_parse_line(broken, 1, layout), -2) << c.first_layout;
    std::string sets;
    // Each set is the finding of a seeded line, so every retry has to start from chain value 0
    // again; with the chain value left by the failed attempt it would print the either-missing
    // text.
    for (int i = 0; i < c.finding_sets; ++i) sets += tampered(1);
    EXPECT_EQ(printed(), sets) << c.first_layout;
    EXPECT_EQ(layout, c.last_layout) << c.first_layout;
    // Retries do not add up here: each broken chain sets the number to 0 + 1 afresh.
    EXPECT_EQ(state_.expected_sequence_number, 1) << c.first_layout;
  }

  // Only the first record line of a session is retried.
  fresh_run();
  state_.chain_value = 5000;
  int layout = 2;
  // Built on 4999 instead of 5000, so the chain breaks at position 2; one finding and an unchanged
  // layout show that there was a single attempt.
  EXPECT_EQ(verify_and_parse_line(signed_line("2 2 V", body("alice"), 1, 4999), 2, layout), -2);
  EXPECT_EQ(printed(), either_missing(2));
  EXPECT_EQ(layout, 2);
}

TEST_F(VerificationTest, FailedParseTriesTheLowestUntriedLayout) {
  // Written in layout 4 but announced as layout 1: verifies in 1, 0, 2 and 3,
  // parses in none of them, and finally parses in 4.
  const std::string encoded = encoded_body();
  ASSERT_FALSE(has_leading_number(encoded.substr(kStampChars - 1)));
  const std::string line = signed_line("1 1 V", encoded, 0, kSeed);
  // Five passing verifications take this from 10 to 15. Sequence number 0 passes each time because
  // it is the position minus 1, whatever number is expected.
  state_.expected_sequence_number = 10;
  int layout = 1;
  ASSERT_EQ(verify_and_parse_line(line, 1, layout), 0);
  EXPECT_EQ(layout, 4);
  EXPECT_EQ(findings_->finding_count(), 0);
  EXPECT_EQ(record_.feature_key, "solverx v2.1");
  EXPECT_EQ(record_.user_name, "alice");
  EXPECT_EQ(record_.seed_value, 1550136600);
  EXPECT_EQ(group_.first_layout_number, 0);  // reset after the first failed parse
  // Every verification that passed kept its step of the sequence number.
  EXPECT_EQ(state_.expected_sequence_number, 15);
  // One step from the seed value, not five: the chain step is taken back before each new attempt.
  // Otherwise the line would be tested against its own checksum and break the chain.
  EXPECT_EQ(state_.chain_value, checksum_of(encoded, 0));
  EXPECT_EQ(state_.previous_chain_value, kSeed);
}

TEST_F(VerificationTest, LineThatParsesInNoLayoutIsGivenUp) {
  const std::string b = std::string(kStamp) + "x";  // verifies, never parses
  state_.chain_value = 5000;
  // 77, "stale" and 5 are planted so that a field that was reset can be told from one left
  // untouched.
  state_.previous_chain_value = 77;
  record_.user_name = "stale";
  record_.seed_value = 5;
  int layout = 2;
  EXPECT_EQ(verify_and_parse_line(signed_line("2 2 V", b, 1, 5000), 2, layout), -2);
  EXPECT_EQ(layout, 4);  // 2, then 0, 1, 3 and 4
  EXPECT_EQ(findings_->finding_count(), 0);
  // Five verifications passed, one per layout, and unlike the chain steps these are not taken
  // back.
  EXPECT_EQ(state_.expected_sequence_number, 5);
  EXPECT_EQ(state_.chain_value, 5000u);  // every chain step undone
  // Undoing a step leaves 0 here and does not bring back the 77 from before the call.
  EXPECT_EQ(state_.previous_chain_value, 0u);
  EXPECT_EQ(record_.user_name, "");
  EXPECT_EQ(record_.seed_value, -1);
}

TEST_F(VerificationTest, EmptyEncodedBodyEndsTheCallWithTheStepTaken) {
  state_.chain_value = 5000;
  int layout = 4;
  // The line verifies, its checksum covering only a space and "MQ==", but there is nothing to
  // decode. No other layout is tried, and the chain moves on, unlike for a body that fails to
  // parse in every layout.
  EXPECT_EQ(verify_and_parse_line(signed_line("4 4 V", "", 1, 5000), 2, layout), -2);
  EXPECT_EQ(layout, 4);
  EXPECT_EQ(state_.chain_value, checksum_of("", 1));
  EXPECT_EQ(state_.previous_chain_value, 5000u);
  EXPECT_EQ(state_.expected_sequence_number, 1);
}

// ---- Startup lines -------------------------------------------------------------------

std::string startup_line_v2(std::uint32_t checksum_token) {
  return "Thu Feb 14 09:30:00 2019 (kdk-server) # Startup 4711 77 v2.0 " +
         std::to_string(checksum_token);
}
// Must repeat the text of startup_line_v2 up to, but without, the space before the checksum token;
// otherwise the lines meant to be valid fail.
const std::uint32_t kStartupChecksum =
    line_checksum("Thu Feb 14 09:30:00 2019 (kdk-server) # Startup 4711 77 v2.0", kChecksumVariant);

TEST(CheckStartupLine, VersionTwoChecksumSeedsTheChain) {
  Findings findings;
  // The same line with and without its newline: the line end must not count towards the checksum
  // or the token.
  for (const std::string& line :
       {startup_line_v2(kStartupChecksum), startup_line_v2(kStartupChecksum) + "\n"}) {
    const StartupCheck check = check_startup_line(findings, line);
    EXPECT_EQ(check.result, 0);
    EXPECT_EQ(check.log_version, 2);
    EXPECT_EQ(check.session_number, 4711);
    EXPECT_EQ(check.chain_value, kStartupChecksum);
  }
  EXPECT_EQ(findings.finding_count(), 0);
}

TEST(CheckStartupLine, WrongChecksumIsAFindingAndStillSeedsTheChain) {
  Findings findings;
  const StartupCheck check = check_startup_line(findings, startup_line_v2(kStartupChecksum + 1));
  EXPECT_EQ(check.result, -1);
  EXPECT_EQ(check.session_number, 4711);
  // The chain starts from the token as written, not from the recomputed checksum, so record lines
  // that were chained on that token can still verify.
  EXPECT_EQ(check.chain_value, kStartupChecksum + 1);

  // A token above 2^31 keeps its unsigned value.
  const StartupCheck big = check_startup_line(findings, startup_line_v2(3000000000u));
  EXPECT_EQ(big.result, -1);
  EXPECT_EQ(big.chain_value, 3000000000u);

  StringOutput out;
  findings.print_findings(out);
  EXPECT_EQ(out.text(),
            "  Start up message  for session 4711 is tampered \n"
            "  Start up message  for session 4711 is tampered \n");
}

TEST(CheckStartupLine, VersionsZeroAndOneHaveNoChecksum) {
  Findings findings;
  // The session number is the one right after "Startup", and the 77 behind it is not reported. A
  // line with no version token counts as version 0.
  const StartupCheck v1 = check_startup_line(findings, "Thu (kdk-server) # Startup 12 77 v1.0\n");
  EXPECT_EQ(v1.result, 0);
  EXPECT_EQ(v1.log_version, 1);
  EXPECT_EQ(v1.session_number, 12);
  const StartupCheck v0 = check_startup_line(findings, "Thu (kdk-server) # Startup 13 77\n");
  EXPECT_EQ(v0.result, 0);
  EXPECT_EQ(v0.log_version, 0);
  EXPECT_EQ(v0.session_number, 13);
  EXPECT_EQ(findings.finding_count(), 0);
}

}  // namespace
}  // namespace kdk
