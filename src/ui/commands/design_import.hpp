#pragma once
// Design files taken into the open quote: imported into a line, the designs of the lines read
// once and kept, and the incoming designs (DA_PREVENTIVARE) scanned and used.

#include <filesystem>
#include <optional>
#include <string>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// The size and time of a file now; nothing when it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Incoming designs: rescans at most every 5 seconds unless forced; empties the list while the
// exchange is off. A listed design is read again only when its size or time changed.
void refresh_incoming(AppState& s, bool force);

// Reads a design file into the open quote, into a new line or the targeted one. A path that
// is not valid UTF-8 is refused (the quote could not store it and find the design again).
void import_design_file(AppState& s, const std::filesystem::path& path, LineTarget target);

// The incoming screen's two buttons.
void use_incoming_in_new_quote(AppState& s, const std::filesystem::path& design);
void add_incoming_to_open_quote(AppState& s, const std::filesystem::path& design);

// The design of a line's file for its picture: read once per path and kept (also filled by
// the import); nothing for an empty or unreadable file.
// A file changed on disk since (size or time) is read again: looked at every few seconds, or at
// once with `check_now` (before the design is printed).
const Design* cached_design(AppState& s, const std::string& file, bool check_now = false);
// The thread estimate of the line's design, worked out once; null without a readable design.
const ThreadUsage* cached_thread_usage(AppState& s, const std::string& file);

}  // namespace tavolinex
