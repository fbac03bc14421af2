// Printing: the page's documents through GTK's print dialog, or to a file under test.
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "framework/gtk/gtk_host.h"
#include "framework/json.h"
#include "framework/print_names.h"
#include "framework/user_folders.h"
#include "plugins/safe_files.h"

namespace quorvel {

// A printout's orientation comes from the document the page names (landscape for the mic plot
// and the stage plot, upright for the input list and the page itself), and its paper from the
// page (the paper its documents are laid out for). The user chooses the printer (or a file), and
// may choose another paper for this print, in GTK's print dialog; the engine then prints with
// that choice and no dialog of its own (a landscape page printed through the engine's dialog
// comes out blank on WebKitGTK 2.50). The choice is kept for the next print (below); a print
// whose page names no paper starts on the paper kept, else the locale's. A print to a file (the
// tests' print target) goes there without a dialog, on the page's paper, else the kept one, else
// A4.

namespace {

constexpr char kFilePrinter[] = "Print to File";

// The document's orientation, and the same margin on every side: the engine does not turn the
// margins with the page, so unequal ones would leave a landscape page shorter than the page
// setup says.
void fit_page_setup(GtkPageSetup* setup, PrintDocument document) {
    gtk_page_setup_set_orientation(setup, document.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                     : GTK_PAGE_ORIENTATION_PORTRAIT);
    constexpr double kMarginMm = 6.35;
    gtk_page_setup_set_top_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, kMarginMm, GTK_UNIT_MM);
}

}  // namespace

// The choice is kept in the program's settings folder (user_folders.h: ~/.config/quorvel), in
// regular files of at most kMaxPrintChoiceBytes: a FIFO, a device, a link or a larger file there
// is left unread (and replaced when a choice is kept). Earlier builds kept it in the data folder:
// a choice found there and not yet in the settings folder is moved over as the folder is opened,
// so that it is read from the settings folder alone from then on.
constexpr uint64_t kMaxPrintChoiceBytes = 64 * 1024;
constexpr const char* kPageSetupName = "page-setup.ini";
constexpr const char* kPrintSettingsName = "print-settings.ini";

Fd GtkHost::print_choice_folder() const {
    auto folder = open_own_folder(config_folder(env_or("XDG_CONFIG_HOME", ""), home_folder()), false);
    if (!folder) {
        std::fprintf(stderr, "quorvel: the print choice is neither read nor kept: %s\n", folder.error.c_str());
        return Fd();
    }
    if (Fd earlier{::open(data_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) {
        for (const char* name : {kPageSetupName, kPrintSettingsName}) {
            const std::string error = move_kept_file(earlier.get(), folder.value->get(), name, kMaxPrintChoiceBytes);
            if (!error.empty()) std::fprintf(stderr, "quorvel: the print choice kept in the data folder is left there (%s)\n", error.c_str());
        }
    }
    return std::move(*folder.value);
}

GKeyFile* GtkHost::read_print_choice(const char* name) const {
    Fd folder = print_choice_folder();
    if (!folder) return nullptr;
    auto text = read_regular_file(folder.get(), name, kMaxPrintChoiceBytes);
    if (!text) {
        if (::faccessat(folder.get(), name, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            std::fprintf(stderr, "quorvel: the print choice kept in the settings folder is left unread (%s)\n", text.error.c_str());
        return nullptr;
    }
    GKeyFile* keys = g_key_file_new();
    if (!g_key_file_load_from_data(keys, text.value->data(), text.value->size(), G_KEY_FILE_NONE, nullptr)) {
        g_key_file_free(keys);
        return nullptr;
    }
    return keys;
}

void GtkHost::keep_print_choice(const char* name, GKeyFile* keys) const {
    Fd folder = print_choice_folder();
    if (!folder) return;
    gsize size = 0;
    g_autofree gchar* text = g_key_file_to_data(keys, &size, nullptr);
    if (!text) return;
    const std::string error = write_file_beneath(folder.get(), name, std::vector<uint8_t>(text, text + size));
    if (!error.empty()) std::fprintf(stderr, "quorvel: the print choice is not kept: %s\n", error.c_str());
}

GtkPageSetup* GtkHost::page_setup_for(PrintDocument document, bool to_file) const {
    GtkPageSetup* setup = nullptr;
    if (document.paper == PrintPaper::Unsaid) {
        if (g_autoptr(GKeyFile) keys = read_print_choice(kPageSetupName)) setup = gtk_page_setup_new_from_key_file(keys, nullptr, nullptr);
    }
    if (!setup) {
        setup = gtk_page_setup_new();
        const char* name = document.paper == PrintPaper::Letter ? GTK_PAPER_NAME_LETTER
                           : document.paper == PrintPaper::A4 || to_file ? GTK_PAPER_NAME_A4
                                                                         : nullptr;  // nullptr: the locale's
        GtkPaperSize* paper = gtk_paper_size_new(name);
        gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
        gtk_paper_size_free(paper);
    }
    fit_page_setup(setup, document);
    return setup;
}

void GtkHost::print(WebKitPrintOperation* op, PrintDocument document, const std::string& to_file) {
    // One printout at a time: a second print operation that starts while one runs takes the
    // web process down.
    if (printing_) {
        std::fprintf(stderr, "quorvel: a printout is under way; this print request is left out\n");
        return;
    }
    printing_ = true;
    g_autoptr(GtkPageSetup) setup = page_setup_for(document, !to_file.empty());
    if (!to_file.empty()) {
        g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
        g_autofree gchar* uri = g_filename_to_uri(to_file.c_str(), nullptr, nullptr);
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : to_file.c_str());
        print_with(op, settings, setup, document, to_file);
        return;
    }
    GtkPrintSettings* kept = nullptr;
    if (g_autoptr(GKeyFile) keys = read_print_choice(kPrintSettingsName))
        kept = gtk_print_settings_new_from_key_file(keys, nullptr, nullptr);
    g_autoptr(GtkPrintSettings) settings = kept ? kept : gtk_print_settings_new();
    propose_print_file(settings, document);
    hooks_.choose_print_to_file(settings);

    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, GTK_WINDOW(window_));
    auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
    // What the engine's printing carries out.
    gtk_print_unix_dialog_set_manual_capabilities(
        chooser, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                      GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                      GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                      GTK_PRINT_CAPABILITY_GENERATE_PS | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                      GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
    gtk_print_unix_dialog_set_embed_page_setup(chooser, TRUE);
    // The page set-up first: the dialog shows its paper and orientation only when it selects a
    // printer, which the settings can make it do at once (once the printers are known, as on
    // every print after the first); set later, the dialog would print it but show the last one.
    gtk_print_unix_dialog_set_page_setup(chooser, setup);
    gtk_print_unix_dialog_set_settings(chooser, settings);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

    struct DialogPrint {
        GtkHost* host;
        WebKitPrintOperation* op;
        PrintDocument document;
    };
    auto* run = new DialogPrint{this, WEBKIT_PRINT_OPERATION(g_object_ref(op)), document};
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer p) {
                              guarded("printing", [&] {
                                  auto* run = static_cast<DialogPrint*>(p);
                                  run->host->print_dialog_answered(GTK_PRINT_UNIX_DIALOG(dialog), response, run->op,
                                                                   run->document);
                              });
                          }),
                          run, [](gpointer p, GClosure*) {
                              auto* run = static_cast<DialogPrint*>(p);
                              g_object_unref(run->op);
                              delete run;
                          }, GConnectFlags(0));
    print_dialog_ = dialog;
    gtk_widget_show(dialog);
    hooks_.press_print_when_ready();
}

