// A regular-expression matcher whose time and memory grow linearly with the text, whatever the
// text: the pattern becomes a small automaton that is run over the text once, keeping a set of
// states instead of backtracking. Used wherever a pattern meets outside text (the opener's
// addresses).
//
// Syntax (bytes, no Unicode classes): literals, ".", escapes ("\." "\\" "\/" "\d" "\w" "\s"),
// classes "[a-z0-9-]" and "[^...]", groups "(...)" and "(?:...)", alternation "|", and the
// quantifiers "*", "+", "?". A leading "^" and a trailing "$" are accepted; matching is always
// of the whole text.
#pragma once
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class LinearPattern {
public:
    // Nothing when the pattern uses syntax outside the list above; `error` says where.
    static std::optional<LinearPattern> compile(std::string_view pattern, std::string* error = nullptr);
    // Whether the whole text matches.
    bool full_match(std::string_view text) const;

private:
    struct Inst {
        enum Op { Byte, Set, Split, Jump, Match } op;
        int x = 0, y = 0;   // jump targets (Split: both; Jump: x)
        int set = -1;       // index into sets_ for Byte ranges and classes
    };
    std::vector<Inst> prog_;
    std::vector<std::bitset<256>> sets_;
    friend struct LinearPatternCompiler;
};

}  // namespace quorvel
