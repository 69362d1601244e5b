// The quote archive: one JSON file per quote in "preventivi", held in memory newest first.

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "storage/archivio.hpp"
#include "storage/safe_write.hpp"
#include "util/alnum.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Gives up claiming a fresh number after this many taken names in a row.
constexpr int kMaxNumberAttempts = 10000;

std::filesystem::path archive_folder(const std::filesystem::path& data_folder) {
    return data_folder / "preventivi";
}

// Every readable quote file of the folder, in archive order.
std::vector<Preventivo> read_archive(const std::filesystem::path& data_folder) {
    std::vector<Preventivo> quotes;
    std::error_code ec;
    std::filesystem::directory_iterator it(archive_folder(data_folder), ec);
    if (ec) return quotes;
    const std::string today = today_iso();
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".json") continue;
        // A pipe or device under a quote's name would block or never end: plain files only.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        auto text = read_whole_file(path);
        if (!text) continue;
        auto q = preventivo_from_json(*text, today);
        if (!q) continue;
        if (q->pdf.find("QUARNEVO_DATI") != std::string::npos) {
            std::error_code exists_ec;
            if (!std::filesystem::exists(q->pdf, exists_ec)) replace_all(q->pdf, "QUARNEVO_DATI", "TAVOLINEX_DATI");
        }
        quotes.push_back(std::move(*q));
    }
    std::stable_sort(quotes.begin(), quotes.end(), [](const Preventivo& a, const Preventivo& b) {
        if (a.data != b.data) return a.data > b.data;
        return a.numero > b.numero;
    });
    return quotes;
}

// One more than the largest counted number of the archive.
std::uint64_t next_number_value(const std::vector<Preventivo>& quotes, std::string_view prefix) {
    std::uint64_t largest = 0;
    for (const auto& q : quotes) {
        std::string_view numero = q.numero;
        if (numero.size() <= prefix.size() || !numero.starts_with(prefix)) continue;
        // The number after the prefix counts when it is digits with at most one leading plus, 32 bits.
        if (auto n = parse_u32(numero.substr(prefix.size()), PlusSign::Allowed))
            largest = std::max<std::uint64_t>(largest, *n);
    }
    return largest + 1;
}

std::string format_number(std::string_view prefix, std::uint64_t n) {
    return fmt::format("{}{:03}", prefix, n);
}

}  // namespace

void reload_archive(DataStore& store) {
    store.quotes = read_archive(store.data_folder);
}

std::string next_quote_number(const DataStore& store) {
    return format_number(store.settings.prefisso, next_number_value(store.quotes, store.settings.prefisso));
}

std::string safe_file_name(std::string_view numero) {
    std::string out;
    out.reserve(numero.size());
    for (std::size_t i = 0; i < numero.size();) {
        const Utf8Char c = decode_utf8_at(numero, i);
        if (!c.ok)
            out.append(c.len, '_');  // bytes that are no character cannot be kept in a name
        else if (c.cp == '-' || is_alphanumeric(c.cp))
            out.append(numero.substr(i, c.len));
        else
            out.push_back('_');
        i += c.len;
    }
    return out;
}

std::filesystem::path quote_file_path(const DataStore& store, std::string_view numero) {
    return archive_folder(store.data_folder) / (safe_file_name(numero) + ".json");
}

Outcome save_quote(DataStore& store, Preventivo& q) {
    // Work on a copy: a failed save leaves the caller's quote exactly as it was.
    Preventivo out = q;
    out.totale = compute_quote(out.righe, out.listino, out.avvio_ordine).total;

    if (!trim(out.numero).empty()) {
        // A number the quote already has (or that was typed) replaces its file.
        if (auto written = save_record(quote_file_path(store, out.numero), preventivo_to_json(out)); !written)
            return written;
    } else {
        // A fresh number must not overwrite a quote that another program saved on the shared
        // folder since the archive was read; a taken name sends us to the next number.
        const std::string& prefix = store.settings.prefisso;
        std::uint64_t candidate = next_number_value(store.quotes, prefix);
        std::filesystem::path target;
        bool claimed = false;
        for (int attempt = 0; attempt < kMaxNumberAttempts && !claimed; ++attempt) {
            out.numero = format_number(prefix, candidate);
            target = quote_file_path(store, out.numero);
            const auto json = preventivo_to_json(out);
            if (!json) return std::unexpected(save_error_text(target, json.error()));
            auto result = storage::claim_new_file(target, *json);
            if (!result) return std::unexpected(result.error());
            claimed = *result;
            if (!claimed) {
                // Read the folder again, but keep counting upward: a damaged file holding
                // the number never shows in the archive, so the reload alone may not move on.
                const std::uint64_t fresh = next_number_value(read_archive(store.data_folder), prefix);
                candidate = std::max(fresh, candidate + 1);
            }
        }
        if (!claimed) return std::unexpected(save_error_text(target, os_error_text(EEXIST)));
    }
    q = std::move(out);
    reload_archive(store);
    return {};
}

Outcome delete_quote(DataStore& store, std::string_view numero) {
    const std::filesystem::path path = quote_file_path(store, numero);
    if (::unlink(path.c_str()) != 0)
        return std::unexpected(fmt::format("non riesco a eliminare ({})", os_error_text(errno)));
    reload_archive(store);
    return {};
}

const Preventivo* find_quote(const DataStore& store, std::string_view numero) {
    for (const auto& q : store.quotes)
        if (q.numero == numero) return &q;
    return nullptr;
}

Preventivo repeat_order(const DataStore& store, const Preventivo& archived) {
    return reorder_copy(archived, store.settings.listino, today_iso());
}

ArchiveView filter_archive(const DataStore& store, StateFilter state, std::string_view search) {
    const std::string needle = to_lower(search);
    ArchiveView view;
    for (const auto& q : store.quotes) {
        if (state && *state != q.stato) continue;
        const bool found = needle.empty() || to_lower(q.numero).find(needle) != std::string::npos ||
                           to_lower(q.cliente.nome).find(needle) != std::string::npos ||
                           to_lower(q.oggetto).find(needle) != std::string::npos;
        if (!found) continue;
        view.quotes.push_back(&q);
        view.total += q.totale;
    }
    view.count = view.quotes.size();
    return view;
}

}  // namespace tavolinex
