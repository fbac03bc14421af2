#include "framework/z85.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvel {

namespace {
const char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::optional<std::string> z85_encode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t v = (uint32_t(bytes[i]) << 24) | (uint32_t(bytes[i + 1]) << 16) |
                     (uint32_t(bytes[i + 2]) << 8) | uint32_t(bytes[i + 3]);
        char block[5];
        for (int k = 4; k >= 0; --k) {
            block[k] = kAlphabet[v % 85];
            v /= 85;
        }
        out.append(block, 5);
    }
    return out;
}

std::optional<std::vector<uint8_t>> z85_decode(const std::string& text) {
    if (text.size() % 5 != 0) return std::nullopt;
    int8_t index[256];
    std::memset(index, -1, sizeof index);
    for (int k = 0; k < 85; ++k) index[static_cast<unsigned char>(kAlphabet[k])] = int8_t(k);
    std::vector<uint8_t> out;
    out.reserve(text.size() / 5 * 4);
    for (size_t i = 0; i < text.size(); i += 5) {
        uint64_t v = 0;
        for (int k = 0; k < 5; ++k) {
            int d = index[static_cast<unsigned char>(text[i + k])];
            if (d < 0) return std::nullopt;
            v = v * 85 + uint64_t(d);
        }
        if (v > 0xFFFFFFFFull) return std::nullopt;
        out.push_back(uint8_t(v >> 24));
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

std::string draw_invoke_key() {
    std::vector<uint8_t> bytes(16);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("random source failed: ") + std::strerror(errno));
        }
        got += size_t(n);
    }
    return *z85_encode(bytes);
}

bool constant_time_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace quorvel
