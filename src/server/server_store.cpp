// The operations on the server, each one transaction of parameterised statements.

#include "server/server_store.hpp"

#include <ctime>

#include <fmt/format.h>

#include "storage/produzione_store.hpp"

namespace tavolinex::server {

namespace {

// "il 04/01/2027 alle 20:19", as the folder says when a file changed.
std::string when_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // Zero stands for an unknown time: callers that have no change time pass 0 and the message
    // then reads "da poco". The same words cover a time localtime_r cannot convert, so the two
    // strftime calls below work on a filled `local`, in this computer's time zone.
    if (seconds <= 0 || ::localtime_r(&t, &local) == nullptr) return "da poco";
    char date[32], time[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    return fmt::format("il {} alle {}", date, time);
}

std::string other_change(std::string_view subject, std::string_view when) {
    return fmt::format("Un altro computer ha appena cambiato {} ({}): la tua modifica non è stata salvata. Ora vedi la "
                       "sua versione; rifai la modifica se serve.",
                       subject, when);
}

std::string text_of(std::int64_t v) { return std::to_string(v); }

// The SQL of one kind's table. The table's name is a constant of the schema, never input.
std::string sql(std::string_view shape, Kind k) { return fmt::format(fmt::runtime(shape), table_of(k)); }

// Reads by position, so the indexes must follow the order in kColumns, with `body` after it as
// column 7. `with_body` has to match the query: it may be true only when the SELECT added that
// column. A NULL cliente_id stays an empty optional rather than becoming 0.
StoredRecord record_of(const Rows& rows, int i, bool with_body) {
    StoredRecord r;
    r.key = std::string(rows.text(i, 0));
    r.row_version = rows.integer(i, 1);
    if (!rows.is_null(i, 2)) r.columns.cliente_id = rows.integer(i, 2);
    r.columns.state = std::string(rows.text(i, 3));
    r.columns.date = std::string(rows.text(i, 4));
    r.columns.name = std::string(rows.text(i, 5));
    r.changed_at = rows.integer(i, 6);
    if (with_body) r.body = std::string(rows.text(i, 7));
    return r;
}

// Shared by get_record and list_records, and read by record_of through column numbers: adding or
// moving a name here means renumbering there. The epoch cast turns the timestamp into whole
// seconds, the unit when_text expects.
constexpr const char* kColumns = "key, row_version, cliente_id, state, date, name, extract(epoch FROM changed_at)::bigint";

}  // namespace

// parse_change undoes this by cutting at the first colon, so a kind's name must not contain one,
// while a key may.
std::string change_payload(Kind kind, std::string_view key) { return fmt::format("{}:{}", kind_name(kind), key); }

// Splits at the first colon, so what follows is the key even when it has colons of its own: a
// payload ending in ":a:b" gives the key "a:b". No colon, or a kind name that is not known, gives
// nothing. `from_here` is left false, because the payload does not say who sent it; poll_changes
// fills it in.
std::optional<Change> parse_change(std::string_view payload) {
    const auto colon = payload.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    Change c;
    if (!kind_from_name(payload.substr(0, colon), c.kind)) return std::nullopt;
    c.key = std::string(payload.substr(colon + 1));
    return c;
}

// `existed` changes the wording for quotes alone: true for a record replaced since it was read,
// false for a key that turned out to be taken when writing a new one. A `changed_at` of 0 is
// accepted and reads "da poco".
std::string conflict_text(Kind kind, std::string_view key, std::int64_t changed_at, bool existed) {
    const std::string when = when_text(changed_at);
    switch (kind) {
        case Kind::Quote:
            if (existed)
                return fmt::format("Il preventivo {} è stato cambiato su un altro computer {}: non l'ho sovrascritto. Le "
                                   "tue modifiche restano qui, non salvate: riaprilo dall'Archivio per vedere le sue, o "
                                   "svuota il numero per salvare le tue come preventivo nuovo.",
                                   key, when);
            return fmt::format("Il preventivo {} è stato salvato su un altro computer {}: non l'ho sovrascritto. Le tue "
                               "modifiche restano qui, non salvate: aprilo dall'Archivio per vederlo, o svuota il numero "
                               "per salvare le tue come preventivo nuovo.",
                               key, when);
        // Jobs and machines take their sentence from conflict_with, which is given no time, so
        // `when` does not appear in these two messages.
        case Kind::Job: return conflict_with(change::Job{std::string(key)}).message;
        case Kind::Machine: return conflict_with(change::Machines{}).message;
        case Kind::Customer:
            return fmt::format("Il cliente {} è stato cambiato su un altro computer {}: non l'ho sovrascritto. Ora vedi "
                               "la sua versione; rifai la modifica se serve.",
                               key, when);
        case Kind::Invoice:
            return fmt::format("La fattura {} è stata cambiata su un altro computer {}: non l'ho sovrascritta.", key, when);
        case Kind::Settings: return other_change(fmt::format("le impostazioni ({})", key), when);
        case Kind::SentMark: return other_change(fmt::format("l'invio del preventivo {}", key), when);
        case Kind::Printer: return other_change(fmt::format("la stampante del computer {}", key), when);
        case Kind::FiscalCustomer: return other_change(fmt::format("i dati fiscali del cliente {}", key), when);
        case Kind::Payment: return other_change(fmt::format("l'incasso della fattura {}", key), when);
    }
    // Reached by a kind that has no case above: the message then shows its kind_name and key as
    // they are, so a new kind still gets a refusal text before it has wording of its own.
    return other_change(fmt::format("{} {}", kind_name(kind), key), when);
}

// Opens nothing: the connection is made by connect(), called directly or by the first operation
// through begin().
ServerStore::ServerStore(ServerSettings settings, std::int64_t program_schema)
    : settings_(std::move(settings)), program_schema_(program_schema) {}

// The new connection is built in the local `c` and moved into conn_ only after the schema is
// prepared and LISTEN has succeeded. A failure at any step therefore leaves conn_ closed, and the
// next operation starts over instead of using a half-prepared connection. Each failure also sets
// last_failure_, which begin() copies into its Fault.
std::expected<void, std::string> ServerStore::connect() {
    conn_.close();
    auto c = server::connect(settings_);
    if (!c) {
        last_failure_ = Failure::Unreachable;
        return std::unexpected(c.error().message);
    }
    auto schema = prepare_schema(*c, program_schema_);
    if (!schema) {
        last_failure_ = schema.error().lost ? Failure::Lost : Failure::Refused;
        return std::unexpected(schema.error().lost ? lost_connection_text(settings_)
                                                   : fmt::format("Il server PostgreSQL {} non mi lascia preparare le "
                                                                 "tabelle: {}",
                                                                 server_name(settings_), schema.error().detail));
    }
    // LISTEN belongs to the server session, so it has to be repeated on each new connection.
    // Notices sent while there was no session are not delivered later, which is why callers watch
    // reconnections() to know when to read everything again.
    if (auto r = c->run(fmt::format("LISTEN {}", kChangeChannel)); !r) {
        last_failure_ = Failure::Lost;
        return std::unexpected(lost_connection_text(settings_));
    }
    schema_ = std::move(*schema);
    conn_ = std::move(*c);
    // The first success leaves the count at 0 and the second makes it 1, so a caller can compare
    // it with the value it last saw to learn that a gap occurred.
    if (ever_connected_) ++reconnections_;
    ever_connected_ = true;
    return {};
}

// Turns a failed statement into a Fault and closes conn_ when the connection is lost. The rest
// relies on that closing: transaction() skips its ROLLBACK on a closed connection, and the next
// begin() sees it and connects. Step bodies should pass statement errors through here rather than
// build a Fault by hand.
ServerStore::Fault ServerStore::fault_of(const StatementFailure& f) {
    if (f.lost) {
        conn_.close();
        return Fault{Failure::Lost, lost_connection_text(settings_)};
    }
    return Fault{Failure::Refused, fmt::format("Il server PostgreSQL {} ha rifiutato l'operazione: {}",
                                               server_name(settings_), f.detail)};
}

// Leaves conn_ inside an open transaction or returns a Fault. It reconnects at most once per call:
// if the second BEGIN fails too, the error goes to the caller instead of being tried again.
std::expected<void, ServerStore::Fault> ServerStore::begin() {
    if (!conn_.open())
        if (auto c = connect(); !c) return std::unexpected(Fault{last_failure_, c.error()});
    auto r = conn_.run("BEGIN");
    if (r) return {};
    // A connection that broke while idle (the server restarted) is noticed only here; nothing
    // was sent yet, so connecting again and beginning once more is safe.
    if (!r.error().lost) return std::unexpected(fault_of(r.error()));
    if (auto c = connect(); !c) return std::unexpected(Fault{last_failure_, c.error()});
    if (auto again = conn_.run("BEGIN"); !again) return std::unexpected(fault_of(again.error()));
    return {};
}

// The frame shared by the operations that run statements: begin, run `body`, then COMMIT on a
// value or ROLLBACK on a Fault. The body must not send BEGIN, COMMIT or ROLLBACK itself. It is not
// run a second time after a failure, so a connection lost halfway is reported and the caller
// decides whether to repeat the operation.
template <class T>
std::expected<T, std::string> ServerStore::transaction(bool writes, const std::function<Step<T>(Connection&)>& body) {
    // The single way out for failures, so that last_failure_ agrees with the message returned.
    auto fail = [this](Fault f) -> std::expected<T, std::string> {
        last_failure_ = f.kind;
        return std::unexpected(std::move(f.message));
    };
    if (auto b = begin(); !b) return fail(std::move(b.error()));
    // Checked after begin() because begin() may have just connected and replaced schema_; a check
    // made earlier could use the state of the previous connection. Reads pass `writes` as false
    // and go on working on a read-only schema.
    if (writes && !schema_.read_only_reason.empty()) {
        (void)conn_.run("ROLLBACK");
        return fail(Fault{Failure::ReadOnly, schema_.read_only_reason});
    }
    Step<T> result = body(conn_);
    if (!result) {
        // A lost connection has no transaction left to roll back: the server dropped it.
        if (conn_.open()) (void)conn_.run("ROLLBACK");
        return fail(std::move(result.error()));
    }
    // Reads are committed as well, since the connection is kept and the next operation needs to
    // start outside a transaction.
    if (auto c = conn_.run("COMMIT"); !c) {
        Fault f = fault_of(c.error());
        // Lost while committing: the server may have kept the change or not; only it knows.
        if (f.kind == Failure::Lost)
            f.message = fmt::format("Il collegamento con il server PostgreSQL {} si è interrotto mentre confermavo il "
                                    "salvataggio: quando mi sarò ricollegato, guarda se la modifica c'è prima di rifarla.",
                                    server_name(settings_));
        return fail(std::move(f));
    }
    // Cleared only once COMMIT has succeeded, so Failure::None means that the last transaction
    // really ended well.
    last_failure_ = Failure::None;
    return std::move(*result);
}

// The number is committed by itself, with no record written: a caller that then drops the quote
// leaves that number unused. For prefisso "P" the counter is "preventivi/P" and its first value,
// 1, gives "P001". The width of 3 is a minimum, so 1000 gives "P1000".
std::expected<std::string, std::string> ServerStore::take_quote_number(std::string_view prefisso) {
    const std::string counter = fmt::format("preventivi/{}", prefisso);
    auto n = transaction<std::uint64_t>(true, [&](Connection& c) -> Step<std::uint64_t> {
        // One statement covers both cases: a missing counter is inserted with 1, an existing one
        // goes up by 1. The server locks the row while doing it, so two computers asking together
        // get different numbers.
        auto r = c.run("INSERT INTO counters (name, value) VALUES ($1, 1) ON CONFLICT (name) DO UPDATE SET value = "
                       "counters.value + 1 RETURNING value",
                       {Param::text(counter)});
        if (!r) return std::unexpected(fault_of(r.error()));
        return static_cast<std::uint64_t>(r->integer(0, 0));
    });
    if (!n) return std::unexpected(n.error());
    return fmt::format("{}{:03}", prefisso, *n);
}

std::expected<void, std::string> ServerStore::raise_counter(std::string_view counter, std::uint64_t at_least) {
    const std::string name(counter), value = std::to_string(at_least);
    auto done = transaction<bool>(true, [&](Connection& c) -> Step<bool> {
        // GREATEST keeps the counter from going down. With the counter at 12, an `at_least` of 40
        // stores 40 and the next number is 41; an `at_least` of 5 leaves 12, so repeating an
        // import does no harm. A value too large for bigint is refused by the cast.
        auto r = c.run("INSERT INTO counters (name, value) VALUES ($1, $2::bigint) ON CONFLICT (name) DO UPDATE SET "
                       "value = GREATEST(counters.value, EXCLUDED.value)",
                       {Param::text(name), Param::text(value)});
        if (!r) return std::unexpected(fault_of(r.error()));
        return true;
    });
    if (!done) return std::unexpected(done.error());
    return {};
}

// Taking the number locks the counter's row until the transaction ends, so other computers wait
// for their turn on that counter. If this one rolls back, the next gets the same number, which is
// what keeps the series without gaps. Everything between the first statement and COMMIT lengthens
// that wait.
std::expected<Created, std::string> ServerStore::numbered(Kind kind, std::string counter, const MakeRecord& make) {
    return transaction<Created>(true, [&](Connection& c) -> Step<Created> {
        auto r = c.run("INSERT INTO counters (name, value) VALUES ($1, 1) ON CONFLICT (name) DO UPDATE SET value = "
                       "counters.value + 1 RETURNING value",
                       {Param::text(counter)});
        if (!r) return std::unexpected(fault_of(r.error()));
        Created made;
        made.number = static_cast<std::uint64_t>(r->integer(0, 0));
        // Runs inside the open transaction with the counter locked, so `make` should be quick and
        // must not call operations of this same store: their BEGIN and COMMIT would act on this
        // transaction. An error from it becomes Refused and gives the number back.
        auto record = make(made.number);
        if (!record) return std::unexpected(Fault{Failure::Refused, record.error()});
        const std::string cliente = record->columns.cliente_id ? text_of(*record->columns.cliente_id) : "";
        auto written = c.run(sql("INSERT INTO {} (key, body, row_version, cliente_id, state, date, name) VALUES ($1, $2, "
                                 "1, $3::bigint, $4, $5, $6) ON CONFLICT (key) DO NOTHING RETURNING row_version",
                                 kind),
                             {Param::text(record->key), Param::text(record->body),
                              record->columns.cliente_id ? Param::text(cliente) : Param::null(),
                              Param::text(record->columns.state), Param::text(record->columns.date),
                              Param::text(record->columns.name)});
        if (!written) return std::unexpected(fault_of(written.error()));
        // DO NOTHING returns no row when the key is taken. The rollback then returns the number
        // too, so a counter that lags behind existing keys meets the same conflict at the next
        // try; raise_counter moves it past them.
        if (written->count() == 0) return std::unexpected(Fault{Failure::Conflict, conflict_text(kind, record->key, 0, false)});
        // PostgreSQL delivers a notice only when the transaction commits, so a write that is
        // rolled back announces nothing and listeners that read on receiving it find the new
        // record.
        if (auto n = c.run("SELECT pg_notify($1, $2)", {Param::text(kChangeChannel), Param::text(change_payload(kind, record->key))});
            !n)
            return std::unexpected(fault_of(n.error()));
        made.key = std::move(record->key);
        made.row_version = 1;
        return made;
    });
}

std::expected<Created, std::string> ServerStore::create_numbered(Kind kind, std::string_view counter,
                                                                 const MakeRecord& make) {
    return numbered(kind, std::string(counter), make);
}

std::expected<Created, std::string> ServerStore::issue_invoice(std::uint32_t anno, const MakeRecord& make) {
    // A counter for each year, so the first invoice of a new `anno` gets number 1.
    return numbered(Kind::Invoice, fmt::format("fatture/{}", anno), make);
}

// The row version decides who wins. Two computers read version 3 and both save: the first update
// makes it 4, the second looks for version 3, matches no row and is refused. On success the caller
// must keep the returned row_version and pass it to its next save, or it will conflict with its
// own change.
std::expected<Saved, std::string> ServerStore::save_record(Kind kind, std::string_view key, std::string_view body,
                                                           const ListColumns& columns, std::int64_t expected_version) {
    return transaction<Saved>(true, [&](Connection& c) -> Step<Saved> {
        const std::string cliente = columns.cliente_id ? text_of(*columns.cliente_id) : "";
        // The order is that of $1 to $6 in both the INSERT and the UPDATE below; the UPDATE adds
        // the expected version as $7.
        const std::vector<Param> values{Param::text(key),           Param::text(body),
                                        columns.cliente_id ? Param::text(cliente) : Param::null(),
                                        Param::text(columns.state), Param::text(columns.date),
                                        Param::text(columns.name)};
        const std::string insert = sql("INSERT INTO {} (key, body, row_version, cliente_id, state, date, name) VALUES "
                                       "($1, $2, 1, $3::bigint, $4, $5, $6) ON CONFLICT (key) DO NOTHING "
                                       "RETURNING row_version",
                                       kind);
        Saved saved;
        if (expected_version == 0) {
            auto r = c.run(insert, values);
            if (!r) return std::unexpected(fault_of(r.error()));
            if (r->count() == 0) {
                // Looks up the time only to word the message. When it cannot be had, 0 is passed
                // and the refusal still goes out as a conflict.
                auto now = c.run(sql("SELECT extract(epoch FROM changed_at)::bigint FROM {} WHERE key = $1", kind),
                                 {Param::text(key)});
                return std::unexpected(
                    Fault{Failure::Conflict, conflict_text(kind, key, now && now->count() ? now->integer(0, 0) : 0, false)});
            }
            saved.row_version = r->integer(0, 0);
        } else {
            std::vector<Param> update = values;
            const std::string version = text_of(expected_version);
            update.push_back(Param::text(version));
            auto r = c.run(sql("UPDATE {} SET body = $2, cliente_id = $3::bigint, state = $4, date = $5, name = $6, "
                               "row_version = row_version + 1, changed_at = now() WHERE key = $1 AND row_version = "
                               "$7::bigint RETURNING row_version",
                               kind),
                           update);
            if (!r) return std::unexpected(fault_of(r.error()));
            // No row updated has two possible causes, told apart by the SELECT: the key is still
            // there with another version, which is a conflict, or it is gone and gets inserted
            // again.
            if (r->count() == 0) {
                auto now = c.run(sql("SELECT extract(epoch FROM changed_at)::bigint FROM {} WHERE key = $1", kind),
                                 {Param::text(key)});
                if (!now) return std::unexpected(fault_of(now.error()));
                if (now->count() > 0)
                    return std::unexpected(Fault{Failure::Conflict, conflict_text(kind, key, now->integer(0, 0), true)});
                // Deleted elsewhere while it was open here: written again, as the folder does.
                auto again = c.run(insert, values);
                if (!again) return std::unexpected(fault_of(again.error()));
                // Another computer created the key again between the SELECT and this INSERT, so
                // its record is kept and this write is refused.
                if (again->count() == 0) return std::unexpected(Fault{Failure::Conflict, conflict_text(kind, key, 0, false)});
                saved.note = kind == Kind::Quote ? "Era stato eliminato su un altro computer mentre era aperto qui: ora è "
                                                   "di nuovo nell'archivio."
                                                 : "Era stato eliminato su un altro computer mentre era aperto qui: ora "
                                                   "è di nuovo salvato.";
            }
            // `r` is still the UPDATE's result: a row there holds the raised version, while an
            // empty result means the record was inserted again and starts from 1.
            saved.row_version = r->count() > 0 ? r->integer(0, 0) : 1;
        }
        if (auto n = c.run("SELECT pg_notify($1, $2)", {Param::text(kChangeChannel), Param::text(change_payload(kind, key))});
            !n)
            return std::unexpected(fault_of(n.error()));
        return saved;
    });
}

// Matching no row is read as in save_record: a record still there under another version is a
// conflict, a missing one counts as success. In that last case no notice is sent, since nothing
// changed here.
std::expected<void, std::string> ServerStore::delete_record(Kind kind, std::string_view key,
                                                            std::int64_t expected_version) {
    auto done = transaction<bool>(true, [&](Connection& c) -> Step<bool> {
        const std::string version = text_of(expected_version);
        auto r = c.run(sql("DELETE FROM {} WHERE key = $1 AND row_version = $2::bigint RETURNING key", kind),
                       {Param::text(key), Param::text(version)});
        if (!r) return std::unexpected(fault_of(r.error()));
        if (r->count() == 0) {
            auto now = c.run(sql("SELECT extract(epoch FROM changed_at)::bigint FROM {} WHERE key = $1", kind),
                             {Param::text(key)});
            if (!now) return std::unexpected(fault_of(now.error()));
            if (now->count() > 0)
                return std::unexpected(Fault{Failure::Conflict, conflict_text(kind, key, now->integer(0, 0), true)});
            return true;  // already gone
        }
        if (auto n = c.run("SELECT pg_notify($1, $2)", {Param::text(kChangeChannel), Param::text(change_payload(kind, key))});
            !n)
            return std::unexpected(fault_of(n.error()));
        return true;
    });
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<std::optional<StoredRecord>, std::string> ServerStore::get_record(Kind kind, std::string_view key) {
    return transaction<std::optional<StoredRecord>>(false, [&](Connection& c) -> Step<std::optional<StoredRecord>> {
        // The pieces are joined before sql() formats them, so "{}" must appear once, for the
        // table, and kColumns must contain no braces.
        auto r = c.run(sql(std::string("SELECT ") + kColumns + ", body FROM {} WHERE key = $1", kind), {Param::text(key)});
        if (!r) return std::unexpected(fault_of(r.error()));
        // A key that is not there is a success holding an empty optional; the error side is kept
        // for operations that failed.
        if (r->count() == 0) return std::optional<StoredRecord>{};
        return std::optional<StoredRecord>(record_of(*r, 0, true));
    });
}

std::expected<std::vector<StoredRecord>, std::string> ServerStore::list_records(Kind kind, bool with_bodies) {
    return transaction<std::vector<StoredRecord>>(false, [&](Connection& c) -> Step<std::vector<StoredRecord>> {
        auto r = c.run(sql(std::string("SELECT ") + kColumns + (with_bodies ? ", body" : "") + " FROM {} ORDER BY key", kind));
        if (!r) return std::unexpected(fault_of(r.error()));
        std::vector<StoredRecord> out;
        out.reserve(static_cast<std::size_t>(r->count()));
        for (int i = 0; i < r->count(); ++i) out.push_back(record_of(*r, i, with_bodies));
        return out;
    });
}

// Storing the same bytes twice gives the same key and keeps one row. The DO UPDATE rewrites sha256
// with its own value on purpose: DO NOTHING would return no row for a file already stored, and the
// read of row 0 needs one.
std::expected<std::string, std::string> ServerStore::put_design(std::string_view bytes) {
    return transaction<std::string>(true, [&](Connection& c) -> Step<std::string> {
        // The server computes the digest of what it received, so the key always fits the bytes.
        auto r = c.run("WITH d AS (SELECT encode(sha256($1::bytea), 'hex') AS sha) INSERT INTO design_files (sha256, "
                       "bytes, size) SELECT d.sha, $1::bytea, length($1::bytea) FROM d ON CONFLICT (sha256) DO UPDATE "
                       "SET sha256 = EXCLUDED.sha256 RETURNING sha256",
                       {Param::bytes(bytes)});
        if (!r) return std::unexpected(fault_of(r.error()));
        return std::string(r->text(0, 0));
    });
}

std::expected<std::optional<std::string>, std::string> ServerStore::get_design(std::string_view sha256) {
    return transaction<std::optional<std::string>>(false, [&](Connection& c) -> Step<std::optional<std::string>> {
        auto r = c.run("SELECT bytes FROM design_files WHERE sha256 = $1", {Param::text(sha256)}, true);
        if (!r) return std::unexpected(fault_of(r.error()));
        if (r->count() == 0) return std::optional<std::string>{};
        return std::optional<std::string>(std::string(r->text(0, 0)));
    });
}

// The file is stored before the link and in the same transaction, so a failure in the second
// statement also undoes the first. Saving the same bytes under the same quote and path again
// returns false; other bytes move the link to the new digest and return true.
std::expected<bool, std::string> ServerStore::put_quote_design(std::string_view quote, std::string_view path,
                                                               std::string_view bytes) {
    return transaction<bool>(true, [&](Connection& c) -> Step<bool> {
        auto d = c.run("WITH d AS (SELECT encode(sha256($1::bytea), 'hex') AS sha) INSERT INTO design_files (sha256, "
                       "bytes, size) SELECT d.sha, $1::bytea, length($1::bytea) FROM d ON CONFLICT (sha256) DO UPDATE "
                       "SET sha256 = EXCLUDED.sha256 RETURNING sha256",
                       {Param::bytes(bytes)});
        if (!d) return std::unexpected(fault_of(d.error()));
        const std::string sha(d->text(0, 0));
        // Only a link that is new or changed returns a row.
        auto l = c.run("INSERT INTO quote_designs (quote, path, sha256) VALUES ($1, $2, $3) ON CONFLICT (quote, path) "
                       "DO UPDATE SET sha256 = EXCLUDED.sha256 WHERE quote_designs.sha256 <> EXCLUDED.sha256 "
                       "RETURNING sha256",
                       {Param::text(quote), Param::text(path), Param::text(sha)});
        if (!l) return std::unexpected(fault_of(l.error()));
        return l->count() > 0;
    });
}

std::expected<std::vector<QuoteDesign>, std::string> ServerStore::list_quote_designs() {
    return transaction<std::vector<QuoteDesign>>(false, [&](Connection& c) -> Step<std::vector<QuoteDesign>> {
        auto r = c.run("SELECT quote, path, sha256 FROM quote_designs ORDER BY quote, path");
        if (!r) return std::unexpected(fault_of(r.error()));
        std::vector<QuoteDesign> out;
        out.reserve(static_cast<std::size_t>(r->count()));
        for (int i = 0; i < r->count(); ++i)
            out.push_back({std::string(r->text(i, 0)), std::string(r->text(i, 1)), std::string(r->text(i, 2))});
        return out;
    });
}

// Opens no transaction and leaves last_failure_ alone on success, so a poll between operations
// does not hide why the last one failed. Any error while reading notices is treated as a lost
// connection and closes it.
std::expected<std::vector<Change>, std::string> ServerStore::poll_changes() {
    if (!conn_.open()) {
        last_failure_ = Failure::Lost;
        return std::unexpected(lost_connection_text(settings_));
    }
    auto notices = conn_.take_notifications();
    if (!notices) {
        conn_.close();
        last_failure_ = Failure::Lost;
        return std::unexpected(lost_connection_text(settings_));
    }
    std::vector<Change> out;
    const int self = conn_.backend_pid();
    for (const auto& n : *notices) {
        auto c = parse_change(n.payload);
        if (!c) continue;  // another program's notice on the channel
        // The server stamps each notice with the process id of the session that sent it. Equal to
        // this connection's own id, the change was made through this store; another store in the
        // same program has a different session and counts as elsewhere.
        c->from_here = n.sender == self;
        out.push_back(std::move(*c));
    }
    return out;
}

}  // namespace tavolinex::server
