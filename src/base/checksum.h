// The line checksum: a position-weighted sum over the counted (non-space)
// characters of a text, with a bit rotation after every fourteenth.
#pragma once

#include <cstdint>
#include <string_view>

namespace kdk {

// Returns the line checksum of `text` with the given variant (every caller in
// the tool passes 1). Spaces neither add nor count; an empty text gives 0.
std::uint32_t line_checksum(std::string_view text, std::uint32_t variant);
// The checksums of two texts at once, faster than one after the other.
void line_checksum_pair(std::string_view a, std::string_view b, std::uint32_t variant,
                        std::uint32_t& sum_a, std::uint32_t& sum_b);

// The ways this build computes it, chosen by line_checksum for the processor
// it runs on; each can be run by name for testing.
enum class ChecksumPath { kPlain, kBmi2 };
bool checksum_path_available(ChecksumPath path);
// `path` must be available.
std::uint32_t line_checksum_as(ChecksumPath path, std::string_view text, std::uint32_t variant);
void line_checksum_pair_as(ChecksumPath path, std::string_view a, std::string_view b,
                           std::uint32_t variant, std::uint32_t& sum_a, std::uint32_t& sum_b);

}  // namespace kdk
