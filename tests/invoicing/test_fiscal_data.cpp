// The named checks of fiscal data, and payment terms with their due dates.

#include <gtest/gtest.h>

#include "invoicing/fiscal_data.hpp"

namespace {

using namespace tavolinex::invoicing;

// The checks share one signature, so a table can hold them as plain function pointers. An empty
// optional means the value is accepted; otherwise it holds the message for the user.
// check_codice_destinatario takes three arguments and has its own test.
struct CheckCase {
    const char* what;
    std::optional<std::string> (*check)(std::string_view);
    const char* value;
    bool valid;
};

// The VAT number's last digit is a check digit. For 12345678903 the digits in odd places add up to
// 25; those in even places, doubled and less 9 when above 9, give 22. The sum 47 needs 3 to reach
// 50, so a final 4 is wrong. Eleven zeros satisfy that sum and therefore need a refusal of their
// own.
TEST(FiscalChecks, AcceptTheRightValuesAndRefuseTheWrongOnesWithAnItalianMessage) {
    const CheckCase cases[] = {
        {"P.IVA", check_partita_iva, "01234567897", true},
        {"P.IVA", check_partita_iva, "12345678903", true},
        {"P.IVA", check_partita_iva, "12345678904", false},  // check digit off by one
        {"P.IVA", check_partita_iva, "21345678903", false},  // two digits swapped
        {"P.IVA", check_partita_iva, "1234567890", false},   // 10 digits
        {"P.IVA", check_partita_iva, "1234567890A", false},
        {"P.IVA", check_partita_iva, "00000000000", false},
        {"CF", check_codice_fiscale, "RSSMRA80A01H501U", true},
        {"CF", check_codice_fiscale, "BNCLRA85T50F205A", true},
        {"CF", check_codice_fiscale, "RSSMRALPAMNHRQMD", true},  // letters standing for digits
        {"CF", check_codice_fiscale, "RSSMRA80A01H501X", false},  // check letter
        {"CF", check_codice_fiscale, "RSSMRA80Z01H501U", false},  // no month Z
        {"CF", check_codice_fiscale, "rssmra80a01h501u", false},  // lower case
        {"CF", check_codice_fiscale, "RSSMRA80A01H501", false},   // 15 characters
        {"CF", check_codice_fiscale, "80076543216", true},         // a company's 11 digits
        {"CF", check_codice_fiscale, "80076543217", false},
        {"CAP", check_cap, "38122", true},
        {"CAP", check_cap, "3812", false},
        {"CAP", check_cap, "3812A", false},
        {"Provincia", check_provincia, "TN", true},
        {"Provincia", check_provincia, "tn", false},
        {"Provincia", check_provincia, "TRE", false},
        {"IBAN", check_iban, "IT60X0542811101000000123456", true},
        {"IBAN", check_iban, "DE89370400440532013000", true},
        {"IBAN", check_iban, "GB82WEST12345698765432", true},
        {"IBAN", check_iban, "IT61X0542811101000000123456", false},
        {"IBAN", check_iban, "IT60X054281110100000012345", false},  // 26 characters
        {"IBAN", check_iban, "IT60 X054 2811 1010 0000 0123 456", false},
        {"Codice ufficio", check_codice_ufficio, "UFK9TZ", true},
        {"Codice ufficio", check_codice_ufficio, "UFK9TZ1", false},
    };
    for (const CheckCase& c : cases) {
        const auto message = c.check(c.value);
        EXPECT_EQ(!message.has_value(), c.valid) << c.what << " " << c.value << ": " << message.value_or("");
        // A refusal with an empty text would leave the user without a reason.
        if (message) EXPECT_FALSE(message->empty());
    }
}

// The code is judged together with the PEC and the kind of customer. Seven zeros need a valid PEC,
// and a real code next to a PEC is refused as well. Seven X are for customers abroad, for whom
// zeros are wrong. Leaving the code empty is tried for a private person.
TEST(FiscalChecks, CodiceDestinatarioZerosOnlyWithAPecAndXsOnlyAbroad) {
    struct Case {
        const char* codice;
        const char* pec;
        TipoCliente tipo;
        bool valid;
    } cases[] = {
        {"M5UXCR1", "", TipoCliente::Azienda, true},
        {"0000000", "bar.sport@pec.it", TipoCliente::Azienda, true},
        {"0000000", "", TipoCliente::Azienda, false},
        {"0000000", "non-una-pec", TipoCliente::Azienda, false},
        {"M5UXCR1", "bar.sport@pec.it", TipoCliente::Azienda, false},
        {"XXXXXXX", "", TipoCliente::Azienda, false},
        {"XXXXXXX", "", TipoCliente::Estero, true},
        {"0000000", "", TipoCliente::Estero, false},
        {"", "", TipoCliente::Privato, true},  // finds it in the agency's reserved area
        {"M5UX", "", TipoCliente::Azienda, false},
        {"m5uxcr1", "", TipoCliente::Azienda, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!check_codice_destinatario(c.codice, c.pec, c.tipo).has_value(), c.valid)
            << c.codice << " / " << c.pec << " / " << to_text(c.tipo);
}

TEST(FiscalChecks, EveryRegimeOfTheFormatHasItsItalianDescription) {
    const auto regimi = regimi_fiscali();
    ASSERT_EQ(regimi.size(), 20u);  // RF01, RF02, RF04..RF21: RF03 left the format
    EXPECT_EQ(regimi.front().codice, "RF01");
    EXPECT_EQ(descrizione_regime("RF19"), "Forfettario");
    // An unknown code gives an empty description rather than an error, so a caller can tell it by
    // that.
    EXPECT_TRUE(descrizione_regime("RF03").empty());
    for (const Codice& c : regimi) EXPECT_FALSE(c.descrizione.empty()) << c.codice;
}

// Every wrong field is reported in one pass, not just the first, and the comparison also fixes the
// order.
TEST(FiscalChecks, ACustomerRecordNamesEachWrongField) {
    DatiCliente c;
    c.tipo = TipoCliente::Azienda;
    c.partita_iva = "12345678904";
    c.codice_destinatario = "0000000";
    c.sede = Sede{"Via Roma", "1", "381", "Trento", "Tn", "IT"};
    // Being an esportatore abituale without a dichiarazione gives two problems, one for the
    // missing number and one for the missing date.
    c.esportatore_abituale = true;
    // Split payment is refused because the customer is a company.
    c.split_payment = true;
    std::vector<std::string> fields;
    for (const Problema& p : check_cliente(c)) fields.push_back(p.campo);
    EXPECT_EQ(fields, (std::vector<std::string>{"P.IVA", "Codice destinatario", "CAP", "Provincia",
                                                "Dichiarazione d'intento", "Data della dichiarazione",
                                                "Split payment"}));
}

// The days are counted first and the move to the month's end comes after. From 2026-01-31, 30 days
// lead to 2 March and then to 31 March; moving first would stay on 31 January and end on 2 March.
// From 2026-12-15, 60 days reach 13 February 2027, so the 28th. In the leap year 2028 February
// ends on the 29th. With no days but the end of the month, the text leaves the count out.
TEST(PaymentTerms, DueDatesCountDaysAndMoveToTheEndOfTheMonth) {
    struct Case {
        TerminiPagamento t;
        const char* date;
        const char* due;
        const char* text;
    } cases[] = {
        {{ModoPagamento::Contanti, 0, false}, "2026-01-31", "2026-01-31", "Contanti a vista"},
        {{ModoPagamento::Bonifico, 30, false}, "2026-01-31", "2026-03-02", "Bonifico bancario a 30 giorni"},
        {{ModoPagamento::Bonifico, 30, true}, "2026-01-31", "2026-03-31", "Bonifico bancario a 30 giorni fine mese"},
        {{ModoPagamento::RiBa, 60, true}, "2026-12-15", "2027-02-28", "Ricevuta bancaria (RiBa) a 60 giorni fine mese"},
        {{ModoPagamento::Carta, 0, true}, "2028-02-03", "2028-02-29", "Carta di pagamento a fine mese"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scadenza(c.t, c.date), c.due) << c.date;
        EXPECT_EQ(descrizione_termini(c.t), c.text);
    }
    // Month and day must have two digits; a date in another shape gives an empty due date, not a
    // guess.
    EXPECT_EQ(scadenza({}, "2026-2-3"), "");
    // These codes go into the XML's ModalitaPagamento, so they must match the format's own list.
    EXPECT_EQ(codice_mp(ModoPagamento::Bonifico), "MP05");
    EXPECT_EQ(codice_mp(ModoPagamento::RiBa), "MP12");
}

}  // namespace