// Print to File proposes the session's name and the document's kind, as a safe file name, in the
// user's documents folder, else the home folder; never the file of an earlier print. A whole
// address: GTK 3 makes none of a folder and a base name given apart, and then prints nowhere.
void GtkHost::propose_print_file(GtkPrintSettings* settings, PrintDocument document) const {
    for (const char* key : {GTK_PRINT_SETTINGS_OUTPUT_DIR, GTK_PRINT_SETTINGS_OUTPUT_BASENAME})
        gtk_print_settings_unset(settings, key);
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const std::string folder =
        documents && *documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? std::string(documents) : home_folder();
    const PrintFileProposal proposal = print_file_proposal(folder, session_name(), document.name, main_settings().title);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, proposal.uri.c_str());
}

void GtkHost::print_dialog_answered(GtkPrintUnixDialog* dialog, int response, WebKitPrintOperation* op,
                                    PrintDocument document) {
    g_object_ref(op);  // the dialog that holds it goes first
    print_dialog_ = nullptr;
    if (response == GTK_RESPONSE_OK) {
        g_autoptr(GtkPrintSettings) settings = gtk_print_unix_dialog_get_settings(dialog);
        g_autoptr(GtkPageSetup) setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(dialog));
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        gtk_widget_destroy(GTK_WIDGET(dialog));
        // The printer and the paper are kept for the next print; the pages chosen and the file
        // printed to belong to this one (the next proposes its own session's name).
        g_autoptr(GtkPrintSettings) kept = gtk_print_settings_copy(settings);
        for (const char* key : {GTK_PRINT_SETTINGS_PRINT_PAGES, GTK_PRINT_SETTINGS_PAGE_RANGES, GTK_PRINT_SETTINGS_OUTPUT_URI,
                                GTK_PRINT_SETTINGS_OUTPUT_DIR, GTK_PRINT_SETTINGS_OUTPUT_BASENAME})
            gtk_print_settings_unset(kept, key);
        g_autoptr(GKeyFile) kept_keys = g_key_file_new();
        gtk_print_settings_to_key_file(kept, kept_keys, nullptr);
        keep_print_choice(kPrintSettingsName, kept_keys);
        g_autoptr(GKeyFile) setup_keys = g_key_file_new();
        gtk_page_setup_to_key_file(setup, setup_keys, nullptr);
        keep_print_choice(kPageSetupName, setup_keys);
        fit_page_setup(setup, document);
        print_with(op, settings, setup, document, {});
    } else {
        gtk_widget_destroy(GTK_WIDGET(dialog));
        printing_ = false;
    }
    g_object_unref(op);
}

