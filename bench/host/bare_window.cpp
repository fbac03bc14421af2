// The floor for the host's start-up: a bare GTK 3 window with one WebKitGTK view, hardware
// acceleration off, loading the address given on the command line (the built page as a file, or
// about:blank). It reports its start-up milestones on standard error in the same form and under
// the same names as the host (QUORVEL_REPORT_LOAD, the host's own trace_point), so that the two
// compare phase by phase, up to the first content on screen.
//
// With QUORVEL_BENCH_PROBE set, a script runs before the page's own and, three frames after the
// load event, reports the page's timings measured inside the engine as one line of JSON
// ("quorvel: page report {...}"): the navigation timing, the user timing marks and measures the
// page made, its first contentful paint, and when the stage canvas was first painted.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "context/host_context.h"
#include "framework/trace.h"

using quorvel::trace_point;

// After the load event, when the page's first content was painted (as the host asks it).
static void report_first_content(WebKitWebView* view) {
    webkit_web_view_call_async_javascript_function(
        view, quorvel::kFirstContentAgo, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* v, GAsyncResult* result, gpointer) {
            g_autoptr(JSCValue) ago = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), result, nullptr);
            if (ago && jsc_value_is_string(ago)) {
                g_autofree char* text = jsc_value_to_string(ago);
                trace_point("first content", std::strtod(text, nullptr));
            }
        },
        nullptr);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) trace_point("load started");
    if (event == WEBKIT_LOAD_COMMITTED) trace_point("load committed");
    if (event == WEBKIT_LOAD_FINISHED) {
        trace_point("load finished");
        if (quorvel::tracing()) report_first_content(view);
    }
}

static const char kProbe[] = R"JS(
(function () {
  var s = { firstPaintAt: null, firstPaintFrame: null, frames: 0, loadAt: null };
  var fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function () {
    if (s.firstPaintAt === null && this.canvas && this.canvas.id === 'stage3d') {
      s.firstPaintAt = performance.now();
      s.firstPaintFrame = s.loadAt === null ? 0 : s.frames;
    }
    return fill.apply(this, arguments);
  };
  addEventListener('load', function () {
    s.loadAt = performance.now();
    var tick = function () {
      s.frames++;
      if (s.frames < 3) { requestAnimationFrame(tick); return; }
      var n = performance.getEntriesByType('navigation')[0] || {};
      var out = { responseEnd: n.responseEnd, domInteractive: n.domInteractive,
        dclStart: n.domContentLoadedEventStart, dclEnd: n.domContentLoadedEventEnd,
        loadStart: n.loadEventStart, loadAt: s.loadAt, firstPaintAt: s.firstPaintAt,
        contentfulPaint: (performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime,
        firstPaintFrame: s.firstPaintFrame, marks: {} };
      performance.getEntriesByType('mark').forEach(function (m) { out.marks[m.name] = m.startTime; });
      performance.getEntriesByType('measure').forEach(function (m) { out.marks[m.name] = m.duration; });
      window.webkit.messageHandlers.benchReport.postMessage(JSON.stringify(out));
    };
    requestAnimationFrame(tick);
  });
})();
)JS";

static void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::fprintf(stderr, "quorvel: page report %s\n", text ? text : "{}");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_window URI\n");
        return 2;
    }
    trace_point("start-up");
    gtk_init(&argc, &argv);
    trace_point("toolkit ready");
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), "quorvel-bare-window", nullptr);
    g_autoptr(WebKitWebsiteDataManager) manager =
        webkit_website_data_manager_new("base-data-directory", data_dir, nullptr);
    g_autoptr(WebKitWebContext) context = webkit_web_context_new_with_website_data_manager(manager);
    trace_point("web context ready");
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_autoptr(WebKitUserContentManager) ucm = webkit_user_content_manager_new();
    if (std::getenv("QUORVEL_BENCH_PROBE")) {
        webkit_user_content_manager_register_script_message_handler(ucm, "benchReport");
        g_signal_connect(ucm, "script-message-received::benchReport", G_CALLBACK(on_report), nullptr);
        WebKitUserScript* probe = webkit_user_script_new(kProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, probe);
        webkit_user_script_unref(probe);
    }
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "user-content-manager", ucm, nullptr));
    g_object_unref(settings);
    trace_point("web view created");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The program's own window size: a page laid out on fewer pixels is no floor for it.
    const quorvel::WindowSettings size;
    gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_widget_show_all(window);
    trace_point("window shown");
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    trace_point("page requested");
    gtk_main();
    return 0;
}
