// How the page reaches the host: the custom scheme that serves its files, and the transport of the
// command channel (the web view's message handler) with the events that go back.
#include <libsoup/soup.h>

#include "framework/gtk/gtk_host.h"
#include "framework/json.h"
#include "framework/trace.h"

namespace quorvel {

// --- the custom scheme ----------------------------------------------------------------------

namespace {

struct SchemeTask {
    GtkHost* host;
    std::string uri;
    HttpResponse response;
};

}  // namespace

void GtkHost::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    trace_point(webkit_uri_scheme_request_get_uri(request));
    // The asset is resolved and decoded on a worker thread; the answer goes out on this one.
    auto* task_data = new SchemeTask{host, webkit_uri_scheme_request_get_uri(request), {}};
    GTask* task = g_task_new(request, nullptr,
                             [](GObject* source, GAsyncResult* result, gpointer) {
                                 auto* req = WEBKIT_URI_SCHEME_REQUEST(source);
                                 auto* d = static_cast<SchemeTask*>(g_task_get_task_data(G_TASK(result)));
                                 HttpResponse& r = d->response;
                                 auto* body = new std::vector<uint8_t>(std::move(r.body));
                                 GBytes* bytes = g_bytes_new_with_free_func(
                                     body->data(), body->size(),
                                     [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
                                 GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
                                 WebKitURISchemeResponse* resp =
                                     webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
                                 webkit_uri_scheme_response_set_status(resp, guint(r.status),
                                                                       r.status == 200 ? "OK" : "Internal Server Error");
                                 SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                                 for (const auto& [k, v] : r.headers) {
                                     soup_message_headers_append(headers, k.c_str(), v.c_str());
                                     if (k == "Content-Type") webkit_uri_scheme_response_set_content_type(resp, v.c_str());
                                 }
                                 webkit_uri_scheme_response_set_http_headers(resp, headers);
                                 webkit_uri_scheme_request_finish_with_response(req, resp);
                                 g_object_unref(resp);
                                 g_object_unref(stream);
                                 g_bytes_unref(bytes);
                             },
                             nullptr);
    g_task_set_task_data(task, task_data, [](gpointer p) { delete static_cast<SchemeTask*>(p); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* d = static_cast<SchemeTask*>(data);
        d->response = serve_request(d->uri, *d->host->context_.assets, d->host->serve_);
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

// --- the command channel --------------------------------------------------------------------

// Answers larger than this are made in a script context of their own (below).
constexpr size_t kOwnContextAnswerBytes = 1024 * 1024;

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
    return guarded("page call", [&]() -> gboolean {
        auto* host = static_cast<GtkHost*>(self);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        webkit_script_message_reply_ref(reply);
        auto pending = std::make_shared<bool>(true);
        // The answer goes back on the main thread, once.
        Reply answer = [reply, js, pending](CallResult r) {
            // The answer's text is made here, on the thread that answers.
            Json out = Json::object();
            out.set("ok", Json(r.ok));
            if (r.ok) out.set("value", std::move(r.value));
            else out.set("error", Json(r.error));
            on_main([reply, js, pending, text = out.dump()]() {
                if (!*pending) return;
                *pending = false;
                // A large answer (a file read whole) is made in a script context of its own, gone
                // as soon as the answer is sent: made in the channel's, its text would stay in the
                // program's memory until that context's collector ran, which may be never (a
                // refused 60 MB file left the program 160 MB larger, and more after a second).
                JSCContext* own = text.size() > kOwnContextAnswerBytes ? jsc_context_new() : nullptr;
                JSCValue* v = jsc_value_new_string(own ? own : js, text.c_str());
                webkit_script_message_reply_return_value(reply, v);
                g_object_unref(v);
                if (own) g_object_unref(own);
                webkit_script_message_reply_unref(reply);
                g_object_unref(js);
            });
        };

        // The key and the size in bytes are read inside the engine: a call with a wrong key or too
        // large is refused before any of it is copied out.
        if (!jsc_value_is_string(value)) {
            answer(CallResult::failure("malformed call"));
            return TRUE;
        }
        static const char kMeasure[] =
            "(function (s, head, limit) {"
            // UTF-8 bytes: one to three per UTF-16 unit (a surrogate pair makes four); counted
            // only where the units alone cannot tell, and no further than the limit.
            "  var bytes = s.length;"
            "  if (s.length * 3 > limit) {"
            "    bytes = 0;"
            "    for (var i = 0; i < s.length && bytes <= limit; i++) {"
            "      var c = s.charCodeAt(i);"
            "      bytes += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c < 0xE000) ? 2 : 3;"
            "    }"
            "  }"
            "  return [s.substring(0, head), bytes];"
            "})";
        g_autoptr(JSCValue) measure = jsc_context_evaluate(js, kMeasure, -1);
        g_autoptr(JSCValue) measured =
            jsc_value_function_call(measure, JSC_TYPE_VALUE, value, G_TYPE_DOUBLE, double(kCallHeadBytes), G_TYPE_DOUBLE,
                                    double(kMaxCallBytes), G_TYPE_NONE);
        if (!measured || !jsc_value_is_array(measured)) {
            answer(CallResult::failure("malformed call"));
            return TRUE;
        }
        g_autoptr(JSCValue) head_value = jsc_value_object_get_property_at_index(measured, 0);
        g_autoptr(JSCValue) bytes_value = jsc_value_object_get_property_at_index(measured, 1);
        g_autofree char* head = jsc_value_to_string(head_value);
        std::string refusal = refuse_call(head ? head : "", uint64_t(jsc_value_to_double(bytes_value)),
                                          host->channel_->invoke_key());
        if (!refusal.empty()) {
            answer(CallResult::failure(refusal));
            return TRUE;
        }
        g_autofree char* text = jsc_value_to_string(value);
        std::string message = text ? text : "";

        // Who calls is the host's knowledge, never the message's: the window and web view that
        // carry the content manager, the address of the document they show and which document
        // that is. Only documents of the host's own origin hold the invoke key.
        const char* uri = webkit_web_view_get_uri(host->view_);
        CallOrigin caller{host->main_settings().label, host->main_settings().label, uri ? uri : "",
                          host->document_.load()};
        CommandChannel* channel = host->channel_.get();
        bool queued = host->workers_->submit([channel, message = std::move(message), caller, answer]() {
            try {
                channel->handle(message, caller, answer);
            } catch (const std::exception& e) {
                answer(CallResult::failure(std::string("the host could not answer: ") + e.what()));
            }
        });
        if (!queued) answer(CallResult::failure("the host is busy: too many calls are waiting"));
        return TRUE;
    });
}

bool GtkHost::emit(const std::string& event, const std::string& payload_json, std::string* error) {
    if (!valid_event_name(event)) {
        if (error) *error = "invalid event name";
        return false;
    }
    channel_->events().emit(event, payload_json);
    return true;
}

void GtkHost::deliver_event(const std::string& webview_label, int handler, const std::string& event_json) {
    on_main([this, webview_label, handler, event_json]() {
        if (webview_label != main_settings().label || !on_origin(webkit_web_view_get_uri(view_))) return;
        std::string script = "window.__QUORVEL_INTERNALS__ && window.__QUORVEL_INTERNALS__.deliver(" +
                             std::to_string(handler) + ", " + event_json + ");";
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace quorvel
