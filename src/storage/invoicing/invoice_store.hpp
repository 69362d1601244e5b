#pragma once
// The invoicing files in the data folder: fatturazione.json (the shop's fiscal data and
// the numbering), clienti_fiscali.json (customers' fiscal data by id), incassi.json (the
// day each invoice was paid) and one file per issued invoice, fatture/{anno}/{NNNNN}.json.
// Several computers may share the data folder: numbers are taken under the lock beside
// fatturazione.json and each invoice file is created exclusively, so no number is given
// twice, and a write that fails takes none. A damaged file never stops the program and is
// never written over: an invoice file keeps its number, the others are put aside by the
// first save. The XML, PDF and CSV files go to the output folder ("FATTURE" by default).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/invoice.hpp"
#include "invoicing/invoice_json.hpp"
#include "storage/safe_write.hpp"

namespace tavolinex::invoicing {

inline constexpr const char* kFatturazioneFile = "fatturazione.json";
inline constexpr const char* kClientiFiscaliFile = "clienti_fiscali.json";
inline constexpr const char* kIncassiFile = "incassi.json";
inline constexpr const char* kFattureFolder = "fatture";
inline constexpr const char* kOutputFolder = "FATTURE";
// One invoice of a thousand lines is under a megabyte; the other files grow with customers
// and years, a few megabytes in a long life.
inline constexpr std::uint64_t INVOICE_FILE_LIMIT = std::uint64_t{16} << 20;
inline constexpr std::uint64_t INVOICING_FILE_LIMIT = std::uint64_t{64} << 20;

struct InvoiceStore {
    std::filesystem::path data_folder;
    DatiNegozio negozio;
    ClientiFiscali clienti;
    std::vector<Fattura> fatture;  // issued, by year and number
    Incassi incassi;
    // A sentence for each file that could not be used (damaged, unreadable), for the tab.
    std::vector<std::string> problemi;
    // What the last write noticed (a damaged file put aside, a counter not updated); empty
    // when nothing.
    std::string nota;
    storage::LockTimes lock_times;
};

// Reads every invoicing file of the data folder. Never fails.
InvoiceStore load_invoice_store(const std::filesystem::path& data_folder);
// Reads them again (another computer may have issued or saved meanwhile).
void reload_invoice_store(InvoiceStore& store);

// Saves the shop's fiscal data, keeping the numbering on disk as it is.
[[nodiscard]] std::expected<void, std::string> save_shop_fiscal_data(InvoiceStore& store, const DatiNegozio& d);
// Saves one customer's fiscal data by its id (not 0), keeping every other customer on disk.
[[nodiscard]] std::expected<void, std::string> save_customer_fiscal_data(InvoiceStore& store, const DatiCliente& d);
const DatiCliente* find_fiscal_customer(const InvoiceStore& store, std::uint64_t id);

// "Emetti": gives the draft the next number of the year of `today` and that date, checks
// it, writes its file and returns it. Refused, with nothing taken, when a check fails, the
// last invoice of the year has a later date, or the file cannot be written.
[[nodiscard]] std::expected<Fattura, std::string> issue_invoice(InvoiceStore& store, const Fattura& draft,
                                                                std::string_view today);

// Marks an issued invoice paid on `day` ("%Y-%m-%d"), or not paid with an empty day.
[[nodiscard]] std::expected<void, std::string> mark_paid(InvoiceStore& store, const std::string& id,
                                                         std::string_view day);

// Where the XML, the PDF and the CSV go.
std::filesystem::path output_folder(const InvoiceStore& store);
// Writes the invoice's XML there, after its checks ("IT{P.IVA}_{progressivo}.xml").
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_invoice_xml(const InvoiceStore& store,
                                                                                  const Fattura& f);
// Writes the register of a year (or of all years) as "Registro_fatture_{anno}.csv".
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_register_csv(
    const InvoiceStore& store, std::optional<std::uint32_t> anno);

// The file of an issued invoice.
std::filesystem::path invoice_file(const std::filesystem::path& data_folder, std::uint32_t anno,
                                   std::uint32_t sequenza);

}  // namespace tavolinex::invoicing
