// Writes every file the program writes for one fixed set of inputs, through the actions the
// screens call: settings, the shop's logo, the customer book, a quote and its PDF, the
// approval sheet and the work order (with and without the logo), the production file, the
// sends, the thread list, a recovery file's text and a `--miniatura` thumbnail. The files are
// copied into OUTPUT, one name each, so that two builds (before and after moving code about)
// can be compared byte for byte with sha256sum. Always run in the same folder: the quote keeps
// absolute paths. Not a test (see tests/README.md).
//
//     tavolinex_golden WORK_FOLDER OUTPUT_FOLDER

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"
#include "support/pictures.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/commands/start.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/state/app_state.hpp"
#include "util/png.hpp"

namespace fs = std::filesystem;
using namespace tavolinex;

namespace {

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A DST design: a run down, colour changes each followed by a stitch right, then a zigzag.
std::string dst_design(int stitches, int changes) {
    std::string s(512, ' ');
    const auto put = [&](char a, char b, char c) { s += a, s += b, s += c; };
    put(0x10, 0x00, 0x03);
    for (int i = 1; i < stitches; ++i) {
        if (i <= changes) put(0x00, 0x00, char(0xC3));
        if (i % 2)
            put(0x01, 0x00, 0x03);
        else
            put(0x10, 0x00, 0x03);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tavolinex_golden WORK_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
    fs::remove_all(work);
    fs::remove_all(out);
    fs::create_directories(work / "bin");
    fs::create_directories(out);
    // No xdg-open, xdg-email or lp: the documents are written, nothing is opened or printed.
    ::setenv("PATH", (work / "bin").c_str(), 1);
    ::setenv("HOME", work.c_str(), 1);
    ::setenv("COMPUTERNAME", "banco", 1);
    ::setenv("USER", "marta", 1);

    const fs::path designs = work / "ricami";
    write(designs / "logo_petto.dst", dst_design(1200, 3));
    write(designs / "logo_petto.txt", "cliente=Pizzeria Da Gino\noggetto=Polo con logo\nquantita=24\n"
                                      "1: Madeira 1147 rosso\n");
    write(designs / "scritta.dst", dst_design(400, 0));
    const std::string logo_png = testing_support::png_of(
        120, 60, [](int x, int y) { return testing_support::test_logo_pixel(x, y, 120, 60); });
    write(work / "logo.png", logo_png);

    AppState s = create_app_state(load_data_store(work / "prog"));
    const fs::path data = s.store.data_folder;
    const auto keep = [&](const fs::path& from, const std::string& name) {
        std::error_code ec;
        fs::copy_file(from, out / name, fs::copy_options::overwrite_existing, ec);
        if (ec) std::cerr << "missing " << from << ": " << ec.message() << "\n";
    };
    const auto status = [&] {
        if (s.status) std::cerr << (s.status->is_error ? "E " : "I ") << s.status->text << "\n";
    };

    // The settings, the shop's header and its logo.
    s.screen = Screen::PriceList;
    s.settings_edit.ditta.nome = "Ricami Bianchi di Anna Bianchi";
    s.settings_edit.ditta.righe = "Via Garibaldi 3, 20121 Milano\ntel. 02 1234567";
    s.settings_edit.ditta.piede = "Ricami Bianchi - P.IVA 12345678903";
    s.settings_edit.listino.tariffa_1000 = 1.35;
    s.settings_edit.note_fisse = "Prezzi IVA esclusa salvo dove indicato.";
    s.settings_edit.validita_giorni = 45;
    save_settings_edit(s);
    status();
    keep(data / "impostazioni.json", "impostazioni.json");
    choose_shop_logo_file(s, work / "logo.png");
    status();
    keep(data / "logo_ditta.png", "logo_ditta.png");

    // The customer book.
    s.customer_form = Cliente{0, "Pizzeria Da Gino", "Via Po 7\n10123 Torino", "01234567890", "011 555123",
                              "gino@example.it", "Paga a 30 giorni"};
    save_customer_form(s);
    s.customer_form = Cliente{0, "Bar Rosa", "", "", "", "", ""};
    save_customer_form(s);
    status();
    keep(data / "clienti.json", "clienti.json");

    // The quote: two designs and a line by hand.
    s.screen = Screen::Quote;
    import_design_file(s, designs / "logo_petto.dst", LineTarget{});
    import_design_file(s, designs / "scritta.dst", LineTarget{});
    add_manual_line(s);
    status();
    Preventivo& q = s.open_quote;
    q.data = "2027-01-04";
    q.consegna = "10 giorni lavorativi";
    q.note = "Colori da confermare.";
    q.firma = true;
    q.avvio_ordine = 15;
    q.righe[0].posizioni = 2;
    q.righe[0].supplementi = {"Cappello"};
    q.righe[1].quantita = 50;
    q.righe[1].punt_modo = DigitizingMode::APunti;
    q.righe[1].capi_forniti = true;
    q.righe[1].descr_capo = "Polo piquet blu";
    q.righe[1].prezzo_capo = 12.5;
    q.righe[1].costo_capo = 7.8;
    q.righe[2].nome = "Nome sul dorso";
    q.righe[2].punti = 3000;
    q.righe[2].punt_modo = DigitizingMode::Manuale;
    q.righe[2].punt_manuale = 25;
    // A thread typed for the first colour of the first design: into fili.json and the line.
    open_thread_window(s, 0);
    s.thread_window->marca = "Isacord";
    s.thread_window->codice = "1902";
    s.thread_window->nome = "Rosso scuro";
    s.thread_window->colour = "#B0141E";
    use_typed_thread(s);
    finish_thread_window(s);
    save_open_quote(s);
    status();
    keep(data / "fili.json", "fili.json");
    keep(data / "preventivi" / "P001.json", "P001_salvato.json");

    // The documents with the logo.
    create_quote_pdf(s);
    status();
    keep(s.open_quote.pdf, "preventivo_con_logo.pdf");
    keep(data / "preventivi" / "P001.json", "P001_con_pdf.json");
    create_approval_sheet(s);
    status();
    const fs::path pdfs = s.open_quote.pdf.empty() ? fs::path() : fs::path(s.open_quote.pdf).parent_path();
    for (const auto& e : fs::directory_iterator(pdfs))
        if (e.path().filename().string().starts_with("Approvazione_"))
            keep(e.path(), "approvazione_con_logo.pdf");

    // Accepted, with its delivery: the production file and the work order.
    choose_quote_state(s, QuoteState::Accettato);
    s.production.delivery_input = "15/01/2027";
    confirm_delivery(s);
    status();
    keep(data / "preventivi" / "P001.json", "P001_accettato.json");
    keep(data / "produzione.json", "produzione.json");
    create_work_order(s, "P001");
    status();
    for (const auto& e : fs::directory_iterator(pdfs))
        if (e.path().filename().string().starts_with("Lavoro_")) keep(e.path(), "lavoro_con_logo.pdf");

    // Without the logo.
    drop_shop_logo(s);
    create_quote_pdf(s);
    keep(s.open_quote.pdf, "preventivo_senza_logo.pdf");
    create_approval_sheet(s);
    create_work_order(s, "P001");
    status();
    for (const auto& e : fs::directory_iterator(pdfs)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("Approvazione_")) keep(e.path(), "approvazione_senza_logo.pdf");
        if (name.starts_with("Lavoro_")) keep(e.path(), "lavoro_senza_logo.pdf");
    }

    // The sends: the day a quote went out, the follow-up days, this computer's copies.
    record_sent(s, "P001", "2027-01-05");
    set_follow_up_days(s, 10);
    set_copies(s, 2);
    status();
    keep(data / "invii.json", "invii.json");

    // A recovery file's text for the unsaved work as it is now.
    s.open_quote.oggetto = "Cambiato dopo il salvataggio";
    if (auto content = unsaved_content(s))
        if (auto text = recovery_to_json(*content, "2027-01-06T10:15:30")) write(out / "ripristino.json", *text);

    // The file manager's thumbnail.
    std::ostringstream lines, errors;
    run_command_line(std::vector<std::string>{"tavolinex", "--miniatura", (designs / "logo_petto.dst").string(),
                                              (out / "miniatura.png").string(), "128"},
                     lines, errors);
    std::cerr << errors.str();
    return 0;
}
