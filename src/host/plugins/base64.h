#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
// Standard base64 with padding; nothing for malformed text.
std::optional<std::vector<uint8_t>> base64_decode(const std::string& text);
std::string base64_encode(std::string_view bytes);
inline std::string base64_encode(const std::vector<uint8_t>& bytes) {
    return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
}  // namespace quorvel
