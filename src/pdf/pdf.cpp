#include "pdf/pdf.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <libdeflate.h>

#include "pdf/helvetica_widths.hpp"
#include "util/png.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// A4 in points (1/72 inch) is about 595.28 by 841.89, rounded here to whole points for the
// MediaBox. The origin is the lower left corner, so a larger y is higher on the page.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;

// Decodes the character at s[i] and moves i past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const Utf8Char c = decode_utf8_at(s, i);
    i += c.len;
    return c.cp;
}

// Calls f with each code point of the text; invalid sequences arrive as U+FFFD.
template <typename F>
void for_each_code_point(std::string_view text, F&& f) {
    // Owns the mended text that `text` is pointed at below, so it has to live until the loop ends.
    std::string repaired;
    if (!is_valid_utf8(text)) {
        repaired = utf8_repair(text);
        text = repaired;
    }
    for (std::size_t i = 0; i < text.size();) f(next_code_point(text, i));
}

// The WinAnsi byte of a character, or '?' when WinAnsi has none.
unsigned char win_ansi_byte(char32_t cp) {
    // Control characters, line feed and tab included, match no case and come out as '?'. Callers
    // have to split lines before drawing.
    if (cp >= 32 && cp <= 126) return static_cast<unsigned char>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
    switch (cp) {
        case 0x20AC:
            return 0x80;
        case 0x2018:
            return 0x91;
        case 0x2019:
            return 0x92;
        case 0x201C:
            return 0x93;
        case 0x201D:
            return 0x94;
        case 0x2022:
            return 0x95;
        case 0x2013:
            return 0x96;
        case 0x2014:
            return 0x97;
        default:
            return '?';
    }
}

// The ASCII letter whose width an accented Latin-1 letter borrows, or 0.
char base_letter(unsigned char b) {
    if (b >= 0xC0 && b <= 0xC5) return 'A';
    if (b >= 0xC8 && b <= 0xCB) return 'E';
    if (b >= 0xCC && b <= 0xCF) return 'I';
    if (b >= 0xD2 && b <= 0xD6) return 'O';
    if (b >= 0xD9 && b <= 0xDC) return 'U';
    if (b >= 0xE0 && b <= 0xE5) return 'a';
    if (b == 0xE7) return 'c';
    if (b >= 0xE8 && b <= 0xEB) return 'e';
    if (b >= 0xEC && b <= 0xEF) return 'i';
    if (b == 0xF1) return 'n';
    if (b >= 0xF2 && b <= 0xF6) return 'o';
    if (b >= 0xF9 && b <= 0xFC) return 'u';
    if (b == 0xB0) return 'o';  // degree sign
    if (b == 0x80) return '0';  // euro sign
    return 0;
}

// Width of one written byte in thousandths of the font size. The fonts' own widths for the
// Latin-1 letters are not carried; accented letters borrow their base letter's width and
// the remaining symbols count as a digit.
unsigned byte_width(unsigned char b, bool bold) {
    const auto& table = bold ? helvetica::bold : helvetica::regular;
    if (b >= 32 && b <= 126) return table[b - 32];
    // A borrowed letter is plain ASCII, so it indexes the same table: 0xE8 (è) maps to 'e', code
    // 101, index 69.
    if (const char base = base_letter(b)) return table[static_cast<unsigned char>(base) - 32];
    return 556;
}

// The zlib stream of `bytes` (what a /FlateDecode filter undoes), made by libdeflate at its
// fastest level: a sheet's pages hold hundreds of thousands of stitch points, and zlib's own
// default level spent most of the sheet's time on them; this level is several times faster
// and the result is no larger than zlib's default.
// Nothing when the compressor cannot be had (out of memory): the page is then written as it is.
std::optional<std::string> deflate_bytes(const std::string& bytes) {
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local const std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return std::nullopt;
    std::string out(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
    if (size == 0) return std::nullopt;
    out.resize(size);
    return out;
}

// A picture's rows at libdeflate's best level but one: a logo is packed once per document,
// and the best level costs twice the time for a percent or two.
std::optional<std::string> deflate_picture(const std::string& rows) {
    if (rows.empty()) return std::nullopt;
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(9));
    if (!compressor) return std::nullopt;
    std::string out(libdeflate_zlib_compress_bound(compressor.get(), rows.size()), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), out.data(), out.size());
    if (size == 0) return std::nullopt;
    out.resize(size);
    return out;
}

