#include "context/linear_pattern.h"

#include <stdexcept>

namespace quorvel {

// Recursive descent over the pattern (our own, short text) straight into automaton code.
struct LinearPatternCompiler {
    std::string_view p;
    size_t i = 0;
    int depth = 0;
    std::vector<LinearPattern::Inst>& prog;
    std::vector<std::bitset<256>>& sets;

    using Inst = LinearPattern::Inst;

    [[noreturn]] void fail(const std::string& why) {
        throw std::invalid_argument(why + " at offset " + std::to_string(i));
    }
    int emit(Inst in) {
        prog.push_back(in);
        return int(prog.size()) - 1;
    }
    int add_set(const std::bitset<256>& s) {
        sets.push_back(s);
        return int(sets.size()) - 1;
    }

    // A fragment of code: where it starts, and the jump slots to patch to whatever follows it.
    struct Frag {
        int start;
        std::vector<int*> dummy;  // unused; patching goes through the hole list below
    };

    std::bitset<256> escape_set(char c) {
        std::bitset<256> s;
        auto range = [&](int a, int b) { for (int k = a; k <= b; ++k) s.set(size_t(k)); };
        switch (c) {
            case 'd': range('0', '9'); break;
            case 'w': range('0', '9'); range('a', 'z'); range('A', 'Z'); s.set('_'); break;
            case 's': for (char w : std::string(" \t\n\r\f\v")) s.set(static_cast<unsigned char>(w)); break;
            case 'n': s.set('\n'); break;
            case 't': s.set('\t'); break;
            default:
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                    fail(std::string("unsupported escape \\") + c);
                s.set(static_cast<unsigned char>(c));
        }
        return s;
    }

    std::bitset<256> parse_class() {  // after "["
        std::bitset<256> s;
        bool negate = i < p.size() && p[i] == '^';
        if (negate) ++i;
        bool first = true;
        while (i < p.size() && (p[i] != ']' || first)) {
            first = false;
            int lo;
            if (p[i] == '\\' && i + 1 < p.size()) {
                std::bitset<256> e = escape_set(p[i + 1]);
                i += 2;
                if (e.count() != 1) { s |= e; continue; }
                lo = int(e._Find_first());
            } else {
                lo = static_cast<unsigned char>(p[i++]);
            }
            int hi = lo;
            if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
                ++i;
                if (p[i] == '\\') {
                    if (i + 1 >= p.size()) fail("unfinished class");
                    hi = static_cast<unsigned char>(p[i + 1]);
                    i += 2;
                } else {
                    hi = static_cast<unsigned char>(p[i++]);
                }
                if (hi < lo) fail("empty range");
            }
            for (int k = lo; k <= hi; ++k) s.set(size_t(k));
        }
        if (i >= p.size()) fail("unfinished class");
        ++i;  // "]"
        return negate ? ~s : s;
    }

    // Each parse function emits code for its fragment and returns the indices of the jump
    // instructions whose target is "what comes next", to be patched by the caller.
    std::vector<int> alternation() {
        if (++depth > 64) fail("pattern nested too deeply");
        // Code: Split(L1, next) L1: first; Jump end; next: Split(...) ...
        std::vector<int> exits;
        for (;;) {
            int split = -1;
            size_t save = i;
            // Find whether another alternative follows at this level by parsing this one first.
            int branch_start = int(prog.size());
            split = emit({Inst::Split, 0, 0, -1});
            std::vector<int> holes = sequence();
            (void)save;
            prog[size_t(split)].x = split + 1;
            if (i < p.size() && p[i] == '|') {
                ++i;
                int j = emit({Inst::Jump, 0, 0, -1});
                exits.push_back(j);
                for (int h : holes) patch(h, j);
                prog[size_t(split)].y = int(prog.size());
                (void)branch_start;
                continue;
            }
            // The last alternative: its split is a plain fall-through.
            prog[size_t(split)] = {Inst::Jump, split + 1, 0, -1};
            for (int h : holes) exits.push_back(h);
            break;
        }
        --depth;
        return exits;
    }

    // Patches the hole instruction `h` (a Jump or one arm of a Split marked -1) to target `to`.
    void patch(int h, int to) {
        Inst& in = prog[size_t(h)];
        if (in.op == Inst::Jump) in.x = to;
        else if (in.x == -1) in.x = to;
        else in.y = to;
    }

    std::vector<int> sequence() {
        std::vector<int> holes;
        while (i < p.size() && p[i] != '|' && p[i] != ')') {
            if (p[i] == '$' && i + 1 == p.size()) { ++i; break; }
            int here = int(prog.size());
            for (int h : holes) patch(h, here);
            holes = quantified();
        }
        return holes;
    }

