// One quote on two computers sharing the data folder: a save never replaces a version the
// saving computer did not see, two saves at the same moment never both succeed, and neither
// shares a temporary file with the other.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <barrier>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using storage_support::names_in;
using storage_support::quote;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// An unreadable file comes back as a fixed text instead of failing here, so a test can compare
// damaged and good files with the same EXPECT_EQ.
std::string subject_on_disk(const DataStore& s, const std::string& numero) {
    const auto q = preventivo_from_json(read_file(quote_file_path(s, numero)), "2024-03-05");
    return q ? q->oggetto : "(illeggibile)";
}

// "il 05/03/2024 alle 10:42" of the file's modification time, in local time.
std::string changed_at(const fs::path& file) {
    // Zeroed first, so if stat fails the text is built from the epoch and the caller's comparison
    // fails too. EXPECT is used because ASSERT cannot return from a function that gives back a
    // string.
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    struct tm local {};
    ::localtime_r(&st.st_mtim.tv_sec, &local);
    // The finished text takes 24 characters, well inside the buffer. It stops at the minute, so
    // two writes within one minute give the same text.
    char text[64];
    std::strftime(text, sizeof text, "il %d/%m/%Y alle %H:%M", &local);
    return text;
}

// Two threads play the two computers, each with its own DataStore on one folder. In every round
// both reload, meet at the start barrier, save P001 and a new quote, and meet again at the done
// barrier, where check_round compares the outcomes while neither thread is running.
TEST(SharedQuotes, TwoComputersSavingOneQuoteAtTheSameMomentNeverBothSucceed) {
    TempDir tmp;
    {
        // This store is gone before A and B start, so both read P001 from disk as something
        // already there.
        DataStore first = start_in(tmp);
        Preventivo q = quote("P001");
        q.oggetto = "prima";
        ASSERT_TRUE(save_quote(first, q));
    }
    DataStore a = start_in(tmp);
    DataStore b = start_in(tmp);
    const fs::path folder = a.data_folder / "preventivi";
    constexpr int kRounds = 60;

    // Each thread fills its own Round between the two barriers. check_round reads both only once
    // both threads have arrived, so no lock is needed.
    struct Round {
        std::string mine;         // the subject this computer saved P001 with
        std::optional<std::string> refused;  // its message, when not saved
        std::string numbered;     // the number its new quote got
        bool numbered_ok = false;
    };
    Round ra, rb;
    // Only check_round changes this counter and the set below, and the test reads them after the
    // joins.
    int conflicts = 0;
    std::set<std::string> numbers;
    // std::barrier requires a completion function that cannot throw, hence noexcept. It runs once
    // per round, after the second thread arrives and before either is released, so it can look
    // into both stores and the folder undisturbed.
    const auto check_round = [&]() noexcept {
        // Exactly one of the two saves of P001 went through, and its version is on disk; the
        // other was told, and its archive now shows the version that won.
        const bool a_saved = !ra.refused, b_saved = !rb.refused;
        EXPECT_NE(a_saved, b_saved) << (ra.refused ? *ra.refused : "A salvato") << " / "
                                    << (rb.refused ? *rb.refused : "B salvato");
        // If both saves went through, A counts as the winner and the loser has no message, which
        // is why the message is tested before it is read below.
        const Round& winner = a_saved ? ra : rb;
        const Round& loser = a_saved ? rb : ra;
        DataStore& loser_store = a_saved ? b : a;
        EXPECT_EQ(subject_on_disk(a, "P001"), winner.mine);
        if (loser.refused) {
            // The loser can be stopped in two ways: it finds the winner's version already written,
            // or it finds the quote still being saved. The archive is compared only in the first
            // case.
            if (loser.refused->starts_with("Il preventivo P001 è stato cambiato su un altro computer il ")) {
                ++conflicts;
                // A failed ASSERT here leaves only check_round. The threads are still released,
                // but this round's numbers are not recorded, so the final count fails as well.
                ASSERT_NE(find_quote(loser_store, "P001"), nullptr);
                EXPECT_EQ(find_quote(loser_store, "P001")->oggetto, winner.mine);
            } else {
                EXPECT_TRUE(loser.refused->ends_with("(il preventivo è in salvataggio su un altro computer: riprova "
                                                     "tra un momento)"))
                    << *loser.refused;
            }
        }
        // Two new quotes numbered at once: two numbers, each file holding its own quote.
        EXPECT_TRUE(ra.numbered_ok && rb.numbered_ok);
        EXPECT_NE(ra.numbered, rb.numbered);
        // In round 7 the file under A's new number must hold "nuovo A 7". Different numbers alone
        // would not show that each file got the right quote.
        EXPECT_EQ(subject_on_disk(a, ra.numbered), "nuovo " + ra.mine);
        EXPECT_EQ(subject_on_disk(a, rb.numbered), "nuovo " + rb.mine);
        // Collected over all rounds, because comparing the two numbers of one round would miss a
        // number given out again later.
        numbers.insert(ra.numbered);
        numbers.insert(rb.numbered);
        // No temporary or lock is left behind.
        for (const std::string& name : names_in(folder)) EXPECT_TRUE(name.ends_with(".json")) << name;
    };
    std::barrier start(2);
    // Waiting here also keeps the next round's reload from overlapping a save of this round, so
    // both computers begin the round from the same version on disk.
    std::barrier done(2, check_round);
    const auto computer = [&](DataStore& s, const char* name, Round& r) {
        for (int round = 0; round < kRounds; ++round) {
            reload_archive(s);
            const Preventivo* archived = find_quote(s, "P001");
            // The fallback keeps the thread going when the archive lacks P001. Leaving the loop
            // early would make the other thread wait at a barrier forever.
            Preventivo mine = archived ? *archived : quote("P001");
            mine.oggetto = fmt::format("{} {}", name, round);
            Preventivo fresh = quote("");
            fresh.oggetto = "nuovo " + mine.oggetto;
            // A whole new Round clears the previous round's message; otherwise an old refusal
            // would count against a save that succeeded.
            r = Round{mine.oggetto};
            start.arrive_and_wait();
            // The result is recorded and judged later in check_round. An ASSERT here would end
            // this thread's loop and leave the other one blocked at the barrier.
            if (auto saved = save_quote(s, mine); !saved) r.refused = saved.error();
            r.numbered_ok = save_quote(s, fresh).has_value();
            // The quote went in with an empty number, and save_quote writes the one it chose into
            // the quote itself.
            r.numbered = fresh.numero;
            done.arrive_and_wait();
        }
    };
    std::thread ta(computer, std::ref(a), "A", std::ref(ra));
    std::thread tb(computer, std::ref(b), "B", std::ref(rb));
    ta.join();
    tb.join();
    // Makes sure the run really reached the branch that compares the loser's archive, and did not
    // pass on "in salvataggio" refusals alone.
    EXPECT_GT(conflicts, 0);
    // 60 rounds with two new quotes each must give 120 different numbers.
    EXPECT_EQ(numbers.size(), 2u * kRounds);
}

