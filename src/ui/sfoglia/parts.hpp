#pragma once
// What the parts of Sfoglia (listing, thumbnails, memorised folders) share among themselves;
// nothing outside ui/sfoglia uses these.

#include <filesystem>
#include <string>
#include <vector>

#include "ui/sfoglia/sfoglia.hpp"

namespace tavolinex {

bool is_folder(const std::filesystem::path& p);
// Absolute, without "." and ".." and without a trailing separator, so that the path field,
// "⬆" and the comparison with memorised folders all see one spelling.
std::filesystem::path clean_folder(const std::filesystem::path& p);
// The folder's own name: its last component, or the whole path when it has none ("/").
std::string own_name(const std::filesystem::path& folder);
// The thumbnail workers of a new listing, one per path up to PREVIEW_WORKERS.
void start_preview_worker(Sfoglia& b, std::vector<std::filesystem::path> paths);
// The memorised folders' buttons made again from the list (a missing folder shown so).
void refresh_memorised_buttons(Sfoglia& b);

}  // namespace tavolinex
