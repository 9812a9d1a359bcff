#include "core/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvina {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

TEST(DefaultWindowIcon, IsTheSmallIconDecodedToRawRgba) {
    const auto icon = default_window_icon();
    ASSERT_EQ(icon.size(), 4096u);

    // Decode the PNG here with another decoder than the build tool's, and compare pixel by pixel.
    GError* error = nullptr;
    const std::unique_ptr<GdkPixbuf, GObjectUnref> png(gdk_pixbuf_new_from_file(CORVINA_WINDOW_ICON_PNG, &error));
    ASSERT_TRUE(png) << (error ? error->message : "no error");
    ASSERT_EQ(gdk_pixbuf_get_width(png.get()), window_icon_size);
    ASSERT_EQ(gdk_pixbuf_get_height(png.get()), window_icon_size);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png.get()));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(png.get()), 4);
    const auto* pixels = gdk_pixbuf_read_pixels(png.get());
    const auto row_stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(png.get()));
    std::vector<std::uint8_t> expected;
    for (std::size_t row = 0; row < window_icon_size; ++row) {
        expected.insert(expected.end(), pixels + row * row_stride, pixels + row * row_stride + window_icon_size * 4);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(icon.begin(), icon.end()), expected);

    // Transparent corners outside the rounded square, an opaque mark in the middle.
    EXPECT_EQ(icon[3], 0);
    const std::size_t centre = (16 * window_icon_size + 16) * 4;
    EXPECT_EQ(icon[centre + 3], 255);
}

} // namespace
} // namespace corvina