// Pages of this many bytes or more are compressed each on a thread of its own.
constexpr std::size_t kPageWorthAThread = 64 * 1024;
constexpr std::size_t kMostHelpers = 7;

// Every page's compressed contents, or nothing where a page is to be written as it is. A
// sheet's pages of stitch points take most of its time, so the large ones are compressed side
// by side; each page is compressed on its own, so the bytes are the same whoever does it.
std::vector<std::optional<std::string>> compress_pages(const std::vector<std::string>& pages) {
    std::vector<std::optional<std::string>> packed(pages.size());
    std::vector<std::size_t> large;
    for (std::size_t k = 0; k < pages.size(); ++k)
        if (pages[k].size() >= kPageWorthAThread) large.push_back(k);
    std::vector<bool> elsewhere(pages.size(), false);
    std::vector<std::thread> helpers;
    // The first large page stays on this thread, with all the small ones.
    try {
        for (std::size_t i = 1; i < large.size() && helpers.size() < kMostHelpers; ++i) {
            const std::size_t k = large[i];
            helpers.emplace_back([&packed, &pages, k] { packed[k] = deflate_bytes(pages[k]); });
            elsewhere[k] = true;
        }
    } catch (const std::system_error&) {
        // No more threads to be had: what is left is done here.
    }
    for (std::size_t k = 0; k < pages.size(); ++k)
        if (!elsewhere[k]) packed[k] = deflate_bytes(pages[k]);
    for (std::thread& t : helpers) t.join();
    return packed;
}

// Numbers in content streams: fixed decimals with a full stop. Floats widen to double
// exactly, so the digits are those of the float's own value.
void append_numbers(std::string& out, fmt::string_view pattern, fmt::format_args args) {
    // fmt ignores the locale for these patterns, so a decimal comma, which PDF would not read as
    // part of a number, cannot appear. `args` refers to the caller's temporaries and is valid only
    // during this call; it must not be stored.
    fmt::vformat_to(std::back_inserter(out), pattern, args);
}

}  // namespace

std::optional<PdfImage> make_pdf_image(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::nullopt;
    const std::size_t pixels = rgba.size() / 4;
    std::vector<std::uint8_t> rgb(pixels * 3), alpha(pixels);
    bool opaque = true;
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgba[4 * i];
        rgb[3 * i + 1] = rgba[4 * i + 1];
        rgb[3 * i + 2] = rgba[4 * i + 2];
        alpha[i] = rgba[4 * i + 3];
        opaque = opaque && alpha[i] == 255;
    }
    PdfImage out;
    out.width = width;
    out.height = height;
    auto colours = deflate_picture(png_filtered_rows(rgb, width, height, 3));
    if (!colours) return std::nullopt;
    out.rgb = std::move(*colours);
    if (!opaque) {
        auto mask = deflate_picture(png_filtered_rows(alpha, width, height, 1));
        if (!mask) return std::nullopt;
        out.alpha = std::move(*mask);
    }
    return out;
}

// Starting with one page lets the drawing methods call pages.back() straight away; emptying
// `pages` from outside would break them.
PdfDocument::PdfDocument(std::string document_title) : pages(1), title(std::move(document_title)) {}

void PdfDocument::add_page() {
    // The cursor is left where it was, so the caller resets it for the new page. Growing the
    // vector can also invalidate references to earlier pages.
    pages.emplace_back();
}

void PdfDocument::fill_rect(PdfColour c, float x, float y, float width, float height) {
    // (x, y) is the lower left corner and the height extends upwards: a band 20 points high
    // hanging from y = 700 needs y = 680. The fill colour is set on each call, so nothing depends
    // on what was drawn before.
    append_numbers(pages.back(), "{:.3f} {:.3f} {:.3f} rg {:.2f} {:.2f} {:.2f} {:.2f} re f\n",
                   fmt::make_format_args(static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                                         static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                                         static_cast<double>(height)));
}

