// The exchange folder tree and its read-me.

#include <unistd.h>

#include <fmt/format.h>

#include "exchange/folder_moves.hpp"
#include "exchange/scambio.hpp"
#include "util/file_safety.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

// Read by people on Windows too, hence the CRLF line ends; the backslash is theirs.
const std::string_view EXCHANGE_README =
    "CARTELLA DI SCAMBIO RICAMI - TAVOLINEX / Filoventa / Guidatela-PLUS\r\n"
    "=====================================================================\r\n"
    "\r\n"
    "DA_PREVENTIVARE\r\n"
    "  Metti qui un ricamo (.pes, .dst, .jef, .exp, .hus, .vp3 e altri) da preventivare. TAVOLINEX lo mostra\r\n"
    "  nella scheda \"Ricami in arrivo\": premi \"Usa\" e diventa un nuovo preventivo\r\n"
    "  con punti, colori e misure gia' scritti.\r\n"
    "  Accanto al ricamo puo' esserci un file .txt con lo stesso nome\r\n"
    "  (es. logo.pes + logo.txt). Le righe scritte cosi' vengono lette:\r\n"
    "      cliente=Mario Rossi\r\n"
    "      oggetto=Polo con logo\r\n"
    "      ricamo=Logo petto\r\n"
    "      quantita=12\r\n"
    "      posizioni=1\r\n"
    "  Tutte le altre righe (per esempio i colori Madeira scritti da Filoventa)\r\n"
    "  finiscono nelle note colori del ricamo.\r\n"
    "  Dopo l'uso TAVOLINEX sposta i file in DA_PREVENTIVARE\\PREVENTIVATI.\r\n"
    "\r\n"
    "PER_MACCHINA\r\n"
    "  Quando un preventivo e' accettato, il pulsante \"Manda a Guidatela\"\r\n"
    "  copia qui i ricami con un nome tipo  P001_1_Logo_petto.pes  e accanto un\r\n"
    "  .txt con preventivo, cliente, quantita', posizioni, punti e colori.\r\n"
    "  Da qui Guidatela-PLUS li puo' aprire e mandare alla macchina.\r\n";

fs::path exchange_folder(const DataStore& store) {
    return effective_exchange_folder(store);
}
fs::path incoming_folder(const DataStore& store) {
    return exchange_folder(store) / "DA_PREVENTIVARE";
}
fs::path used_folder(const DataStore& store) {
    return incoming_folder(store) / "PREVENTIVATI";
}
fs::path machine_folder(const DataStore& store) {
    return exchange_folder(store) / "PER_MACCHINA";
}

namespace {

// The read-me is written once: it goes to a hidden temporary and is renamed in without
// replacing, so an existing read-me (or a link left under its name) is never touched and
// nobody reads half of it. Failures are nobody's business; the next start tries again.
void write_readme_once(const fs::path& target) {
    if (exchange::name_taken(target)) return;
    const fs::path temp = file_safety::hidden_temporary(target);
    if (!file_safety::write_new_file(temp, EXCHANGE_README, true)) return;
    if (file_safety::rename_no_replace(temp, target))
        (void)file_safety::sync_folder(target);
    else
        ::unlink(temp.c_str());
}

}  // namespace

std::expected<void, std::string> ensure_exchange_tree(const DataStore& store) {
    std::error_code used_error, machine_error;
    fs::create_directories(used_folder(store), used_error);
    fs::create_directories(machine_folder(store), machine_error);
    if (const std::error_code& ec = used_error ? used_error : machine_error)
        return std::unexpected(
            fmt::format("non riesco a creare {} ({})", exchange_folder(store).string(), ec.message()));
    write_readme_once(exchange_folder(store) / "LEGGIMI_SCAMBIO.txt");
    return {};
}

}  // namespace tavolinex
