// The window and its web view: what the engine keeps and is given (the web context, the scripts
// every document of ours receives), navigation, keys, the page's process ending under it, closing
// with care, the title and the notice line above the page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "embedded/embedded.h"
#include "framework/gtk/gtk_host.h"
#include "framework/json.h"
#include "framework/trace.h"

namespace quorvel {

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

}  // namespace

std::string GtkHost::open_window() {
    serve_ = ServeSettings{hosts::kOrigin, context_.config.security.csp};
    context_.assets->setup();
    channel_ = std::make_unique<CommandChannel>(builder_, context_, *this, home_folder());
    workers_ = std::make_unique<WorkerPool>(4, 4096);

    web_context_ = make_web_context();
    trace_point("web context ready");
    if (storage_mode_ == Storage::Device) watch_storage();
    make_window();
    trace_point("window shown");

    // The setup hook (the menu bar) runs once, on the main thread, after the window exists: as
    // soon as the loop is idle, which it is while the page's web process starts, so that building
    // the menus does not hold up the messages that start the page.
    g_idle_add(
        [](gpointer self) -> gboolean {
            guarded("setup", [self] {
                auto* host = static_cast<GtkHost*>(self);
                try {
                    host->builder_.setup_hook()(*host);
                } catch (const std::exception& e) {
                    host->error_ = std::string("the setup hook failed: ") + e.what();
                    g_application_quit(G_APPLICATION(host->app_));
                    return;
                }
                trace_point("menu ready");
            });
            return G_SOURCE_REMOVE;
        },
        this);
    return {};
}

WebKitWebContext* GtkHost::make_web_context() {
    // The page's data (local storage above all) lives in a folder named after the identifier, or
    // in the copy of it this program runs on (claim_data_folder); with neither, in memory. The
    // page is told which, and says so.
    const std::string& id = context_.config.identifier;
    std::string cache = env_or("XDG_CACHE_HOME", home_folder() + "/.cache") + "/" + id;
    g_autoptr(WebKitWebsiteDataManager) manager =
        storage_mode_ == Storage::Memory
            ? webkit_website_data_manager_new_ephemeral()
            : WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                       web_data_folder_.c_str(), "base-cache-directory", cache.c_str(),
                                                       nullptr));
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    webkit_web_context_register_uri_scheme(
        ctx, hosts::kScheme,
        [](WebKitURISchemeRequest* r, gpointer self) { guarded("page request", [&] { on_scheme_request(r, self); }); },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, hosts::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, hosts::kScheme);

    g_signal_connect(ctx, "download-started",
                     G_CALLBACK(+[](WebKitWebContext* c, WebKitDownload* download, gpointer self) {
                         guarded("download", [&] { on_download_started(c, download, self); });
                     }),
                     this);

    hooks_.allow_automation(ctx, [this] { return view_; });
    return ctx;
}

WebKitUserContentManager* GtkHost::make_content_manager() {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorvelIpc", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::quorvelIpc", G_CALLBACK(on_script_message), this);

    const auto& w = main_settings();
    std::string internals = std::string(embedded::script("internals.js"));
    internals = replace_all(internals, "__INVOKE_KEY__", json_quote(builder_.invoke_key()));
    internals = replace_all(internals, "__WINDOW_LABEL__", json_quote(w.label));
    internals = replace_all(internals, "__WEBVIEW_LABEL__", json_quote(w.label));
    internals = replace_all(internals, "__ORIGIN__", json_quote(hosts::kOrigin));
    internals = replace_all(internals, "__STORAGE__", json_quote(storage_name(storage_mode_)));

    std::vector<std::string> scripts = {internals};
    if (context_.config.global_script_object) {
        scripts.push_back(context_.scripts.core);
        scripts.push_back(context_.scripts.dialog);
        scripts.push_back(context_.scripts.fs);
        scripts.push_back(context_.scripts.opener);
    }
    // Links that open a new window go to the system browser.
    scripts.push_back(std::string(embedded::script("opener-page.js")));
    // The file the first page opens, for its first document only (removed once it has loaded).
    if (!opening_name_.empty() && context_.config.global_script_object) {
        const std::string own = std::string(hosts::kOrigin) + "/*";
        const char* const only[] = {own.c_str(), nullptr};
        const std::string text = "window.__QUORVEL__.app.opening = " + json_quote(opening_name_) + ";";
        opening_script_ = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only, nullptr);
    }
    hooks_.add_start_script(scripts);
    hooks_.route_window_print(ucm, scripts, [this] {
        guarded("printing", [this] {
            g_autoptr(WebKitPrintOperation) op = webkit_print_operation_new(view_);
            print(op, PrintDocument{}, hooks_.print_target());
        });
    });
    // Only documents of the host's own origin receive the scripts (and with them the invoke
    // key): not blob: or data: documents, even those the page made itself.
    const std::string own_documents = std::string(hosts::kOrigin) + "/*";
    const char* const allow[] = {own_documents.c_str(), nullptr};
    for (const auto& s : scripts) {
        WebKitUserScript* us = webkit_user_script_new(s.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, us);
        webkit_user_script_unref(us);
    }
    if (opening_script_) webkit_user_content_manager_add_script(ucm, opening_script_);
    if (context_.config.global_script_object) open_kept_session(ucm);
    return ucm;
}

