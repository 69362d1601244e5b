#pragma once
// The shop's records on a PostgreSQL server, for the computers and shops that outgrow a
// shared data folder. Where the folder takes lock files, every operation here is one
// transaction: a number is taken in the transaction that writes its record (so a failed write
// takes none and the numbering has no gap), and a record is replaced only while it still has
// the row version the caller read (a change made meanwhile by another computer is refused with
// the folder's own words). Every write notifies the channel "tavolinex" with the kind and key
// of what changed; poll_changes() reads those notices without waiting, so a window can show
// another computer's work within a second. A connection lost in the middle leaves nothing
// half written (the transaction is dropped by the server) and says so; the next operation
// connects again by itself.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/connection.hpp"
#include "server/schema.hpp"
#include "server/server_settings.hpp"

namespace tavolinex::server {

inline constexpr const char* kChangeChannel = "tavolinex";

// The columns the lists show, kept beside the JSON text so that a list needs no parsing.
struct ListColumns {
    std::optional<std::int64_t> cliente_id;
    std::string state;
    std::string date;  // "%Y-%m-%d"
    std::string name;
    bool operator==(const ListColumns&) const = default;
};

struct StoredRecord {
    std::string key;
    std::string body;
    std::int64_t row_version = 0;
    ListColumns columns;
    std::int64_t changed_at = 0;  // seconds since 1970
};

// A record made for a number just taken (a quote's, a customer's id, an invoice's sequence).
struct NewRecord {
    std::string key;
    std::string body;
    ListColumns columns;
};
using MakeRecord = std::function<std::expected<NewRecord, std::string>(std::uint64_t number)>;

struct Created {
    std::uint64_t number = 0;
    std::string key;
    std::int64_t row_version = 0;
};

// A design file linked to the line of a saved quote that names it by `path`.
struct QuoteDesign {
    std::string quote;
    std::string path;
    std::string sha256;
    bool operator==(const QuoteDesign&) const = default;
};

struct Saved {
    std::int64_t row_version = 0;
    // Said when the record had been deleted on another computer and is now written again.
    std::string note;
};

// A change another computer (or this one, `from_here`) made: "{kind}:{key}" on the channel.
struct Change {
    Kind kind = Kind::Quote;
    std::string key;
    bool from_here = false;
    bool operator==(const Change&) const = default;
};
std::string change_payload(Kind kind, std::string_view key);
std::optional<Change> parse_change(std::string_view payload);

// Why the last operation failed, for callers that act on it (read the record again after a
// conflict, keep the edit in the recovery file after a lost connection).
enum class Failure { None, Conflict, Lost, Unreachable, ReadOnly, Refused };

// One store per thread: it holds one connection, which is not shared.
class ServerStore {
public:
    explicit ServerStore(ServerSettings settings, std::int64_t program_schema = kSchemaVersion);

    // Connects (again), prepares the schema and listens for changes. Operations call it
    // themselves when there is no connection; the settings' "Collega" tries it directly.
    [[nodiscard]] std::expected<void, std::string> connect();
    bool connected() const { return conn_.open(); }
    const SchemaState& schema() const { return schema_; }
    const ServerSettings& settings() const { return settings_; }
    int socket() const { return conn_.socket(); }
    int backend_pid() const { return conn_.backend_pid(); }
    // Connections made after the first: after one, whatever was missed is read again.
    std::uint64_t reconnections() const { return reconnections_; }
    Failure last_failure() const { return last_failure_; }

    // The next quote number of `prefisso` ("P001"), taken for good.
    [[nodiscard]] std::expected<std::string, std::string> take_quote_number(std::string_view prefisso);
    // Makes the next number of `counter` larger than `at_least` (an import of a data folder
    // whose quotes, customers or invoices already use numbers up to it).
    [[nodiscard]] std::expected<void, std::string> raise_counter(std::string_view counter, std::uint64_t at_least);
    // Takes the next number of `counter` and writes the record `make` gives for it, in one
    // transaction: when `make` or the write fails, the number is not taken.
    [[nodiscard]] std::expected<Created, std::string> create_numbered(Kind kind, std::string_view counter,
                                                                      const MakeRecord& make);
    // The next invoice of `anno` ("fatture/{anno}"), numbered without a gap.
    [[nodiscard]] std::expected<Created, std::string> issue_invoice(std::uint32_t anno, const MakeRecord& make);

    // Writes `body` under `key` if the record still has `expected_version` (0: it must be new).
    [[nodiscard]] std::expected<Saved, std::string> save_record(Kind kind, std::string_view key, std::string_view body,
                                                                const ListColumns& columns,
                                                                std::int64_t expected_version);
    // Removes it unless it changed since `expected_version`; one already gone is fine.
    [[nodiscard]] std::expected<void, std::string> delete_record(Kind kind, std::string_view key,
                                                                 std::int64_t expected_version);
    [[nodiscard]] std::expected<std::optional<StoredRecord>, std::string> get_record(Kind kind, std::string_view key);
    // Every record of the kind, by key; without bodies for a list that shows the columns only.
    [[nodiscard]] std::expected<std::vector<StoredRecord>, std::string> list_records(Kind kind,
                                                                                     bool with_bodies = true);

    // Keeps a design file once per content; its SHA-256 in hex.
    [[nodiscard]] std::expected<std::string, std::string> put_design(std::string_view bytes);
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> get_design(std::string_view sha256);
    // Keeps `bytes` once per content and links them to the quote's line that names `path`, in
    // one transaction. True when the link is new or now points to other bytes.
    [[nodiscard]] std::expected<bool, std::string> put_quote_design(std::string_view quote, std::string_view path,
                                                                    std::string_view bytes);
    // Every link, by quote and path.
    [[nodiscard]] std::expected<std::vector<QuoteDesign>, std::string> list_quote_designs();

    // The changes notified since the last call, without waiting. Does not connect: after a lost
    // connection it says so, and the next operation connects again.
    [[nodiscard]] std::expected<std::vector<Change>, std::string> poll_changes();

private:
    struct Fault {
        Failure kind = Failure::Refused;
        std::string message;
    };
    template <class T>
    using Step = std::expected<T, Fault>;
    template <class T>
    std::expected<T, std::string> transaction(bool writes, const std::function<Step<T>(Connection&)>& body);
    std::expected<void, Fault> begin();
    Fault fault_of(const StatementFailure& f);
    std::expected<Created, std::string> numbered(Kind kind, std::string counter, const MakeRecord& make);

    ServerSettings settings_;
    std::int64_t program_schema_;
    Connection conn_;
    SchemaState schema_;
    bool ever_connected_ = false;
    std::uint64_t reconnections_ = 0;
    Failure last_failure_ = Failure::None;
};

// The refusal of a write over another computer's change, in the folder's words where the
// folder has them: "Il preventivo P001 è stato cambiato su un altro computer il ...: non l'ho
// sovrascritto. ...". `existed` false: the record was created meanwhile under the same key.
std::string conflict_text(Kind kind, std::string_view key, std::int64_t changed_at, bool existed);

}  // namespace tavolinex::server
