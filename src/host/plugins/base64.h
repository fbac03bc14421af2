#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
// Standard base64 with padding; nothing for malformed text.
std::optional<std::vector<uint8_t>> base64_decode(const std::string& text);
std::string base64_encode(const std::vector<uint8_t>& bytes);
}  // namespace quorvel
