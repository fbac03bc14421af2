#include "framework/gtk/test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>

#include "framework/gtk/guarded.h"

namespace quorvel {

namespace {

// The variable's text under automation; nothing otherwise or when it is unset.
const char* test_variable(bool automation, const char* name) { return automation ? std::getenv(name) : nullptr; }

}  // namespace

void TestHooks::allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> view) const {
    if (!automation_) return;
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect_data(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, "quorvel");
            webkit_application_info_set_version(info, 1, 0, 0);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                                 return (*static_cast<std::function<WebKitWebView*()>*>(p))();
                             }),
                             p);
        }),
        new std::function<WebKitWebView*()>(std::move(view)),
        [](gpointer p, GClosure*) { delete static_cast<std::function<WebKitWebView*()>*>(p); }, GConnectFlags(0));
}

void TestHooks::adjust(WebKitSettings* settings) const {
    if (automation_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

bool TestHooks::answer_dialog(const std::function<void(DialogOutcome)>& done) const {
    const char* file = test_variable(automation_, "QUORVEL_TEST_DIALOG_ANSWER");
    if (!file || !*file) return false;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    DialogOutcome o;
    if (line.rfind("error:", 0) == 0) o.error = line.substr(6);
    else if (!line.empty()) o.paths.push_back(line);
    auto* cb = new std::function<void()>([done, o]() { done(o); });
    g_idle_add(
        [](gpointer p) -> gboolean {
            auto* f = static_cast<std::function<void()>*>(p);
            guarded("dialog answer", [f] { (*f)(); });
            delete f;
            return G_SOURCE_REMOVE;
        },
        cb);
    return true;
}

std::optional<bool> TestHooks::log_opened(const std::string& uri) const {
    const char* log = test_variable(automation_, "QUORVEL_TEST_OPENER_LOG");
    if (!log || !*log) return std::nullopt;
    std::ofstream out(log, std::ios::app);
    out << uri << "\n";
    return bool(out);
}

std::string TestHooks::print_target() const {
    const char* target = test_variable(automation_, "QUORVEL_TEST_PRINT_TO");
    return target ? target : "";
}

void TestHooks::route_window_print(WebKitUserContentManager* ucm, std::vector<std::string>& scripts,
                                   std::function<void()> print) const {
    if (print_target().empty()) return;
    webkit_user_content_manager_register_script_message_handler(ucm, "quorvelTestPrint");
    g_signal_connect_data(ucm, "script-message-received::quorvelTestPrint",
                          G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer p) {
                              (*static_cast<std::function<void()>*>(p))();
                          }),
                          new std::function<void()>(std::move(print)),
                          [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); },
                          GConnectFlags(0));
    scripts.push_back("window.print = function () { window.webkit.messageHandlers.quorvelTestPrint.postMessage(''); };");
}

void TestHooks::printed(const std::string& target, const std::string& error) {
    // Written beside it and renamed into place: the marker appears whole.
    const std::string marker = target + ".done";
    const std::string part = marker + ".part";
    std::ofstream(part) << (error.empty() ? "ok" : error);
    std::rename(part.c_str(), marker.c_str());
}

std::function<std::optional<uint64_t>()> TestHooks::free_space() const {
    const char* fake = test_variable(automation_, "QUORVEL_TEST_FREE_SPACE");
    if (!fake || !*fake) return {};
    std::string file = fake;
    return [file]() -> std::optional<uint64_t> {
        std::ifstream in(file);
        unsigned long long n = 0;
        if (!(in >> n)) return std::nullopt;
        return uint64_t(n);
    };
}

void TestHooks::maybe_throw(const char* where) const {
    const char* in = test_variable(automation_, "QUORVEL_TEST_THROW_IN");
    if (in && std::strcmp(in, where) == 0) throw std::runtime_error(std::string("test failure in ") + where);
}

void TestHooks::after_load() const {
    if (test_variable(automation_, "QUORVEL_TEST_THROW_AFTER_LOAD"))
        g_idle_add([](gpointer) -> gboolean { throw std::bad_alloc(); }, nullptr);
}

}  // namespace quorvel
