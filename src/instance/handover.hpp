#pragma once
// The message a second start sends to the running window: the files it was given, which the
// window takes as if they had been given to it. The bytes come from another process, so the
// reader checks every length against what is left before taking anything.
//
// A message is "TVX1", the length of the body (4 bytes, little-endian) and the body: for each
// file its length (4 bytes) and its bytes, an absolute path without NUL.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavolinex::instance {

inline constexpr std::string_view kMagic = "TVX1";
inline constexpr std::size_t kHeaderBytes = 8;
// A path the system can open is shorter than PATH_MAX (4096 bytes with its NUL).
inline constexpr std::size_t kMaxPathBytes = 4095;
// A file manager hands over a few hundred designs at most: 1 MiB holds thousands of paths,
// and more is sent as several messages.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;
// The answer of a window that took the files.
inline constexpr char kAcknowledgement = 'K';

// The messages that hand `files` over, each within the limits; one message without files when
// there are none (the window only comes to the front). Paths that handover_problem refuses
// are left out: the caller says so.
std::vector<std::string> encode_handover(std::span<const std::string> files);

// Why a path cannot be handed over as it is, or nothing.
std::string handover_problem(std::string_view path);

// The header's body length, or why the header is refused.
std::expected<std::size_t, std::string> handover_body_length(std::string_view header);
// The files of a body.
std::expected<std::vector<std::string>, std::string> parse_handover_body(std::string_view body);
// A whole message: the header, then exactly the body it announces.
std::expected<std::vector<std::string>, std::string> parse_handover(std::string_view message);

}  // namespace tavolinex::instance
