// Z85, ZeroMQ's base-85 text encoding (RFC 32/Z85). Input lengths must be multiples of 4
// (encoding) or 5 (decoding).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

std::optional<std::string> z85_encode(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> z85_decode(const std::string& text);

// Draws 16 bytes from the system's random source and writes them in Z85 (20 characters).
// Throws std::runtime_error when the random source fails.
std::string draw_invoke_key();

// Compares two texts in time that depends only on their lengths.
bool constant_time_equal(const std::string& a, const std::string& b);

}  // namespace quorvel
