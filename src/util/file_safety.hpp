#pragma once
// Every write and move of the program goes through here, so that a crash, a full disk or
// another program on a shared folder never leaves a half-written, overwritten or
// redirected file behind. Failures are errno values; callers put them into their own
// messages (os_error_text gives the system's description).

#include <expected>
#include <filesystem>
#include <string_view>

namespace tavolinex::file_safety {

using Result = std::expected<void, int>;

// Writes every byte; short writes are retried, so a full disk or a file-size limit surfaces
// as the errno of the write that could not go on ("No space left on device", "File too
// large"), never as a silent stop.
[[nodiscard]] Result write_all(int fd, std::string_view bytes);

// Copies everything readable from `in` to `out` through write_all.
[[nodiscard]] Result copy_all(int in, int out);

// Opens `path` as a brand-new file: created exclusively, never through a link. With
// `remove_leftover` whatever stands under the name first (a temporary left by a crash, a
// planted link) is removed; a folder there is not, and makes the open fail.
[[nodiscard]] std::expected<int, int> create_exclusive(const std::filesystem::path& path, bool remove_leftover);

// Flushes the folder holding `file`, so that a new entry survives a power cut. Filesystems
// that cannot flush a folder are not a failure.
[[nodiscard]] Result sync_folder(const std::filesystem::path& file);

// Writes `bytes` as the new file `path` (see create_exclusive) and flushes it. On failure
// nothing is left under the name.
[[nodiscard]] Result write_new_file(const std::filesystem::path& path, std::string_view bytes, bool remove_leftover);

// Copies `source` into the new file `path` (see create_exclusive) and flushes it. On
// failure nothing is left under the name.
[[nodiscard]] Result copy_to_new_file(const std::filesystem::path& source, const std::filesystem::path& path,
                                      bool remove_leftover);

// How rename_no_replace keeps its promise. Best tries each way in this order and moves on
// when the filesystem does not offer one; the others exist so each way can be tried alone.
enum class NoReplace {
    Best,
    RenameFlag,   // renameat2 with RENAME_NOREPLACE
    Link,         // a hard link under the new name, then the old name removed
    Placeholder,  // the name claimed by an empty file created exclusively, then renamed over
};

// Renames `from` to `to` only while nothing has the name `to`: EEXIST when something does,
// EXDEV when the two are on different filesystems. Nothing is ever replaced (with the
// placeholder way only our own empty file is). The caller flushes the folder afterwards.
[[nodiscard]] Result rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                       NoReplace way = NoReplace::Best);

// Moves `from` to `to` without ever replacing a file (EEXIST when `to` is taken). Across
// filesystems `from` is copied into `to`, created exclusively and flushed, and then removed
// (a failed removal is ignored: the move is done). A failed copy leaves nothing at `to`.
// The folder of `to` is flushed; a failure to flush it is not reported, as the move cannot
// be taken back by then.
[[nodiscard]] Result move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces `target` with `bytes`: `temp` (a sibling of the target) is removed, created
// afresh, written, flushed and renamed over the target, then the folder is flushed. On
// failure the target is unchanged and the temporary is gone. A folder that cannot be
// flushed is reported, although the new content is in place: it may not survive a power cut.
[[nodiscard]] Result replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                  std::string_view bytes);

// The hidden sibling "." + name + ".tmp" used while `target` is written; a name that would
// exceed the filesystem's limit of 255 bytes is cut (at a character boundary) before ".tmp".
std::filesystem::path hidden_temporary(const std::filesystem::path& target);

}  // namespace tavolinex::file_safety
