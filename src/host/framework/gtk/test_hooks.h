// What the end-to-end tests reach inside the GTK host. Started with --automation (as WebDriver
// starts it), the host lets a WebDriver session drive its web view and honours the QUORVEL_TEST_*
// variables: stand-ins for what a test cannot operate (a native dialog, the browser, the printer,
// the disk's free space) and failures on purpose. Without automation every hook does nothing.
#pragma once
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/platform.h"

namespace quorvel {

class TestHooks {
public:
    explicit TestHooks(bool automation) : automation_(automation) {}

    bool automation() const { return automation_; }

    // Lets WebDriver drive the context; its sessions are given the web view `view()` returns.
    void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> view) const;
    // Settings of the web view under automation: the page's console goes to standard output.
    void adjust(WebKitSettings* settings) const;

    // QUORVEL_TEST_DIALOG_ANSWER: when it names a file, its first line answers the dialog (a
    // path, nothing for "cancelled", "error:" and a text for a failure), given to `done` from
    // the main loop, and true comes back; false when no answer is set.
    bool answer_dialog(const std::function<void(DialogOutcome)>& done) const;

    // QUORVEL_TEST_OPENER_LOG: `uri` is appended to the named file instead of being opened;
    // whether that worked, or nothing when no file is named.
    std::optional<bool> log_opened(const std::string& uri) const;

    // QUORVEL_TEST_REQUEST_LOG: the address of every load the web view starts (the page, its
    // files, its fonts, its fetches) is appended to the named file, one a line.
    void log_requests(WebKitWebView* view) const;

    // QUORVEL_TEST_START_SCRIPT: names a file whose text runs in every document of the host's own
    // origin at its start, after the host's scripts and before the page's own (WebDriver reaches a
    // document only once it is running). Added to `scripts`; nothing when no file is named.
    void add_start_script(std::vector<std::string>& scripts) const;

    // QUORVEL_TEST_PRINT_TO: the PDF file the page's prints go to without a dialog; empty when
    // none is named.
    std::string print_target() const;
    // With a print target, the engine (which ignores window.print() under automation) leaves it
    // to the host: window.print() calls `print` instead. Adds the message handler to `ucm` and
    // the document start script to `scripts`.
    void route_window_print(WebKitUserContentManager* ucm, std::vector<std::string>& scripts,
                            std::function<void()> print) const;
    // Tells the test that the printout to `target` has ended: "<target>.done" appears, whole,
    // holding "ok" or the error.
    static void printed(const std::string& target, const std::string& error);

    // QUORVEL_TEST_PRINT_DIALOG: names a file whose first line is a PDF path. The print dialog is
    // answered as a user answers it: `settings`, the dialog's own before it shows, choose "Print
    // to File" into that path; once a print dialog is on screen with that printer ready, its Print
    // button is pressed; "<PDF path>.dialog" says what it showed: its orientation and the file
    // "Print to File" proposed before the test chose its own. A second line names a paper (GTK's
    // name, "na_letter") the user chooses in the dialog before pressing Print. Nothing when no
    // file is named.
    // QUORVEL_TEST_PRINT_PRESS: names a marker path; the dialog is answered the same way but
    // printed to the file it proposes, no name chosen ("<marker>.dialog" also says the address
    // its File button held as Print was pressed, "file=URI"; "<marker>.done" as above).
    void choose_print_to_file(GtkPrintSettings* settings) const;
    void press_print_when_ready() const;
    // A printout chosen in that dialog has ended: "<PDF path>.done" appears as for `printed`.
    void dialog_print_ended(const std::string& error) const;

    // QUORVEL_TEST_FREE_SPACE: reads the data folder's free space in bytes from the named file
    // (at each call); an empty function when no file is named.
    std::function<std::optional<uint64_t>()> free_space() const;

    // QUORVEL_TEST_THROW_IN: throws when it names `where` ("download", "print", "dialog"), to
    // show that a failure inside a toolkit callback ends the program like any other.
    void maybe_throw(const char* where) const;
    // QUORVEL_TEST_THROW_AFTER_LOAD: throws from the main loop once the page has loaded.
    void after_load() const;

    // QUORVEL_TEST_MENU_TO: writes the menu bar `menubar`, made from `bar`, to the named file as
    // the toolkit holds it: a JSON list of menus {title, items}, each item {id, label, enabled,
    // accelerator: {key, ctrl, shift, alt}, checked (a check item's tick)} ({separator: true} for a separator; a standard item has
    // no id, an item without a shortcut no accelerator). `key` is the character, else the key's
    // name ("F4"). Written when the bar is made and again when an open menu has learnt which of
    // its items can act. The file appears whole.
    void record_menu(const MenuNode& bar, GtkWidget* menubar) const;

private:
    std::string dialog_target() const;

    bool automation_;
    mutable std::string proposed_;  // the file the print dialog proposes, for its record
};

}  // namespace quorvel
