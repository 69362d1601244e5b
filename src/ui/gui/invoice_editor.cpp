// The invoice being prepared, until "Emetti".

#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"

namespace tavolinex::gui {

void draw_invoice_editor(AppState& s) {
    (void)s;
    text("Fattura in preparazione", Size::S15);
}

}  // namespace tavolinex::gui
