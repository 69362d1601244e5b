/*
 * Builds the records from which the invoicing tests make their invoices, and runs xmllint on the
 * XML that results. The builders return fresh values, so a test can change one field without
 * touching another test's data. A customer and a quote belong together through the customer id,
 * which both builders must be given alike. For validation, the XML text goes to a temporary file,
 * run_program starts xmllint on it, and the exit status decides while the captured output explains
 * a failure. A test that validates should call SKIP_WITHOUT_SCHEMA first, because the schema lies
 * in a folder that may be absent.
 */
#pragma once
// Shops, customers and quotes for the invoicing tests, and the schema check of a written
// invoice with xmllint (run by an argument vector).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "costing/preventivo.hpp"
#include "invoicing/invoice.hpp"
#include "invoicing/fiscal_data.hpp"
#include "support/temp_dir.hpp"

// POSIX leaves it to the program to declare this; posix_spawnp below passes it on so that the
// child gets the same environment.
extern char** environ;

namespace invoicing_support {

using namespace tavolinex;
using namespace tavolinex::invoicing;

// Valid as it stands, so a refusal in a test comes from what the test changed. The terms are 30
// days and then the end of the month: an invoice of 2026-03-10 reaches 9 April and falls due on
// 2026-04-30.
inline DatiNegozio shop() {
    DatiNegozio d;
    d.denominazione = "Ricami Dolomiti di Marta Zanella";
    d.partita_iva = "01234567897";
    d.regime_fiscale = "RF01";
    d.sede = Sede{"Via Roma", "12", "38122", "Trento", "TN", "IT"};
    d.rea_ufficio = "TN";
    d.rea_numero = "123456";
    d.telefono = "0461 123456";
    d.email = "info@ricamidolomiti.it";
    d.iban = "IT60X0542811101000000123456";
    d.pagamento = TerminiPagamento{ModoPagamento::Bonifico, 30, true};
    return d;
}

// A natural person is named by nome and cognome, so the business name is emptied. Under RF19 the
// lines carry no VAT, which is what brings stamp duty into the tests.
inline DatiNegozio forfettario_shop() {
    DatiNegozio d = shop();
    d.denominazione.clear();
    d.nome = "Marta";
    d.cognome = "Zanella";
    d.codice_fiscale = "RSSMRA80A01H501U";
    d.regime_fiscale = "RF19";
    d.rea_ufficio.clear();
    d.rea_numero.clear();
    return d;
}

// The default id 1 is also the default of accepted_quote. The other builders use 2 to 5, and their
// quotes have to be made with the same number.
inline DatiCliente company(std::uint64_t id = 1) {
    DatiCliente c;
    c.id = id;
    c.tipo = TipoCliente::Azienda;
    c.denominazione = "Bar Sport S.r.l.";
    c.partita_iva = "12345678903";
    c.codice_destinatario = "M5UXCR1";
    c.sede = Sede{"Corso Italia", "5/B", "20122", "Milano", "MI", "IT"};
    return c;
}

inline DatiCliente public_body() {
    DatiCliente c;
    c.id = 2;
    c.tipo = TipoCliente::PubblicaAmministrazione;
    c.denominazione = "Comune di Rovereto";
    c.codice_fiscale = "80076543216";
    c.codice_ufficio = "UFK9TZ";
    c.split_payment = true;
    c.sede = Sede{"Piazza del Podestà", "11", "38068", "Rovereto", "TN", "IT"};
    return c;
}

// The VAT number is stored with its country prefix although paese_iva holds the country too; the
// XML is expected to carry FR and the bare number separately. There is no provincia outside Italy.
inline DatiCliente abroad() {
    DatiCliente c;
    c.id = 3;
    c.tipo = TipoCliente::Estero;
    c.denominazione = "Brodeur Lyonnais SARL";
    c.paese_iva = "FR";
    c.partita_iva = "FR40303265045";
    c.codice_destinatario = "XXXXXXX";
    c.sede = Sede{"Rue de la République", "8", "69002", "Lyon", "", "FR"};
    return c;
}

inline DatiCliente exporter() {
    DatiCliente c = company(4);
    c.denominazione = "Export Tessile S.p.A.";
    c.partita_iva = "07654321988";
    c.esportatore_abituale = true;
    c.dichiarazione_numero = "24031512345678901-000001";
    c.dichiarazione_data = "2026-01-10";
    return c;
}

inline DatiCliente private_person() {
    DatiCliente c;
    c.id = 5;
    c.tipo = TipoCliente::Privato;
    c.nome = "Mario";
    c.cognome = "Rossi";
    c.codice_fiscale = "RSSMRA80A01H501U";
    c.sede = Sede{"Via Garibaldi", "3", "38122", "Trento", "TN", "IT"};
    return c;
}

// An accepted quote of customer `id` with one embroidery line.
inline Preventivo accepted_quote(std::string numero, std::uint64_t id = 1, std::uint32_t stitches = 12000,
                                 std::uint32_t quantity = 30) {
    // With the default 12000 stitches and 30 pieces the tests expect 528.00 of embroidery and
    // 35.00 of digitizing, 563.00 before VAT. Changing a default here changes those expected
    // amounts.
    Preventivo q;
    q.numero = std::move(numero);
    q.data = "2026-03-02";
    q.cliente.id = id;
    q.cliente.nome = "Bar Sport";
    q.stato = QuoteState::Accettato;
    Riga r;
    r.nome = "Logo petto";
    r.punti = stitches;
    r.colori = 5;
    r.quantita = quantity;
    q.righe.push_back(r);
    return q;
}

// Runs a program with its arguments; its exit status, with what it printed in `output`.
inline int run_program(const std::vector<std::string>& args, std::string& output) {
    testing_support::TempDir dir;
    const std::string out_file = (dir / "out.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the opening of descriptor 1: standard error then goes to the same file. The
    // other way round it would still point at the parent's standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives the spawn. The cast is needed because the call
    // takes char* and not const char*.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH and returns an error number instead of setting errno. args must
    // not be empty, as argv[0] would then be null.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after waitpid, when the child has finished writing. A child ended by a signal gives -1,
    // like one that could not be started.
    output = testing_support::read_file(out_file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::filesystem::path schema_file() {
    return std::filesystem::path(TAVOLINEX_FATTURAPA_DIR) / "Schema_VFPA12_v1.2.4.xsd";
}

// Skips the calling test, saying why, when the schema folder is not there.
#define SKIP_WITHOUT_SCHEMA()                                                                             \
    do {                                                                                                  \
        if (!std::filesystem::exists(invoicing_support::schema_file()))                                   \
            GTEST_SKIP() << "schema " << invoicing_support::schema_file() << " absent: XML not validated"; \
    } while (0)

// Validates the XML text against the 1.2.4 schema; the failure says what xmllint said.
inline ::testing::AssertionResult valid_against_schema(const std::string& xml) {
    testing_support::TempDir dir;
    const auto file = dir / "fattura.xml";
    testing_support::write_file(file, xml);
    std::string out;
    // --nonet keeps xmllint from fetching anything over the network, and --noout from printing the
    // document, so the output holds its messages. A missing xmllint gives -1 and counts as a
    // failure, not as a skip.
    const int status = run_program({"xmllint", "--nonet", "--noout", "--schema", schema_file().string(), file.string()},
                                   out);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xmllint (" << schema_file() << ") says:\n" << out << "\n" << xml;
}

}  // namespace invoicing_support
