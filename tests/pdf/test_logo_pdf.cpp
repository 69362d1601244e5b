// Pictures in the documents: the writer's image objects read back by qpdf, pdfimages and
// pdftoppm, and the shop's logo in the header of the quote, the approval sheet and the work
// order, where a customer sees it: at the top right, level with the name, clear of the texts,
// the rule under it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "logo/shop_logo.hpp"
#include "pdf/approvazione.hpp"
#include "pdf/documento.hpp"
#include "pdf/lavoro.hpp"
#include "pdf/pdf.hpp"
#include "pdf/pdf_check.hpp"
#include "support/pictures.hpp"

namespace tavolinex {
namespace {

using pdf_check::listed_images;
using pdf_check::rendered_page;
using testing_support::rgba_of;
using testing_support::test_logo_pixel;

std::shared_ptr<const PdfImage> image_of(int w, int h, const std::function<testing_support::Pixel(int, int)>& px) {
    auto image = make_pdf_image(rgba_of(w, h, px), w, h);
    EXPECT_TRUE(image);
    return image ? std::make_shared<const PdfImage>(std::move(*image)) : nullptr;
}

// The logo a shop picks (1200 x 600, scaled to 600 x 300), ready for the documents.
DocumentLogo test_logo() {
    return image_of(600, 300, [](int x, int y) { return test_logo_pixel(x, y, 600, 300); });
}

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = 30) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    return true;
}

// Where a page draws its pictures: "q w 0 0 h x y cm /ImN Do Q".
struct Placed {
    double x = 0, y = 0, w = 0, h = 0;
    int number = 0;
};
std::vector<Placed> placed_images(const std::string& stream) {
    std::vector<Placed> out;
    for (std::size_t at = stream.find("q "); at != std::string::npos; at = stream.find("q ", at + 1)) {
        Placed p;
        double zero1 = 1, zero2 = 1;
        if (std::sscanf(stream.c_str() + at, "q %lf %lf %lf %lf %lf %lf cm /Im%d Do Q", &p.w, &zero1, &zero2, &p.h,
                        &p.x, &p.y, &p.number) == 7 &&
            zero1 == 0 && zero2 == 0)
            out.push_back(p);
    }
    return out;
}

// The first page's content, inflated when the document compresses its pages (a zlib stream
// starts with 0x78, a page's text never does).
std::string first_page(const std::string& pdf) {
    const std::string stream = pdf_check::page_streams(pdf).at(0);
    return stream.starts_with('\x78') ? pdf_check::inflate(stream) : stream;
}

TEST(PdfImages, APictureIsWrittenOnceForEveryPageAndItsMaskOnlyWhenItHasTransparency) {
    // Left half blue, right half transparent.
    const auto masked = image_of(40, 20, [](int x, int) {
        return x < 20 ? testing_support::Pixel{20, 40, 200, 255} : testing_support::Pixel{0, 0, 0, 0};
    });
    const auto opaque = image_of(10, 10, [](int, int) { return testing_support::Pixel{0, 160, 0, 255}; });
    ASSERT_TRUE(masked && opaque);
    EXPECT_FALSE(masked->alpha.empty());
    EXPECT_TRUE(opaque->alpha.empty());

    PdfDocument doc("Immagini");
    doc.draw_image(masked, 100, 600, 200, 100);
    doc.draw_image(nullptr, 0, 0, 10, 10);  // nothing
    doc.add_page();
    doc.draw_text("Seconda pagina", false, {0, 0, 0}, 50, 700, 12);
    doc.draw_image(masked, 300, 300, 80, 40);
    doc.draw_image(opaque, 50, 50, 30, 30);
    const std::string pdf = doc.to_bytes();
    EXPECT_TRUE(pdf_check::well_formed(pdf));
    EXPECT_NE(pdf_check::checked_text(pdf).find("Seconda pagina"), std::string::npos);
    EXPECT_NE(pdf.find("%PDF-1.4\n"), std::string::npos);
    // Page 1 names only the picture it draws; page 2 both.
    EXPECT_NE(pdf.find("/F2 4 0 R >> /XObject << /Im1 10 0 R >> >> /Contents 7 0 R"), std::string::npos);
    EXPECT_NE(pdf.find("/F2 4 0 R >> /XObject << /Im1 10 0 R /Im2 12 0 R >> >> /Contents 9 0 R"), std::string::npos);

    const auto images = listed_images(pdf);
    ASSERT_EQ(images.size(), 5u) << "page 1: picture and mask; page 2: both again and the opaque one";
    EXPECT_EQ(images[0].type, "image");
    EXPECT_EQ(images[0].width, 40);
    EXPECT_EQ(images[0].colour, "rgb");
    EXPECT_EQ(images[0].bits, 8);
    EXPECT_EQ(images[1].type, "smask");
    EXPECT_EQ(images[1].colour, "gray");
    EXPECT_EQ(images[2].object, images[0].object) << "the same object on both pages";
    EXPECT_EQ(images[4].type, "image");
    EXPECT_EQ(images[4].width, 10);

    const auto page1 = rendered_page(pdf, 1);
    EXPECT_TRUE(near(page1.at_point(150, 650), {20, 40, 200})) << "the opaque half is drawn";
    EXPECT_TRUE(near(page1.at_point(250, 650), {255, 255, 255})) << "the transparent half shows the paper";
    EXPECT_TRUE(near(page1.at_point(90, 650), {255, 255, 255})) << "nothing outside the picture";
    const auto page2 = rendered_page(pdf, 2);
    EXPECT_TRUE(near(page2.at_point(65, 65), {0, 160, 0}));
    EXPECT_TRUE(near(page2.at_point(310, 320), {20, 40, 200}));

    EXPECT_FALSE(make_pdf_image(std::vector<std::uint8_t>(10, 0), 2, 2)) << "pixels that do not match the size";
    EXPECT_FALSE(make_pdf_image({}, 0, 0));
}

