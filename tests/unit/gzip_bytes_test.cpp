// The decompressed bytes of a compressed log: the thread of its own against
// the plain read on the reader's thread, several members, zero padding, and a
// file cut at every length.
#include "compressed/gzip_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>

namespace kdk {
namespace {

// One gzip member of `text`, as gzip writes it.
std::string gzip_member(const std::string& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// A temporary file holding `bytes`, at its start.
std::FILE* file_of(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

struct Read {
  std::string text;
  bool failed;
};

Read read_all(const std::string& packed, GzipBytes::Inflate inflate, std::size_t piece) {
  std::FILE* file = file_of(packed);
  Read read;
  {
    GzipBytes bytes(file, inflate);
    std::string buffer(piece, '\0');
    for (std::size_t n; (n = bytes.read(buffer.data(), piece)) > 0;) read.text.append(buffer, 0, n);
    read.failed = bytes.failed();
    EXPECT_EQ(bytes.bytes_out(), read.text.size());
  }
  std::fclose(file);
  return read;
}

std::string random_text(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = static_cast<char>("ab \n0123"[random() % 8]);
  return text;
}

TEST(GzipBytes, TheThreadOfItsOwnReadsWhatThePlainReadReads) {
  // Several megabytes across the ring's blocks, two members and zero padding.
  const std::string first = random_text(2'300'000, 1), second = random_text(700'001, 2);
  const std::string packed = gzip_member(first) + gzip_member(second) + std::string(512, '\0');
  for (const std::size_t piece : {std::size_t{1} << 18, std::size_t{4093}}) {
    for (const auto inflate :
         {GzipBytes::Inflate::kOnReadersThread, GzipBytes::Inflate::kThreadOfItsOwn}) {
      const Read read = read_all(packed, inflate, piece);
      EXPECT_FALSE(read.failed);
      EXPECT_TRUE(read.text == first + second) << read.text.size();
    }
  }
  EXPECT_TRUE(starts_as_gzip(packed));
  EXPECT_FALSE(starts_as_gzip("# Startup"));
  EXPECT_FALSE(starts_as_gzip("\x1f"));
}

TEST(GzipBytes, AFileCutAtAnyLengthFailsAfterABeginningOfItsText) {
  const std::string text = random_text(5000, 3);
  const std::string packed = gzip_member(text);
  // Every length on the reader's thread; every 41st (a thread each) on the
  // thread of its own.
  for (std::size_t length = 1; length < packed.size(); ++length) {
    for (const auto inflate :
         {GzipBytes::Inflate::kOnReadersThread, GzipBytes::Inflate::kThreadOfItsOwn}) {
      if (inflate == GzipBytes::Inflate::kThreadOfItsOwn && length % 41 != 0) continue;
      const Read read = read_all(packed.substr(0, length), inflate, 1000);
      EXPECT_TRUE(read.failed) << length;
      EXPECT_EQ(text.compare(0, read.text.size(), read.text), 0) << length;
    }
  }
  // A changed byte of the data's check.
  std::string damaged = packed;
  damaged[damaged.size() - 6] ^= 0x40;
  const Read read = read_all(damaged, GzipBytes::Inflate::kThreadOfItsOwn, 1000);
  EXPECT_TRUE(read.failed);
}

}  // namespace
}  // namespace kdk
