// Lanczos-3 resampling: the kernel, pictures that must not change, and rows
// whose expected values were worked out separately from the definition
// (normalised taps sinc(d)·sinc(d/3) at distance d between pixel centres,
// d divided by the shrink factor when shrinking).

#include "trevalo_gui/lanczos.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <numbers>
#include <vector>

namespace lumivex::gui {
namespace {

QImage grey_row(const std::vector<int>& values) {
    QImage image(static_cast<int>(values.size()), 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < image.width(); ++x) {
        const int v = values[static_cast<std::size_t>(x)];
        image.setPixel(x, 0, qRgba(v, v, v, 255));
    }
    return image;
}

std::vector<int> grey_values(const QImage& row) {
    std::vector<int> values;
    for (int x = 0; x < row.width(); ++x) {
        const QRgb p = row.pixel(x, 0);
        EXPECT_EQ(qRed(p), qGreen(p));
        EXPECT_EQ(qRed(p), qBlue(p));
        values.push_back(qRed(p));
    }
    return values;
}

TEST(Lanczos3Kernel, MatchesTheWindowedSinc) {
    const double pi2 = std::numbers::pi * std::numbers::pi;
    struct Case { double x; double expected; };
    const Case cases[] = {
        {0.0, 1.0},
        {0.5, 6.0 / pi2},           // 3 sin(pi/2) sin(pi/6) / (pi/2)^2
        {-0.5, 6.0 / pi2},
        {1.0, 0.0},
        {1.5, -3.0 / (2.25 * pi2)},  // 3 sin(3pi/2) sin(pi/2) / (3pi/2)^2
        {2.0, 0.0},
        {2.5, 0.024317084074161062},
        {3.0, 0.0},
        {-3.5, 0.0},
        {100.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(lanczos3(c.x), c.expected, 1e-12);
    }
}

TEST(Lanczos3Resize, ConstantPictureStaysConstant) {
    struct Case { int w, h, to_w, to_h; };
    const Case cases[] = {
        {145, 29, 499, 100}, {728, 90, 808, 100}, {600, 150, 400, 100}, {1, 1, 7, 100},
        {1000, 3, 10, 100},  {5, 700, 1, 100},    {13, 13, 13, 13},
    };
    const QRgb colours[] = {qRgba(10, 200, 30, 255), qRgba(40, 0, 80, 128)};
    for (const Case& c : cases) {
        for (const QRgb colour : colours) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.to_w << "x" << c.to_h
                                            << " colour " << std::hex << colour);
            QImage image(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            const QImage out = lanczos3_resize(image, c.to_w, c.to_h);
            ASSERT_EQ(out.size(), QSize(c.to_w, c.to_h));
            EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < out.height(); ++y) {
                for (int x = 0; x < out.width(); ++x) {
                    ASSERT_EQ(out.pixel(x, y), colour) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Lanczos3Resize, SameSizeLeavesEveryPixel) {
    QImage image(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 91) % 256, (x * y * 13) % 256, 255));
        }
    }
    const QImage out = lanczos3_resize(image, 9, 7);
    EXPECT_EQ(out, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(Lanczos3Resize, EnlargedImpulseRowMatchesReference) {
    // 7 -> 14: taps at distances 0.25, 0.75, ...; negative lobes clamp to 0.
    const QImage out = lanczos3_resize(grey_row({0, 0, 0, 255, 0, 0, 0}), 14, 1);
    const std::vector<int> expected = {0, 2, 7, 0, 0, 69, 228, 228, 69, 0, 0, 7, 2, 0};
    EXPECT_EQ(grey_values(out), expected);
}

TEST(Lanczos3Resize, ShrunkRowMatchesReference) {
    // 9 -> 4: shrink factor 2.25 widens the kernel to 6.75 input pixels.
    const QImage out = lanczos3_resize(grey_row({0, 50, 100, 150, 200, 250, 200, 150, 100}), 4, 1);
    const std::vector<int> expected = {30, 147, 230, 134};
    EXPECT_EQ(grey_values(out), expected);
}

TEST(Lanczos3Resize, HalvingAlternatingColumnsGivesTheirMean) {
    // Every output centre lies between two input pixels, and the taps pair up
    // symmetrically, one even and one odd column per pair.
    std::vector<int> values;
    for (int x = 0; x < 40; ++x) values.push_back(x % 2 == 0 ? 0 : 200);
    const std::vector<int> out = grey_values(lanczos3_resize(grey_row(values), 20, 1));
    for (std::size_t x = 3; x + 3 < out.size(); ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(out[x], 100);
    }
}

TEST(Lanczos3Resize, KeepsPremultipliedPixelsValid) {
    // Opaque white next to fully transparent: overshoot must not leave colour
    // above alpha, and transparent pixels must not darken the white.
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.setPixel(x, y, (x + y) % 2 == 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
        }
    }
    for (const QSize size : {QSize(3, 3), QSize(20, 20), QSize(8, 100)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage out = lanczos3_resize(image, size.width(), size.height());
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                ASSERT_LE(qRed(p), qAlpha(p));
                // Premultiplied white: colour equals alpha.
                ASSERT_EQ(qRed(p), qAlpha(p));
            }
        }
    }
}

TEST(Lanczos3Resize, RefusesEmptyInputAndSizes) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(lanczos3_resize(QImage(), 10, 10).isNull());
    EXPECT_TRUE(lanczos3_resize(image, 0, 10).isNull());
    EXPECT_TRUE(lanczos3_resize(image, 10, 0).isNull());
    EXPECT_TRUE(lanczos3_resize(image, -1, 10).isNull());
}

}  // namespace
}  // namespace lumivex::gui
