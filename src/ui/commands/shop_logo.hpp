#pragma once
// The shop's logo as the screens and the documents meet it: a picture picked by its path (a
// field with Enter or "Scegli il logo...", or a file dropped on the window) for the welcome
// window or the settings screen, kept in the data folder or taken away, and the logo each
// document is drawn with.
//
// On the settings screen the logo is kept at once, without "Salva" (as the printer is): it is
// a file of its own, not part of the settings' working copy. In the welcome window it waits
// for that window's "Salva".

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "costing/listino.hpp"
#include "pdf/documento.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// A number for a new shown picture, never given before in this run.
std::uint64_t next_picture_serial();

// The path in a logo field: blanks and surrounding quotes dropped, a "file://" address (as a
// file manager copies it) turned into its path, a leading "~/" into the home folder.
std::filesystem::path typed_logo_path(std::string_view typed);

// Looks at logo_ditta.png again for the settings screen (its picture, or why it cannot be
// used); the screen calls it when it is opened.
void refresh_shop_logo(AppState& s);

// "Scegli il logo..." (welcome window or settings screen): the logo browser opens, in the
// folder the field names (the file it names selected), else where a logo was last picked,
// else the home folder's pictures, else the home folder.
void open_logo_picker(AppState& s);
// The logo browser chose a file: it closes, and the file is taken as a dropped picture is
// (the welcome window's logo while that window is open, else the shop's logo), with the
// same checks and messages.
void logo_picker_chose_file(AppState& s, std::filesystem::path file);

// Enter in the settings screen's field: the picture at the typed path becomes the logo and is
// kept at once; the status line says so, or why not (the file then stays as it was). An empty
// field is answered with how to give a picture.
void choose_shop_logo(AppState& s);
// The same for a file (a dropped one).
void choose_shop_logo_file(AppState& s, const std::filesystem::path& file);
// "Togli il logo": logo_ditta.png is removed; the documents go out without a logo.
void drop_shop_logo(AppState& s);

// Enter in the welcome window's field: the picture is checked and shown, and kept with the
// window's "Salva". Returns whether it was taken.
bool pick_welcome_logo(AppState& s);
// The welcome window's "Togli il logo".
void drop_welcome_logo(AppState& s);

// A picture file dropped on the window: the welcome window's logo while that window is open,
// else the shop's logo while the settings screen is shown. Returns false (nothing done) on any
// other screen.
bool take_dropped_logo(AppState& s, const std::filesystem::path& file);

// The logo the documents about to be built are drawn with under `document_settings` (those of
// settings_for_documents): none without a company header or without a logo file. A file that
// cannot be used leaves the logo out, and the documents' status line says why: the reason is
// kept in `shop_logo.document_note` until the next document, for with_logo_note.
DocumentLogo document_logo(AppState& s, const Impostazioni& document_settings);

// `done` after the last document's logo note ("Senza logo: {why}"), when it has one: the
// status line is one line, and a document's path is long.
std::string with_logo_note(const AppState& s, std::string_view done);

}  // namespace tavolinex
