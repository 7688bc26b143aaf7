// Development tool: writes the HTML report page for a report JSON file, so
// the page can be built and tested without kdk-report.
//   kdk_page_sample REPORT.json PAGE.html
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "base/output.h"
#include "report/report_page.h"

namespace {

bool same_file(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kdk_page_sample REPORT.json PAGE.html\n");
    return 2;
  }
  if (same_file(argv[1], argv[2])) {
    std::fprintf(stderr, "kdk_page_sample: the page would overwrite its input %s\n", argv[1]);
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "kdk_page_sample: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string json{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  std::FILE* page = std::fopen(argv[2], "wb");
  if (page == nullptr) {
    std::fprintf(stderr, "kdk_page_sample: cannot write %s\n", argv[2]);
    return 1;
  }
  kdk::FileOutput out(page);
  kdk::write_report_page(out, json);
  const bool written = std::ferror(page) == 0;
  if (std::fclose(page) != 0 || !written) {
    std::fprintf(stderr, "kdk_page_sample: writing %s failed\n", argv[2]);
    return 1;
  }
  return 0;
}
