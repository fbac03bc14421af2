// What a printout is called: its title (the PDF's, and the print job's) and the file "Print to
// File" proposes for it. Plain C++, no toolkit.
#pragma once
#include <string>

namespace quorvel {

// "SESSION — KIND" for one of the application's documents (`document` its name, "mic-plot" →
// "Mic Plot"), "SESSION" for the page itself; `product` stands in for a session without a name.
std::string print_title(const std::string& session, const std::string& document, const std::string& product);

struct PrintFileProposal {
    std::string path;  // in `folder`, always: its name is one entry of it
    std::string uri;   // the same as a file:// address
};

// The PDF "Print to File" proposes in `folder` (absolute) for the printout `print_title` names:
// one entry of the folder whatever the session is called (a session of nothing but dots or
// blanks counts as none), the document's kind kept however long the session's name.
PrintFileProposal print_file_proposal(const std::string& folder, const std::string& session, const std::string& document,
                                      const std::string& product);

}  // namespace quorvel
