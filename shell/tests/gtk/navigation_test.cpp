// The web view stays on the own origin: nothing the page does takes it, a frame or a new window elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "automated_application.hpp"
#include "core/app_config.hpp"

namespace corvina::testing {
namespace {

TEST(Navigation, GoesNowhereButTheOwnOrigin) {
    auto& application = automated_application();
    const auto attempts = in_page(R"js(
        const [frameAddress, popupAddress, linkAddress, awayAddress] = arguments;
        window.stateThatMustSurvive = 'kept';
        const frame = document.createElement('iframe');
        frame.style.display = 'none';  // loads all the same, without changing the page's layout
        frame.src = frameAddress;
        document.body.append(frame);
        const popup = window.open(popupAddress);
        const link = document.createElement('a');
        link.href = linkAddress;
        link.target = '_blank';
        document.body.append(link);
        link.click();
        location.href = awayAddress;
        location.href = 'file:///etc/hostname';  // what a file dropped outside the drop zone would open
        return {popupOpened: popup !== null};
    )js",
                                  {application.server.address("/frame"), application.server.address("/popup"),
                                   application.server.address("/link"), application.server.address("/away")});
    EXPECT_EQ(attempts["popupOpened"], false);

    // A refusal is silent. The web view decides navigations in the order the page starts them, so once a frame
    // of the own origin started after them has loaded, every attempt above has been decided.
    const auto marker = in_page(R"js(
        const frame = document.createElement('iframe');
        frame.style.display = 'none';
        const loaded = new Promise((resolve) => { frame.onload = () => resolve('loaded'); });
        frame.src = arguments[0];
        document.body.append(frame);
        return await Promise.race([loaded, new Promise((resolve) => setTimeout(() => resolve('timed out'), 10000))]);
    )js",
                                {std::string(own_origin) + "/index.html?after-the-attempts"});
    EXPECT_EQ(marker, "loaded");
    const auto after = in_page("return {href: location.href, state: window.stateThatMustSurvive};");
    EXPECT_EQ(after["href"], std::string(own_origin) + "/index.html");
    EXPECT_EQ(after["state"], "kept");
    for (const char* path : {"/frame", "/popup", "/link", "/away"}) {
        EXPECT_FALSE(application.server.received(path)) << path << " was requested";
    }
}

} // namespace
} // namespace corvina::testing