// The page is asked for first, as soon as its view exists: the web process it needs takes the
// longest to start, and the window is dressed (its theme, title, icon, notice line, keys) while
// it starts. The theme is set before the loop runs again, so the page's process begins with it.
void GtkHost::make_window() {
    const WindowSettings& w = main_settings();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // Printing to PDF draws canvases black with hardware acceleration.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_print_backgrounds(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, !w.javascript_disabled);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    hooks_.adjust(settings);

    g_autoptr(WebKitUserContentManager) ucm = make_content_manager();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", ucm,
                                         "settings", settings, "is-controlled-by-automation",
                                         hooks_.automation() ? TRUE : FALSE, nullptr));
    trace_point("web view created");
    hooks_.log_requests(view_);
    GdkRGBA bg{w.background.r / 255.0, w.background.g / 255.0, w.background.b / 255.0, w.background.a / 255.0};
    webkit_web_view_set_background_color(view_, &bg);

    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                         return guarded("navigation", [&] { return on_decide_policy(v, d, t, self); });
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer self) {
                         guarded("page load", [&] { on_load_changed(v, e, self); });
                     }),
                     this);
    // A web process that ends under the page (a crash, the memory limit, a kill) would leave
    // the window showing its last frame for ever.
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                         guarded("page process", [&] { static_cast<GtkHost*>(self)->page_process_ended(reason); });
                     }),
                     this);
    // The page's own window.print(): the same printing, upright.
    g_signal_connect(view_, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* op, gpointer self) -> gboolean {
                         guarded("printing", [&] { static_cast<GtkHost*>(self)->print(op, PrintDocument{}, {}); });
                         return TRUE;
                     }),
                     this);
    // No page can open a window of its own.
    g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;
                     }), nullptr);
    // Automation closes the window through the view, and so does the page once it agrees to close.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
    // The window's title names the session the page shows ("NAME — Quorvel").
    g_signal_connect(view_, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                         guarded("title", [self] { static_cast<GtkHost*>(self)->follow_title(); });
                     }),
                     this);
    webkit_web_view_load_uri(view_, start_uri().c_str());
    trace_point("page requested");

    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", w.dark_theme ? TRUE : FALSE, nullptr);
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    // The configured size and least size, both within the work area of the monitor the window
    // opens on (the screen less the panels, in the toolkit's logical pixels, as sizes are given):
    // a small screen, or a large scale, shows the whole window rather than the least size.
    int width = w.width, height = w.height, min_width = w.min_width, min_height = w.min_height;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        min_width = std::min(min_width, area.width);
        min_height = std::min(min_height, area.height);
        width = std::max(std::min(width, area.width), min_width);
        height = std::max(std::min(height, area.height), min_height);
    }
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), w.decorated);
    gtk_window_set_deletable(GTK_WINDOW(window_), w.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window_), w.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), w.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), w.focusable);
    if (w.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);

    // The installed icon, by the application's id from the icon theme (the window's dialogs take
    // it too); the picture built in only where the theme has none.
    const std::string& icon = context_.config.identifier;
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon.c_str())) {
        gtk_window_set_default_icon_name(icon.c_str());
        gtk_window_set_icon_name(GTK_WINDOW(window_), icon.c_str());
    } else if (g_autoptr(GdkPixbuf) pixbuf = builtin_icon()) {
        gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    }  // a failed icon leaves the window without one

    // Closing the window (its button, Alt+F4, Ctrl+W, Ctrl+Q) asks the page first whether it holds
    // work that closing would lose; then the user chooses. A page that does not answer holds nothing.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         return guarded("closing", [self]() -> gboolean {
                             return static_cast<GtkHost*>(self)->hold_closing();
                         });
                     }),
                     this);

    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    if (!listen_error_.empty()) {
        const std::string text = "Files opened while Quorvel runs cannot reach this window (" + listen_error_ +
                                 " in its data folder): each opens a window of its own, which keeps nothing.";
        show_notice(GTK_MESSAGE_WARNING, text.c_str());
    }

    accel_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    // The application runs as long as its window. Once it has gone, later starts wait for the
    // data folder's lock rather than hand their files to a program that is ending.
    gtk_application_add_window(app_, GTK_WINDOW(window_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* host = static_cast<GtkHost*>(self);
                         host->window_gone_ = true;
                         host->handovers_.reset();
                         host->lock_.stop_listening();
                     }),
                     this);

    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// The picture built in for the icon (a new reference), for where the icon theme has none (a