void PdfDocument::draw_line(PdfColour c, float x, float y_start, float y_end, float thickness) {
    append_numbers(
        pages.back(), "{:.3f} {:.3f} {:.3f} RG {:.2f} w {:.2f} {:.2f} m {:.2f} {:.2f} l S\n",
        fmt::make_format_args(static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                              static_cast<double>(thickness), static_cast<double>(x), static_cast<double>(y_start),
                              static_cast<double>(kPdfRightMargin), static_cast<double>(y_end)));
}

void PdfDocument::stroke_line(PdfColour c, float thickness, float x1, float y1, float x2, float y2) {
    append_numbers(pages.back(), "{:.3f} {:.3f} {:.3f} RG {:.2f} w {:.2f} {:.2f} m {:.2f} {:.2f} l S\n",
                   fmt::make_format_args(static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                                         static_cast<double>(thickness), static_cast<double>(x1),
                                         static_cast<double>(y1), static_cast<double>(x2), static_cast<double>(y2)));
}

void PdfDocument::stroke_rect(PdfColour c, float thickness, float x, float y, float width, float height) {
    // The stroke is centred on the outline, so a 1 point line reaches half a point outside the
    // given rectangle.
    append_numbers(pages.back(), "{:.3f} {:.3f} {:.3f} RG {:.2f} w {:.2f} {:.2f} {:.2f} {:.2f} re S\n",
                   fmt::make_format_args(static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                                         static_cast<double>(thickness), static_cast<double>(x), static_cast<double>(y),
                                         static_cast<double>(width), static_cast<double>(height)));
}

void PdfDocument::draw_polylines(PdfColour c, float thickness, float x0, float y0, float unit,
                                 std::span<const Polyline> lines) {
    if (!(unit > 0)) return;
    std::string& out = pages.back();
    // The unit becomes the user space, so every point is two short integers; the line
    // width is given in that space too.
    append_numbers(out, "q {:.5f} 0 0 {:.5f} {:.2f} {:.2f} cm {:.3f} {:.3f} {:.3f} RG {:.4f} w 1 J 1 j\n",
                   fmt::make_format_args(static_cast<double>(unit), static_cast<double>(-unit), static_cast<double>(x0),
                                         static_cast<double>(y0), static_cast<double>(c.r), static_cast<double>(c.g),
                                         static_cast<double>(c.b), static_cast<double>(thickness / unit)));
    // Hundreds of thousands of points on a dense design: written with to_chars straight into
    // the page, the same text a format call gives at a fraction of its cost.
    std::size_t points = 0;
    for (const Polyline& line : lines)
        if (line.size() >= 2) points += line.size();
    // At most two 11-character numbers, a space, the operator and the line's end a point.
    constexpr std::size_t kLongestPoint = 11 + 1 + 11 + 3;
    const std::size_t start = out.size();
    // Grown by doubling: a sheet comes here once per colour, and growing by just what each
    // call needs would copy the whole page every time.
    if (const std::size_t need = start + points * kLongestPoint; need > out.capacity())
        out.reserve(std::max(need, 2 * out.capacity()));
    bool any = false;
    out.resize_and_overwrite(start + points * kLongestPoint, [&](char* page, std::size_t) {
        char* at = page + start;
        const auto point = [&at](const std::array<std::int32_t, 2>& p, char op) {
            at = std::to_chars(at, at + 11, p[0]).ptr;
            *at++ = ' ';
            at = std::to_chars(at, at + 11, p[1]).ptr;
            *at++ = ' ';
            *at++ = op;
            *at++ = '\n';
        };
        for (const Polyline& line : lines) {
            if (line.size() < 2) continue;
            any = true;
            point(line[0], 'm');
            for (std::size_t i = 1; i < line.size(); ++i) point(line[i], 'l');
        }
        return static_cast<std::size_t>(at - page);
    });
    out += any ? "S Q\n" : "Q\n";
}

void PdfDocument::draw_image(const std::shared_ptr<const PdfImage>& image, float x, float y, float width,
                             float height) {
    if (!image) return;
    const auto found = std::find(images.begin(), images.end(), image);
    const std::size_t index = static_cast<std::size_t>(found - images.begin());
    if (found == images.end()) images.push_back(image);
    if (page_images.size() < pages.size()) page_images.resize(pages.size());
    std::vector<std::size_t>& on_page = page_images[pages.size() - 1];
    if (std::find(on_page.begin(), on_page.end(), index) == on_page.end()) on_page.push_back(index);
    append_numbers(pages.back(), "q {:.2f} 0 0 {:.2f} {:.2f} {:.2f} cm /Im{} Do Q\n",
                   fmt::make_format_args(static_cast<double>(width), static_cast<double>(height),
                                         static_cast<double>(x), static_cast<double>(y), index + 1));
}

