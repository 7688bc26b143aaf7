// Output sinks: every report writer prints through one, so tests can capture
// exact bytes and the tool can wire its sinks to the unbuffered console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kdk {

class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view text) = 0;
  // printf-style formatting into one write.
  void print(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
};

// Writes to a C stream; write errors are dropped without notice, as a console
// that is not available drops them.
class FileOutput final : public Output {
 public:
  explicit FileOutput(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view text) override;

 private:
  std::FILE* stream_;
};

// Collects everything written, for tests and in-memory runs.
class StringOutput final : public Output {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  // Hands the text over; the output is empty after.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace kdk
