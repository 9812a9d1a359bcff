#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

namespace corvina::gtk {

// Whether the context's web processes (the page's script and its audio decoding) can run in WebKit's
// bubblewrap sandbox on this system: bubblewrap and the D-Bus proxy installed, namespaces allowed (tried by
// running bubblewrap once). The try starts before the toolkit does and runs beside its start; only its verdict
// is waited for, right before the context starts its first web process.
class SandboxCheck {
public:
    // Looks for the sandbox's parts and, when they are all there, starts bubblewrap without waiting for it.
    static SandboxCheck start();
    SandboxCheck(SandboxCheck&&) noexcept;
    SandboxCheck& operator=(SandboxCheck&&) noexcept;
    ~SandboxCheck();  // waits for a try whose verdict nobody asked for

    // Waits for the try's end and confines the context's web processes when it passed; otherwise they run
    // unconfined and the answer is the notice that tells the user so and why. Must run before the context starts
    // any web process.
    std::optional<std::string> confine_web_processes(WebKitWebContext* context);

private:
    class Try;  // bubblewrap, running
    SandboxCheck(std::optional<std::string> missing_part, std::unique_ptr<Try> running);
    std::optional<std::string> obstacle();

    std::optional<std::string> m_missing_part;
    std::unique_ptr<Try> m_try;
};

} // namespace corvina::gtk
