// The file Print to File proposes: one entry of the documents folder whatever the session is called.
#include <gtest/gtest.h>

#include <string>

#include "framework/print_names.h"
#include "plugins/path_scope.h"

namespace quorvel {
namespace {

// Checks the names and addresses that Print to File proposes and the print title. Every proposal
// must be a single entry of the folder, with its session name cleaned, capped in length and
// falling back to the app name. Its uri must equal file_uri of its path.
const std::string kFolder = "/home/u/Documents";
// Joins session and document in both file names and titles.
const std::string kDash = " \xe2\x80\x94 ";

// The name part of a proposal in kFolder, checked to be one entry of it.
std::string entry_of(const PrintFileProposal& p) {
    // rfind with position 0 tests only for a prefix, so the path must start with the folder and
    // its separator.
    EXPECT_EQ(p.path.rfind(kFolder + "/", 0), 0u) << p.path;
    const std::string name = p.path.substr(kFolder.size() + 1);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 200u);
    // Only control bytes and 0x7f fail; bytes from 0x80 pass, so multi-byte UTF-8 names are kept.
    for (unsigned char c : name) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
    return name;
}

TEST(PrintFileProposal, NamesTheSessionAndTheDocumentInTheFolderWhateverTheName) {
    // The session part is cut to 150 bytes. 600 'x' become 150, and 200 two-byte accents (400
    // bytes) become 75 accents. With a leading "x", 150 bytes would split an accent, so the cut
    // falls at 149 bytes.
    const std::string long_name(600, 'x');
    const std::string long_accents = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xc3\xa9";  // é, two bytes
        return s;
    }();
    // [session, document, the name proposed]
    const struct {
        std::string session, document, name;
    } cases[] = {
        {"Mahler 2", "mic-plot", "Mahler 2" + kDash + "Mic Plot.pdf"},
        {"Mahler 2", "input-list", "Mahler 2" + kDash + "Input List.pdf"},
        {"Mahler 2", "", "Mahler 2.pdf"},
        {"../../etc/x", "stage-plot", "_.._etc_x" + kDash + "Stage Plot.pdf"},
        {"a/b", "mic-plot", "a_b" + kDash + "Mic Plot.pdf"},
        {"a\\b", "", "a_b.pdf"},
        {"", "mic-plot", "Quorvel" + kDash + "Mic Plot.pdf"},
        {"", "", "Quorvel.pdf"},
        {".", "", "Quorvel.pdf"},
        {"..", "input-list", "Quorvel" + kDash + "Input List.pdf"},
        {" . ", "", "Quorvel.pdf"},
        {"line\nbreak\ttab\x7f", "", "line_break_tab_.pdf"},
        {"\x01\x02", "", "__.pdf"},
        {long_name, "stage-plot", std::string(150, 'x') + kDash + "Stage Plot.pdf"},
        {long_accents, "mic-plot", long_accents.substr(0, 150) + kDash + "Mic Plot.pdf"},
        {"x" + long_accents, "mic-plot", "x" + long_accents.substr(0, 148) + kDash + "Mic Plot.pdf"},
    };
    for (const auto& c : cases) {
        // "Quorvel" stands in for a session that is empty or only dots and spaces.
        const PrintFileProposal p = print_file_proposal(kFolder, c.session, c.document, "Quorvel");
        EXPECT_EQ(entry_of(p), c.name) << "session \"" << c.session << "\"";
        EXPECT_EQ(p.uri, file_uri(p.path));
    }
    // The folder given with its separator.
    EXPECT_EQ(print_file_proposal(kFolder + "/", "a", "", "Quorvel").path, kFolder + "/a.pdf");
}

TEST(PrintFileProposal, AddressEscapesAllButUnreservedBytesAndSeparators) {
    EXPECT_EQ(file_uri("/home/u/Documents/Mahler 2" + kDash + "Mic Plot.pdf"),
              "file:///home/u/Documents/Mahler%202%20%E2%80%94%20Mic%20Plot.pdf");
    // '%', '#', '?' and ';' are escaped, while '~', '_', '-' and '.' stay as they are.
    EXPECT_EQ(file_uri("/a/%#?;~_-.x"), "file:///a/%25%23%3F%3B~_-.x");
}

TEST(PrintTitle, NamesTheSessionAndTheDocument) {
    EXPECT_EQ(print_title("Mahler 2", "input-list", "Quorvel"), "Mahler 2" + kDash + "Input List");
    EXPECT_EQ(print_title("Mahler 2", "", "Quorvel"), "Mahler 2");
    EXPECT_EQ(print_title("", "stage-plot", "Quorvel"), "Quorvel" + kDash + "Stage Plot");
}

}  // namespace
}  // namespace quorvel
