// The shop's logo file: pictures of each kind taken and scaled to fit, everything that is no
// good picture refused with a message naming the file before anything large is decoded, and
// logo_ditta.png kept, read back and removed in the data folder.

#include "logo/shop_logo.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <stb/stb_image_write.h>

#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::Pixel;
using testing_support::png_claiming;
using testing_support::png_of;
using testing_support::read_file;
using testing_support::rgba_of;
using testing_support::TempDir;
using testing_support::test_logo_png;
using testing_support::write_file;

// A JPEG of the pixels (their alpha left out), as a camera or an editor writes one.
std::string jpeg_of(int w, int h, int channels, const std::function<Pixel(int, int)>& px) {
    std::vector<std::uint8_t> data;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = px(x, y);
            data.insert(data.end(), p.begin(), p.begin() + channels);
        }
    std::string out;
    stbi_write_jpg_to_func([](void* ctx, void* bytes,
                              int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(bytes), size); },
                           &out, w, h, channels, data.data(), 90);
    return out;
}

Pixel at(const RgbaImage& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

constexpr Pixel kRed{220, 30, 30, 255};

TEST(ShopLogo, PicturesOfEachKindAreTakenAndScaledToFitSixHundredByThreeHundred) {
    const auto red = [](int, int) { return kRed; };
    const struct {
        const char* name;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"small.png", png_of(120, 40, red), 120, 40},
        {"wide.png", png_of(1800, 300, red), 600, 100},
        {"tall.png", png_of(200, 900, red), 66, 300},
        {"exactly.png", png_of(600, 300, red), 600, 300},
        {"photo.jpg", jpeg_of(1000, 1000, 3, red), 300, 300},
        {"grey.jpeg",
         jpeg_of(300, 100, 1,
                 [](int, int) {
                     return Pixel{90, 90, 90, 255};
                 }),
         300, 100},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const auto logo = read_logo_picture(dir / c.name);
        ASSERT_TRUE(logo) << logo.error();
        EXPECT_EQ(logo->width, c.width);
        EXPECT_EQ(logo->height, c.height);
        ASSERT_EQ(logo->pixels.size(), std::size_t(c.width) * std::size_t(c.height) * 4);
        const Pixel middle = at(*logo, c.width / 2, c.height / 2);
        const Pixel expected = std::string_view(c.name).starts_with("grey") ? Pixel{90, 90, 90, 255} : kRed;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(middle[i], expected[i], 4) << i;
    }
    // A small picture is taken pixel for pixel.
    EXPECT_EQ(read_logo_picture(dir / "small.png")->pixels, rgba_of(120, 40, red));
}

TEST(ShopLogo, AScaledLogoKeepsItsTransparentMarginAndItsColoursToTheEdge) {
    // The red field runs up to a transparent margin, whose own colour is white: weighting the
    // colours by their alpha keeps the field's edge red instead of a pale pink.
    TempDir dir;
    write_file(dir / "logo.png", test_logo_png(1200, 600));
    const auto logo = read_logo_picture(dir / "logo.png");
    ASSERT_TRUE(logo) << logo.error();
    ASSERT_EQ(logo->width, 600);
    ASSERT_EQ(logo->height, 300);
    EXPECT_EQ(at(*logo, 5, 5)[3], 0);
    EXPECT_EQ(at(*logo, 300, 150), (Pixel{20, 40, 200, 255}));
    const Pixel edge = at(*logo, 60, 150);  // the field's first column
    EXPECT_GT(edge[3], 100);
    EXPECT_NEAR(edge[0], 220, 3);
    EXPECT_NEAR(edge[1], 30, 3);
}

