// The page's downloads: only what the page made, placed beside the user's other downloads under a
// name that replaces nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "framework/gtk/gtk_host.h"
#include "framework/json.h"
#include "plugins/safe_files.h"

namespace quorvel {

// --- downloads ------------------------------------------------------------------------------

namespace {

// The user's download folder: $XDG_DOWNLOAD_DIR, else ~/Downloads.
std::string download_folder() { return env_or("XDG_DOWNLOAD_DIR", home_folder() + "/Downloads"); }

// One download of the page. The engine writes into a private folder of ours inside the
// download folder; when it has finished, the file is moved beside the user's other downloads
// under a name that replaces nothing.
struct PageDownload {
    GtkHost* host = nullptr;
    std::string name;          // the safe name the user will see
    std::string folder;        // the download folder
    std::string staging;       // our private folder inside it (its entry name)
    std::string error;         // set when the download failed
    bool ended = false;

    void discard_staging() {
        if (staging.empty()) return;
        auto dir = open_folder(folder);
        if (!dir) return;
        if (auto inner = open_folder(folder + "/" + staging)) ::unlinkat(inner.value->get(), name.c_str(), 0);
        ::unlinkat(dir.value->get(), staging.c_str(), AT_REMOVEDIR);
        staging.clear();
    }
};

}  // namespace

void GtkHost::download_ended(const std::string& name, bool ok, const std::string& error) {
    Json payload = Json::object();
    payload.set("name", Json(name));
    payload.set("ok", Json(ok));
    if (!ok) payload.set("error", Json(error));
    channel_->events().emit("download", payload.dump());
}

void GtkHost::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    std::string u = uri ? uri : "";
    // Only what the page itself made: blobs of its own origin and data addresses, from our view.
    const bool own = (u.rfind("blob:", 0) == 0 && host->on_origin(u.c_str() + 5)) || u.rfind("data:", 0) == 0;
    if (!own || webkit_download_get_web_view(download) != host->view_) {
        std::fprintf(stderr, "quorvel: download of %.200s refused\n", u.c_str());
        webkit_download_cancel(download);
        return;
    }
    auto* d = new PageDownload();
    d->host = host;
    g_object_set_data_full(G_OBJECT(download), "quorvel-download", d, [](gpointer p) {
        auto* d = static_cast<PageDownload*>(p);
        d->discard_staging();
        delete d;
    });
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* dl, const gchar* suggested, gpointer p) -> gboolean {
                         return guarded("download", [&]() -> gboolean {
                             auto* d = static_cast<PageDownload*>(p);
                             d->name = safe_entry_name(suggested ? suggested : "");
                             d->folder = download_folder();
                             auto dir = open_folder(d->folder, true);
                             if (!dir) {
                                 d->error = dir.error;
                                 webkit_download_cancel(dl);
                                 return TRUE;
                             }
                             for (int attempt = 0; attempt < 8 && d->staging.empty(); ++attempt) {
                                 gchar* tmpl = g_strdup_printf(".quorvel-download-%08x", g_random_int());
                                 if (::mkdirat(dir.value->get(), tmpl, 0700) == 0) d->staging = tmpl;
                                 g_free(tmpl);
                             }
                             if (d->staging.empty()) {
                                 d->error = "cannot write in " + d->folder;
                                 webkit_download_cancel(dl);
                                 return TRUE;
                             }
                             std::string dest = d->folder + "/" + d->staging + "/" + d->name;
                             gchar* dest_uri = g_filename_to_uri(dest.c_str(), nullptr, nullptr);
                             webkit_download_set_destination(dl, dest_uri ? dest_uri : dest.c_str());
                             g_free(dest_uri);
                             return TRUE;
                         });
                     }),
                     d);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer p) {
                         guarded("download", [&] {
                             auto* d = static_cast<PageDownload*>(p);
                             if (d->error.empty()) d->error = error && error->message ? error->message : "download failed";
                         });
                     }),
                     d);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer p) {
                         guarded("download", [&] {
                             auto* d = static_cast<PageDownload*>(p);
                             if (d->ended) return;
                             d->ended = true;
                             d->host->hooks_.maybe_throw("download");
                             std::string final_name = d->name.empty() ? "download" : d->name;
                             if (d->error.empty()) {
                                 auto dir = open_folder(d->folder);
                                 auto inner = dir ? open_folder(d->folder + "/" + d->staging) : Outcome<Fd>::fail(dir.error);
                                 if (!inner) {
                                     d->error = inner.error;
                                 } else {
                                     auto placed = move_without_replacing(inner.value->get(), d->name, dir.value->get(), d->name);
                                     if (placed) final_name = *placed.value;
                                     else d->error = placed.error;
                                 }
                             }
                             d->discard_staging();
                             d->host->download_ended(final_name, d->error.empty(), d->error);
                         });
                     }),
                     d);
}

}  // namespace quorvel