    std::vector<int> quantified() {
        int start = int(prog.size());
        // Room for a Split before the atom, in case a quantifier follows.
        int pre = emit({Inst::Split, 0, 0, -1});
        std::vector<int> holes = atom();
        char q = i < p.size() ? p[i] : 0;
        if (q == '*' || q == '+' || q == '?') {
            ++i;
            if (i < p.size() && (p[i] == '*' || p[i] == '+' || p[i] == '?')) fail("repeated quantifier");
        } else {
            q = 0;
        }
        int body = pre + 1;
        switch (q) {
            case 0:
                prog[size_t(pre)] = {Inst::Jump, body, 0, -1};
                return holes;
            case '?': {
                prog[size_t(pre)] = {Inst::Split, body, -1, -1};
                holes.push_back(pre);
                return holes;
            }
            case '*': {
                prog[size_t(pre)] = {Inst::Split, body, -1, -1};
                int back = emit({Inst::Jump, pre, 0, -1});
                for (int h : holes) patch(h, back);
                return {pre};
            }
            default: {  // '+'
                prog[size_t(pre)] = {Inst::Jump, body, 0, -1};
                int loop = emit({Inst::Split, body, -1, -1});
                for (int h : holes) patch(h, loop);
                (void)start;
                return {loop};
            }
        }
    }

    std::vector<int> atom() {
        if (i >= p.size()) fail("missing atom");
        char c = p[i++];
        std::bitset<256> s;
        switch (c) {
            case '(': {
                if (p.substr(i, 2) == "?:") i += 2;
                else if (i < p.size() && p[i] == '?') fail("unsupported group");
                std::vector<int> holes = alternation();
                if (i >= p.size() || p[i] != ')') fail("unclosed group");
                ++i;
                return holes;
            }
            case ')': fail("unbalanced )");
            case '*': case '+': case '?': fail("quantifier without atom");
            case '{': case '}': fail("counted repetition is not supported");
            case '^': fail("^ only at the start");
            case '$': fail("$ only at the end");
            case '[': s = parse_class(); break;
            case '.': s.set(); s.reset('\n'); break;
            case '\\':
                if (i >= p.size()) fail("trailing backslash");
                s = escape_set(p[i++]);
                break;
            default: s.set(static_cast<unsigned char>(c));
        }
        int in = emit({Inst::Set, 0, 0, add_set(s)});
        int j = emit({Inst::Jump, -1, 0, -1});
        (void)in;
        return {j};
    }
};

std::optional<LinearPattern> LinearPattern::compile(std::string_view pattern, std::string* error) {
    if (pattern.size() > 4096) {
        if (error) *error = "pattern too long";
        return std::nullopt;
    }
    LinearPattern out;
    if (!pattern.empty() && pattern.front() == '^') pattern.remove_prefix(1);
    LinearPatternCompiler c{pattern, 0, 0, out.prog_, out.sets_};
    try {
        std::vector<int> holes = c.alternation();
        if (c.i != pattern.size()) c.fail("unbalanced )");
        int match = c.emit({Inst::Match, 0, 0, -1});
        for (int h : holes) c.patch(h, match);
    } catch (const std::invalid_argument& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    return out;
}

bool LinearPattern::full_match(std::string_view text) const {
    const size_t n = prog_.size();
    std::vector<int> current, next, stack;
    std::vector<size_t> seen(n, SIZE_MAX);
    current.reserve(n);
    next.reserve(n);
    stack.reserve(n);
    // Follows jumps and splits from `pc` without recursion, adding the byte-reading states
    // (and Match) reached to `list`; `step` marks what this step has already visited.
    auto add = [&](std::vector<int>& list, int pc, size_t step) {
        stack.push_back(pc);
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            if (at < 0 || size_t(at) >= n || seen[size_t(at)] == step) continue;
            seen[size_t(at)] = step;
            const Inst& in = prog_[size_t(at)];
            if (in.op == Inst::Jump) stack.push_back(in.x);
            else if (in.op == Inst::Split) {
                stack.push_back(in.y);
                stack.push_back(in.x);
            } else list.push_back(at);
        }
    };
    add(current, 0, 0);
    for (size_t k = 0; k < text.size(); ++k) {
        if (current.empty()) return false;
        next.clear();
        const unsigned char b = static_cast<unsigned char>(text[k]);
        for (int pc : current) {
            const Inst& in = prog_[size_t(pc)];
            if (in.op == Inst::Set && sets_[size_t(in.set)].test(b)) add(next, pc + 1, k + 1);
        }
        current.swap(next);
    }
    for (int pc : current)
        if (prog_[size_t(pc)].op == Inst::Match) return true;
    return false;
}

}  // namespace quorvel