// Every document the customer or the machine room sees, with the shop's header and logo.
struct Documents {
    Impostazioni settings;
    Preventivo quote;
    Design design;
    Lavoro job{"P007", "2026-05-04", JobState::InMacchina, 1, ""};
    Macchina machine;

    Documents() {
        settings.ditta = {"Ricami Bianchi di Anna Bianchi", "Via Verdi 3\n20121 Milano (MI) - tel. 02 123456",
                          "Ricami Bianchi di Anna Bianchi - P.IVA 00159560366"};
        quote.numero = "P007";
        quote.data = "2026-04-20";
        quote.cliente.nome = "Pizzeria Da Gino";
        Riga r;
        r.nome = "Logo petto";
        r.file = "/negozio/logo.dst";
        r.punti = 3000;
        r.colori = 1;
        r.quantita = 20;
        quote.righe = {r};
        DesignBuilder b("DST");
        for (int i = 0; i < 40; ++i) b.stitch(10, i % 2 ? 30 : -30);
        design = b.finish();
        machine.id = 1;
        machine.nome = "Tajima";
        machine.teste = 2;
    }

    // Quote, approval sheet and work order.
    std::vector<std::pair<std::string, std::string>> built(const DocumentLogo& logo) const {
        const std::vector<const Design*> designs{&design};
        return {{"preventivo", build_quote_pdf(quote, settings, logo)},
                {"foglio di approvazione", build_approval_pdf(quote, settings, designs, logo)},
                {"foglio di lavoro", build_work_order_pdf(quote, job, machine, settings, designs, logo)}};
    }
};

