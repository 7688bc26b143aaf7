// First step of the line checksum: the values of the counted characters of a
// text (every byte but the space), packed together. Printable characters
// count from the space up (0x21 gives 1), every other byte as itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdk {

// Writes the values of the counted bytes of in[0..length) to `out` and
// returns how many there are. `out` must hold length + kCountedValuesSlack
// bytes: the fast variant stores whole groups and may write past the end.
std::size_t pack_counted_values(const unsigned char* in, std::size_t length, std::uint8_t* out);
// The same, one byte at a time; the reference the fast variant is tested on.
std::size_t pack_counted_values_bytewise(const unsigned char* in, std::size_t length,
                                         std::uint8_t* out);

inline constexpr std::size_t kCountedValuesSlack = 16;

// The packings this build has, chosen by pack_counted_values for the
// processor it runs on; each can be run by name for testing.
enum class Packing { kBytewise, kSsse3, kAvx512 };
bool packing_available(Packing packing);
// `packing` must be available.
std::size_t pack_counted_values_as(Packing packing, const unsigned char* in, std::size_t length,
                                   std::uint8_t* out);

}  // namespace kdk
