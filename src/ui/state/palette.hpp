#pragma once
// The interface's colours, by what they say: blue for titles, totals and information, red for
// errors and losses, green for good news, orange for attention, grey for secondary text, and
// the few fills and lines of the panels, cards and charts. The screens name these; only the
// drawing code turns them into the toolkit's colours.

#include <cstdint>

namespace tavolinex {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

namespace palette {

// Texts.
inline constexpr Rgb BLUE{26, 79, 138};     // titles, totals, information
inline constexpr Rgb RED{198, 40, 40};      // errors and losses
inline constexpr Rgb GREEN{46, 125, 50};    // good news
inline constexpr Rgb ORANGE{238, 123, 30};  // attention
inline constexpr Rgb GREY{100, 106, 115};   // secondary text
inline constexpr Rgb MISSING_FOLDER{190, 40, 40};  // a memorised folder that is not there
inline constexpr Rgb PURPLE{123, 31, 162};         // a job on the machine
inline constexpr Rgb DONE_GREY{120, 120, 120};     // a delivered job

// Grounds and lines.
inline constexpr Rgb WHITE{255, 255, 255};
inline constexpr Rgb WINDOW{246, 246, 246};        // the window's ground
inline constexpr Rgb BORDER{0, 0, 0};              // the theme's borders, at BORDER_ALPHA
inline constexpr float BORDER_ALPHA = 0.18f;
inline constexpr Rgb TAB_BAR{222, 236, 250};
inline constexpr Rgb TAB_BAR_EDGE{160, 194, 228};
inline constexpr Rgb TAB_HOVERED{240, 246, 253};
inline constexpr Rgb TAB_PRESSED{205, 224, 246};
inline constexpr Rgb STATUS_BAR{220, 240, 222};
inline constexpr Rgb STATUS_MARK{160, 170, 160};   // the small line in front of the message
inline constexpr Rgb LINE_CARD{250, 250, 247};
inline constexpr Rgb NOTE{255, 248, 235};          // the margin panel, the memorise form
inline constexpr Rgb CHIP_EDGE{150, 150, 150};     // a thread's colour square
inline constexpr Rgb PICTURE_EDGE{200, 204, 210};  // the logo's frame
inline constexpr Rgb FOLDER_FILL{240, 196, 92};
inline constexpr Rgb FOLDER_EDGE{176, 132, 40};

// The production tab.
inline constexpr Rgb LATE_ROW{253, 228, 228};
inline constexpr Rgb RISK_ROW{255, 240, 222};
inline constexpr Rgb DAY_OFF{226, 228, 232};
inline constexpr Rgb JOB_LIGHT{92, 140, 196};      // every other job on a day's bar
inline constexpr Rgb FINISH_MARK{20, 20, 20};
inline constexpr Rgb DAY_EDGE{160, 170, 180};

}  // namespace palette

}  // namespace tavolinex
