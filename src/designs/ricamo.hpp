#pragma once
// The design model shared by every machine-format reader, and the entry points that turn a
// file into a Design.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designs/readers/bytes.hpp"

namespace tavolinex {

// A thread: colour or thread name, brand/catalogue wording, colour.
struct Filo {
    std::string nome;
    std::string marca;
    std::array<std::uint8_t, 3> rgb{0, 0, 0};
    bool operator==(const Filo&) const = default;
};

// A needle point in millimetres, y downwards.
struct StitchPoint {
    float x = 0;
    float y = 0;
    bool operator==(const StitchPoint&) const = default;
};

// Consecutive needle points sewn without interruption (at least two in a finished design).
using StitchRun = std::vector<StitchPoint>;
// Everything sewn with one thread between two colour changes.
using ColourBlock = std::vector<StitchRun>;

struct Design {
    std::string format;
    std::vector<ColourBlock> blocks;
    std::string notes;
    std::vector<Filo> threads;
    double width_mm = 0;
    double height_mm = 0;
    std::uint32_t stitches = 0;
    std::uint32_t jumps = 0;
    std::uint32_t colour_changes = 0;
    bool threads_from_sheet = false;
};

using DesignResult = std::expected<Design, std::string>;

// Collects the primitive actions decoded by a reader into a Design. Positions are integer
// units of 0.1 mm; arithmetic on them wraps like plain 32-bit machine integers.
//
// stitch is the one call made for nearly every record of every file, so it is inline and only
// appends the integer position to the current run; the conversion to millimetres and the
// extents are worked out once per run when it is closed, into a run of exactly its size. The
// current run's buffer is kept between runs, so a design cut into many short runs does not
// grow a buffer from nothing after every jump.
class DesignBuilder {
public:
    explicit DesignBuilder(std::string format);

    void stitch(std::int32_t dx, std::int32_t dy) {
        if (run_size_ + 2 > run_.size()) grow_run(2);
        const Needle from = at_;
        if (run_size_ == 0) run_[run_size_++] = from;
        const Needle to{wrap_add(from.x, dx), wrap_add(from.y, dy)};
        at_ = to;
        run_[run_size_++] = to;
        ++stitches_;
        any_stitch_ = true;
    }
    // `count` stitches in a row, the k-th displacement being delta(k) as a pair {dx, dy}: the
    // same as calling stitch for each, with the position kept in a register meanwhile (for
    // readers whose stitches come in whole stretches).
    template <class Delta>
    void stitches(std::size_t count, Delta delta) {
        if (count == 0) return;
        if (run_.size() - run_size_ < count + 1) grow_run(count + 1);
        Needle* out = run_.data() + run_size_;
        Needle p = at_;
        if (run_size_ == 0) *out++ = p;
        for (std::size_t k = 0; k < count; ++k) {
            const auto [dx, dy] = delta(k);
            p = {wrap_add(p.x, dx), wrap_add(p.y, dy)};
            *out++ = p;
        }
        run_size_ = static_cast<std::size_t>(out - run_.data());
        at_ = p;
        stitches_ += static_cast<std::uint32_t>(count);  // wraps as one increment a stitch would
        any_stitch_ = true;
    }
    void jump(std::int32_t dx, std::int32_t dy) {
        if (run_size_ != 0) close_run();
        advance(dx, dy);
        ++jumps_;
    }
    void cut() {
        if (run_size_ != 0) close_run();
    }
    void move(std::int32_t dx, std::int32_t dy);
    void place(std::int32_t x, std::int32_t y);
    void colour_change();
    Design finish();

    std::int32_t x() const { return at_.x; }
    std::int32_t y() const { return at_.y; }

private:
    struct Needle {
        std::int32_t x, y;
    };

    void close_run();
    void grow_run(std::size_t more);  // room for `more` points after the current ones
    // Machine-integer addition: wraps instead of being undefined, as random files do reach it.
    static std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    void advance(std::int32_t dx, std::int32_t dy) { at_ = {wrap_add(at_.x, dx), wrap_add(at_.y, dy)}; }

