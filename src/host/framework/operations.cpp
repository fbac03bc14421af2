#include "framework/operations.h"

#include <optional>

#include "framework/app.h"
#include "framework/events.h"
#include "framework/platform.h"

namespace quorvel {

// The handlers of the modules in src/host/plugins/, each defined in its module's file.
void dialog_save(OperationEnv& env, const Call& call, Reply reply);
void dialog_open(OperationEnv& env, const Call& call, Reply reply);
void fs_write_file(OperationEnv& env, const Call& call, Reply reply);
void fs_write_folder(OperationEnv& env, const Call& call, Reply reply);
void fs_read_text_file(OperationEnv& env, const Call& call, Reply reply);
void opener_open_url(OperationEnv& env, const Call& call, Reply reply);
void session_keep(OperationEnv& env, const Call& call, Reply reply);

namespace {

// A listener of one host event ("menu", "open-file", "download", "storage") in the calling web
// view; the reply is the page's handler number.
void event_listen(OperationEnv& env, const Call& call, Reply reply) {
    const Json& event = call.args["event"];
    if (!event.is_string() || !valid_event_name(event.as_string())) return reply(CallResult::failure("invalid event name"));
    if (!call.args["handler"].is_number()) return reply(CallResult::failure("missing handler"));
    int handler = int(call.args["handler"].as_number());
    env.events.listen(call.caller.webview_label, event.as_string(), handler, call.caller.document);
    reply(CallResult::success(Json(handler)));
}

// Prints the page as it is, or as one of the application's own documents (only those have a name),
// on the paper the page names, if it names one.
void webview_print(OperationEnv& env, const Call& call, Reply reply) {
    const Json& name = call.args["document"];
    std::optional<PrintDocument> document = name.is_null() ? std::optional<PrintDocument>(PrintDocument{})
                                            : name.is_string() ? print_document_named(name.as_string())
                                                               : std::nullopt;
    if (!document) return reply(CallResult::failure("not a document of this application: " + name.dump().substr(0, 100)));
    const Json& paper = call.args["paper"];
    if (paper.is_string() && paper.as_string() == "A4") document->paper = PrintPaper::A4;
    else if (paper.is_string() && paper.as_string() == "letter") document->paper = PrintPaper::Letter;
    else if (!paper.is_null()) return reply(CallResult::failure("not a paper: " + paper.dump().substr(0, 100)));
    env.platform.print_page(*document);
    reply(CallResult::success());
}

}  // namespace

// Add an operation here, with its handler (here, or in its module's file and declared above), and
// the function that calls it in the host's scripts (src/host/scripts/): the grant, the command
// channel and the host tests follow this table.
const std::vector<HostOperation>& host_operations() {
    static const std::vector<HostOperation> table = {
        {"event", "listen", event_listen},
        {"webview", "print", webview_print},
        {"dialog", "open", dialog_open},
        {"dialog", "save", dialog_save},
        {"fs", "write_file", fs_write_file},
        {"fs", "write_folder", fs_write_folder},
        {"fs", "read_text_file", fs_read_text_file},
        {"opener", "open_url", opener_open_url},
        {"session", "keep", session_keep},
    };
    return table;
}

const HostOperation* find_operation(std::string_view module, std::string_view operation) {
    for (const auto& op : host_operations())
        if (module == op.module && operation == op.operation) return &op;
    return nullptr;
}

}  // namespace quorvel
