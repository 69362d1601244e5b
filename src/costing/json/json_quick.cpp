// The quick reading of a quote file: the record is built straight from the parser's events,
// without a JSON tree, and repeated keys are caught with a bit per known key and a short list
// of the others. It takes only what the writer itself produces or what reads the same way;
// anything else (an error, a value of another kind, an enumeration in object form, a repeated
// key, nesting past the strict reading's limit, an object with many unknown keys) makes it
// give up, and the complete reader then reads the text again and words the message, so records
// and messages are exactly the complete reader's.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "costing/json/json_read.hpp"
#include "costing/preventivo.hpp"
#include "util/strict_json.hpp"

namespace tavolinex::jsonio {

namespace {

// The order counts: is_object compares with SkipObject, so a new object kind goes before it and a
// new array kind after it.
enum class Kind : std::uint8_t {
    // objects
    Quote,
    Customer,
    Line,
    PriceList,
    Thread,
    Band,
    Item,
    // Stands for an object under an unknown key. Its contents are dropped, but it still gets a
    // frame so that nesting depth and repeated keys are checked there too.
    SkipObject,
    // arrays
    Lines,
    Threads,
    Bands,
    Items,
    Texts,
    Rgb,
    SkipArray,
};

bool is_object(Kind k) {
    return k <= Kind::SkipObject;
}

// The type decides which pointer cast store applies to the member. Count32 must sit on a
// std::uint32_t and Count64 on a std::uint64_t, as nothing checks the table against the struct at
// compile time.
enum class Type : std::uint8_t { Text, Number, Count32, Count64, Flag, Object, Array, Mode, Charge, State };

struct Field {
    std::string_view name;
    Type type;
    // Only read when type is Object or Array; scalar entries in the tables just repeat the kind of
    // their own record.
    Kind child;              // the record or list a nested value fills
    void* (*member)(void*);  // the member within the record
};

// The JSON key is the member's own name turned into text, so renaming a struct member also changes
// the key this reader looks for, while the writer keeps its string literal. The lambda captures
// nothing and so converts to a plain function pointer.
#define TAVOLINEX_FIELD(Rec, key, type, child) \
    Field { #key, Type::type, Kind::child, [](void* r) -> void* { return &static_cast<Rec*>(r)->key; } }

// An entry's position gives its bit in Frame::seen: numero has bit 1, data bit 2, cliente bit 4. A
// table may therefore not outgrow the 32 bits of that mask.
const Field kQuoteFields[] = {
    TAVOLINEX_FIELD(Preventivo, numero, Text, Quote),       TAVOLINEX_FIELD(Preventivo, data, Text, Quote),
    TAVOLINEX_FIELD(Preventivo, cliente, Object, Customer), TAVOLINEX_FIELD(Preventivo, oggetto, Text, Quote),
    TAVOLINEX_FIELD(Preventivo, righe, Array, Lines),       TAVOLINEX_FIELD(Preventivo, avvio_ordine, Number, Quote),
    TAVOLINEX_FIELD(Preventivo, consegna, Text, Quote),     TAVOLINEX_FIELD(Preventivo, note, Text, Quote),
    TAVOLINEX_FIELD(Preventivo, firma, Flag, Quote),        TAVOLINEX_FIELD(Preventivo, stato, State, Quote),
    TAVOLINEX_FIELD(Preventivo, listino, Object, PriceList), TAVOLINEX_FIELD(Preventivo, pdf, Text, Quote),
    TAVOLINEX_FIELD(Preventivo, totale, Number, Quote),
};

const Field kCustomerFields[] = {
    TAVOLINEX_FIELD(Cliente, id, Count64, Customer),      TAVOLINEX_FIELD(Cliente, nome, Text, Customer),
    TAVOLINEX_FIELD(Cliente, indirizzo, Text, Customer),  TAVOLINEX_FIELD(Cliente, piva_cf, Text, Customer),
    TAVOLINEX_FIELD(Cliente, telefono, Text, Customer),   TAVOLINEX_FIELD(Cliente, email, Text, Customer),
    TAVOLINEX_FIELD(Cliente, note, Text, Customer),
};

// The key supplementi is a list of texts here and a list of priced items in the price list; the
// lookup goes by the kind of the open record, so the two do not clash.
const Field kLineFields[] = {
    TAVOLINEX_FIELD(Riga, nome, Text, Line),          TAVOLINEX_FIELD(Riga, file, Text, Line),
    TAVOLINEX_FIELD(Riga, punti, Count32, Line),      TAVOLINEX_FIELD(Riga, colori, Count32, Line),
    TAVOLINEX_FIELD(Riga, larghezza_mm, Number, Line), TAVOLINEX_FIELD(Riga, altezza_mm, Number, Line),
    TAVOLINEX_FIELD(Riga, quantita, Count32, Line),   TAVOLINEX_FIELD(Riga, posizioni, Count32, Line),
    TAVOLINEX_FIELD(Riga, supplementi, Array, Texts), TAVOLINEX_FIELD(Riga, punt_modo, Mode, Line),
    TAVOLINEX_FIELD(Riga, punt_forfait, Text, Line),  TAVOLINEX_FIELD(Riga, punt_manuale, Number, Line),
    TAVOLINEX_FIELD(Riga, n_modifiche, Count32, Line), TAVOLINEX_FIELD(Riga, punt_addebito, Charge, Line),
    TAVOLINEX_FIELD(Riga, punt_terzi, Number, Line),  TAVOLINEX_FIELD(Riga, capi_forniti, Flag, Line),
    TAVOLINEX_FIELD(Riga, descr_capo, Text, Line),    TAVOLINEX_FIELD(Riga, prezzo_capo, Number, Line),
    TAVOLINEX_FIELD(Riga, costo_capo, Number, Line),  TAVOLINEX_FIELD(Riga, note_colori, Text, Line),
    TAVOLINEX_FIELD(Riga, fili, Array, Threads),      TAVOLINEX_FIELD(Riga, fili_da_scheda, Flag, Line),
};

// All of these are optional, so a list with few keys keeps Listino's start values for the rest.
const Field kPriceListFields[] = {
    TAVOLINEX_FIELD(Listino, tariffa_1000, Number, PriceList),
    TAVOLINEX_FIELD(Listino, minimo_posizione, Number, PriceList),
    TAVOLINEX_FIELD(Listino, avvio_incornicio, Number, PriceList),
    TAVOLINEX_FIELD(Listino, costo_cambio, Number, PriceList),
    TAVOLINEX_FIELD(Listino, minimo_ordine, Number, PriceList),
    TAVOLINEX_FIELD(Listino, sconti, Array, Bands),
    TAVOLINEX_FIELD(Listino, supplementi, Array, Items),
    TAVOLINEX_FIELD(Listino, forfait, Array, Items),
    TAVOLINEX_FIELD(Listino, punt_tariffa_1000, Number, PriceList),
    TAVOLINEX_FIELD(Listino, punt_minimo, Number, PriceList),
    TAVOLINEX_FIELD(Listino, prezzo_modifica, Number, PriceList),
    TAVOLINEX_FIELD(Listino, punt_gratis_da, Count32, PriceList),
    TAVOLINEX_FIELD(Listino, punti_ora, Number, PriceList),
    TAVOLINEX_FIELD(Listino, costo_orario, Number, PriceList),
    TAVOLINEX_FIELD(Listino, filo_1000, Number, PriceList),
    TAVOLINEX_FIELD(Listino, stabilizzatore, Number, PriceList),
    TAVOLINEX_FIELD(Listino, min_cambio, Number, PriceList),
    TAVOLINEX_FIELD(Listino, min_incornicio, Number, PriceList),
    TAVOLINEX_FIELD(Listino, iva, Number, PriceList),
};

// Threads, bands and items are written whole: every key is required.
const Field kThreadFields[] = {
    TAVOLINEX_FIELD(Filo, nome, Text, Thread),
    TAVOLINEX_FIELD(Filo, rgb, Array, Rgb),
    TAVOLINEX_FIELD(Filo, marca, Text, Thread),
};
const Field kBandFields[] = {
    TAVOLINEX_FIELD(Fascia, da_pezzi, Count32, Band),
    TAVOLINEX_FIELD(Fascia, sconto, Number, Band),
};
const Field kItemFields[] = {
    TAVOLINEX_FIELD(Voce, nome, Text, Item),
    TAVOLINEX_FIELD(Voce, prezzo, Number, Item),
};

#undef TAVOLINEX_FIELD

struct Fields {
    const Field* begin = nullptr;
    const Field* end = nullptr;
    // Built from the same positions as Frame::seen, so end_object can compare the two masks
    // directly.
    std::uint32_t required = 0;  // a bit per field
};

Fields fields_of(Kind k) {
    // For a table of three required fields, as for threads, the mask is (1 << 3) - 1 = 7; optional
    // tables get 0, which any object satisfies.
    const auto all = [](const auto& table, bool required) {
        const auto n = static_cast<std::uint32_t>(std::size(table));
        return Fields{std::begin(table), std::end(table), required ? (1u << n) - 1 : 0u};
    };
    switch (k) {
        case Kind::Quote: return all(kQuoteFields, false);
        case Kind::Customer: return all(kCustomerFields, false);
        case Kind::Line: return all(kLineFields, false);
        case Kind::PriceList: return all(kPriceListFields, false);
        case Kind::Thread: return all(kThreadFields, true);
        case Kind::Band: return all(kBandFields, true);
        case Kind::Item: return all(kItemFields, true);
        // Skipped objects have no table: every key in them counts as unknown, and nothing is
        // required at their end.
        default: return {};
    }
}

// The index of the matching name becomes the enumerator's value, so the names must follow the
// enumerators, numbered from zero: a match at index 1 stores the value 1. An unmatched text leaves
// the member alone and returns false.
template <class E, std::size_t N>
bool enum_from(const std::string& text, const std::array<std::string_view, N>& names, void* out) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            *static_cast<E*>(out) = static_cast<E>(i);
            return true;
        }
    return false;
}

const std::array<std::string_view, 4> kModes{to_text(DigitizingMode::Nessuna), to_text(DigitizingMode::Forfait),
                                             to_text(DigitizingMode::APunti), to_text(DigitizingMode::Manuale)};
const std::array<std::string_view, 2> kCharges{to_text(DigitizingCharge::VoceUnica),
                                               to_text(DigitizingCharge::Ripartita)};
const std::array<std::string_view, 4> kStates{to_text(QuoteState::Bozza), to_text(QuoteState::Inviato),
                                              to_text(QuoteState::Accettato), to_text(QuoteState::Rifiutato)};

// One scalar value from the parser.
struct Scalar {
    enum Is : std::uint8_t { Null, Bool, Int, Uint, Float, Text } is = Null;
    bool flag = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    // Borrowed from the parser for the length of one event; whoever keeps the text has to copy it.
    const std::string* text = nullptr;
};

// The complete reader's count: an integer literal within range, or the integer zero written
// with a minus sign.
bool count_of(const Scalar& v, std::uint64_t max, std::uint64_t& out) {
    // With a maximum of 255, 200 passes and 300 does not. The value is put in out even when too
    // large, so callers with a narrower member check the result before converting.
    if (v.is == Scalar::Uint) {
        out = v.u;
        return out <= max;
    }
    // The parser reports -0 as a signed integer with value 0; other signed values are negative and
    // are no counts.
    if (v.is == Scalar::Int && v.i == 0) {
        out = 0;
        return true;
    }
    return false;
}

// Integer literals are accepted where a number is expected, so 7 is stored as 7.0. Null, booleans
// and texts are not.
bool number_of(const Scalar& v, double& out) {
    switch (v.is) {
        case Scalar::Float: out = v.d; return true;
        case Scalar::Uint: out = static_cast<double>(v.u); return true;
        case Scalar::Int: out = static_cast<double>(v.i); return true;
        default: return false;
    }
}

// A false return travels back through scalar to the parser and stops it, which ends the quick
// reading.
bool store(const Field& f, void* member, const Scalar& v) {
    switch (f.type) {
        case Type::Text:
            if (v.is != Scalar::Text) return false;
            static_cast<std::string*>(member)->assign(*v.text);
            return true;
        case Type::Number: return number_of(v, *static_cast<double*>(member));
        case Type::Count32: {
            std::uint64_t n = 0;
            // The range is checked on the 64-bit value before narrowing: 4294967296 is refused
            // here, where a bare cast would wrap it to 0.
            if (!count_of(v, std::numeric_limits<std::uint32_t>::max(), n)) return false;
            *static_cast<std::uint32_t*>(member) = static_cast<std::uint32_t>(n);
            return true;
        }
        case Type::Count64: return count_of(v, std::numeric_limits<std::uint64_t>::max(), *static_cast<std::uint64_t*>(member));
        case Type::Flag:
            if (v.is != Scalar::Bool) return false;
            *static_cast<bool*>(member) = v.flag;
            return true;
        case Type::Mode: return v.is == Scalar::Text && enum_from<DigitizingMode>(*v.text, kModes, member);
        case Type::Charge: return v.is == Scalar::Text && enum_from<DigitizingCharge>(*v.text, kCharges, member);
        case Type::State: return v.is == Scalar::Text && enum_from<QuoteState>(*v.text, kStates, member);
        // Reached when a scalar, null included, stands where a record or list belongs.
        case Type::Object:
        case Type::Array: return false;
    }
    return false;
}

// Unknown keys taken in one object before the quick reading gives up.
constexpr std::size_t kMostOtherKeys = 16;

// Receives the parser's events and keeps one frame per open object or array, the innermost last.
// Each frame holds a raw pointer to what it fills. These pointers stay valid because a list grows
// only while its own frame is on top, when no frame points into its elements. A handler that
// returns false stops the parse.
class QuoteBuilder {
public:
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The deepest known path is quote, lines, line, threads, thread, rgb, which is six frames, so
    // texts without deeper unknown values need no regrowth. The quote passed in must outlive the
    // builder.
    explicit QuoteBuilder(Preventivo& out) : out_(out) { frames_.reserve(8); }