void PdfDocument::draw_text(std::string_view text, bool bold, PdfColour c, float x, float y, float size) {
    if (text.empty()) return;
    std::string& out = pages.back();
    // These names must match the /Font resources that to_bytes gives each page.
    const std::string_view font = bold ? "F2" : "F1";
    append_numbers(
        out, "BT {:.3f} {:.3f} {:.3f} rg /{} {:.1f} Tf {:.2f} {:.2f} Td ",
        fmt::make_format_args(static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b), font,
                              static_cast<double>(size), static_cast<double>(x), static_cast<double>(y)));
    out += encode_pdf_text(text);
    out += " Tj ET\n";
}

void PdfDocument::draw_text_to(std::string_view text, bool bold, PdfColour c, float end, float y, float size) {
    // A text 100 points wide with `end` at 545 starts at x = 445.
    draw_text(text, bold, c, end - text_width(text, bold, size), y, size);
}

std::string PdfDocument::to_bytes() const {
    std::string out;
    std::size_t content_size = 0;
    for (const auto& p : pages) content_size += p.size();
    out.reserve(content_size + 700 + 200 * pages.size());

    std::vector<std::size_t> offsets;
    offsets.reserve(5 + 2 * pages.size());
    const auto begin_object = [&] {
        offsets.push_back(out.size());
        fmt::format_to(std::back_inserter(out), "{} 0 obj\n", offsets.size());
    };
    const auto object = [&](std::string_view body) {
        begin_object();
        out += body;
        out += "\nendobj\n";
    };

    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    object("<< /Type /Catalog /Pages 2 0 R >>");

    std::string kids;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (k > 0) kids += ' ';
        fmt::format_to(std::back_inserter(kids), "{} 0 R", 6 + 2 * k);
    }
    object(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    object("<< /Producer (TAVOLINEX) /Title " + encode_pdf_text(title) + " >>");

    // The pictures follow the pages: each its colours, then its mask when it has one.
    std::vector<std::size_t> image_objects;
    std::size_t next_object = 6 + 2 * pages.size();
    for (const auto& image : images) {
        image_objects.push_back(next_object);
        next_object += image->alpha.empty() ? 1 : 2;
    }

    const std::vector<std::optional<std::string>> packed_pages =
        compress ? compress_pages(pages) : std::vector<std::optional<std::string>>(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        std::string pictures;
        if (k < page_images.size() && !page_images[k].empty()) {
            pictures = " /XObject <<";
            for (const std::size_t i : page_images[k])
                fmt::format_to(std::back_inserter(pictures), " /Im{} {} 0 R", i + 1, image_objects[i]);
            pictures += " >>";
        }
        object(
            fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /Font << /F1 3 0 R "
                        "/F2 4 0 R >>{} >> /Contents {} 0 R >>",
                        kPageWidth, kPageHeight, pictures, 7 + 2 * k));
        begin_object();
        if (const auto& packed = packed_pages[k]) {
            fmt::format_to(std::back_inserter(out), "<< /Length {} /Filter /FlateDecode >>\nstream\n", packed->size());
            out += *packed;
        } else {
            fmt::format_to(std::back_inserter(out), "<< /Length {} >>\nstream\n", pages[k].size());
            out += pages[k];
        }
        out += "\nendstream\nendobj\n";
    }
    const auto picture_object = [&](const PdfImage& image, bool mask, std::size_t mask_object) {
        begin_object();
        const std::string& data = mask ? image.alpha : image.rgb;
        fmt::format_to(std::back_inserter(out), "<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} "
                                                "/BitsPerComponent 8",
                       image.width, image.height, mask ? "/DeviceGray" : "/DeviceRGB");
        if (mask_object != 0) fmt::format_to(std::back_inserter(out), " /SMask {} 0 R", mask_object);
        fmt::format_to(std::back_inserter(out),
                       " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors {} /BitsPerComponent 8 /Columns {} "
                       ">> /Length {} >>\nstream\n",
                       mask ? 1 : 3, image.width, data.size());
        out += data;
        out += "\nendstream\nendobj\n";
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        const PdfImage& image = *images[i];
        const bool masked = !image.alpha.empty();
        picture_object(image, false, masked ? image_objects[i] + 1 : 0);
        if (masked) picture_object(image, true, 0);
    }

    const std::size_t xref = out.size();
    fmt::format_to(std::back_inserter(out), "xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
    for (const std::size_t at : offsets) fmt::format_to(std::back_inserter(out), "{:010} 00000 n \n", at);
    fmt::format_to(std::back_inserter(out), "trailer\n<< /Size {} /Root 1 0 R /Info 5 0 R >>\nstartxref\n{}\n%%EOF\n",
                   offsets.size() + 1, xref);
    return out;
}

