// Invoices from quotes: lines and totals exactly as the quote was priced, VAT per rate,
// stamp duty, the XML validated against the FatturaPA 1.2.4 schema, and every check the
// program makes before writing, each with a case it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "costing/calcolo.hpp"
#include "invoicing/invoice.hpp"
#include "invoicing/invoice_xml.hpp"
#include "invoicing/latin.hpp"
#include "invoicing_support.hpp"

namespace {

using namespace invoicing_support;

// Rounds to the nearest cent. A bare cast would cut off: 0.29 * 100 is slightly below 29 in a
// double and would become 28.
Cents cents(double euro) {
    return static_cast<Cents>(std::llround(euro * 100));
}

// Works on its own copy, so the draft passed in stays a draft. The number comes from the sequence
// and the year of the date: 12 on 2026-05-02 gives 12/2026.
Fattura issued(Fattura f, std::uint32_t seq = 1, const char* date = "2026-03-10") {
    stamp_issue(f, seq, date);
    return f;
}

// ASSERT macros cannot be used in a function that returns a value. A failed draft is therefore
// recorded with EXPECT, and an empty invoice goes back so that the test can go on to its own
// checks.
Fattura draft(const Preventivo& q, const DatiNegozio& s = shop(), const DatiCliente& c = company()) {
    const std::vector<Preventivo> quotes{q};
    auto f = draft_from_quotes(quotes, s, c);
    EXPECT_TRUE(f.has_value()) << f.error();
    return f.value_or(Fattura{});
}

// A quote with digitizing by stitches and a modification, supplied garments, an order fee
// and a minimum top-up.
Preventivo full_quote() {
    // Two pieces of 3000 stitches keep the order below the price list's minimum, which is what
    // brings in the top-up line. Raising the quantity or the stitches could make that line vanish.
    Preventivo q = accepted_quote("P007", 1, 3000, 2);
    Riga& r = q.righe[0];
    r.colori = 2;
    r.supplementi = {"Cappello"};
    r.punt_modo = DigitizingMode::APunti;
    r.n_modifiche = 1;
    r.capi_forniti = true;
    r.descr_capo = "Cappellino baseball blu";
    r.prezzo_capo = 1.0;
    q.avvio_ordine = 15.0;
    return q;
}

// The invoice must not price anything again by its own rules: compute_quote gives the amounts, and
// the sums are compared in whole cents. The customer agreed to the quote's total, so a difference
// of one cent is a failure.
TEST(InvoiceDraft, TakesEveryAmountOfTheQuoteSoTheTotalIsTheQuotesToTheCent) {
    const Preventivo q = full_quote();
    const QuoteCost cost = compute_quote(q.righe, q.listino, q.avvio_ordine);
    // Without a top-up the fifth line expected below would not exist, so the test stops here if
    // the price list no longer leads to one.
    ASSERT_GT(cost.minimum_topup, 0);
    const Fattura f = draft(q);
    std::vector<std::string> texts;
    for (const RigaFattura& r : f.righe) texts.push_back(r.descrizione);
    EXPECT_EQ(texts, (std::vector<std::string>{"Ricamo: Logo petto (3.000 punti, 2 colori)",
                                               "Puntatura del disegno Logo petto", "Cappellino baseball blu",
                                               "Avvio ordine", "Integrazione al minimo d'ordine"}));
    EXPECT_EQ(f.righe[0].quantita, 2);
    EXPECT_EQ(f.righe[0].prezzo_unitario, cents(cost.lines[0].price_per_piece));
    EXPECT_EQ(f.righe[1].prezzo_unitario, 3000);  // minimum 20.00 plus one modification
    // The garments are charged per piece and so follow the quantity of the embroidery line.
    EXPECT_EQ(f.righe[2].quantita, 2);
    const Riepilogo s = summary(f);
    EXPECT_EQ(s.imponibile, cents(cost.taxable));
    EXPECT_EQ(s.imposta, cents(cost.vat));
    EXPECT_EQ(s.totale, cents(cost.total));
    EXPECT_FALSE(f.bollo_virtuale);
    EXPECT_EQ(f.causale, "Preventivo P007 del 02/03/2026");
}

// Looks for rounding differences between the two ways to the same total: compute_quote works in
// doubles, the invoice sums lines in cents. Prices with fractions of a cent, odd rates, zero
// quantities and quotes without lines are where they could part.
TEST(InvoiceDraft, MatchesComputeQuoteOverRandomQuotes) {
    // The fixed seed makes the engine's sequence the same in every run. The distribution's mapping
    // is left to the standard library, so another library may produce other quotes from it.
    std::mt19937 rng(20260311);
    // Both ends are included, so pick(0, 5) reaches all six rates.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double rates[] = {22.0, 10.0, 4.0, 5.0, 4.5, 0.0};
    int compared = 0;
    for (int n = 0; n < 400; ++n) {
        Preventivo q = accepted_quote("P" + std::to_string(n));
        q.righe.clear();
        q.listino.iva = rates[pick(0, 5)];
        // About half the quotes have a minimum of 25.00; the others have one between 0.00 and
        // 400.00, so the top-up is sometimes large and sometimes absent.
        q.listino.minimo_ordine = pick(0, 1) ? 25.0 : pick(0, 40000) / 100.0;
        q.avvio_ordine = pick(0, 2) == 0 ? 0 : pick(0, 300000) / 1000.0;  // fractions of a cent too
        const int lines = pick(0, 4);
        for (int i = 0; i < lines; ++i) {
            Riga r;
            // About one line in four has no name, so that the description also has to be made
            // without one.
            r.nome = pick(0, 3) ? "Disegno " + std::to_string(i) : "";
            r.punti = static_cast<std::uint32_t>(pick(0, 60000));
            r.colori = static_cast<std::uint32_t>(pick(0, 15));
            r.quantita = static_cast<std::uint32_t>(pick(0, 600));
            r.posizioni = static_cast<std::uint32_t>(pick(1, 4));
            // Covers the values 0 to 3 of the enumeration. A mode with a higher value would not be
            // tried until this range is widened.
            r.punt_modo = static_cast<DigitizingMode>(pick(0, 3));
            r.punt_manuale = pick(0, 200000) / 1000.0;
            r.n_modifiche = static_cast<std::uint32_t>(pick(0, 3));
            if (pick(0, 2) == 0) r.supplementi = {"Cappello"};
            r.capi_forniti = pick(0, 1);
            r.prezzo_capo = pick(0, 30000) / 1000.0;
            q.righe.push_back(r);
        }
        const QuoteCost cost = compute_quote(q.righe, q.listino, q.avvio_ordine);
        const std::vector<Preventivo> one{q};
        const auto f = draft_from_quotes(one, shop(), company());
        // A refusal is accepted here only for a quote that comes to nothing. If there is an amount
        // to charge, the invoice must exist.
        if (!f) {
            EXPECT_EQ(cents(cost.total), 0) << f.error();
            continue;
        }
        const Riepilogo s = summary(*f);
        ASSERT_EQ(s.totale, cents(cost.total)) << "quote " << n;
        ASSERT_EQ(s.imponibile, cents(cost.taxable)) << "quote " << n;
        ASSERT_EQ(s.imposta, cents(cost.vat)) << "quote " << n;
        // A quote line of zero pieces must not turn into an invoice line of quantity zero.
        for (const RigaFattura& r : f->righe) ASSERT_GE(r.quantita, 1) << r.descrizione;
        ++compared;
    }
    // Without this, a draft function that refused too much could pass with hardly a comparison
    // made. At least 301 of the 400 quotes must have been compared.
    EXPECT_GT(compared, 300);
}

TEST(InvoiceDraft, RefusesWhatCannotBecomeOneInvoice) {
    Preventivo draft_quote = accepted_quote("P001");
    draft_quote.stato = QuoteState::Inviato;
    // Customer 9, while the other quotes here have customer 1: one invoice has one customer.
    Preventivo other = accepted_quote("P002", 9);
    Preventivo odd_rate = accepted_quote("P003");
    // The invoice keeps rates as whole hundredths of a percent, 2200 for 22 %. This one would be
    // 2212.5 and cannot be held exactly.
    odd_rate.listino.iva = 22.125;
    struct Case {
        std::vector<Preventivo> quotes;
        const char* message;
    } cases[] = {
        {{}, "Scegli almeno un preventivo"},
        {{draft_quote}, "Il preventivo P001 non è accettato"},
        {{accepted_quote("P001"), other}, "sono di clienti diversi"},
        {{accepted_quote("P001"), accepted_quote("P001")}, "scelto due volte"},
        {{odd_rate}, "al massimo due decimali"},
    };
    for (const Case& c : cases) {
        const auto f = draft_from_quotes(c.quotes, shop(), company());
        ASSERT_FALSE(f.has_value());
        EXPECT_NE(f.error().find(c.message), std::string::npos) << f.error();
    }
}

TEST(InvoiceDraft, ALineAddedByHandTakesTheInvoicesRateAndEditsKeepQuantityTimesPrice) {
    Fattura f = draft(accepted_quote("P001"), forfettario_shop());
    // The new line copies rate and Natura from the invoice it is made for: N2.2 at 0 % under the
    // forfettario regime, 2200 for an ordinary shop, as the last check shows.
    RigaFattura extra = new_line(f);
    EXPECT_EQ(extra.aliquota, 0);
    EXPECT_EQ(extra.natura, "N2.2");
    extra.descrizione = "Spedizione";
    extra.prezzo_unitario = 850;
    // The draft is above the stamp duty threshold, so its last line is the stamp's. Inserting at
    // end() - 1 keeps that line last.
    f.righe.insert(f.righe.end() - 1, extra);  // before the stamp duty's line
    f.righe[0].descrizione = "Ricamo logo sul petto";
    // Has to run again after lines are edited, since the amount without VAT may have crossed the
    // threshold. It may be repeated freely: the stamp line is still there once, at the end.
    apply_stamp_duty(f);
    EXPECT_TRUE(check_invoice(f).empty()) << problem_text(check_invoice(f));
    // 528.00 of embroidery, 35.00 of digitizing, 8.50 of shipping and the stamp. Changing the
    // first line's text has not touched its amount.
    EXPECT_EQ(summary(f).totale, 52800 + 3500 + 850 + kImportoBollo);
    EXPECT_TRUE(f.righe.back().rimborso_bollo) << "one stamp line, at the end";
    EXPECT_EQ(std::count_if(f.righe.begin(), f.righe.end(), [](const RigaFattura& r) { return r.rimborso_bollo; }), 1);
    EXPECT_EQ(new_line(draft(accepted_quote("P001"))).aliquota, 2200);
}

TEST(StampDuty, IsDueOnlyAboveSeventySevenFortySevenWithoutVat) {
    for (const auto& [amount, due] : {std::pair<Cents, bool>{7747, false}, {7748, true}}) {
        Fattura f = draft(accepted_quote("P001"), forfettario_shop());
        // Drops the digitizing and the stamp line of the draft, so that the single price set below
        // is the whole base.
        f.righe.resize(1);
        f.righe[0].quantita = 1;
        f.righe[0].prezzo_unitario = amount;
        apply_stamp_duty(f);
        EXPECT_EQ(f.bollo_virtuale, due) << amount;
        const Riepilogo s = summary(f);
        EXPECT_EQ(s.totale, due ? amount + kImportoBollo : amount) << "charged to the customer as a line";
        EXPECT_EQ(f.righe.size(), due ? 2u : 1u);
        // Not charged on: the stamp stays, the line goes.
        f.cedente.bollo_a_carico_cliente = false;
        // The second call must take away the line that the first one added, not merely refrain
        // from adding another.
        apply_stamp_duty(f);
        EXPECT_EQ(f.bollo_virtuale, due);
        EXPECT_EQ(summary(f).totale, amount);
    }
}

TEST(InvoiceSummary, RoundsTheVatOncePerRate) {
    Fattura f = draft(accepted_quote("P001"));
    // The lines are replaced after drafting. summary works from the lines present now, so nothing
    // of the drafted amounts enters the expected figures.
    f.righe.clear();
    // Three lines of 0.05 at 22 %: per line 0.011 each would round to 0.01 three times (0.03);
    // per rate 0.15 gives 0.033, rounded once to 0.03 as well; with 0.15 at 10 % it is 0.02.
    for (Aliquota a : {2200, 2200, 2200, 1000, 1000, 1000}) f.righe.push_back(RigaFattura{"x", 1, 5, a, "", "", false, ""});
    const Riepilogo s = summary(f);
    ASSERT_EQ(s.righe.size(), 2u);
    // The 22 % group is expected before the 10 % one; both have a base of 0.15, so only the rate
    // makes the difference.
    EXPECT_EQ(s.righe[0].imposta, 3);
    EXPECT_EQ(s.righe[1].imposta, 2);  // 0.015 rounds up once, three 0.005 would give 0.03
    EXPECT_EQ(s.totale, 30 + 5);
}

// The pieces are searched for literally in the finished file, so they must be written as it has
// them: escaped, and with its line breaks and indentation where a piece spans two elements.
struct XmlCase {
    const char* name;
    Fattura invoice;
    std::vector<std::string> expected;  // pieces of the XML
};

std::vector<XmlCase> xml_cases() {
    std::vector<XmlCase> out;
    // 528.00 and 35.00 make 563.00; 22 % of that is 123.86, together 686.86. The due date is 30
    // days from 10 March, 9 April, moved to the end of April.
    out.push_back({"one line at 22 %", issued(draft(accepted_quote("P001"))),
                   {"<FormatoTrasmissione>FPR12</FormatoTrasmissione>", "<AliquotaIVA>22.00</AliquotaIVA>",
                    "<ImportoTotaleDocumento>686.86</ImportoTotaleDocumento>", "<ModalitaPagamento>MP05</ModalitaPagamento>",
                    "<DataScadenzaPagamento>2026-04-30</DataScadenzaPagamento>", "<IBAN>IT60X0542811101000000123456</IBAN>"}});
    out.push_back({"digitizing, garments, order fee and minimum top-up", issued(draft(full_quote())),
                   {"<Descrizione>Integrazione al minimo d&apos;ordine</Descrizione>", "<Quantita>2.00</Quantita>"}});
    // The same two amounts as in the stamp duty test, here followed into the XML. Above the
    // threshold the total is 77.48 plus 2.00, and the stamp's own line has Natura N1 while the
    // work keeps N2.2.
    for (const Cents amount : {Cents{7747}, Cents{7748}}) {
        Fattura f = draft(accepted_quote("P001"), forfettario_shop());
        f.righe.resize(1);
        f.righe[0].quantita = 1;
        f.righe[0].prezzo_unitario = amount;
        apply_stamp_duty(f);
        out.push_back({amount == 7747 ? "forfettario at 77,47: no stamp duty" : "forfettario at 77,48: stamp duty",
                       issued(f),
                       amount == 7747
                           ? std::vector<std::string>{"<Natura>N2.2</Natura>", "<RegimeFiscale>RF19</RegimeFiscale>",
                                                      "<Nome>Marta</Nome>"}
                           : std::vector<std::string>{"<BolloVirtuale>SI</BolloVirtuale>", "<ImportoBollo>2.00</ImportoBollo>",
                                                      "<Natura>N1</Natura>", "<ImportoTotaleDocumento>79.48</ImportoTotaleDocumento>"}});
    }
    // Selling to this customer is free of VAT under N3.5, which needs the dichiarazione's number
    // and date in the file. The 563.00 without VAT is above the threshold, so the stamp is due
    // here too, although the shop has an ordinary regime.
    out.push_back({"esportatore abituale", issued(draft(accepted_quote("P001", 4), shop(), exporter())),
                   {"<Natura>N3.5</Natura>", "<TipoDato>INTENTO</TipoDato>",
                    "<RiferimentoTesto>24031512345678901-000001</RiferimentoTesto>", "<BolloVirtuale>SI</BolloVirtuale>",
                    "dichiarazione d&apos;intento n. 24031512345678901-000001 del 10/01/2026"}});
    // With split payment the public body pays the VAT to the state itself. The amount to pay is
    // therefore the taxable 563.00 and not the document's total, and the format is FPA12 instead
    // of FPR12.
    out.push_back({"public body with split payment", issued(draft(accepted_quote("P001", 2), shop(), public_body())),
                   {"versione=\"FPA12\"", "<CodiceDestinatario>UFK9TZ</CodiceDestinatario>",
                    "<EsigibilitaIVA>S</EsigibilitaIVA>", "<ImportoPagamento>563.00</ImportoPagamento>",
                    "<Indirizzo>Piazza del Podestà</Indirizzo>"}});
    // Issued before the credit note is made, because the note has to cite the invoice's number and
    // date, 4/2026 of 1 March.
    Fattura original = issued(draft(accepted_quote("P001")), 4, "2026-03-01");
    out.push_back({"credit note", issued(credit_note(original).value(), 5, "2026-03-20"),
                   {"<TipoDocumento>TD04</TipoDocumento>", "<DatiFattureCollegate>", "<IdDocumento>4/2026</IdDocumento>",
                    "<Data>2026-03-01</Data>"}});
    {
        // Both quotes are of customer 1, as one invoice requires. With more than one quote the
        // line descriptions start with the quote's number, so the customer can tell equal designs
        // apart.
        const std::vector<Preventivo> quotes{accepted_quote("P001"), accepted_quote("P002", 1, 5000, 10)};
        Fattura f = draft_from_quotes(quotes, shop(), company()).value();
        out.push_back({"several quotes", issued(f),
                       {"<Descrizione>Prev. P002 - Ricamo: Logo petto (5.000 punti, 5 colori)</Descrizione>",
                        "<Causale>Preventivi P001, P002</Causale>"}});
    }
    {
        DatiCliente c = company();
        // Characters outside Latin-1 have to go without leaving a trace: the emoji vanish together
        // with the extra blank, the long dash becomes a hyphen, and only then are quotes,
        // ampersand and angle brackets escaped.
        c.denominazione = "Pizzeria \"Da Gino\" & Figli <Srl> ☕🍕 – Città";
        Preventivo q = accepted_quote("P001");
        q.righe[0].nome = "Logo “Gino’s” 🍕 — à è ì ò ù";
        out.push_back({"names with & < accents and emoji", issued(draft(q, shop(), c)),
                       {"<Denominazione>Pizzeria &quot;Da Gino&quot; &amp; Figli &lt;Srl&gt; - Città</Denominazione>",
                        "Logo &quot;Gino&apos;s&quot; - à è ì ò ù"}});
    }
    // IdCodice must not repeat the FR that the stored VAT number starts with. The piece spans two
    // lines, so it also depends on the writer's indentation.
    out.push_back({"customer abroad", issued(draft(accepted_quote("P001", 3), shop(), abroad())),
                   {"<CodiceDestinatario>XXXXXXX</CodiceDestinatario>",
                    "<IdPaese>FR</IdPaese>\n          <IdCodice>40303265045</IdCodice>",
                    "<Nazione>FR</Nazione>"}});
    {
        DatiCliente p = private_person();
        p.pec = "mario.rossi@pec.it";
        // A customer reached by PEC needs the seven zeros; the two fields have to be set together.
        p.codice_destinatario = "0000000";
        out.push_back({"private person with a PEC", issued(draft(accepted_quote("P001", 5), shop(), p)),
                       {"<PECDestinatario>mario.rossi@pec.it</PECDestinatario>", "<Nome>Mario</Nome>",
                        "<CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>"}});
    }
    return out;
}

TEST(InvoiceXml, EveryKindOfInvoiceValidatesAgainstTheSchema) {
    // Must stand in the test body itself, since skipping returns from the function in which the
    // macro is used. Without the schema the XML pieces below are not compared either.
    SKIP_WITHOUT_SCHEMA();
    // The validator itself bites: a body without lines is refused.
    std::string broken = invoice_xml(issued(draft(accepted_quote("P001")))).value();
    // Cuts from the opening tag to the end of the closing one, whose length is 18. The positions
    // are worked out before erase changes the string.
    broken.erase(broken.find("<DatiBeniServizi>"), broken.find("</DatiBeniServizi>") + 18 - broken.find("<DatiBeniServizi>"));
    EXPECT_FALSE(valid_against_schema(broken));
    for (const XmlCase& c : xml_cases()) {
        SCOPED_TRACE(c.name);
        const auto xml = invoice_xml(c.invoice);
        ASSERT_TRUE(xml.has_value()) << xml.error();
        EXPECT_TRUE(valid_against_schema(*xml));
        for (const std::string& piece : c.expected) EXPECT_NE(xml->find(piece), std::string::npos) << piece << "\n" << *xml;
        // Only Basic Latin and Latin-1 reach the file.
        EXPECT_EQ(xml->find("\xF0\x9F"), std::string::npos);
    }
}

// The progressive has two characters for the year and three for the sequence, in base 36. For 2026
// and 12 these are 0Q, as Q stands for 26, and 00C. Three characters end at ZZZ, 46655, so 46656
// has to be refused rather than shortened into a name already used.
TEST(InvoiceXml, FileNameCarriesTheVatNumberAndAFiveCharacterProgressive) {
    const Fattura f = issued(draft(accepted_quote("P001")), 12, "2026-05-02");
    EXPECT_EQ(f.numero, "12/2026");
    EXPECT_EQ(xml_file_name(f), "IT01234567897_0Q00C.xml");
    EXPECT_EQ(progressivo_for(2027, 1).value(), "0R001");
    EXPECT_FALSE(progressivo_for(2026, 46656).has_value());
    EXPECT_FALSE(invoice_xml(draft(accepted_quote("P001"))).has_value()) << "a draft is not written";
}

// spoil is a plain function pointer, so the lambdas in the table cannot capture anything. field is
// the expected first problem, and the XML error must begin with it too.
struct Refusal {
    const char* name;
    void (*spoil)(Fattura&);
    const char* field;
};

// The cases change an issued invoice without refreshing its stored summary and total, so some of
// them upset more than one check. The expected field is the first one reported, which makes the
// order of the checks part of the test. A line at 0 % without Natura, for instance, must be named
// before the summary that no longer matches it.
TEST(InvoiceChecks, EachCheckRefusesItsCaseNamingTheFieldAndWritesNoXml) {
    const Refusal cases[] = {
        {"shop VAT number", [](Fattura& f) { f.cedente.partita_iva = "01234567898"; }, "Dati del negozio: P.IVA"},
        {"shop CAP", [](Fattura& f) { f.cedente.sede.cap = "3812"; }, "Dati del negozio: CAP"},
        {"shop IBAN", [](Fattura& f) { f.cedente.iban = "IT61X0542811101000000123456"; }, "Dati del negozio: IBAN"},
        {"customer VAT number", [](Fattura& f) { f.cessionario.partita_iva = "12345678900"; }, "Dati del cliente: P.IVA"},
        {"customer codice fiscale", [](Fattura& f) { f.cessionario.codice_fiscale = "RSSMRA80A01H501X"; },
         "Dati del cliente: Codice fiscale"},
        {"zeros without a PEC", [](Fattura& f) { f.cessionario.codice_destinatario = "0000000"; },
         "Dati del cliente: Codice destinatario"},
        {"customer provincia", [](Fattura& f) { f.cessionario.sede.provincia = "Milano"; }, "Dati del cliente: Provincia"},
        {"public body office code",
         [](Fattura& f) {
             // The customer is replaced by a valid public body first; the office code cut to five
             // characters is then what is reported.
             f.cessionario = public_body();
             f.cessionario.codice_ufficio = "UFK9T";
         },
         "Dati del cliente: Codice ufficio"},
        {"split payment for a company", [](Fattura& f) { f.cessionario.split_payment = true; },
         "Dati del cliente: Split payment"},
        {"0 % without Natura", [](Fattura& f) { f.righe[0].aliquota = 0; }, "Riga 1: natura"},
        {"Natura on a 22 % line", [](Fattura& f) { f.righe[0].natura = "N4"; }, "Riga 1: natura"},
        {"0 % without its legal reference",
         [](Fattura& f) {
             f.righe[0].aliquota = 0;
             // With a Natura present the line gets past that check, and the missing legal
             // reference is what remains.
             f.righe[0].natura = "N4";
         },
         "Riga 1: riferimento normativo"},
        {"N3.5 without a dichiarazione",
         [](Fattura& f) {
             f.righe[0].aliquota = 0;
             f.righe[0].natura = "N3.5";
             // The legal reference is filled in so that the missing dichiarazione is the reason
             // for the refusal.
             f.righe[0].riferimento_normativo = "art. 8";
         },
         "Riga 1: natura"},
        {"VAT on a forfettario line", [](Fattura& f) { f.cedente = forfettario_shop(); }, "Riga 1: aliquota IVA"},
        {"description of emoji only", [](Fattura& f) { f.righe[0].descrizione = "🧵🪡"; }, "Riga 1: descrizione"},
        {"no lines", [](Fattura& f) { f.righe.clear(); }, "Righe"},
        {"stamp duty missing",
         [](Fattura& f) {
             f.cedente = forfettario_shop();
             // The lines are turned into proper lines without VAT; otherwise their rate would be
             // reported first. They come to 563.00, above the threshold, and no stamp is set.
             for (RigaFattura& r : f.righe) {
                 r.aliquota = 0;
                 r.natura = "N2.2";
                 r.riferimento_normativo = "regime forfetario";
             }
         },
         "Bollo"},
        {"stamp duty where none is due", [](Fattura& f) { f.bollo_virtuale = true; }, "Bollo"},
        {"VAT changed in the file", [](Fattura& f) { f.riepilogo[0].imposta += 1; }, "Riepilogo IVA 22%: imposta"},
        {"taxable changed in the file", [](Fattura& f) { f.righe[0].prezzo_unitario += 1; }, "Riepilogo IVA 22%: imponibile"},
        {"total changed in the file", [](Fattura& f) { f.totale += 100; }, "Totale documento"},
        {"negative total",
         [](Fattura& f) {
             f.righe[0].prezzo_unitario = -f.righe[0].prezzo_unitario;
             // Issues the invoice again with the same sequence and date, so that the stored sums
             // follow the changed price. Without this the mismatch in the summary would be found,
             // not the total of 35.00 less 528.00.
             stamp_issue(f, f.sequenza, f.data);
         },
         "Totale documento"},
        {"credit note without its invoice",
         [](Fattura& f) { f.tipo = TipoDocumento::NotaDiCredito; }, "Fattura collegata"},
        {"number too long",
         [](Fattura& f) { f.numero = "FATTURA-NUMERO-1/2026"; }, "Numero"},
        {"date that is no date", [](Fattura& f) { f.data = "2026-02-30"; }, "Data"},
        {"no customer name",
         [](Fattura& f) {
             f.cessionario.denominazione = "🍕";
             // The customer's name is also held here, so both places must be without a usable one.
             f.nome_cliente.clear();
         },
         "Cliente"},
    };
    const Fattura good = issued(draft(accepted_quote("P001")));
    // Shows that the unspoiled invoice passes. Otherwise the refusals below could come from a
    // fault it had from the start.
    ASSERT_TRUE(check_invoice(good).empty()) << problem_text(check_invoice(good));
    for (const Refusal& c : cases) {
        Fattura f = good;
        c.spoil(f);
        const auto problems = check_invoice(f);
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_EQ(problems.front().campo, c.field) << c.name << ": " << problem_text(problems);
        const auto xml = invoice_xml(f);
        ASSERT_FALSE(xml.has_value()) << c.name;
        // rfind with start 0 looks at the beginning of the text and nowhere else, so the XML error
        // has to open with the field's name.
        EXPECT_EQ(xml.error().rfind(c.field, 0), 0u) << xml.error();
    }
}

TEST(InvoiceText, TransliteratesIntoLatinOneAndEscapesXml) {
    // Blanks at both ends are dropped and a run of them becomes one, including the tab and the gap
    // left by the emoji. Accented letters that Latin-1 has are kept, while the euro sign, which it
    // lacks, is spelled out.
    EXPECT_EQ(to_latin("  Caffè “Nero” – 5 € 🍕\tok  "), "Caffè \"Nero\" - 5 EUR ok");
    EXPECT_EQ(to_ascii("Città Ørsted Œuvre"), "Citta Orsted OEuvre");
    // The ampersands put in for other characters must not be escaped again: < has to give &lt; and
    // not &amp;lt;.
    EXPECT_EQ(xml_escape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
    // Counts characters, not bytes. These three take six bytes in UTF-8, and a cut after three
    // bytes would leave half a letter and invalid text.
    EXPECT_EQ(cut_chars("àèìòù", 3), "àèì");
}

}  // namespace
