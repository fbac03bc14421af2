// What the toolkit back end offers to the plugins and the command channel. Plain C++: the GTK
// back end implements it; the tests use stand-ins.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveDialogRequest {
    std::string title;
    std::string default_path;  // a file name, or a path
    std::vector<FileFilter> filters;
};

struct OpenDialogRequest {
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

// A dialog's outcome: the chosen paths (empty when cancelled), or an error text.
struct DialogOutcome {
    std::vector<std::string> paths;
    std::string error;
};

// The paper a print starts on, as the page names it ("A4", "letter"); a print that names none
// starts on the paper last chosen in the print dialog, else the locale's.
enum class PrintPaper { Unsaid, A4, Letter };

// What the page prints. It names one of the application's own documents, which has its own
// orientation; a print without a name is the page as it is, upright. The paper is the page's
// (its documents are laid out for it); the user may still choose another in the print dialog.
struct PrintDocument {
    std::string name;  // empty: the page itself
    bool landscape = false;
    PrintPaper paper = PrintPaper::Unsaid;

    bool operator==(const PrintDocument& o) const {
        return name == o.name && landscape == o.landscape && paper == o.paper;
    }
};

// The application's documents: the one table that the page's page rules read too
// (page/print-documents.json, made into code by the build).
const std::vector<PrintDocument>& print_documents();

inline std::optional<PrintDocument> print_document_named(const std::string& name) {
    for (const auto& d : print_documents())
        if (d.name == name) return d;
    return std::nullopt;
}

class Platform {
public:
    virtual ~Platform() = default;
    virtual void save_dialog(const SaveDialogRequest& request, std::function<void(DialogOutcome)> done) = 0;
    virtual void open_dialog(const OpenDialogRequest& request, std::function<void(DialogOutcome)> done) = 0;
    // Opens an address with the system's handler; false with `error` set when it cannot.
    virtual bool launch_uri(const std::string& uri, std::string* error) = 0;
    // Prints the web view's page as `document`: the print dialog opens on its orientation.
    virtual void print_page(PrintDocument document) = 0;
    // Delivers an event object (JSON) to one listener of the page in the given web view.
    virtual void deliver_event(const std::string& webview_label, int handler, const std::string& event_json) = 0;
    // Keeps the page's session (`text`) in the data folder, or removes the one kept (nothing);
    // empty when done, else why not. Called off the main thread.
    virtual std::string keep_session(const std::optional<std::string>& text) {
        (void)text;
        return "this program keeps no session";
    }
};

}  // namespace quorvel
