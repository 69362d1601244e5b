// server.json: what it accepts and refuses, and what libpq is given from it.

#include "server/server_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.hpp"

namespace tavolinex::server {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* refused_because;  // nullptr: accepted
};

// A host that starts with a slash is a socket folder and may carry any sslmode, while a host name
// with a mode weaker than verify-full is refused. Each refusal must name its cause and say that it
// concerns the server settings.
TEST(ServerSettings, AcceptsTheShopsServerAndRefusesWhatWouldWeakenOrLeakIt) {
    const ParseCase cases[] = {
        {"network host", R"({"host": "db.negozio.it", "port": 5433, "database": "negozio", "user": "anna"})", nullptr},
        {"socket folder, any mode", R"({"host": "/run/postgresql", "sslmode": "disable"})", nullptr},
        {"password", R"({"host": "db", "password": "x"})", "password"},
        {"weaker mode over the network", R"({"host": "db", "sslmode": "require"})", "verify-full"},
        {"port out of range", R"({"host": "db", "port": 70000})", "port"},
        {"port of the wrong kind", R"({"host": "db", "port": "5432"})", "port"},
        {"no host", R"({"database": "x"})", "host"},
        {"repeated key", R"({"host": "a", "host": "b"})", "ripetuto"},
        {"not an object", R"(["db"])", "oggetto"},
        {"not JSON", "host=db", "JSON"},
        {"text of the wrong kind", R"({"host": 5})", "testo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = parse_server_settings(c.text);
        if (c.refused_because == nullptr) {
            ASSERT_TRUE(s.has_value()) << s.error();
        } else {
            ASSERT_FALSE(s.has_value());
            EXPECT_NE(s.error().find(c.refused_because), std::string::npos) << s.error();
            EXPECT_NE(s.error().find("impostazioni del server"), std::string::npos) << s.error();
        }
    }
    // Relies on the network host being the first row. That row gives no sslmode, so verify-full
    // here is the value the parser fills in.
    const auto s = parse_server_settings(cases[0].text);
    EXPECT_EQ(s->port, 5433);
    EXPECT_EQ(s->sslmode, "verify-full");
}

TEST(ServerSettings, WritesToTheUsersConfigurationAndReadsBackTheSame) {
    testing_support::TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // The path is worked out while XDG_CONFIG_HOME points at the temporary folder; the calls below
    // are handed the path, so the variable can be cleared at once.
    const auto file = server_settings_file();
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(file, home.path() / "tavolinex" / "server.json");
    auto none = read_server_settings(file);
    ASSERT_TRUE(none.has_value());
    // A file that is not there is no error: the result succeeds and holds an empty optional. That
    // is why the settings are reached below with two dereferences.
    EXPECT_FALSE(none->has_value());

    ServerSettings s;
    s.host = "db.negozio.it";
    s.port = 6543;
    s.user = "anna";
    s.sslrootcert = "/etc/negozio/ca.crt";
    ASSERT_TRUE(write_server_settings(file, s).has_value());
    auto back = read_server_settings(file);
    ASSERT_TRUE(back.has_value() && back->has_value()) << (back ? "" : back.error());
    EXPECT_EQ(**back, s);

    testing_support::write_file(file, R"({"host": "db", "password": "segreta"})");
    auto refused = read_server_settings(file);
    ASSERT_FALSE(refused.has_value());
    // The message must name the file to mend without repeating the password found in it.
    EXPECT_EQ(refused.error().find("segreta"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find(file.string()), std::string::npos);
}

TEST(ServerSettings, LibpqIsGivenNoPasswordAndAlwaysACheckedCertificateOverTheNetwork) {
    // Looks through the keywords for sslmode and checks on the way that neither a password nor a
    // password file is handed over. The answer is empty when no sslmode is given.
    auto mode_of = [](const ServerSettings& s) {
        std::string mode;
        for (const auto& [k, v] : connection_keywords(s)) {
            EXPECT_NE(k, "password");
            EXPECT_NE(k, "passfile");
            if (k == "sslmode") mode = v;
        }
        return mode;
    };
    ServerSettings network;
    network.host = "db";
    network.sslmode = "disable";  // as a hand-edited value would be; the keywords do not follow it
    EXPECT_EQ(mode_of(network), "verify-full");
    ServerSettings socket;
    socket.host = "/run/postgresql";
    // Over a socket no mode is passed on, unlike the network host above.
    EXPECT_EQ(mode_of(socket), "");
}

}  // namespace
}  // namespace tavolinex::server