// program run from its build tree); nothing when it cannot be decoded.
GdkPixbuf* GtkHost::builtin_icon() const {
    if (!context_.default_window_icon) return nullptr;
    const auto& png = context_.default_window_icon->png;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    const bool read = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    if (!gdk_pixbuf_loader_close(loader, nullptr) || !read) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

// The page comes back by a reload (its autosave restores the session) and the user is told; a
// page whose process ends again while it comes back, or within a minute of having come back, is
// left alone, and the user is told so. The minute counts from the reloaded page's load, however
// long that took: a page that ends during each of its slow loads is not reloaded for ever.
void GtkHost::page_process_ended(WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    printing_ = false;
    const bool dialogs_closed = close_page_dialogs();
    if (dialogs_closed) std::fprintf(stderr, "quorvel: the page's open dialog was closed with it; nothing came of it\n");
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "stopped";
    const gint64 now = g_get_monotonic_time();
    if (reloading_ || (reloaded_at_ && now - reloaded_at_ < 60 * G_USEC_PER_SEC)) {
        std::fprintf(stderr, "quorvel: the page's process %s again at once; not reloading\n", why);
        show_notice(GTK_MESSAGE_ERROR,
                    "The page stopped again right after it was reloaded, so Quorvel leaves it stopped. Your work up to "
                    "its last autosave is kept: close Quorvel and open it again.");
        return;
    }
    std::fprintf(stderr, "quorvel: the page's process %s; reloading\n", why);
    reloading_ = true;
    reload_after_ = document_.load();
    show_notice(GTK_MESSAGE_WARNING,
                dialogs_closed ? "The page stopped unexpectedly and was reloaded; your work was restored from its last "
                                 "autosave. Its open dialog was closed with it, and nothing was saved or opened from it."
                               : "The page stopped unexpectedly and was reloaded; your work was restored from its last autosave.");
    webkit_web_view_load_uri(view_, start_uri().c_str());
}

// Whether the window stays while the page is asked what closing would lose (its function
// unsavedWork() gives a sentence, or nothing; a promise of it while the session's write to the
// data folder lands). Asked again before the page has answered, the window closes; while the
// user is asked, it stays.
bool GtkHost::hold_closing() {
    if (closing_ == Closing::AskingUser) return true;
    if (closing_ == Closing::AskingPage || !on_origin(webkit_web_view_get_uri(view_)) ||
        !webkit_web_view_get_is_web_process_responsive(view_))
        return false;
    closing_ = Closing::AskingPage;
    ask_page("return typeof unsavedWork === 'function' ? Promise.resolve(unsavedWork()).then(t => String(t || '')) : '';",
             [this](std::optional<std::string> text) {
                 if (text && !text->empty()) ask_before_closing(*text);
                 else gtk_widget_destroy(window_);
             });
    return true;
}

// The page holds work that closing would lose (`loses` says what): the user chooses to close
// without it, to keep editing, or to save it (the page's saveUnsavedWork()) and close, which
// closes only once the page says it is saved (else the page says why, and the window stays).
void GtkHost::ask_before_closing(const std::string& loses) {
    closing_ = Closing::AskingUser;
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Save the changes before closing?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", loses.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Unsaved Changes");
    constexpr int kSave = 1;
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Close Without Saving", GTK_RESPONSE_REJECT, "_Keep Editing",
                           GTK_RESPONSE_CANCEL, "_Save", kSave, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kSave);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer self) {
                         guarded("closing", [&] {
                             auto* host = static_cast<GtkHost*>(self);
                             gtk_widget_destroy(GTK_WIDGET(d));
                             if (response == GTK_RESPONSE_REJECT) {
                                 gtk_widget_destroy(host->window_);
                             } else if (response == kSave) {
                                 host->ask_page("return typeof saveUnsavedWork === 'function' ? Promise.resolve(saveUnsavedWork()).then(String) : '';",
                                                [host](std::optional<std::string> saved) {
                                                    if (saved == "saved") gtk_widget_destroy(host->window_);
                                                    else host->closing_ = Closing::No;
                                                });
                             } else {
                                 host->closing_ = Closing::No;
                             }
                         });
                     }),
                     this);
    gtk_widget_show(dialog);
}

