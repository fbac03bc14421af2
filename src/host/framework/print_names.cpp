/*
 * Derives the title of a print and a proposed PDF path for it from the session name, the document
 * name and the product. The product stands in for the session name when the session name is empty.
 */
#include "framework/print_names.h"

#include <cctype>

#include "plugins/path_scope.h"
#include "plugins/safe_files.h"

namespace quorvel {

namespace {

// "mic-plot" → "Mic Plot".
std::string kind_of(const std::string& document) {
    // Capitalises the first byte of each dash-separated word and turns dashes into spaces; other
    // bytes pass unchanged.
    std::string out;
    bool word_start = true;
    for (char c : document) {
        if (c == '-') {
            out += ' ';
            word_start = true;
        } else {
            out += word_start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            word_start = false;
        }
    }
    return out;
}

}  // namespace

std::string print_title(const std::string& session, const std::string& document, const std::string& product) {
    const std::string name = session.empty() ? product : session;
    // Without a document the title is just the name; otherwise the document's kind follows a
    // separator.
    return document.empty() ? name : name + " \xe2\x80\x94 " + kind_of(document);
}

PrintFileProposal print_file_proposal(const std::string& folder, const std::string& session, const std::string& document,
                                      const std::string& product) {
    // Room for the kind and the ending within the longest entry name safe_entry_name leaves.
    constexpr size_t kMaxSessionBytes = 150;
    std::string stem = safe_entry_name(session, "");
    if (stem.size() > kMaxSessionBytes) {
        // Cut before the character the limit falls within, never through it.
        size_t cut = kMaxSessionBytes;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    const std::string name = safe_entry_name(print_title(stem, document, product) + ".pdf", product + ".pdf");
    std::string path = folder;
    // A slash is added only when missing, so a folder given with or without one yields exactly one
    // separator.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return {path, file_uri(path)};
}

}  // namespace quorvel