namespace {

// Sum of the advance widths in thousandths of the font size.
std::uint64_t text_units(std::string_view text, bool bold) {
    std::uint64_t units = 0;
    // Measures the byte that will be written, so a character WinAnsi lacks is as wide as the '?'
    // replacing it. Escaping backslashes are added later and take no width.
    for_each_code_point(text, [&](char32_t cp) { units += byte_width(win_ansi_byte(cp), bold); });
    return units;
}

float units_to_points(std::uint64_t units, float size) {
    return static_cast<float>(units) * (size / 1000.0f);
}

// Byte length of the white-space character starting at s[i], or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    // Works on a copy of the index, leaving the caller to decide whether to step over the
    // character. `i` must be inside the text.
    std::size_t j = i;
    return is_white_space(next_code_point(s, j)) ? j - i : 0;
}

}  // namespace

float text_width(std::string_view text, bool bold, float size) {
    return units_to_points(text_units(text, bold), size);
}

std::vector<std::string> wrap_text(std::string_view text, bool bold, float size, float max_width) {
    std::string repaired;
    // Repaired once up front, since the lines and words below are views into this text.
    if (!is_valid_utf8(text)) {
        repaired = utf8_repair(text);
        text = repaired;
    }
    std::vector<std::string> out;
    // A final line feed adds no extra line: "a\n" gives one line, "a\n\nb" gives three, and an
    // empty text gives none.
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        // Drops the carriage return of a CRLF ending, and only where a line feed was really found.
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        // Widths are integer sums until the final scaling, so adding a word's units to the
        // line's units measures the candidate exactly as text_width would.
        const std::uint64_t space_units = byte_width(' ', bold);
        std::string current;
        std::uint64_t current_units = 0;
        std::size_t i = 0;
        while (i < line.size()) {
            // White space is skipped here and put back as a single space between words, so
            // indentation and repeated spaces are lost.
            if (const std::size_t ws = white_space_at(line, i)) {
                i += ws;
                continue;
            }
            const std::size_t start = i;
            while (i < line.size() && white_space_at(line, i) == 0) next_code_point(line, i);
            const std::string_view word = line.substr(start, i - start);
            const std::uint64_t word_units = text_units(word, bold);
            // The first word is taken without measuring it, so an overlong word cannot stall the
            // loop. At size 10 and width 100, a line of 6000 units plus a space of 278 and a word
            // of 4000 makes 102.78 points and breaks; a word of 3700 makes 99.78 and stays.
            if (current.empty()) {
                current = word;
                current_units = word_units;
            } else if (units_to_points(current_units + space_units + word_units, size) > max_width) {
                out.push_back(std::move(current));
                current = word;
                current_units = word_units;
            } else {
                current += ' ';
                current += word;
                current_units += space_units + word_units;
            }
        }
        // Pushed even when empty, which keeps blank lines and lines of white space alone.
        out.push_back(std::move(current));
    }
    return out;
}

std::string encode_pdf_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '(';
    for_each_code_point(text, [&](char32_t cp) {
        const unsigned char b = win_ansi_byte(cp);
        // An unescaped parenthesis or backslash could end the string early or change its bytes: "A
        // (b)" becomes "(A \(b\))".
        if (b == '(' || b == ')' || b == '\\') out += '\\';
        out += static_cast<char>(b);
    });
    out += ')';
    return out;
}

}  // namespace tavolinex
