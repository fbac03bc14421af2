// The file module's path test: the grant's deny patterns and the run's picked-file scope.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A compiled glob over paths. "*" and "?" never cross a separator; "**" as a whole component
// matches any number of folders; ASCII letters compare without regard to case; "/" and "\"
// both separate components. A literal prefix (the home folder) is compared without wildcards.
class PathPattern {
public:
    // `pattern` with "$HOME" at its start replaced by `home` (taken literally).
    static PathPattern compile(std::string_view pattern, std::string_view home);
    bool matches(std::string_view path) const;

private:
    struct Component {
        std::string text;
        bool literal = false;
        bool globstar = false;
    };
    std::vector<Component> parts_;
};

// Splits a path at "/" and "\" and joins it again with "/", dropping empty and "." parts.
std::string normalize_path(std::string_view path);

// The path a request names (a path, or a file address); nothing when refused.
// `error` receives the reason.
std::optional<std::string> requested_path(std::string_view text, std::string* error = nullptr);

// A file:// address of an absolute path, every byte but the unreserved ones and "/" escaped.
std::string file_uri(const std::string& path);

// A path as the page receives it: the path itself when it is UTF-8 text, else its file address
// (every byte outside plain ASCII percent-encoded), which requested_path turns back into the
// same bytes. A name in another encoding would not survive the page's strings.
std::string path_for_page(const std::string& path);

// The path prepared for matching (one level of symbolic link, then the canonical form of
// an existing path or of the existing folder that would hold a new file).
std::optional<std::string> prepared_path(const std::string& path);

class PickedFileScope {
public:
    // Adds one picked file, matched literally (wildcards in its name are ordinary characters).
    void add_file(const std::string& path);
    // Adds a picked folder: its direct entries, or everything below it with `recursive`. Like a
    // file, the folder is resolved once, when picked: a path through the picked form (a link to
    // the folder, say) is used through the resolved one.
    void add_folder(const std::string& path, bool recursive);
    // The pick's form resolved when it was picked, for the first of `forms` that was picked
    // (or lies in a picked folder); nothing when none was.
    std::optional<std::string> resolve(const std::vector<std::string>& forms) const;
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;  // a picked form -> the pick resolved
    struct Folder {
        std::string picked;    // as picked, normalised
        std::string resolved;  // its links resolved at the pick
        bool recursive = false;
    };
    std::vector<Folder> folders_;
};

class PathTest {
public:
    // Only what the user picked is allowed, and of that nothing a deny pattern matches.
    PathTest(const std::vector<std::string>& deny_patterns, const std::string& home);

    struct Result {
        bool allowed = false;
        std::string path;   // the path to use (the prepared form)
        std::string error;
    };
    Result check(std::string_view requested, const PickedFileScope& picks) const;

private:
    std::vector<PathPattern> deny_;
};

}  // namespace quorvel