// Every case runs the same steps in a fresh folder: ours saves and opens P001, the other computer
// starts, the case's action happens, then ours saves its edit together with the copy it had
// opened. The table says whether that save is refused and what the file holds afterwards.
TEST(SharedQuotes, AQuoteChangedElsewhereSinceItWasOpenedIsNotOverwritten) {
    struct Case {
        const char* what;
        std::string numero;  // what ours saves under: the quote opened (P001) or a number typed
        // What the other computer does (and ours meanwhile) after ours opened P001.
        std::function<void(DataStore& theirs, DataStore& ours)> meanwhile;
        std::string refused;  // the start of the message; empty: saved
        // Also compared with our archive after a refusal, where a quote that is not found counts
        // as "(illeggibile)".
        std::string on_disk;  // the subject in the file afterwards
        bool note = false;    // the save says the file had been removed
    };
    // Makes an action that saves the subject "loro" under the given number, for both the opened
    // quote and the typed one.
    const auto save_theirs = [](std::string numero) {
        return [numero](DataStore& theirs, DataStore&) {
            Preventivo q = quote(numero);
            q.oggetto = "loro";
            ASSERT_TRUE(save_quote(theirs, q));
        };
    };
    const Case cases[] = {
        {"nothing", "P001", [](DataStore&, DataStore&) {}, "", "nostro"},
        {"their change", "P001", save_theirs("P001"), "Il preventivo P001 è stato cambiato su un altro computer il ",
         "loro"},
        {"their change, with our archive read again since", "P001",
         [&](DataStore& theirs, DataStore& ours) {
             // After the reload our archive knows their version, but the editor still holds the
             // old one. The save must therefore judge by the opened copy it is given, not by the
             // archive.
             save_theirs("P001")(theirs, ours);
             reload_archive(ours);
         },
         "Il preventivo P001 è stato cambiato su un altro computer il ", "loro"},
        {"the same quote written in other bytes", "P001",
         [](DataStore& theirs, DataStore&) {
             const fs::path file = quote_file_path(theirs, "P001");
             const std::string text = read_file(file);
             // Dropping line breaks changes the bytes but not the quote, since JSON strings cannot
             // hold a raw line break. A check on bytes, size or time alone would wrongly refuse
             // this save.
             std::string compact;
             for (char c : text)
                 if (c != '\n') compact += c;
             write_file(file, compact);
         },
         "", "nostro"},
        {"removed there", "P001", [](DataStore& theirs, DataStore&) { ASSERT_TRUE(delete_quote(theirs, "P001")); },
         "", "nostro", true},
        {"a number typed here, saved there first", "P007", save_theirs("P007"),
         "Il preventivo P007 è stato salvato su un altro computer il ", "loro"},
        {"a file that no longer reads as a quote", "P001",
         [](DataStore& theirs, DataStore&) { write_file(quote_file_path(theirs, "P001"), "{\"numero\": "); },
         "Il file ", "(illeggibile)"},
        {"their temporary beside it", "P001",
         [](DataStore& theirs, DataStore&) {
             // Uses the plain name a temporary for P001 might have, to show that our save works
             // under another one.
             write_file(theirs.data_folder / "preventivi" / "P001.tmp", "loro, a metà");
         },
         "", "nostro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        DataStore ours = start_in(tmp);
        Preventivo q = quote("P001");
        q.oggetto = "all'inizio";
        ASSERT_TRUE(save_quote(ours, q));
        // Copied after the save, so it includes anything save_quote filled in.
        const Preventivo opened = q;  // the editor's saved copy
        // Started after P001 is on disk, so this computer has seen it and its own save or removal
        // is not refused.
        DataStore theirs = start_in(tmp);
        c.meanwhile(theirs, ours);

        Preventivo edit = opened;
        edit.numero = c.numero;
        edit.oggetto = "nostro";
        // save_quote can change the quote it is given, as it does when it numbers one, so a copy
        // is kept to show that a refusal leaves the edit untouched.
        const Preventivo unsaved = edit;
        const auto saved = save_quote(ours, edit, &opened);
        const fs::path file = quote_file_path(ours, c.numero);
        // Checked before the cases part, because the file matters equally for a save and for a
        // refusal.
        EXPECT_EQ(subject_on_disk(ours, c.numero), c.on_disk);
        // Another computer's temporary is neither written nor removed; ours is gone.
        const fs::path their_temporary = ours.data_folder / "preventivi" / "P001.tmp";
        if (fs::exists(their_temporary)) EXPECT_EQ(read_file(their_temporary), "loro, a metà");
        for (const std::string& name : names_in(file.parent_path()))
            EXPECT_TRUE(name.ends_with(".json") || name == "P001.tmp") << name;
        if (c.refused.empty()) {
            ASSERT_TRUE(saved) << saved.error();
            EXPECT_EQ(!ours.quote_note.empty(), c.note) << ours.quote_note;
            continue;
        }
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with(c.refused)) << saved.error();
        // The file's time can be read after the attempt because a refused save leaves the file
        // alone, so it still carries the time of their write.
        EXPECT_NE(saved.error().find(changed_at(file)), std::string::npos) << saved.error();
        EXPECT_NE(saved.error().find("non l'ho sovrascritto"), std::string::npos) << saved.error();
        EXPECT_EQ(edit, unsaved);
        // The archive shows what is there now.
        const Preventivo* shown = find_quote(ours, c.numero);
        EXPECT_EQ(shown ? shown->oggetto : "(illeggibile)", c.on_disk);
    }
}