// The session's name as the page's title gives it ("NAME — Quorvel"); empty while it has none.
std::string GtkHost::session_name() const {
    const char* page = on_origin(webkit_web_view_get_uri(view_)) ? webkit_web_view_get_title(view_) : nullptr;
    std::string title = page ? page : "";
    const std::string tail = " \xe2\x80\x94 " + main_settings().title;  // " — Quorvel"
    if (title.size() <= tail.size() || title.compare(title.size() - tail.size(), tail.size(), tail) != 0) return "";
    return title.substr(0, title.size() - tail.size());
}

void GtkHost::follow_title() {
    // The page's title names the printout while it prints; the window keeps the session's.
    const char* page = webkit_web_view_get_title(view_);
    if (!printed_title_.empty() && page && printed_title_ == page) return;
    const std::string name = session_name();
    const std::string title = name.empty() ? main_settings().title : name + " \xe2\x80\x94 " + main_settings().title;
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

// A line above the page, with a button that closes it.
void GtkHost::show_notice(GtkMessageType type, const char* text) {
    if (!notice_) {
        notice_ = gtk_info_bar_new();
        gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice_), TRUE);
        notice_label_ = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(notice_label_), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_))), notice_label_);
        g_signal_connect(notice_, "response", G_CALLBACK(gtk_widget_hide), nullptr);
        gtk_box_pack_start(GTK_BOX(box_), notice_, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box_), notice_, menubar_ ? 1 : 0);
    }
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_), type);
    gtk_label_set_text(GTK_LABEL(notice_label_), text);
    gtk_widget_show_all(notice_);
}


// --- navigation -----------------------------------------------------------------------------

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string u = uri ? uri : "";
        // The window stays on the host's origin; the page's own srcdoc frames and blobs of its
        // own origin may load (a top-level document can never be about:srcdoc).
        const bool own_blob = u.rfind("blob:", 0) == 0 && host->on_origin(u.c_str() + 5);
        const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        if ((own_blob || u.rfind("data:", 0) == 0) && link) {
            // A link to a blob or a data address is followed only to have it stored (a browser
            // download), so that is what it becomes. Left to the engine, a link whose download
            // name holds a line break would show the blob in place of the page instead.
            webkit_policy_decision_download(decision);
        } else if (host->on_origin(uri) || u == "about:srcdoc" || own_blob) {
            webkit_policy_decision_use(decision);
        } else {
            std::fprintf(stderr, "quorvel: navigation to %s refused\n", u.c_str());
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    return FALSE;
}

void GtkHost::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    static const char* const kLoadEvents[] = {"load started", "load redirected", "load committed", "load finished"};
    if (event != WEBKIT_LOAD_FINISHED) trace_point(kLoadEvents[event]);
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document: the listeners of the old one are gone.
        const uint64_t document = ++host->document_;
        host->close_page_dialogs();
        host->channel_->events().forget(host->main_settings().label, document);
        // The new page hears of storage that no longer lasts, too.
        if (host->storage_ && !host->storage_->persistent()) host->tell_storage();
        if (!host->on_origin(webkit_web_view_get_uri(view))) webkit_web_view_load_uri(view, host->start_uri().c_str());
    } else if (event == WEBKIT_LOAD_FINISHED) {
        trace_point("load finished");
        if (tracing()) {
            host->ask_page(kFirstContentAgo, [](std::optional<std::string> ago) {
                if (ago) trace_point("first content", std::strtod(ago->c_str(), nullptr));
            });
        }
        if (host->reloading_ && host->document_.load() > host->reload_after_) {
            host->reloading_ = false;
            host->reloaded_at_ = g_get_monotonic_time();
        }
        if (host->opening_script_) {
            webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                                      host->opening_script_);
            webkit_user_script_unref(host->opening_script_);
            host->opening_script_ = nullptr;
        }
        host->hooks_.after_load();
    }
}

// --- keys -----------------------------------------------------------------------------------

gboolean GtkHost::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
    GtkWindow* window = GTK_WINDOW(widget);
    // A few menu keys come first (the engine's editing bindings would take them).
    const guint key = gdk_keyval_to_lower(event->keyval);
    for (const auto& k : static_cast<GtkHost*>(self)->keys_before_page_)
        if (k.key == key && (event->state & k.mods) == k.mods && gtk_window_activate_key(window, event)) return TRUE;
    // The focused web view first, so that text fields and the page's own shortcuts keep their
    // keys; what it leaves alone goes to the menu's accelerators and mnemonics.
    // The web view answers asynchronously: a key its page leaves alone comes back here once
    // more, and the web view lets it pass the second time.
    if (!gtk_window_propagate_key_event(window, event) && !gtk_window_activate_key(window, event))
        gtk_bindings_activate_event(G_OBJECT(window), event);
    // Never fall through to the window's own handler: it would hand the key to the web view
    // again, which would send it to the page again, without end.
    return TRUE;
}

}  // namespace quorvel
