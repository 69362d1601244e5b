#pragma once
// Texts as the electronic invoice takes them: its strings hold only Basic Latin and the
// Latin-1 Supplement, so other characters are written as their nearest Latin form or left
// out (an emoji in a customer's name must not make the exchange system refuse the invoice),
// and XML's special characters are escaped.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolinex::invoicing {

// UTF-8 text with every character outside U+0020..U+007E and U+00A0..U+00FF replaced by its
// Latin form (typographic quotes and dashes, the euro sign, ligatures, letters with other
// accents) or dropped; line ends and tabs become blanks, runs of blanks one, ends trimmed.
std::string to_latin(std::string_view text);
// The same down to Basic Latin: accented letters lose their accent.
std::string to_ascii(std::string_view text);
// At most `max_chars` characters of a text from to_latin (cut at a character, trimmed again).
std::string cut_chars(std::string_view latin, std::size_t max_chars);
// & < > " ' as XML entities.
std::string xml_escape(std::string_view text);

}  // namespace tavolinex::invoicing
