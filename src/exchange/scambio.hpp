#pragma once
// The exchange folder shared with the digitizing and machine-transfer programs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"
#include "storage/archivio.hpp"

namespace tavolinex {

// The read-me written once into the exchange folder (CRLF line ends).
extern const std::string_view EXCHANGE_README;

std::filesystem::path exchange_folder(const DataStore& store);
std::filesystem::path incoming_folder(const DataStore& store);  // DA_PREVENTIVARE
std::filesystem::path used_folder(const DataStore& store);      // DA_PREVENTIVARE/PREVENTIVATI
std::filesystem::path machine_folder(const DataStore& store);   // PER_MACCHINA

// Creates the tree and writes the read-me when missing; "non riesco a creare {} ({})".
[[nodiscard]] std::expected<void, std::string> ensure_exchange_tree(const DataStore& store);

// Regular files with a design extension in DA_PREVENTIVARE, sorted by path.
std::vector<std::filesystem::path> scan_incoming(const DataStore& store);

// Moves an incoming design and its companions into PREVENTIVATI under a unique name;
// returns the design's new path or the system error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> take_incoming(const DataStore& store,
                                                                              const std::filesystem::path& design);

// The sidecar's key lines and colour-note lines.
struct Sidecar {
    std::optional<std::string> cliente, oggetto, ricamo, quantita, posizioni;  // first key line each
    std::vector<std::string> colour_notes;
};
Sidecar parse_sidecar(std::string_view notes);

// Every key line of a sidecar in file order, also those with keys the import does not use:
// the lower-cased key and the value with surrounding white space removed.
struct SidecarKeyLine {
    std::string key, value;
    bool operator==(const SidecarKeyLine&) const = default;
};
std::vector<SidecarKeyLine> sidecar_key_lines(std::string_view notes);

// Copies an accepted quote's designs into PER_MACCHINA with their job sidecars and colour
// sheets; returns how many designs were copied, or the error message.
[[nodiscard]] std::expected<std::uint32_t, std::string> send_to_machine(const DataStore& store, const Preventivo& q);

// The job sidecar text for one line of a quote (CRLF line ends).
std::string job_sidecar_text(const Preventivo& q, const Riga& line);

}  // namespace tavolinex
