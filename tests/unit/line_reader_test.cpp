#include "log/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_format.h"

namespace kdk {
namespace {

struct Piece {
  std::string text;
  bool has_line_end;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << '{' << p.text.size() << " chars \"" << p.text.substr(0, 20) << "\""
            << (p.has_line_end ? ", LF}" : "}");
}

// A temporary file holding `bytes`, positioned at its start.
std::FILE* file_with(std::string_view bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::vector<Piece> read_pieces(std::string_view bytes,
                               std::size_t block_size = LineReader::kDefaultBlockSize) {
  std::vector<Piece> pieces;
  std::FILE* file = file_with(bytes);
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return pieces;
  LineReader reader(file, block_size);
  LinePiece piece;
  LineReader::Status status;
  while ((status = reader.next(piece)) == LineReader::Status::kPiece) {
    pieces.push_back({std::string(piece.text), piece.has_line_end});
  }
  EXPECT_EQ(status, LineReader::Status::kEnd);
  std::fclose(file);
  return pieces;
}

std::string replace_crlf(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

std::string to_crlf(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const std::string k600(600, 'a');

TEST(LineReader, LongLineArrivesAs511CharactersAndTheRest) {
  const std::vector<Piece> expected = {{std::string(511, 'a'), false},
                                       {std::string(89, 'a'), true},
                                       {"next", true}};
  EXPECT_EQ(read_pieces(k600 + "\nnext\n"), expected);
  EXPECT_EQ(read_pieces(k600 + "\r\nnext\r\n"), expected);
}

TEST(LineReader, LineEndCountsTowardThe511CharactersOfARead) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Piece> pieces;
  } cases[] = {
      {"510 and LF fit one read", std::string(510, 'b') + "\n",
       {{std::string(510, 'b'), true}}},
      // The CR is dropped first, so the LF (the 512th byte) is the 511th character.
      {"510 and CR LF fit one read", std::string(510, 'b') + "\r\n",
       {{std::string(510, 'b'), true}}},
      {"511 and LF: the LF is a read of its own", std::string(511, 'b') + "\n",
       {{std::string(511, 'b'), false}, {"", true}}},
      {"511 and CR LF: the same", std::string(511, 'b') + "\r\n",
       {{std::string(511, 'b'), false}, {"", true}}},
      {"512 and LF", std::string(512, 'b') + "\n",
       {{std::string(511, 'b'), false}, {"b", true}}},
      {"1022 and LF: two full reads", std::string(1022, 'b') + "\n",
       {{std::string(511, 'b'), false}, {std::string(511, 'b'), false}, {"", true}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_pieces(c.bytes), c.pieces) << c.what;
}

TEST(LineReader, CrLfAndLfLogsGiveTheSamePieces) {
  const std::string log =
      "Thu Feb 14 09:30:00 2019 (kdk-server) # Startup 4 77\n"
      "\n"
      "1 1 MTIzNDU= body MA== 1 2\n"
      "x\n" +
      k600 + "\n" + std::string(510, 'c') + "\n" + std::string(511, 'd') + "\n" +
      "# Shutdown\n"
      "last line without end";
  const std::vector<Piece> lf = read_pieces(log);
  ASSERT_EQ(lf.size(), 11u);
  EXPECT_EQ(read_pieces(to_crlf(log)), lf);
}

TEST(LineReader, OnlyACrDirectlyBeforeALfIsDropped) {
  const std::vector<Piece> expected = {{"a\rb", true}, {"c\r", true}, {"d\r", false}};
  EXPECT_EQ(read_pieces("a\rb\r\nc\r\r\nd\r"), expected);
}

TEST(LineReader, NulByteEndsTheTextOfItsPiece) {
  using namespace std::string_literals;
  const std::vector<Piece> expected = {{"ab", false}, {"next", true}};
  EXPECT_EQ(read_pieces("ab\0cd\nnext\n"s), expected);

  // A piece that starts with a NUL has no text: the scan sees fewer than 2 characters.
  std::FILE* file = file_with("\0abc\n"s);
  ASSERT_NE(file, nullptr);
  LineReader reader(file);
  LinePiece piece;
  ASSERT_EQ(reader.next(piece), LineReader::Status::kPiece);
  EXPECT_EQ(piece.text, "");
  EXPECT_LT(piece.length(), kMinLineChars);
  EXPECT_EQ(reader.next(piece), LineReader::Status::kEnd);
  std::fclose(file);

  // The rest of the piece is skipped, not the rest of the physical line.
  std::string long_line(600, 'e');
  long_line[100] = '\0';
  const std::vector<Piece> long_expected = {{std::string(100, 'e'), false},
                                            {std::string(89, 'e'), true}};
  EXPECT_EQ(read_pieces(long_line + "\n"), long_expected);
}

TEST(LineReader, EmptyLogAndLogOfLineEnds) {
  EXPECT_EQ(read_pieces(""), std::vector<Piece>{});
  const std::vector<Piece> ends = {{"", true}, {"", true}, {"", true}};
  EXPECT_EQ(read_pieces("\n\r\n\n"), ends);
}

// The log the truncation and block tests cut up: short and long lines, both
// line ends, a line end at the edge of a read.
std::string sample_log() {
  std::string log = "Thu # Startup 1 2\r\n1 1 V body MA== 5 6\n\n";
  log += std::string(520, 'p') + "\r\n";
  log += std::string(510, 'q') + "\r\n";
  log += std::string(511, 'r') + "\n";
  log += "x\ny\r\n# Shutdown\n";
  return log;
}

TEST(LineReader, EveryTruncationGivesConsistentPieces) {
  const std::string log = sample_log();
  const std::vector<Piece> whole = read_pieces(log);
  for (std::size_t length = 0; length <= log.size(); ++length) {
    const std::string_view prefix(log.data(), length);
    const std::vector<Piece> pieces = read_pieces(prefix);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      ASSERT_LE(p.text.size(), kMaxReadChars) << "length " << length;
      joined += p.text;
      if (p.has_line_end) joined += '\n';
      if (i + 1 < pieces.size()) {
        // Only the last piece may differ from the whole log's.
        ASSERT_LT(i, whole.size());
        EXPECT_EQ(p, whole[i]) << "length " << length << ", piece " << i;
        if (!p.has_line_end) {
          EXPECT_EQ(p.text.size(), kMaxReadChars) << "length " << length;
        }
      }
    }
    // No byte is lost or invented: the pieces put back together are the
    // prefix with every CR LF read as LF.
    EXPECT_EQ(joined, replace_crlf(prefix)) << "length " << length;
  }
}

TEST(LineReader, BlockBoundariesDoNotChangeThePieces) {
  std::string log;
  for (int i = 0; i < 40; ++i) log += sample_log();
  const std::vector<Piece> expected = read_pieces(log);
  for (const std::size_t block_size : {1u, 511u, 512u, 2047u, 2048u, 2049u, 4099u}) {
    EXPECT_EQ(read_pieces(log, block_size), expected) << "block size " << block_size;
  }
}

TEST(LineReader, LinesAtEveryOffsetFromABlockBoundary) {
  // Lines whose line end sits at the edge of a read, shifted byte by byte
  // across the first block boundary of the smallest block.
  const std::string critical = std::string(510, 'q') + "\r\n" + std::string(511, 'r') + "\r\n" +
                               std::string(600, 's') + "\nend\n";
  for (std::size_t offset = 1000; offset < 2100; ++offset) {
    std::string log;
    while (log.size() + 3 <= offset) log += "ab\n";
    if (log.size() < offset) log += std::string(offset - log.size() - 1, 'c') + "\n";
    ASSERT_EQ(log.size(), offset);
    log += critical;
    EXPECT_EQ(read_pieces(log, 1), read_pieces(log)) << "offset " << offset;
  }
}

TEST(LineReader, ReadErrorIsNotTheEndOfTheLog) {
  std::FILE* file = std::fopen("/dev/null", "w");  // reading a write-only stream fails
  ASSERT_NE(file, nullptr);
  LineReader reader(file);
  LinePiece piece;
  EXPECT_EQ(reader.next(piece), LineReader::Status::kReadError);
  std::fclose(file);
}

}  // namespace
}  // namespace kdk