// Compares the message in full, where the table above looks only at its start and a few pieces,
// then follows its advice of emptying the number.
TEST(SharedQuotes, TheWholeRefusalNamesWhenAndWhatToDo) {
    TempDir tmp;
    DataStore ours = start_in(tmp);
    Preventivo q = quote("P001");
    ASSERT_TRUE(save_quote(ours, q));
    DataStore theirs = start_in(tmp);
    Preventivo changed = q;
    changed.oggetto = "loro";
    ASSERT_TRUE(save_quote(theirs, changed));
    Preventivo edit = q;
    edit.oggetto = "nostro";
    const auto saved = save_quote(ours, edit, &q);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Il preventivo P001 è stato cambiato su un altro computer " +
                                 changed_at(quote_file_path(ours, "P001")) +
                                 ": non l'ho sovrascritto. Le tue modifiche restano qui, non salvate: riaprilo "
                                 "dall'Archivio per vedere le sue, o svuota il numero per salvare le tue come "
                                 "preventivo nuovo.");
    // Its number emptied, it becomes a new quote beside theirs.
    edit.numero.clear();
    // The opened copy still says P001 and is out of date, but it does not block the save, because
    // the quote goes under a new number and replaces nothing.
    ASSERT_TRUE(save_quote(ours, edit, &q));
    EXPECT_EQ(edit.numero, "P002");
    EXPECT_EQ(subject_on_disk(ours, "P001"), "loro");
    EXPECT_EQ(subject_on_disk(ours, "P002"), "nostro");
}

