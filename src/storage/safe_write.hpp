#pragma once
// Storage internals: writing a file that must not replace anything already there.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavolinex::storage {

// How a new file name is claimed. Best tries a hard link, then rename without replacing,
// then an exclusive create, moving on when the filesystem does not offer a way.
enum class ClaimMethod { Best, Link, RenameNoReplace, CreateExclusive };

// Writes `bytes` as the new file `target` only if no file of that name exists yet.
// true: written and flushed; false: the name is taken (nothing was written there);
// error: "non riesco a salvare {target} ({system error})", and no file is left behind.
[[nodiscard]] std::expected<bool, std::string> claim_new_file(const std::filesystem::path& target,
                                                              std::string_view bytes,
                                                              ClaimMethod method = ClaimMethod::Best);

}  // namespace tavolinex::storage
