// The exchange folder tree and its read-me.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "exchange/scambio.hpp"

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

fs::path exchange_folder(const DataStore& store) { return fs::path(store.settings.cartella_scambio); }
fs::path incoming_folder(const DataStore& store) { return exchange_folder(store) / "DA_PREVENTIVARE"; }
fs::path used_folder(const DataStore& store) { return incoming_folder(store) / "PREVENTIVATI"; }
fs::path machine_folder(const DataStore& store) { return exchange_folder(store) / "PER_MACCHINA"; }

namespace {

// The read-me is written once: the exclusive create never touches an existing file (or
// follows a link left under its name), and a half-written one is removed so that the next
// start tries again. Failures are nobody's business.
void write_readme_once(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::string_view rest = EXCHANGE_README;
    bool ok = true;
    while (ok && !rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(target.c_str());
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
