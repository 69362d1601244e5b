// The lock beside a shared file, with real processes: a program of this computer killed while
// holding it, locks stamped by a clock that is off, something that is no file under a lock's
// name; and the temporaries and clock probes a killed program leaves behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/archivio.hpp"
#include "storage/invii.hpp"
#include "storage/produzione_store.hpp"
#include "storage/safe_write.hpp"
#include "storage/storage_support.hpp"
#include "storage/thread_list_store.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using storage_support::names_in;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A child process takes the lock beside `target` as the program does, and is killed holding it;
// its parent takes note of its end (reaps it) unless told not to. The child's id.
pid_t killed_while_holding(const fs::path& target, bool reaped = true) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto lock = storage::lock_beside(target, "occupato");
        const char held = lock ? '1' : '0';
        if (::write(fds[1], &held, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char held = 0;
    EXPECT_EQ(::read(fds[0], &held, 1), 1);
    ::close(fds[0]);
    EXPECT_EQ(held, '1');
    ::kill(pid, SIGKILL);
    if (reaped) {
        EXPECT_EQ(::waitpid(pid, nullptr, 0), pid);
    } else {
        // Killed, but not yet taken note of: a zombie, whose id is still in use.
        siginfo_t info{};
        EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    }
    return pid;
}

void stamp(const fs::path& file, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// Each shared file of the data folder saved as the program saves it, with the lock beside it;
// no waiting for another holder where the save lets the caller choose.
struct Shared {
    const char* file;
    std::function<std::string(DataStore&)> save;  // "" when it saved, else the message
};
std::vector<Shared> shared_files() {
    const auto message = [](const auto& r) { return r ? std::string() : std::string(r.error()); };
    return {
        {"clienti.json",
         [=](DataStore& s) {
             return message(upsert_customer(s, Cliente{0, "Anna", "", "", "", "", ""}));
         }},
        {"impostazioni.json",
         [=](DataStore& s) {
             s.settings.prefisso = "Q";
             return message(save_settings(s));
         }},
        {"invii.json",
         [=](DataStore& s) {
             return message(update_send_memory(s.data_folder, [](SendMemory& m) { m.giorni_sollecito = 9; }));
         }},
        {"fili.json",
         [=](DataStore& s) {
             const std::vector<ShopThread> one{ShopThread{"Madeira", "1147", "Rosso", {200, 30, 30}}};
             return message(add_to_thread_list(s.data_folder, one, storage::LockTimes{0ms}));
         }},
        {"produzione.json",
         [](DataStore& s) {
             ProductionStore p = load_production(s.data_folder);
             p.lock_wait = 0ms;
             const auto done =
                 change_production(p, change::Settings{}, [](Produzione& f) { f.impostazioni.giorni_consegna = 3; });
             return done ? std::string() : change_error_text(done.error());
         }},
    };
}

TEST(FileLock, ALockLeftByAKilledProgramOfThisComputerIsTakenOverAtOnce) {
    for (const Shared& f : shared_files()) {
        SCOPED_TRACE(f.file);
        TempDir tmp;
        DataStore store = start_in(tmp);
        const fs::path target = store.data_folder / f.file, lock = fs::path(target).replace_extension("lock");
        killed_while_holding(target);
        ASSERT_TRUE(fs::exists(lock));
        EXPECT_EQ(f.save(store), "");
        EXPECT_TRUE(fs::exists(target));
        EXPECT_FALSE(fs::exists(lock)) << "the lock goes with the save";
    }
    // Killed, while its parent has not yet taken note of its end.
    TempDir tmp;
    DataStore store = start_in(tmp);
    const pid_t zombie = killed_while_holding(store.data_folder / "clienti.json", false);
    EXPECT_TRUE(upsert_customer(store, Cliente{0, "Anna", "", "", "", "", ""}));
    EXPECT_FALSE(fs::exists(store.data_folder / "clienti.lock"));
    EXPECT_EQ(::waitpid(zombie, nullptr, 0), zombie);
}

TEST(FileLock, ALockStampedInTheFutureBeyondTheStaleLimitIsStale) {
    // The folder's clock put back since the lock was made, or another computer stamping it with
    // its own clock: the lock would refuse every save for as long as the difference.
    struct Case {
        std::chrono::seconds ahead;
        bool saved;
    };
    for (const Case c : {Case{600s, true}, Case{86400s, true}, Case{5s, false}}) {
        SCOPED_TRACE(c.ahead.count());
        TempDir tmp;
        DataStore store = start_in(tmp);
        const fs::path lock = store.data_folder / "clienti.lock";
        write_file(lock, "");  // as an earlier version leaves it
        stamp(lock, std::time(nullptr) + c.ahead.count());
        const auto saved = upsert_customer(store, Cliente{0, "Anna", "", "", "", "", ""});
        EXPECT_EQ(saved.has_value(), c.saved) << (saved ? "" : saved.error());
        EXPECT_EQ(fs::exists(lock), !c.saved);
    }
}

TEST(FileLock, SomethingThatIsNoFileUnderTheLocksNameIsReportedWithWhatToDo) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"an empty folder", [](const fs::path& p) { fs::create_directory(p); },
         "è una cartella: finché resta lì non si può salvare; toglila da lì"},
        {"a folder with a file", [](const fs::path& p) { write_file(p / "x", "x"); }, "è una cartella"},
        {"a link to nowhere", [](const fs::path& p) { fs::create_symlink("/nessuna/parte", p); },
         "è un collegamento: finché resta lì non si può salvare; toglilo da lì"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        DataStore store = start_in(tmp);
        const fs::path lock = store.data_folder / "clienti.lock";
        c.make(lock);
        const auto saved = upsert_customer(store, Cliente{0, "Anna", "", "", "", "", ""});
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("non riesco a salvare " + (store.data_folder / "clienti.json").string() +
                                              " (" + lock.string() +
                                              " dovrebbe essere il piccolo file che tiene il "
                                              "turno tra i computer, ma "))
            << saved.error();
        EXPECT_NE(saved.error().find(c.said), std::string::npos) << saved.error();
        EXPECT_TRUE(saved.error().ends_with(" e riprova)")) << saved.error();
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "taken away without asking";
        EXPECT_FALSE(fs::exists(store.data_folder / "clienti.json"));
    }
}

