#pragma once
// Reading back the PDF files the writer makes: their cross-reference structure, the text
// operators of each page, and what real PDF clients (qpdf, pdftotext, pdfimages, pdftoppm)
// make of them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

#include "pdf/pdf.hpp"
#include "support/temp_dir.hpp"

namespace pdf_check {

// Every cross-reference entry points at "N 0 obj", startxref at "xref", /Size and the
// header of the table agree, and every /Length counts its stream exactly.
inline ::testing::AssertionResult well_formed(const std::string& pdf) {
    const std::size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
    const std::size_t xref = std::stoul(pdf.substr(sx + 10));
    if (pdf.compare(xref, 5, "xref\n") != 0) return ::testing::AssertionFailure() << "startxref misses xref";
    const std::size_t count = std::stoul(pdf.substr(xref + 7));
    const std::string size_entry = fmt::format("/Size {} ", count);
    if (pdf.find(size_entry, xref) == std::string::npos) return ::testing::AssertionFailure() << "wrong /Size";
    std::size_t at = pdf.find("0000000000 65535 f \n", xref);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no free entry";
    at += 20;
    for (std::size_t n = 1; n < count; ++n, at += 20) {
        if (pdf.compare(at + 10, 10, " 00000 n \n") != 0) return ::testing::AssertionFailure() << "entry " << n;
        const std::size_t offset = std::stoul(pdf.substr(at, 10));
        const std::string header = fmt::format("{} 0 obj\n", n);
        if (pdf.compare(offset, header.size(), header) != 0)
            return ::testing::AssertionFailure() << "object " << n << " is not at " << offset;
    }
    if (pdf.compare(at, 8, "trailer\n") != 0) return ::testing::AssertionFailure() << "table length";
    for (std::size_t s = pdf.find("/Length "); s != std::string::npos; s = pdf.find("/Length ", s + 1)) {
        const std::size_t length = std::stoul(pdf.substr(s + 8));
        const std::size_t body = pdf.find(">>\nstream\n", s) + 10;
        if (pdf.compare(body + length, 10, "\nendstream") != 0)
            return ::testing::AssertionFailure() << "/Length " << length << " is wrong";
    }
    if (!pdf.ends_with(fmt::format("startxref\n{}\n%%EOF\n", xref))) return ::testing::AssertionFailure() << "tail";
    return ::testing::AssertionSuccess();
}

// The content stream of each page, in page order.
inline std::vector<std::string> page_streams(const std::string& pdf) {
    std::vector<std::string> out;
    for (std::size_t s = pdf.find("/Length "); s != std::string::npos; s = pdf.find("/Length ", s + 1)) {
        const std::size_t length = std::stoul(pdf.substr(s + 8));
        out.push_back(pdf.substr(pdf.find(">>\nstream\n", s) + 10, length));
    }
    return out;
}

// One text operator of a content stream.
struct TextDraw {
    std::string colour;  // "0.120 0.130 0.160"
    bool bold = false;
    double size = 0;
    double x = 0;
    double y = 0;
    std::string literal;  // without the parentheses, still WinAnsi encoded and escaped
};

// A compressed page stream undone (zlib's own reader, not the writer's).
inline std::string inflate(const std::string& packed) {
    std::string out(packed.size() * 20 + 4096, '\0');
    uLongf size = out.size();
    while (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                      packed.size()) == Z_BUF_ERROR) {
        out.resize(out.size() * 2);
        size = out.size();
    }
    out.resize(size);
    return out;
}

// Reads the lines "BT r g b rg /Fn size Tf x y Td (literal) Tj ET" of a content stream.
inline std::vector<TextDraw> text_draws(const std::string& stream) {
    std::vector<TextDraw> out;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t end = stream.find('\n', at);
        const std::string line = stream.substr(at, end - at);
        at = end == std::string::npos ? stream.size() : end + 1;
        const std::size_t open = line.find(" Td (");
        if (!line.starts_with("BT ") || open == std::string::npos || !line.ends_with(") Tj ET")) continue;
        char colour[64] = {};
        int font = 0;
        double size = 0, x = 0, y = 0;
        const std::string head = line.substr(3, open - 3);
        char r[20], g[20], b[20];
        if (std::sscanf(head.c_str(), "%19s %19s %19s rg /F%d %lf Tf %lf %lf", r, g, b, &font, &size, &x, &y) != 7)
            continue;
        std::snprintf(colour, sizeof colour, "%s %s %s", r, g, b);
        out.push_back({colour, font == 2, size, x, y, line.substr(open + 5, line.size() - open - 5 - 7)});
    }
    return out;
}