    std::string format_;
    std::vector<ColourBlock> blocks_;
    std::vector<Needle> run_;  // the current run, in 0.1 mm: its first run_size_ elements
    std::size_t run_size_ = 0;
    std::vector<StitchPoint> mm_;  // the run being closed, in millimetres
    Needle at_{0, 0};  // the needle position
    std::int32_t min_x_ = 2147483647, min_y_ = 2147483647;
    std::int32_t max_x_ = -2147483647 - 1, max_y_ = -2147483647 - 1;
    std::uint32_t stitches_ = 0, jumps_ = 0, colour_changes_ = 0;
    bool any_stitch_ = false;
};

// The 37 readable extensions, lower case, in the order the error message lists them.
inline constexpr std::array<std::string_view, 37> SUPPORTED_EXTENSIONS = {
    "pes", "pec", "phb", "phc", "dst", "tap", "exy", "dsb", "dsz", "fxy", "gt",  "u01", "dat",
    "exp", "jef", "jpx", "sew", "hus", "vp3", "shv", "xxx", "tbf", "10o", "100", "ksm", "pcs",
    "pcd", "pcq", "max", "mit", "new", "zxy", "inb", "stc", "bro", "emd", "zhs"};

// "PES, PEC, ... ZHS": the readable extensions, upper case, in table order.
std::string supported_formats_text();

// Lower-cased extension of the final path component; empty when there is none, when the
// only dot starts the name, or when it is not valid UTF-8.
std::string design_extension(const std::filesystem::path& path);

bool is_design_extension(const std::filesystem::path& path);

// Decodes file bytes with the reader chosen by signature, else by the (lower-cased)
// extension, and rejects designs without a stitch. No companion file is consulted.
[[nodiscard]] DesignResult decode_design(Bytes data, std::string_view lower_ext);

// Reads a design file with its notes and colour sheet.
[[nodiscard]] DesignResult read_design(const std::filesystem::path& path);

// A stitch count with a full stop every three digits: "12.450".
std::string stitch_count_text(std::uint32_t n);

// ---- Design pictures ------------------------------------------------------------------------

inline constexpr int PREVIEW_SIZE = 220;

// Colours of blocks that have no thread of their own, in block order (modulo 10).
inline constexpr std::array<std::array<std::uint8_t, 3>, 10> PREVIEW_COLOURS = {{{0x1A, 0x4F, 0x8A},
                                                                                 {0xC6, 0x28, 0x28},
                                                                                 {0x2E, 0x7D, 0x32},
                                                                                 {0xEE, 0x7B, 0x1E},
                                                                                 {0x6A, 0x1B, 0x9A},
                                                                                 {0x00, 0x83, 0x8F},
                                                                                 {0xAD, 0x14, 0x57},
                                                                                 {0x55, 0x55, 0x55},
                                                                                 {0x9E, 0x9D, 0x24},
                                                                                 {0x5D, 0x40, 0x37}}};

// The drawing colour of block `i`: its thread's colour, else a fallback colour; threads brighter
// than 215 are darkened so they stay visible on a light background.
std::array<std::uint8_t, 3> block_colour(const Design& d, std::size_t i);
// The same with the threads given for the blocks (a quote line's own, chosen by the shop).
std::array<std::uint8_t, 3> block_colour(std::span<const Filo> threads, std::size_t i);

// A design drawn into a 220 x 220 RGBA picture (row by row from the top, not premultiplied,
// transparent where nothing is sewn) with the facts the browser shows beside it.
struct DesignPreview {
    std::vector<std::uint8_t> image;  // PREVIEW_SIZE * PREVIEW_SIZE * 4 bytes
    std::string format;
    std::vector<Filo> threads;
    double width_mm = 0;
    double height_mm = 0;
    std::uint32_t stitches = 0;
    std::uint32_t colours = 0;
    bool threads_from_sheet = false;
};

// Draws an already read design (pure; safe on any thread).
DesignPreview render_preview(const Design& d);

// The same drawing at size x size pixels (RGBA, transparent where nothing is sewn); at
// PREVIEW_SIZE it is the preview's picture.
std::vector<std::uint8_t> draw_design_picture(const Design& d, int size);

// The same picture as one palette index a pixel: index 0 is the transparent ground, index
// i + 1 block i's colour (RGBA). Nothing for a design of more than 255 blocks. The rows are
// laid out as a PNG file holds them before compression: each led by a zero byte (no filter),
// then its `size` indices.
struct IndexedPicture {
    std::vector<std::uint8_t> rows;
    std::vector<std::array<std::uint8_t, 4>> palette;
};
std::optional<IndexedPicture> draw_design_indices(const Design& d, int size);

// Reads and draws a design file; the error is read_design's, unchanged.
[[nodiscard]] std::expected<DesignPreview, std::string> build_preview(const std::filesystem::path& path);

// The design as thinned polylines inside a square of `side` points, positions relative to the
// square's top-left corner. Drawn by the window every frame, so at most about 30000 points.
struct PaintedRun {
    std::array<std::uint8_t, 3> rgb{};
    std::vector<std::array<float, 2>> points;  // at least two
};
struct DesignPainting {
    std::vector<PaintedRun> runs;  // blocks in order, later ones drawn over earlier ones
    std::size_t step = 1;          // every step-th point of each run is used
};
DesignPainting design_painting(const Design& d, float side);
// The same with the blocks in the colours of `threads`.
DesignPainting design_painting(const Design& d, float side, std::span<const Filo> threads);

// The needle points thinned as for design_painting, for drawing at a chosen scale: positions
// in whole tenths of a millimetre from the top-left corner of the points' box.
struct DesignOutline {
    using Run = std::vector<std::array<std::int32_t, 2>>;
    std::vector<std::vector<Run>> blocks;  // runs of each colour block (at least two points each)
    float width_mm = 0;                    // the box of the needle points
    float height_mm = 0;
};
DesignOutline design_outline(const Design& d);

// "{format} - {stitches} punti, {colours} colori, {jumps} salti\n{w:.1} x {h:.1} mm"
std::string design_hover_text(const Design& d);

// The command-line entry: returns the exit status, or nothing when the window should open.
// Lines of `--leggi` go to `out`; `--miniatura INPUT OUTPUT SIZE` writes a PNG thumbnail and
// reports failures on `err` as "Error: ...".
std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out);
std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// Thumbnail sides `--miniatura` accepts.
inline constexpr int THUMBNAIL_MIN = 16;
inline constexpr int THUMBNAIL_MAX = 1024;

}  // namespace tavolinex
