// "invii.json": reading it leniently and changing it without losing another computer's change.

#include "storage/invii.hpp"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "costing/json/json_read.hpp"
#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/safe_write.hpp"
#include "util/dates.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/strict_json.hpp"

namespace tavolinex {

namespace {

using jsonio::Json;
using jsonio::OJson;

constexpr std::uint32_t kMaxDays = 365;
constexpr std::uint32_t kMaxCopies = 99;
// Rounds of "read, change, write, check" before giving up on a folder that never holds still.
constexpr int kAttempts = 8;

std::optional<std::uint32_t> whole_in(const Json& v, std::uint32_t lo, std::uint32_t hi) {
    if (!v.is_number_integer() && !v.is_number_unsigned()) return std::nullopt;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u < lo || u > hi) return std::nullopt;
        return static_cast<std::uint32_t>(u);
    }
    const auto i = v.get<std::int64_t>();
    if (i < static_cast<std::int64_t>(lo) || i > static_cast<std::int64_t>(hi)) return std::nullopt;
    return static_cast<std::uint32_t>(i);
}

// Whether the text is the memory's JSON at all; a file that is not holds nothing to keep.
bool is_memory_text(std::string_view text) {
    try {
        if (auto p = jsonio::parse_strict(text)) return p->is_object();
    } catch (...) {
        // The strict parser unwinds on a repeated key: a damaged file, like any other.
    }
    return false;
}

SendMemory parse_send_memory_object(const Json& j) {
    SendMemory m;
    if (auto it = j.find("giorni_sollecito"); it != j.end())
        if (auto days = whole_in(*it, 1, kMaxDays)) m.giorni_sollecito = *days;
    if (auto it = j.find("stampa"); it != j.end() && it->is_object()) {
        for (const auto& [computer, v] : it->items()) {
            if (!v.is_object()) continue;
            PrinterChoice c;
            if (auto p = v.find("stampante"); p != v.end() && p->is_string()) c.stampante = p->get<std::string>();
            if (auto n = v.find("copie"); n != v.end())
                if (auto copies = whole_in(*n, 1, kMaxCopies)) c.copie = *copies;
            m.stampa[computer] = std::move(c);
        }
    }
    if (auto it = j.find("inviati"); it != j.end() && it->is_object()) {
        for (const auto& [numero, v] : it->items()) {
            // A day that is no date cannot be counted from: it is left out.
            if (v.is_string() && days_between(v.get<std::string>(), v.get<std::string>()))
                m.inviati[numero] = v.get<std::string>();
        }
    }
    return m;
}

}  // namespace

std::filesystem::path send_memory_file(const std::filesystem::path& data_folder) {
    return data_folder / std::string(SEND_MEMORY_FILE);
}

SendMemory parse_send_memory(std::string_view text) {
    const auto parsed = jsonio::parse_strict(text);
    if (!parsed || !parsed->is_object()) return SendMemory{};
    return parse_send_memory_object(*parsed);
}

std::string send_memory_text(const SendMemory& m) {
    return send_memory_text(m, {});
}

std::string send_memory_text(const SendMemory& m, std::string_view base) {
    // Keys this version does not know (written by a newer one on another computer) are kept;
    // a damaged file, also one nested deeper than the program's files, is replaced whole.
    OJson j = OJson::object();
    if (!base.empty())
        if (auto old = parse_strict_json<OJson>(base); old && old->is_object()) j = std::move(*old);
    j["giorni_sollecito"] = m.giorni_sollecito;
    OJson stampa = OJson::object();
    for (const auto& [computer, c] : m.stampa) {
        OJson one = OJson::object();
        one["stampante"] = c.stampante;
        one["copie"] = c.copie;
        stampa[computer] = std::move(one);
    }
    j["stampa"] = std::move(stampa);
    OJson inviati = OJson::object();
    for (const auto& [numero, day] : m.inviati) inviati[numero] = day;
    j["inviati"] = std::move(inviati);
    auto text = jsonio::dump(j);
    return text ? *text : std::string("{}");
}

SendMemory read_send_memory(const std::filesystem::path& data_folder, std::string* problem) {
    const std::filesystem::path file = send_memory_file(data_folder);
    const DataFile read = read_data_file(file, SEND_MEMORY_LIMIT);
    std::string why = read.why;
    if (read.state == DataFile::State::Read && !is_memory_text(read.text)) why = "non è un testo JSON valido";
    if (problem) {
        problem->clear();
        const std::string_view lost = "le date di invio e le stampanti scelte ripartono da zero";
        if (read.state == DataFile::State::Unreadable)
            *problem = unreadable_file_note(file, why, lost);
        else if (!why.empty())
            *problem = damaged_file_note(file, why, lost, "Alla prima modifica");
    }
    return read.state == DataFile::State::Read ? parse_send_memory(read.text) : SendMemory{};
}

std::expected<SendMemory, std::string> update_send_memory(const std::filesystem::path& data_folder,
                                                          const std::function<void(SendMemory&)>& change,
                                                          std::string* note) {
    const std::filesystem::path target = send_memory_file(data_folder);
    const auto fail = [&](int err) { return std::unexpected(save_error_text(target, os_error_text(err))); };
    if (note) note->clear();
    // Between the last look at the file and the rename another computer could still write;
    // the lock beside it keeps such writers apart. The look stays, for a copy of the program
    // too old to take the lock.
    auto lock = storage::lock_beside(target, "un altro computer lo sta scrivendo, riprova tra un momento");
    if (!lock) return std::unexpected(lock.error());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const DataFile before = read_data_file(target, SEND_MEMORY_LIMIT);
        if (before.state == DataFile::State::Unreadable)
            return std::unexpected(unreadable_save_error(target, before.why));
        const bool there = before.state == DataFile::State::Read;
        const bool damaged = before.state == DataFile::State::TooLarge || (there && !is_memory_text(before.text));
        SendMemory m = there && !damaged ? parse_send_memory(before.text) : SendMemory{};
        change(m);
        const std::string text =
            send_memory_text(m, there && !damaged ? std::string_view(before.text) : std::string_view{});
        const std::filesystem::path temp = storage::own_temporary(target);
        if (auto written = file_safety::write_new_file(temp, text, true); !written) return fail(written.error());
        // Another computer may have written while this one was working: then its change is
        // read and this change applied on top of it, instead of replacing it.
        const DataFile now = read_data_file(target, SEND_MEMORY_LIMIT);
        if (now.state != before.state || now.text != before.text) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            if (now.state == DataFile::State::Unreadable)
                return std::unexpected(unreadable_save_error(target, now.why));
            continue;
        }
        // What a damaged file held is kept under another name.
        auto aside = put_aside_if_damaged(target, damaged);
        if (!aside) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return std::unexpected(aside.error());
        }
        if (note) *note = *aside;
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            if (aside->empty()) return fail(err);
            return std::unexpected(fmt::format("{}. {}", save_error_text(target, os_error_text(err)), *aside));
        }
        if (auto synced = file_safety::sync_folder(target); !synced) return fail(synced.error());
        return m;
    }
    return fail(EBUSY);
}

}  // namespace tavolinex