// The first draw of a text on a page, or nothing.
inline const TextDraw* find_text(const std::vector<TextDraw>& draws, const std::string& literal) {
    for (const auto& d : draws)
        if (d.literal == literal) return &d;
    return nullptr;
}

// The UTF-8 text of a literal as text_draws reads it: escapes removed, WinAnsi decoded.
inline std::string utf8_of(const std::string& literal) {
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(literal[i]);
        if (b == '\\' && i + 1 < literal.size()) b = static_cast<unsigned char>(literal[++i]);
        char32_t cp = b;
        if (b == 0x80) cp = 0x20AC;
        if (b >= 0x91 && b <= 0x97) {
            static constexpr char32_t typographic[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
            cp = typographic[b - 0x91];
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Where a drawn text ends on its baseline.
inline double end_of(const TextDraw& d) {
    return d.x + tavolinex::text_width(utf8_of(d.literal), d.bold, static_cast<float>(d.size));
}

// Pairs of texts on a page whose boxes overlap: each box reaches from Helvetica's descender
// (0.207 of the size) to its ascender (0.718) and is widened by half of `gap` on both sides,
// so texts on overlapping lines must stand at least `gap` points apart.
inline std::vector<std::string> overlapping_texts(const std::vector<TextDraw>& page, double gap) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < page.size(); ++i) {
        for (std::size_t j = i + 1; j < page.size(); ++j) {
            const TextDraw& a = page[i];
            const TextDraw& b = page[j];
            const bool across = a.x - gap / 2 < end_of(b) + gap / 2 && b.x - gap / 2 < end_of(a) + gap / 2;
            const bool down =
                a.y - 0.207 * a.size < b.y + 0.718 * b.size && b.y - 0.207 * b.size < a.y + 0.718 * a.size;
            if (across && down) out.push_back(utf8_of(a.literal) + " / " + utf8_of(b.literal));
        }
    }
    return out;
}

inline std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    while (const std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    status = pclose(p);
    return out;
}

// Hands the file to qpdf --check (which must find nothing to complain about) and returns
// the text pdftotext reads from it, in UTF-8.
inline std::string checked_text(const std::string& pdf) {
    testing_support::TempDir dir;
    const auto file = dir / "doc.pdf";
    testing_support::write_file(file, pdf);
    int status = 0;
    const std::string report = run(fmt::format("qpdf --check '{}' 2>&1", file.string()), status);
    EXPECT_EQ(status, 0) << report;
    const std::string text = run(fmt::format("pdftotext -enc UTF-8 '{}' - 2>&1", file.string()), status);
    EXPECT_EQ(status, 0) << text;
    return text;
}

// One picture of a document as `pdfimages -list` lists it.
struct ListedImage {
    int page = 0;
    std::string type;  // "image", or "smask" for a picture's soft mask
    int width = 0, height = 0;
    std::string colour;  // "rgb", "gray"
    int bits = 0;
    int object = 0;
};

inline std::vector<ListedImage> listed_images(const std::string& pdf) {
    testing_support::TempDir dir;
    const auto file = dir / "doc.pdf";
    testing_support::write_file(file, pdf);
    int status = 0;
    const std::string listing = run(fmt::format("pdfimages -list '{}' 2>&1", file.string()), status);
    EXPECT_EQ(status, 0) << listing;
    std::vector<ListedImage> out;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        ListedImage i;
        char type[16] = {}, colour[16] = {};
        int num = 0, comp = 0;
        if (std::sscanf(line.c_str(), "%d %d %15s %d %d %15s %d %d %*s %*s %d", &i.page, &num, type, &i.width,
                        &i.height, colour, &comp, &i.bits, &i.object) == 9) {
            i.type = type;
            i.colour = colour;
            out.push_back(i);
        }
    }
    return out;
}

// A page drawn by pdftoppm at 72 dpi, one pixel a point, as RGB rows from the top.
struct Rendered {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // The pixel at the point (x, y) of the page, y counted upwards as in the PDF.
    std::array<int, 3> at_point(double x, double y) const {
        const int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
        if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
        const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline Rendered rendered_page(const std::string& pdf, int page = 1) {
    testing_support::TempDir dir;
    testing_support::write_file(dir / "doc.pdf", pdf);
    int status = 0;
    const std::string report = run(fmt::format("pdftoppm -r 72 -f {0} -l {0} -singlefile '{1}' '{2}' 2>&1", page,
                                               (dir / "doc.pdf").string(), (dir / "page").string()),
                                   status);
    EXPECT_EQ(status, 0) << report;
    const std::string ppm = testing_support::read_file(dir / "page.ppm");
    Rendered r;
    int maxval = 0, consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &consumed) != 3) return r;
    r.rgb.assign(ppm.begin() + consumed + 1, ppm.end());
    return r;
}

}  // namespace pdf_check
