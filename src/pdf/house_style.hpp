#pragma once
// Colours and margins shared by the program's A4 documents.

#include "pdf/pdf.hpp"

namespace tavolinex::house {

inline constexpr PdfColour kBlue{0.1f, 0.31f, 0.54f};
inline constexpr PdfColour kDark{0.12f, 0.13f, 0.16f};
inline constexpr PdfColour kGrey{0.42f, 0.45f, 0.5f};
inline constexpr PdfColour kPale{0.91f, 0.93f, 0.96f};
inline constexpr PdfColour kWhite{1.0f, 1.0f, 1.0f};

inline constexpr float kLeft = 50.0f;
inline constexpr float kTop = 782.0f;
inline constexpr float kBottom = 70.0f;
inline constexpr float kBodyWidth = 495.0f;  // left to right margin

}  // namespace tavolinex::house
