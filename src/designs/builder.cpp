/*
 * Accumulates stitches, jumps and colour changes into a Design. The position is kept in integer
 * tenths of a millimetre and converted to millimetres when a point joins the open run. Closed runs
 * go to the last colour block, so the run must be closed before a new block is opened. finish()
 * moves the collected data out, so it is the last call on a builder.
 */
#include <algorithm>
#include <utility>

#include "designs/ricamo.hpp"

namespace tavolinex {

namespace {

// Machine-integer addition: wraps instead of being undefined, as random files do reach it.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
StitchPoint to_mm(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f};
}

}  // namespace

DesignBuilder::DesignBuilder(std::string format) : format_(std::move(format)) {
    blocks_.emplace_back();
}

void DesignBuilder::close_run() {
    // A single point holds no stitch, so it is dropped. The clear() also gives the moved-from
    // vector a definite empty state, which stitch() tests.
    if (run_.size() >= 2) {
        blocks_.back().push_back(std::move(run_));
    }
    run_.clear();
}

void DesignBuilder::extend(std::int32_t x, std::int32_t y) {
    min_x_ = std::min(min_x_, x);
    min_y_ = std::min(min_y_, y);
    max_x_ = std::max(max_x_, x);
    max_y_ = std::max(max_y_, y);
}

void DesignBuilder::advance(std::int32_t dx, std::int32_t dy) {
    x_ = wrap_add(x_, dx);
    y_ = wrap_add(y_, dy);
}

void DesignBuilder::stitch(std::int32_t dx, std::int32_t dy) {
    // The start point is added too, so n stitches give n + 1 points. Places reached by jumps count
    // towards the bounds only when sewing starts or ends there.
    if (run_.empty()) {
        run_.push_back(to_mm(x_, y_));
        extend(x_, y_);
    }
    advance(dx, dy);
    ++stitches_;
    run_.push_back(to_mm(x_, y_));
    extend(x_, y_);
    any_stitch_ = true;
}

void DesignBuilder::jump(std::int32_t dx, std::int32_t dy) {
    close_run();
    advance(dx, dy);
    ++jumps_;
}

void DesignBuilder::cut() {
    close_run();
}

void DesignBuilder::move(std::int32_t dx, std::int32_t dy) {
    close_run();
    advance(dx, dy);
}

void DesignBuilder::place(std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void DesignBuilder::colour_change() {
    close_run();
    // A change before the first stitch is ignored, which avoids an empty leading block.
    if (colour_changes_ > 0 || any_stitch_) {
        ++colour_changes_;
        blocks_.emplace_back();
    }
}

Design DesignBuilder::finish() {
    close_run();
    // Changes with nothing sewn after them are undone, but the first block stays even in an empty
    // design.
    while (blocks_.size() >= 2 && blocks_.back().empty()) {
        blocks_.pop_back();
        if (colour_changes_ > 0) --colour_changes_;
    }
    Design d;
    d.format = std::move(format_);
    d.blocks = std::move(blocks_);
    d.stitches = stitches_;
    d.jumps = jumps_;
    d.colour_changes = colour_changes_;
    if (any_stitch_) {
        d.width_mm = static_cast<double>(wrap_sub(max_x_, min_x_)) / 10.0;
        d.height_mm = static_cast<double>(wrap_sub(max_y_, min_y_)) / 10.0;
    }
    return d;
}

}  // namespace tavolinex
