// Feeds arbitrary bytes to the reader of the shop's logo (a PNG or JPEG the shop picks, or
// logo_ditta.png as found in the data folder). What it takes must be a picture inside the
// logo's bounds, which the program's own writer stores and reads back pixel for pixel, and
// which a document can carry. A PNG is fed a second time with every chunk's checksum made
// right, so that mutations reach the decoder behind the checksum test.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logo/shop_logo.hpp"
#include "pdf/pdf.hpp"
#include "util/png.hpp"

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void check(std::span<const std::uint8_t> input) {
    using namespace tavolinex;
    const auto logo = logo_from_bytes(input, "logo.png");
    if (!logo) {
        if (logo.error().empty()) __builtin_trap();
        return;
    }
    if (logo->width <= 0 || logo->height <= 0 || logo->width > SHOP_LOGO_MAX_WIDTH ||
        logo->height > SHOP_LOGO_MAX_HEIGHT ||
        logo->pixels.size() != static_cast<std::size_t>(logo->width) * static_cast<std::size_t>(logo->height) * 4)
        __builtin_trap();
    const std::string png = encode_png_rgba_small(logo->pixels, logo->width, logo->height);
    const auto again = logo_from_bytes(bytes_of(png), "logo_ditta.png");
    if (!again || *again != *logo) __builtin_trap();
    if (!make_pdf_image(logo->pixels, logo->width, logo->height)) __builtin_trap();
}

// The chunks' checksums written afresh over the input's, as far as its chunks reach.
std::string with_right_checksums(std::string png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::uint64_t length = b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
        if (length > png.size() - at - 12) break;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(length + 4)));
        const std::size_t sum = at + 8 + static_cast<std::size_t>(length);
        for (int i = 0; i < 4; ++i) png[sum + i] = static_cast<char>(crc >> (24 - 8 * i));
        at = sum + 4;
    }
    return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    check(input);
    if (tavolinex::picture_format(input) == tavolinex::PictureFormat::Png) {
        const std::string repaired = with_right_checksums(std::string(reinterpret_cast<const char*>(data), size));
        check(bytes_of(repaired));
    }
    return 0;
}