TEST(FileLock, AHolderThatMayStillWriteKeepsItsLock) {
    struct Case {
        const char* who;
        std::function<std::string()> text;
        bool kept;
    };
    const auto with = [](auto change) {
        return [change] {
            storage::LockHolder h = storage::this_process();
            change(h);
            return storage::lock_text(h);
        };
    };
    const Case cases[] = {
        {"this very process", with([](storage::LockHolder&) {}), true},
        {"another computer", with([](storage::LockHolder& h) { h.boot = "un-altro-computer"; }), true},
        {"another process-id namespace (a container)", with([](storage::LockHolder& h) { h.pid_space = "pid:[1]"; }),
         true},
        {"an earlier version (no holder)", [] { return std::string(); }, true},
        {"a process that reused this one's id", with([](storage::LockHolder& h) { h.started += 1; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        TempDir tmp;
        const fs::path lock = tmp / "clienti.lock";
        const std::string text = c.text();
        write_file(lock, text);
        {
            const auto taken = storage::take_lock(lock, storage::LockTimes{0ms});
            EXPECT_EQ(taken.has_value(), !c.kept);
            if (!taken) {
                EXPECT_EQ(taken.error().kind, storage::LockRefusal::Kind::Busy);
            }
        }
        EXPECT_EQ(fs::exists(lock), c.kept);
        if (c.kept) {
            EXPECT_EQ(read_file(lock), text);
        }
    }
}

TEST(FileLock, NamesItsHolderAndIsNotRemovedOnceAnotherTookItOver) {
    TempDir tmp;
    const fs::path lock = tmp / "clienti.lock";
    {
        const auto mine = storage::take_lock(lock);
        ASSERT_TRUE(mine);
        const auto holder = storage::lock_holder(read_file(lock));
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->pid, ::getpid());
        EXPECT_FALSE(storage::holder_is_gone(*holder));
        // Thought left behind, it was taken over: the new holder's lock stays.
        write_file(lock, "computer=altro\n");
    }
    EXPECT_EQ(read_file(lock), "computer=altro\n");
    fs::remove(lock);
    { ASSERT_TRUE(storage::take_lock(lock)); }
    EXPECT_FALSE(fs::exists(lock));
}

TEST(Leftovers, OldTemporariesAndClockProbesGoAtStartFreshOnesStay) {
    TempDir tmp;
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* name;
        std::time_t when;
        bool stays;
    };
    const Case cases[] = {
        {".invii.json.0123456789abcdef.tmp", now - 7200, false},
        {".orologio.00ff00ff00ff00ff", now - 7200, false},
        {"preventivi/P001.fedcba9876543210.tmp", now - 7200, false},
        {"preventivi/.orologio.0123456789abcdef", now - 7200, false},
        {".clienti.json.0123456789abcdef.tmp", now + 86400, false},  // the folder's clock put back
        {".invii.json.aaaaaaaaaaaaaaaa.tmp", now - 60, true},        // being written, here or elsewhere
        {"preventivi/P002.bbbbbbbbbbbbbbbb.tmp", now, true},
        // Not names of this program's temporaries.
        {"note.tmp", now - 7200, true},
        {"clienti.tmp", now - 7200, true},
        {".orologio.vecchio", now - 7200, true},
        {"P003.0123456789ABCDEF.tmp", now - 7200, true},
        {"preventivi/P004.json", now - 7200, true},
    };
    for (const Case& c : cases) {
        write_file(data / c.name, "x");
        stamp(data / c.name, c.when);
    }
    // A folder so named is no temporary either.
    fs::create_directories(data / ".fili.json.0123456789abcdef.tmp");
    stamp(data / ".fili.json.0123456789abcdef.tmp", now - 7200);

    const DataStore store = start_in(tmp);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(data / c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::is_directory(data / ".fili.json.0123456789abcdef.tmp"));
    for (const std::string& name : names_in(data)) EXPECT_FALSE(name.starts_with(".orologio.0")) << name;
}

}  // namespace
}  // namespace tavolinex