TEST(ShopLogo, WhatIsNoGoodPictureIsRefusedWithAMessageNamingTheFile) {
    std::string flipped = test_logo_png(64, 64);
    flipped[flipped.find("IDAT") + 10] ^= 0x20;
    const std::string whole = test_logo_png(64, 64);
    // Image data intact but its checksum wrong: the decoder alone would take it.
    std::string wrong_sum = whole;
    wrong_sum[wrong_sum.find("IEND") - 5] ^= 0x01;
    const std::string jpeg = jpeg_of(64, 64, 3, [](int x, int) { return Pixel{std::uint8_t(x * 4), 9, 9, 255}; });
    // A Huffman table claiming more codes than a table has, which this decoder would write
    // past its arrays.
    std::string codes = jpeg;
    for (std::size_t i = 0; i < 16; ++i) codes[codes.find("\xFF\xC4") + 5 + i] = '\x40';
    // A frame header claiming 20.000 x 20.000 pixels (height and width after the length and
    // the precision).
    std::string huge = jpeg;
    const std::size_t frame = huge.find("\xFF\xC0");
    for (const std::size_t at : {frame + 5, frame + 7}) {
        huge[at] = '\x4E';
        huge[at + 1] = '\x20';
    }
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"note.txt", "Logo: quello blu, da mettere sulle polo", "note.txt non è un'immagine PNG o JPEG."},
        {"vuoto.png", "", "vuoto.png non è un'immagine PNG o JPEG."},
        {"disegno.png", std::string("#PES0001") + std::string(200, '\0'), "disegno.png non è un'immagine PNG o JPEG."},
        {"rovinato.png", flipped, "L'immagine rovinato.png è danneggiata."},
        {"somma.png", wrong_sum, "L'immagine somma.png è danneggiata."},
        {"tagliato.png", whole.substr(0, whole.size() / 2), "L'immagine tagliato.png è danneggiata."},
        {"senza_fine.png", whole.substr(0, whole.size() - 12), "L'immagine senza_fine.png è danneggiata."},
        {"zero.png", png_claiming(0, 10), "L'immagine zero.png è danneggiata."},
        {"enorme.png", png_claiming(100000, 100000),
         "L'immagine enorme.png è troppo grande (100.000 x 100.000 pixel): al massimo 16 milioni di pixel, 16.384 "
         "per lato."},
        {"grande.png", png_claiming(5000, 5000),
         "L'immagine grande.png è troppo grande (5.000 x 5.000 pixel): al massimo 16 milioni di pixel, 16.384 per "
         "lato."},
        {"tagliata.jpg", jpeg.substr(0, jpeg.size() * 2 / 3), "L'immagine tagliata.jpg è danneggiata."},
        {"tabelle.jpg", codes, "L'immagine tabelle.jpg è danneggiata."},
        {"enorme.jpg", huge,
         "L'immagine enorme.jpg è troppo grande (20.000 x 20.000 pixel): al massimo 16 milioni di pixel, 16.384 per "
         "lato."},
        {"finta.jpg", std::string("\xFF\xD8\xFF\xDA\x00\x02zzzz\xFF\xD9", 12), "L'immagine finta.jpg è danneggiata."},
        {"sottile.png", png_of(3000, 1, [](int, int) { return kRed; }),
         "L'immagine sottile.png è troppo stretta per fare da logo."},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const auto logo = read_logo_picture(dir / c.name);
        ASSERT_FALSE(logo);
        EXPECT_EQ(logo.error(), c.message);
    }

    // Files that cannot be read at all: the message names the whole path, and the reason.
    const auto error_of = [](const fs::path& p) {
        const auto logo = read_logo_picture(p);
        return logo ? std::string("taken") : logo.error();
    };
    EXPECT_EQ(
        error_of(dir / "manca.png").rfind(fmt::format("Non riesco a leggere {} (", (dir / "manca.png").string()), 0),
        0u);
    fs::create_directories(dir / "cartella.png");
    EXPECT_NE(error_of(dir / "cartella.png").find("non e' un file normale"), std::string::npos);
    {
        // Past the limit: refused from its size, not read.
        write_file(dir / "gigante.png", whole);
        ASSERT_EQ(::truncate((dir / "gigante.png").c_str(), static_cast<off_t>(SHOP_LOGO_FILE_LIMIT + 1)), 0);
        EXPECT_NE(error_of(dir / "gigante.png").find("e' piu' grande di 32 MB"), std::string::npos)
            << error_of(dir / "gigante.png");
    }
}

TEST(ShopLogo, IsKeptInTheDataFolderReadBackAndRemoved) {
    TempDir dir;
    const fs::path data = dir / "TAVOLINEX_DATI";
    fs::create_directories(data);
    auto none = read_shop_logo(data);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << "no file, no logo";

    write_file(dir / "logo.png", test_logo_png(900, 300));
    const auto picked = read_logo_picture(dir / "logo.png");
    ASSERT_TRUE(picked);
    ASSERT_TRUE(store_shop_logo(data, *picked));
    EXPECT_TRUE(fs::is_regular_file(data / "logo_ditta.png"));
    EXPECT_FALSE(fs::exists(data / "logo_ditta.tmp"));
    const auto kept = read_shop_logo(data);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(**kept, *picked) << "the file holds the picked logo, pixel for pixel";

    // Damaged later: the message names the file; the file is left as it is.
    std::string bytes = read_file(data / "logo_ditta.png");
    bytes.resize(bytes.size() - 20);
    write_file(data / "logo_ditta.png", bytes);
    const auto damaged = read_shop_logo(data);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), "L'immagine logo_ditta.png è danneggiata.");

    ASSERT_TRUE(remove_shop_logo(data));
    EXPECT_FALSE(fs::exists(data / "logo_ditta.png"));
    EXPECT_TRUE(remove_shop_logo(data)) << "nothing to remove is no failure";

    // A file where the data folder should be: the write fails with the storage's message.
    write_file(dir / "file", "x");
    const auto failed = store_shop_logo(dir / "file", *picked);
    ASSERT_FALSE(failed);
    EXPECT_EQ(
        failed.error().rfind(fmt::format("non riesco a salvare {} (", (dir / "file" / "logo_ditta.png").string()), 0),
        0u)
        << failed.error();
}

TEST(ShopLogo, OnlyPicturesOfTheTwoFormatsAreTakenAsALogoWhenDropped) {
    for (const char* name : {"logo.png", "LOGO.PNG", "foto.jpg", "foto.JPEG", "a.b.jpeg"})
        EXPECT_TRUE(is_logo_extension(name)) << name;
    for (const char* name : {"logo.dst", "logo.gif", "png", "logo.png.txt", "logo."})
        EXPECT_FALSE(is_logo_extension(name)) << name;
}

}  // namespace
}  // namespace tavolinex
