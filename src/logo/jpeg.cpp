// JPEG pictures through libjpeg-turbo. Its errors end in a jump out of the library, so each
// call keeps only plain data between the jump's target and the library's calls.

#include "logo/jpeg.hpp"

#include <csetjmp>
#include <cstdio>

#include <fmt/format.h>
#include <jpeglib.h>

namespace tavolinex {

namespace {

// A progressive file is decoded scan by scan; thousands of tiny scans would take minutes.
constexpr int kMostScans = 500;
// What the decoder may allocate: a progressive picture of the largest size keeps every
// coefficient, some 100 MB.
constexpr long kMostMemory = 512L << 20;

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    jpeg_progress_mgr progress;
    bool warned = false;
};

[[noreturn]] void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

// A warning (data cut short, corrupt bytes) is damage: the picture would show grey or
// shifted parts.
void on_message(j_common_ptr info, int level) {
    if (level < 0) reinterpret_cast<Failure*>(info->err)->warned = true;
}

void on_progress(j_common_ptr info) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMostScans) on_error(info);
}

std::string damaged(std::string_view name) {
    return fmt::format("L'immagine {} è danneggiata.", name);
}

// The decompressor over the bytes, reading from `bytes`, with the failure's handlers.
void start(jpeg_decompress_struct& d, Failure& f, std::span<const std::uint8_t> bytes) {
    d.err = jpeg_std_error(&f.manager);
    f.manager.error_exit = on_error;
    f.manager.emit_message = on_message;
    jpeg_create_decompress(&d);
    d.mem->max_memory_to_use = kMostMemory;
    f.progress.progress_monitor = on_progress;
    d.progress = &f.progress;
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// CMYK as Adobe's programs write it (inverted, as most files are) or as stored.
std::uint8_t from_cmyk(unsigned c, unsigned k, bool inverted) {
    return static_cast<std::uint8_t>(inverted ? c * k / 255 : (255 - c) * (255 - k) / 255);
}

// Decodes into `out`, which is the caller's: the jump back to setjmp skips nothing here
// that owns memory (the row buffer is the library's, freed with the decompressor). False
// when the decoder failed or warned.
bool decode_jpeg_into(std::span<const std::uint8_t> bytes, RgbaImage& out) {
    jpeg_decompress_struct d{};
    Failure f{};
    if (setjmp(f.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    start(d, f, bytes);
    jpeg_read_header(&d, TRUE);
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    out.width = static_cast<int>(d.output_width);
    out.height = static_cast<int>(d.output_height);
    const std::size_t row = static_cast<std::size_t>(d.output_width) * 4;
    out.pixels.assign(row * d.output_height, 0);
    JSAMPARRAY inks =
        (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE, static_cast<JDIMENSION>(row), 1);
    while (d.output_scanline < d.output_height) {
        std::uint8_t* to = out.pixels.data() + row * d.output_scanline;
        if (!cmyk) {
            JSAMPROW target = to;
            jpeg_read_scanlines(&d, &target, 1);
            continue;
        }
        jpeg_read_scanlines(&d, inks, 1);
        for (std::size_t i = 0; i < row; i += 4) {
            const JSAMPLE* ink = inks[0] + i;
            for (std::size_t c = 0; c < 3; ++c) to[i + c] = from_cmyk(ink[c], ink[3], d.saw_Adobe_marker);
            to[i + 3] = 255;
        }
    }
    jpeg_finish_decompress(&d);
    const bool warned = f.warned;
    jpeg_destroy_decompress(&d);
    return !warned;
}

}  // namespace

std::expected<PictureSize, std::string> jpeg_size(std::span<const std::uint8_t> bytes, std::string_view name) {
    jpeg_decompress_struct d{};
    Failure f{};
    if (setjmp(f.jump)) {
        jpeg_destroy_decompress(&d);
        return std::unexpected(damaged(name));
    }
    start(d, f, bytes);
    jpeg_read_header(&d, TRUE);
    const PictureSize size{d.image_width, d.image_height};
    jpeg_destroy_decompress(&d);
    return size;
}

std::expected<RgbaImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes, std::string_view name) {
    RgbaImage out;
    if (!decode_jpeg_into(bytes, out)) return std::unexpected(damaged(name));
    return out;
}

}  // namespace tavolinex