// The refusal itself brings their version into our archive, so the same call made a second time
// succeeds without a reload in between.
TEST(SharedQuotes, ADeleteOfAQuoteChangedElsewhereIsRefusedUntilItIsSeen) {
    TempDir tmp;
    DataStore ours = start_in(tmp);
    Preventivo q = quote("P001");
    ASSERT_TRUE(save_quote(ours, q));
    DataStore theirs = start_in(tmp);
    q.oggetto = "loro";
    ASSERT_TRUE(save_quote(theirs, q));

    // Our archive still holds the version we saved, while the file already has the subject "loro".
    const auto refused = delete_quote(ours, "P001");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "non riesco a eliminare (il preventivo P001 è stato cambiato su un altro computer " +
                                   changed_at(quote_file_path(ours, "P001")) +
                                   ": guardalo nell'Archivio prima di eliminarlo)");
    EXPECT_EQ(subject_on_disk(ours, "P001"), "loro");
    ASSERT_NE(find_quote(ours, "P001"), nullptr);
    EXPECT_EQ(find_quote(ours, "P001")->oggetto, "loro");
    // Now shown in the archive, it goes.
    ASSERT_TRUE(delete_quote(ours, "P001"));
    EXPECT_FALSE(fs::exists(quote_file_path(ours, "P001")));
}

}  // namespace
}  // namespace tavolinex