TEST(DocumentLogo, TheQuoteTheApprovalSheetAndTheWorkOrderCarryTheLogoAtTheTopRight) {
    const Documents d;
    const DocumentLogo logo = test_logo();
    const auto without = d.built(nullptr);
    const auto with = d.built(logo);
    for (std::size_t k = 0; k < with.size(); ++k) {
        const auto& [name, pdf] = with[k];
        SCOPED_TRACE(name);
        EXPECT_TRUE(pdf_check::well_formed(pdf));
        const std::string text = pdf_check::checked_text(pdf);
        EXPECT_NE(text.find("Ricami Bianchi di Anna Bianchi"), std::string::npos);
        EXPECT_TRUE(listed_images(without[k].second).empty());

        const auto images = listed_images(pdf);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].type, "image");
        EXPECT_EQ(images[0].width, 600);
        EXPECT_EQ(images[0].height, 300);
        EXPECT_EQ(images[0].colour, "rgb");
        EXPECT_EQ(images[1].type, "smask");

        // 25 mm high at most, its aspect kept, its right edge on the margin and its top level
        // with the top of the name's capitals.
        const std::string page = first_page(pdf);
        const auto placed = placed_images(page);
        ASSERT_EQ(placed.size(), 1u) << page.substr(0, 400);
        const Placed& p = placed[0];
        EXPECT_LE(p.h, 25.0 / 25.4 * 72.0 + 0.01);
        EXPECT_GE(p.h, 60.0);
        EXPECT_NEAR(p.w, 2 * p.h, 0.02);
        EXPECT_NEAR(p.x + p.w, 545.0, 0.01);
        EXPECT_NEAR(p.y + p.h, 782.0 + 0.718 * 20.0, 0.05);

        // Clear of every text of the page, the header's included.
        const auto draws = pdf_check::text_draws(page);
        for (const auto& t : draws) {
            const bool across = t.x < p.x + p.w && pdf_check::end_of(t) > p.x - 10;
            const bool down = t.y - 0.207 * t.size < p.y + p.h && t.y + 0.718 * t.size > p.y;
            EXPECT_FALSE(across && down) << pdf_check::utf8_of(t.literal) << " runs into the logo";
        }
        // The header's rule runs under the logo, and everything else starts below it.
        const auto rule = page.find("0.100 0.310 0.540 RG 1.20 w 50.00 ");
        ASSERT_NE(rule, std::string::npos);
        const double rule_y = std::stod(page.substr(rule + 34));
        EXPECT_LT(rule_y, p.y - 4.0);
        for (const auto& t : draws) {
            const std::string shown = pdf_check::utf8_of(t.literal);
            const bool header = shown.starts_with("Ricami Bianchi di Anna Bianchi") && t.y > 700;
            const bool lines = shown.starts_with("Via Verdi") || shown.starts_with("20121");
            if (!header && !lines && t.y > 100) {
                EXPECT_LT(t.y, rule_y) << shown;
            }
        }

        // Drawn where it was placed: the red field and the blue square, on white paper.
        const auto shown = rendered_page(pdf);
        const double cx = p.x + p.w / 2, cy = p.y + p.h / 2;
        EXPECT_TRUE(near(shown.at_point(cx, cy), {20, 40, 200})) << "the blue square at the middle";
        EXPECT_TRUE(near(shown.at_point(p.x + p.w * 0.2, cy), {220, 30, 30})) << "the red field";
        EXPECT_TRUE(near(shown.at_point(p.x + 2, p.y + 2), {255, 255, 255})) << "the transparent margin";
        EXPECT_TRUE(near(rendered_page(without[k].second).at_point(cx, cy), {255, 255, 255}));
    }
}

TEST(DocumentLogo, WhereTheHeaderTextsLeaveTooLittleRoomTheLogoStandsAboveThem) {
    // A banner as wide as eight times its height beside a long name would be a strip 4 mm
    // high: it goes above the name instead, at the left, and the texts move down under it.
    Documents d;
    d.settings.ditta.nome = "Ricami e Serigrafia Artigiana Bianchi";
    const DocumentLogo banner = image_of(600, 75, [](int, int) { return testing_support::Pixel{238, 123, 30, 255}; });
    const std::string pdf = build_quote_pdf(d.quote, d.settings, banner);
    EXPECT_TRUE(pdf_check::well_formed(pdf));
    (void)pdf_check::checked_text(pdf);
    const std::string page = first_page(pdf);
    const auto placed = placed_images(page);
    ASSERT_EQ(placed.size(), 1u);
    const Placed& p = placed[0];
    EXPECT_NEAR(p.x, 50.0, 0.01);
    EXPECT_NEAR(p.w, 8 * p.h, 0.05);
    EXPECT_NEAR(p.y + p.h, 782.0 + 0.718 * 20.0, 0.05);
    const auto draws = pdf_check::text_draws(page);
    const auto* name = pdf_check::find_text(draws, "Ricami e Serigrafia Artigiana Bianchi");
    ASSERT_NE(name, nullptr);
    EXPECT_LT(name->y + 0.718 * name->size, p.y - 4.0) << "the name's capitals stay under the banner";
    EXPECT_TRUE(pdf_check::overlapping_texts(draws, 2.0).empty());
    EXPECT_TRUE(near(rendered_page(pdf).at_point(p.x + p.w / 2, p.y + p.h / 2), {238, 123, 30}));
}

}  // namespace
}  // namespace tavolinex
