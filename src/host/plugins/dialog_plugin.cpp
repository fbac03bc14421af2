#include "context/host_context.h"
#include "framework/platform.h"
#include "plugins/path_scope.h"
#include "plugins/plugins.h"

namespace quorvel {

namespace {

std::vector<FileFilter> read_filters(const Json& filters) {
    std::vector<FileFilter> out;
    for (const auto& f : filters.items()) {
        FileFilter ff;
        ff.name = f["name"].is_string() ? f["name"].as_string() : "";
        for (const auto& e : f["extensions"].items())
            if (e.is_string()) ff.extensions.push_back(e.as_string());
        out.push_back(std::move(ff));
    }
    return out;
}

// What both dialogs are asked alike: the title, the path to start from and the file filters.
template <class Request>
void read_dialog_basics(const Json& a, Request& r) {
    r.title = a["title"].is_string() ? a["title"].as_string() : "";
    r.default_path = a["defaultPath"].is_string() ? a["defaultPath"].as_string() : "";
    r.filters = read_filters(a["filters"]);
}

}  // namespace

void dialog_save(OperationEnv& env, const Call& call, Reply reply) {
    const Json& a = call.args;
    SaveDialogRequest r;
    read_dialog_basics(a, r);
    PickedFileScope& picks = env.picks;
    env.platform.save_dialog(r, [&picks, reply](DialogOutcome o) {
        if (!o.error.empty()) return reply(CallResult::failure(o.error));
        if (o.paths.empty()) return reply(CallResult::success(Json()));
        // The pick joins the scope before the path reaches the page.
        picks.add_file(o.paths.front());
        reply(CallResult::success(Json(path_for_page(o.paths.front()))));
    });
}

void dialog_open(OperationEnv& env, const Call& call, Reply reply) {
    const Json& a = call.args;
    OpenDialogRequest r;
    read_dialog_basics(a, r);
    r.multiple = a["multiple"].as_bool(false);
    r.directory = a["directory"].as_bool(false);
    bool recursive = a["recursive"].as_bool(false);
    bool multiple = r.multiple;
    bool directory = r.directory;
    PickedFileScope& picks = env.picks;
    env.platform.open_dialog(r, [&picks, reply, multiple, directory, recursive](DialogOutcome o) {
        if (!o.error.empty()) return reply(CallResult::failure(o.error));
        if (o.paths.empty()) return reply(CallResult::success(Json()));
        for (const auto& p : o.paths) {
            if (directory) picks.add_folder(p, recursive);
            else picks.add_file(p);
        }
        if (!multiple) return reply(CallResult::success(Json(path_for_page(o.paths.front()))));
        Json list = Json::array();
        for (const auto& p : o.paths) list.push(Json(path_for_page(p)));
        reply(CallResult::success(list));
    });
}

}  // namespace quorvel
