// The customer book: ids, order and its file.

#include <algorithm>
#include <numeric>

#include "storage/archivio.hpp"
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

}  // namespace

Outcome save_customers(const DataStore& store) {
    return save_record(store.data_folder / "clienti.json", clienti_to_json(store.customers));
}

std::expected<std::uint64_t, std::string> upsert_customer(DataStore& store, Cliente c) {
    auto& book = store.customers;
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
    if (auto saved = save_customers(store); !saved) return std::unexpected(saved.error());
    return c.id;
}

Outcome delete_customer(DataStore& store, std::uint64_t id) {
    std::erase_if(store.customers, [&](const Cliente& c) { return c.id == id; });
    return save_customers(store);
}

}  // namespace tavolinex
