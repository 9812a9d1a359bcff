// The GTK application: toolkit start-up, the event loop, and the main window it opens when ready, or the hand-over
// of this start to the window that runs already.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fontconfig_page_fonts.hpp"
#include "glib_handles.hpp"
#include "gtk_launch.hpp"
#include "gtk_main_window.hpp"
#include "gtk_notice.hpp"
#include "gtk_window_icon.hpp"
#include "platform/application.hpp"
#include "wkg_file_opener.hpp"
#include "wkg_page_view.hpp"
#include "wkg_sandbox.hpp"
#include "wkg_web_context.hpp"
#include "wkg_workarounds.hpp"

namespace corvina::gtk {
namespace {

class GtkShell final : public Application {
public:
    GtkShell(AppContext context, CommandDispatcher dispatcher, platform::Options options,
             GObjectPtr<GtkApplication> application, SandboxCheck sandbox_check,
             std::optional<std::string> font_alias_folder)
        : m_context(std::move(context)),
          m_dispatcher(std::move(dispatcher)),
          m_options(options),
          m_application(std::move(application)),
          m_sandbox_check(std::move(sandbox_check)),
          m_font_alias_folder(std::move(font_alias_folder)) {}

    Result<void> run() override {
        // Resolved here: a relative path names a file in this process's working directory, also when the
        // running window's process opens it.
        GObjectPtr<GFile> file;
        if (m_options.file_to_open) file = adopt(g_file_new_for_commandline_arg(m_options.file_to_open->c_str()));
        // The page first, before the session bus tells who shows the window: its processes and its request run
        // while this start registers and the toolkit builds the window. A start that hands over drops it unseen.
        keep_drawing_on_cpu();
        m_web_context = create_web_context(m_context.pages, m_options.allow_automation);
        if (m_font_alias_folder) {
            webkit_web_context_add_path_to_sandbox(m_web_context.get(), m_font_alias_folder->c_str(), TRUE);
        }
        auto unconfined_notice = m_sandbox_check.confine_web_processes(m_web_context.get());
        m_page = TRY(PageView::start(m_web_context.get(), m_context, m_dispatcher, m_options.allow_automation,
                                     [this](const std::string& text) { show_notice(text); }));
        auto launch = TRY(register_application(G_APPLICATION(m_application.get())));
        LaunchCommandLine command_line(file.get());
        if (launch == Launch::elsewhere) {
            // Hands the file, or the call to the front, to the window's process; nothing of a window is made here.
            const int status = g_application_run(G_APPLICATION(m_application.get()), command_line.count(),
                                                 command_line.arguments());
            if (status != 0) return Error{"the running Corvina did not take the request"};
            return {};
        }

        m_unconfined_notice = std::move(unconfined_notice);
        if (m_unconfined_notice) g_printerr("%s\n", m_unconfined_notice->c_str());
        // The page is always dark; the toolkit's own windows (the file chooser, notices) follow it. Set on
        // this process's settings only, so the desktop's theme choice for other programs stays as it is; set
        // once the page is loading, since loading the dark theme's style sheet need not delay it.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
        SignalConnection activate(m_application.get(), "activate", G_CALLBACK(on_activate), this);
        SignalConnection open(m_application.get(), "open", G_CALLBACK(on_open), this);
        g_application_run(G_APPLICATION(m_application.get()), command_line.count(), command_line.arguments());
        if (m_setup_error) return Error{*m_setup_error};
        return {};
    }

private:
    static void on_activate(GtkApplication*, gpointer self) { static_cast<GtkShell*>(self)->show_window(); }

    static void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
        static_cast<GtkShell*>(self)->open_files(files, count);
    }

    // Opens the window, or brings it to the front when it is open already (another start asked for it).
    void show_window() {
        if (m_main_window) {
            m_main_window->present();
            return;
        }
        auto window = open_main_window();
        if (!window) {
            m_setup_error = window.error();
            g_application_quit(G_APPLICATION(m_application.get()));
            return;
        }
        m_main_window = std::move(window).value();
        if (m_unconfined_notice) m_main_window->show_notice(*m_unconfined_notice);
    }

    // The page holds one reference: of several files (another program may send more), the first is opened.
    void open_files(GFile** files, gint count) {
        show_window();
        if (!m_main_window || count < 1) return;
        m_page->file_opener().open(files[0]);
    }

    void show_notice(const std::string& text) {
        if (m_main_window) m_main_window->show_notice(text);
    }

    Result<std::unique_ptr<MainWindow>> open_main_window() {
        TRY(install_default_window_icon(m_context.window_icon));
        return MainWindow::create(m_application.get(), m_context, m_web_context.get(), *m_page,
                                  m_options.allow_automation);
    }

    AppContext m_context;
    CommandDispatcher m_dispatcher;
    platform::Options m_options;
    GObjectPtr<GtkApplication> m_application;
    SandboxCheck m_sandbox_check;
    std::optional<std::string> m_font_alias_folder;  // where the web processes read their font aliases
    // Declared after the application and before the window: destroyed in the reverse order.
    GObjectPtr<WebKitWebContext> m_web_context;
    std::unique_ptr<PageView> m_page;
    std::unique_ptr<MainWindow> m_main_window;
    std::optional<std::string> m_setup_error;
    // Why the page runs outside its sandbox, when it does; the window says so from the start.
    std::optional<std::string> m_unconfined_notice;
};

Result<std::unique_ptr<Application>> build_gtk_application(AppContext context, CommandDispatcher dispatcher,
                                                           platform::Options options) {
    const std::string identifier(context.config.identifier);
    g_set_prgname(identifier.c_str());
    g_set_application_name(std::string(context.config.product_name).c_str());
    // Started first: bubblewrap tries the sandbox while the toolkit connects to the display and loads its theme.
    auto sandbox_check = SandboxCheck::start();
    GError* init_error = nullptr;
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &init_error)) {
        return Error{error_message(GErrorPtr(init_error), "cannot initialise GTK")};
    }
    // Both halves of the window class are the identifier, as the desktop entry's StartupWMClass expects;
    // set after the toolkit's start, which would otherwise derive a capitalised class from the program name.
    gdk_set_program_class(identifier.c_str());
    // After the toolkit's start and before the web context's threads: the environment can still change here.
    auto font_alias_folder = alias_passed_page_fonts(identifier);
    auto application = adopt(gtk_application_new(identifier.c_str(), application_flags(options.allow_automation)));
    return std::unique_ptr<Application>(
        std::make_unique<GtkShell>(std::move(context), std::move(dispatcher), options, std::move(application),
                                   std::move(sandbox_check), std::move(font_alias_folder)));
}

} // namespace
} // namespace corvina::gtk

namespace corvina::platform {

ApplicationBuilder application_builder(Options options) {
    return [options](AppContext context, CommandDispatcher dispatcher) {
        return gtk::build_gtk_application(std::move(context), std::move(dispatcher), options);
    };
}

} // namespace corvina::platform
