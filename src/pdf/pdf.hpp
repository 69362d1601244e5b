#pragma once
// A small writer of A4 PDF 1.4 documents: filled and outlined rectangles, straight lines,
// polylines, pictures and single lines of text in Helvetica and Helvetica-Bold (never
// embedded, WinAnsi encoded). Page contents are written as they are unless the document asks
// for Flate compression. It knows nothing about quotes; each document drives it from top to
// bottom. A document without pictures is written exactly as before pictures existed.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavolinex {

// Red, green and blue between 0 and 1.
struct PdfColour {
    float r = 0;
    float g = 0;
    float b = 0;
};

// A picture made ready for pages once, to be drawn on any number of them: its colours and,
// unless every pixel is opaque, its alpha (a soft mask), each as rows predicted as in a PNG
// and Flate-compressed, as a /FlateDecode filter with /Predictor 15 undoes them.
struct PdfImage {
    int width = 0;
    int height = 0;
    std::string rgb;    // 8-bit DeviceRGB
    std::string alpha;  // 8-bit DeviceGray; empty when the picture is opaque
};

// The picture of `width` x `height` RGBA pixels (row by row from the top, not premultiplied);
// nothing when the sizes do not match the pixels or no compressor can be had.
std::optional<PdfImage> make_pdf_image(std::span<const std::uint8_t> rgba, int width, int height);

// Every line drawn ends at this x: the right margin of the quote layout.
inline constexpr float kPdfRightMargin = 545.0f;

struct PdfDocument {
    std::vector<std::string> pages;  // one content stream per page; drawing goes to the last
    float cursor = 0;                // vertical layout position, moved only by the caller
    std::string title;               // written into the information dictionary
    bool compress = false;           // Flate-compress every page's contents
    // The pictures drawn, each written once however many pages show it, and for each page
    // (by index) the pictures it draws, by their index in `images`.
    std::vector<std::shared_ptr<const PdfImage>> images;
    std::vector<std::vector<std::size_t>> page_images;

    // A document with one empty page.
    explicit PdfDocument(std::string document_title);
    static PdfDocument create(std::string document_title) { return PdfDocument(std::move(document_title)); }

    void add_page();
    void fill_rect(PdfColour c, float x, float y, float width, float height);
    // From (x, y_start) to (kPdfRightMargin, y_end).
    void draw_line(PdfColour c, float x, float y_start, float y_end, float thickness);
    // Any straight line, and a rectangle's outline.
    void stroke_line(PdfColour c, float thickness, float x1, float y1, float x2, float y2);
    void stroke_rect(PdfColour c, float thickness, float x, float y, float width, float height);
    // Polylines given in whole units of `unit` points from (x0, y0), y growing downwards as
    // in a design: a point (px, py) lands at (x0 + unit * px, y0 - unit * py). One path in one
    // colour, with round caps and joins; lines of fewer than two points are left out.
    using Polyline = std::vector<std::array<std::int32_t, 2>>;
    void draw_polylines(PdfColour c, float thickness, float x0, float y0, float unit, std::span<const Polyline> lines);
    // The picture stretched over the rectangle from (x, y), its lower left corner, to
    // (x + width, y + height). A null picture draws nothing.
    void draw_image(const std::shared_ptr<const PdfImage>& image, float x, float y, float width, float height);
    // (x, y) is the start of the baseline; an empty text writes nothing.
    void draw_text(std::string_view text, bool bold, PdfColour c, float x, float y, float size);
    // The same text ending at `end`.
    void draw_text_to(std::string_view text, bool bold, PdfColour c, float end, float y, float size);

    // The complete file.
    std::string to_bytes() const;
};

// Width in points of UTF-8 text as the document would draw it.
float text_width(std::string_view text, bool bold, float size);

// Splits at line feeds, then fills each line word by word up to max_width; a word wider
// than max_width stands alone on its line. Empty input lines stay as empty output lines.
std::vector<std::string> wrap_text(std::string_view text, bool bold, float size, float max_width);

// UTF-8 text as a PDF literal string in WinAnsi bytes, parentheses included; characters
// WinAnsi cannot write become '?'.
std::string encode_pdf_text(std::string_view text);

}  // namespace tavolinex
