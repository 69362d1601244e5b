// The "Fatture" tab.

#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"

namespace tavolinex::gui {

void draw_invoices(AppState& s) {
    if (s.invoicing.desk.draft) {
        draw_invoice_editor(s);
        return;
    }
    text("Fatture", Size::S15);
}

}  // namespace tavolinex::gui
