#pragma once
// Shared by the application-state tests: a program folder with a fake clock, real design
// files and environment variables set for one test.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"
#include "ui/commands/start.hpp"
#include "ui/state/app_state.hpp"

namespace ui_support {

// A monotonic clock the test moves by hand.
struct FakeClock {
    tavolinex::Clock::time_point now = tavolinex::Clock::time_point{} + std::chrono::hours(100);
    tavolinex::ClockFn fn() {
        return [this] { return now; };
    }
    void advance(std::chrono::milliseconds d) { now += d; }
};

// A DST design: one stitch 0.9 mm down, then each colour change followed by one stitch
// 0.1 mm right, then the remaining stitches 0.1 mm right.
inline std::string dst_design(std::uint32_t stitches, std::uint32_t colour_changes = 0) {
    const std::array<char, 3> down{0x10, 0x00, 0x03}, right{0x01, 0x00, 0x03}, change{0x00, 0x00, char(0xC3)};
    std::string s(512, ' ');
    const auto put = [&](const std::array<char, 3>& r) { s.append(r.data(), r.size()); };
    put(down);
    for (std::uint32_t i = 1; i < stitches; ++i) {
        if (i <= colour_changes) put(change);
        put(right);
    }
    return s;
}

// Sets (or with nothing, removes) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& v) {
        if (v)
            ::setenv(name_, v->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh program folder "prog" in a temporary folder; the exchange folder is then
// "SCAMBIO_RICAMI" beside it.
struct Shop {
    testing_support::TempDir tmp;
    FakeClock clock;

    tavolinex::DataStore store() { return tavolinex::load_data_store(tmp / "prog"); }
    tavolinex::AppState start() { return tavolinex::create_app_state(store(), clock.fn()); }
    std::filesystem::path incoming() const { return tmp / "SCAMBIO_RICAMI" / "DA_PREVENTIVARE"; }
};

}  // namespace ui_support
