// The customer book: ids, order and its file, shared by the computers of one data folder.

#include <algorithm>
#include <map>
#include <numeric>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/safe_write.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Stable order by lower-cased name, compared byte by byte on the UTF-8 text.
void sort_book(std::vector<Cliente>& book) {
    std::vector<std::string> keys;
    keys.reserve(book.size());
    for (const auto& c : book) keys.push_back(to_lower(c.nome));
    std::vector<std::size_t> order(book.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Cliente> sorted;
    sorted.reserve(book.size());
    for (std::size_t i : order) sorted.push_back(std::move(book[i]));
    book = std::move(sorted);
}

// The customers of each id, in book order (a hand-edited book may repeat an id).
using ById = std::map<std::uint64_t, std::vector<Cliente>>;
ById by_id(const std::vector<Cliente>& book) {
    ById out;
    for (const auto& c : book) out[c.id].push_back(c);
    return out;
}

const std::vector<Cliente>& of(const ById& m, std::uint64_t id) {
    static const std::vector<Cliente> none;
    const auto it = m.find(id);
    return it == m.end() ? none : it->second;
}

struct Merged {
    std::vector<Cliente> book;
    std::map<std::uint64_t, std::uint64_t> moved;  // our id -> the new id our customer got
    std::vector<std::string> both_kept;           // names edited here and elsewhere
};

// Three-way merge by id: `mine` is this computer's book with its change, `base` the book as
// this computer last saw the file, `theirs` the file now.
Merged merge_books(const std::vector<Cliente>& mine, const std::vector<Cliente>& base,
                   const std::vector<Cliente>& theirs) {
    const ById m = by_id(mine), b = by_id(base), t = by_id(theirs);
    // Ids in our order first, then the ones only the file has, in its order.
    std::vector<std::uint64_t> ids;
    for (const auto& c : mine)
        if (std::find(ids.begin(), ids.end(), c.id) == ids.end()) ids.push_back(c.id);
    for (const auto& c : theirs)
        if (!m.contains(c.id) && std::find(ids.begin(), ids.end(), c.id) == ids.end()) ids.push_back(c.id);
    for (const auto& [id, _] : b)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);

    Merged out;
    std::vector<Cliente> renumber;  // ours, whose id the file gave to another customer
    for (const std::uint64_t id : ids) {
        const auto &mv = of(m, id), &bv = of(b, id), &tv = of(t, id);
        const auto take = [&](const std::vector<Cliente>& v) { out.book.insert(out.book.end(), v.begin(), v.end()); };
        if (mv == bv) {
            take(tv);  // unchanged here: whatever the file has now, its removal too
        } else if (tv == bv || mv == tv) {
            take(mv);  // changed here only, or both alike
        } else if (mv.empty()) {
            take(tv);  // removed here but changed elsewhere: the change is kept
            for (const auto& c : tv) out.both_kept.push_back(c.nome);
        } else if (tv.empty()) {
            take(mv);  // changed here but removed elsewhere: ours is kept
        } else {
            take(tv);
            renumber.insert(renumber.end(), mv.begin(), mv.end());
            // A new id that both gave away is no edit of one customer: nothing to say.
            if (!bv.empty())
                for (const auto& c : mv) out.both_kept.push_back(c.nome);
        }
    }
    std::uint64_t largest = 0;
    for (const auto& c : out.book) largest = std::max(largest, c.id);
    for (const auto& c : theirs) largest = std::max(largest, c.id);
    for (Cliente c : renumber) {
        const std::uint64_t old_id = c.id;
        c.id = largest + 1;
        // Only a hand-edited book can hold the largest possible id; never hand out 0.
        while (c.id == 0 || std::any_of(out.book.begin(), out.book.end(), [&](const Cliente& x) { return x.id == c.id; }))
            ++c.id;
        largest = std::max(largest, c.id);
        out.moved.emplace(old_id, c.id);
        out.book.push_back(std::move(c));
    }
    sort_book(out.book);
    return out;
}