void GtkHost::print_with(WebKitPrintOperation* op, GtkPrintSettings* settings, GtkPageSetup* setup,
                         PrintDocument document, const std::string& to_file) {
    gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
    gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));
    webkit_print_operation_set_print_settings(op, settings);
    webkit_print_operation_set_page_setup(op, setup);
    // The engine resolves 100vh against the window even when printing: the page learns the
    // printed page's height as a share of its width first (kept a hair short). Then the page says
    // its document is in place (the host's printStarts, which runs what the page asked to run as
    // its print starts), and only then does the engine print: a document the page puts in place
    // for printing, or an end of the last print told late, never meets a print already begun.
    // The printout is titled after the session and the document (the engine titles the PDF
    // after the page), the page's own title put back as the printing ends.
    const double w = gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS);
    const double h = gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS) * 0.995;
    const char* page_title = webkit_web_view_get_title(view_);
    printed_title_ = print_title(session_name(), document.name, main_settings().title);
    title_before_print_ = page_title ? page_title : "";
    char height[80];
    std::snprintf(height, sizeof height, "calc(100cqw * %.4f)", w > 0 ? h / w : 1.0);
    const std::string ready = "document.documentElement.style.setProperty('--quorvel-print-height', " + json_quote(height) +
                              ");"
                              "document.title = " + json_quote(printed_title_) + ";"
                              "const internals = window.__QUORVEL_INTERNALS__;"
                              "return internals ? internals.printStarts() : 'ready';";

    // Print to File names where it writes: what it left there is checked as the printing ends.
    std::string written_to;
    const char* printer = gtk_print_settings_get_printer(settings);
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (to_file.empty() && printer && std::strcmp(printer, kFilePrinter) == 0) {
        g_autofree gchar* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
        written_to = path ? path : "";
        if (written_to.empty()) written_to = uri && *uri ? uri : "?";
    }

    struct PrintRun {
        GtkHost* host;
        std::string to_file;
        std::string written_to;
        std::string error;
    };
    auto* run = new PrintRun{this, to_file, written_to, {}};
    g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer p) {
                         guarded("printing", [&] {
                                 static_cast<PrintRun*>(p)->error = error && error->message ? error->message : "print failed";
                         });
                     }),
                     run);
    g_signal_connect_data(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer p) {
                              guarded("printing", [&] {
                                  auto* run = static_cast<PrintRun*>(p);
                                  run->host->print_finished(run->to_file, run->written_to, run->error);
                                  g_object_unref(op);
                              });
                          }),
                          run, [](gpointer p, GClosure*) { delete static_cast<PrintRun*>(p); }, GConnectFlags(0));
    // Held until the printing has finished.
    g_object_ref(op);
    // A page that cannot answer (gone, or another document's) is printed as it is.
    ask_page(ready.c_str(), [op](std::optional<std::string> answer) {
        if (answer != "ready") std::fprintf(stderr, "quorvel: the page did not say its document is in place; printing it as it is\n");
        webkit_print_operation_print(op);
    });
}

void GtkHost::print_finished(const std::string& to_file, const std::string& written_to, std::string error) {
    printing_ = false;
    const std::string restore = "if (document.title === " + json_quote(printed_title_) + ") document.title = " +
                                json_quote(title_before_print_) + "; return '';";
    printed_title_.clear();
    ask_page(restore.c_str(), [](std::optional<std::string>) {});
    hooks_.maybe_throw("print");
    if (!to_file.empty()) return TestHooks::printed(to_file, error);
    // A file the printing said it wrote and did not is a failure too.
    if (error.empty() && !written_to.empty()) {
        GStatBuf st;
        if (g_stat(written_to.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            error = "nothing was written to " + written_to;
    }
    if (!written_to.empty())
        if (g_autofree gchar* uri = g_filename_to_uri(written_to.c_str(), nullptr, nullptr)) mend_recent(uri, error.empty());
    if (!error.empty()) {
        std::fprintf(stderr, "quorvel: printing failed: %s\n", error.c_str());
        Json payload = Json::object();
        payload.set("ok", Json(false));
        payload.set("error", Json(error));
        channel_->events().emit("print", payload.dump());
    }
    hooks_.dialog_print_ended(error);
}

void GtkHost::print_page(PrintDocument document) {
    on_main([this, document]() {
        g_autoptr(WebKitPrintOperation) op = webkit_print_operation_new(view_);
        print(op, document, hooks_.print_target());
    });
}

}  // namespace quorvel