    // A default Scalar is Null, which store accepts for no type: null under a known key gives up,
    // under an unknown key it is ignored.
    bool null() { return scalar({}); }
    bool boolean(bool b) { return scalar({.is = Scalar::Bool, .flag = b}); }
    bool number_integer(Json::number_integer_t n) { return scalar({.is = Scalar::Int, .i = n}); }
    bool number_unsigned(Json::number_unsigned_t n) { return scalar({.is = Scalar::Uint, .u = n}); }
    bool number_float(Json::number_float_t d, const string_t&) { return scalar({.is = Scalar::Float, .d = d}); }
    bool string(string_t& s) { return scalar({.is = Scalar::Text, .text = &s}); }
    bool binary(binary_t&) { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool start_object(std::size_t) {
        // The first object opened is the quote itself; this happens once, as the stack empties
        // only when that object closes.
        if (frames_.empty()) return push(Kind::Quote, &out_);
        Frame& f = frames_.back();
        switch (f.kind) {
            // The new element sits in its list from the start and is filled in place. If it proves
            // incomplete the whole quote is dropped, so no half-filled element gets out.
            case Kind::Lines: return push(Kind::Line, &static_cast<std::vector<Riga>*>(f.target)->emplace_back());
            case Kind::Threads: return push(Kind::Thread, &static_cast<std::vector<Filo>*>(f.target)->emplace_back());
            case Kind::Bands: return push(Kind::Band, &static_cast<std::vector<Fascia>*>(f.target)->emplace_back());
            case Kind::Items: return push(Kind::Item, &static_cast<std::vector<Voce>*>(f.target)->emplace_back());
            case Kind::SkipArray: return push(Kind::SkipObject, nullptr);
            // Texts and colour components must be scalars.
            case Kind::Texts:
            case Kind::Rgb: return false;
            default: break;
        }
        if (!f.field) return push(Kind::SkipObject, nullptr);
        // Also turns away an enumeration given as an object, since its type is Mode, Charge or
        // State.
        if (f.field->type != Type::Object) return false;
        void* member = f.field->member(f.target);
        // A nested record starts from its own start values, as the complete reader's does.
        if (f.field->child == Kind::Customer) *static_cast<Cliente*>(member) = Cliente{};
        if (f.field->child == Kind::PriceList) *static_cast<Listino*>(member) = Listino{};
        return push(f.field->child, member);
    }

    bool start_array(std::size_t) {
        if (frames_.empty()) return false;
        Frame& f = frames_.back();
        // Among arrays only a skipped one may directly contain another; the lists known here hold
        // objects or scalars.
        if (!is_object(f.kind)) return f.kind == Kind::SkipArray && push(Kind::SkipArray, nullptr);
        if (!f.field) return push(Kind::SkipArray, nullptr);
        if (f.field->type != Type::Array) return false;
        void* member = f.field->member(f.target);
        switch (f.field->child) {
            // The list in the text replaces whatever the record started with instead of adding to
            // it, as matters for a price list with start entries.
            case Kind::Lines: static_cast<std::vector<Riga>*>(member)->clear(); break;
            case Kind::Threads: static_cast<std::vector<Filo>*>(member)->clear(); break;
            case Kind::Bands: static_cast<std::vector<Fascia>*>(member)->clear(); break;
            case Kind::Items: static_cast<std::vector<Voce>*>(member)->clear(); break;
            case Kind::Texts: static_cast<std::vector<std::string>*>(member)->clear(); break;
            default: break;
        }
        return push(f.field->child, member);
    }

    bool key(string_t& k) {
        Frame& f = frames_.back();
        // Reset before the lookup, or the value of an unknown key would land in the member of the
        // key before it.
        f.field = nullptr;
        const Fields fields = fields_of(f.kind);
        for (const Field* p = fields.begin; p != fields.end; ++p) {
            if (p->name != k) continue;
            const std::uint32_t bit = 1u << (p - fields.begin);
            // A second appearance of the same key finds its bit set and ends the quick reading, so
            // a later value never overwrites an earlier one.
            if (f.seen & bit) return false;
            f.seen |= bit;
            f.field = p;
            return true;
        }
        // The writer writes no other keys; an object with many is left to the complete reader,
        // whose lookup does not grow with their number as this list does.
        if (other_keys_.size() - f.keys_from >= kMostOtherKeys) return false;
        // Compares only with the unknown keys of this object: the same name in an enclosing object
        // lies below keys_from and is no repeat.
        for (std::size_t i = f.keys_from; i < other_keys_.size(); ++i)
            if (other_keys_[i] == k) return false;
        other_keys_.push_back(k);
        return true;
    }

    bool end_object() {
        const Frame& f = frames_.back();
        const std::uint32_t required = fields_of(f.kind).required;
        // A thread with nome and rgb but no marca has seen = 3 against required = 7, and is left
        // to the complete reader.
        if ((f.seen & required) != required) return false;
        // Cuts the list back to the enclosing object's keys. It has to come before pop_back, which
        // destroys the frame f refers to.
        other_keys_.resize(f.keys_from);
        frames_.pop_back();
        return true;
    }

    bool end_array() {
        const Frame& f = frames_.back();
        // Catches too few components; a fourth one has already been refused in scalar.
        if (f.kind == Kind::Rgb && f.count != 3) return false;
        // The archive holds every record for the whole run: no room to spare.
        switch (f.kind) {
            // Shrinking may move the elements, which is harmless at this point because the frames
            // of all elements are closed.
            case Kind::Lines: static_cast<std::vector<Riga>*>(f.target)->shrink_to_fit(); break;
            case Kind::Threads: static_cast<std::vector<Filo>*>(f.target)->shrink_to_fit(); break;
            case Kind::Bands: static_cast<std::vector<Fascia>*>(f.target)->shrink_to_fit(); break;
            case Kind::Items: static_cast<std::vector<Voce>*>(f.target)->shrink_to_fit(); break;
            case Kind::Texts: static_cast<std::vector<std::string>*>(f.target)->shrink_to_fit(); break;
            default: break;
        }
        frames_.pop_back();
        return true;
    }

    // Tells whether the root object has been closed; meaningful after the parse, since the stack
    // is also empty before the first event.
    bool done() const { return frames_.empty(); }

private:
    struct Frame {
        Kind kind;
        // Points to the record or list being filled and is null for the skipped kinds, which never
        // use it.
        void* target;
        const Field* field = nullptr;  // the field of the key just read; none for an unknown key
        std::uint32_t seen = 0;        // the known keys met so far
        // Advanced only for Rgb, where it is also the index of the next component.
        std::uint32_t count = 0;       // elements of an array
        std::size_t keys_from = 0;     // this object's unknown keys in other_keys_
    };

    bool push(Kind kind, void* target) {
        // Deeper text is damaged: the complete reader words the message.
        if (frames_.size() >= kDeepestJson) return false;
        // The new frame's unknown keys start at the current end of other_keys_. Adding a frame may
        // move the others, so callers must not use their Frame reference after push.
        frames_.push_back({kind, target, nullptr, 0, 0, other_keys_.size()});
        return true;
    }

    bool scalar(const Scalar& v) {
        // A bare scalar as the whole text is no quote.
        if (frames_.empty()) return false;
        Frame& f = frames_.back();
        switch (f.kind) {
            case Kind::SkipObject:
            case Kind::SkipArray: return true;
            case Kind::Texts:
                if (v.is != Scalar::Text) return false;
                static_cast<std::vector<std::string>*>(f.target)->push_back(*v.text);
                return true;
            case Kind::Rgb: {
                std::uint64_t n = 0;
                // The count is tested first, so the index used below is at most 2.
                if (f.count >= 3 || !count_of(v, 255, n)) return false;
                (*static_cast<std::array<std::uint8_t, 3>*>(f.target))[f.count++] = static_cast<std::uint8_t>(n);
                return true;
            }
            // These lists hold records, so any scalar among them, null included, gives up.
            case Kind::Lines:
            case Kind::Threads:
            case Kind::Bands:
            case Kind::Items: return false;
            default: break;
        }
        if (!f.field) return true;  // unknown keys are ignored
        return store(*f.field, f.field->member(f.target), v);
    }

    Preventivo& out_;
    std::vector<Frame> frames_;
    // One list serves all open objects: each owns the stretch from its keys_from on, and only the
    // innermost one adds to it.
    std::vector<std::string> other_keys_;
};

}  // namespace

std::optional<Preventivo> quick_preventivo(std::string_view text, const std::string& today_iso) {
    // The record is built in a local, so a reading abandoned halfway leaves nothing behind for the
    // caller.
    Preventivo q;
    q.data = today_iso;
    QuoteBuilder builder(q);
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder) || !builder.done()) return std::nullopt;
    } catch (const std::exception&) {
        // Exceptions count as giving up too, so the caller has a single case to handle before
        // turning to the complete reader.
        return std::nullopt;
    }
    return q;
}

}  // namespace tavolinex::jsonio