std::string note_of(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string list;
    for (const auto& n : names) list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", n);
    if (names.size() == 1)
        return fmt::format("Il cliente {} era stato cambiato anche da un altro computer: nella rubrica restano "
                           "tutte e due le versioni.",
                           list);
    return fmt::format("I clienti {} erano stati cambiati anche da un altro computer: nella rubrica restano "
                       "tutte e due le versioni.",
                       list);
}

// Writes `mine` merged with the book on disk; on success the store holds the written book
// and `moved` where the merge renumbered our customers. A failure changes nothing.
Outcome write_book(DataStore& store, std::vector<Cliente> mine, std::map<std::uint64_t, std::uint64_t>* moved) {
    const std::filesystem::path target = store.data_folder / "clienti.json";
    auto lock = storage::lock_beside(target, "la rubrica e' in uso su un altro computer: riprova");
    if (!lock) return std::unexpected(lock.error());

    // A book that is there but cannot be read may hold every customer: it is never replaced.
    const DataFile now = read_data_file(target, CUSTOMER_BOOK_LIMIT);
    if (now.state == DataFile::State::Unreadable) return std::unexpected(unreadable_save_error(target, now.why));
    std::optional<std::vector<Cliente>> on_disk;
    if (now.state == DataFile::State::Read)
        if (auto book = clienti_from_json(now.text)) on_disk = std::move(*book);
    const bool damaged = now.state == DataFile::State::TooLarge || (now.state == DataFile::State::Read && !on_disk);

    Merged merged;
    if (store.customers_file) {
        // A missing or damaged book tells nothing of the others: ours is written.
        merged = merge_books(mine, *store.customers_file, on_disk ? *on_disk : *store.customers_file);
    } else {
        merged.book = std::move(mine);
    }
    auto json = clienti_to_json(merged.book);
    if (!json) return std::unexpected(save_error_text(target, json.error()));
    // Whatever a person typed into a damaged book is kept under another name.
    auto aside = put_aside_if_damaged(target, damaged);
    if (!aside) return std::unexpected(aside.error());
    if (auto saved = save_record(target, json); !saved)
        return std::unexpected(aside->empty() ? saved.error() : fmt::format("{}. {}", saved.error(), *aside));
    store.customers = merged.book;
    store.customers_file = std::move(merged.book);
    store.customers_note = note_of(merged.both_kept);
    store.customers_problem.clear();
    if (!aside->empty())
        store.customers_note = store.customers_note.empty() ? *aside : store.customers_note + " " + *aside;
    if (moved) *moved = std::move(merged.moved);
    return {};
}

}  // namespace

Outcome save_customers(DataStore& store) {
    return write_book(store, store.customers, nullptr);
}

std::expected<std::uint64_t, std::string> upsert_customer(DataStore& store, Cliente c) {
    // Worked on a copy: a failed save leaves the book in memory as it was, so trying again
    // cannot store the customer twice.
    std::vector<Cliente> book = store.customers;
    if (c.id != 0) {
        const auto same = std::find_if(book.begin(), book.end(), [&](const Cliente& x) { return x.id == c.id; });
        if (same != book.end())
            *same = c;
        else
            book.push_back(c);
    } else {
        std::uint64_t largest = 0;
        for (const auto& x : book) largest = std::max(largest, x.id);
        c.id = largest + 1;
        // Only a hand-edited book can hold the largest possible id; never hand out 0.
        while (c.id == 0 || std::any_of(book.begin(), book.end(), [&](const Cliente& x) { return x.id == c.id; }))
            ++c.id;
        book.push_back(c);
    }
    sort_book(book);
    std::map<std::uint64_t, std::uint64_t> moved;
    if (auto saved = write_book(store, std::move(book), &moved); !saved) return std::unexpected(saved.error());
    if (const auto it = moved.find(c.id); it != moved.end()) return it->second;
    return c.id;
}

Outcome delete_customer(DataStore& store, std::uint64_t id) {
    std::vector<Cliente> book = store.customers;
    std::erase_if(book, [&](const Cliente& c) { return c.id == id; });
    return write_book(store, std::move(book), nullptr);
}

}  // namespace tavolinex
