#pragma once
// Reading back the PDF files the writer makes: their cross-reference structure, the text
// operators of each page, and what two real PDF clients (qpdf, pdftotext) make of them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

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

}  // namespace pdf_check
