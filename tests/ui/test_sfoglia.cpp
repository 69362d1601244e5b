// The design browser without a window: listing and sizes, thumbnails from the worker, the
// path field and clicks, shortcuts, memorised folders with their file, the editor's checks
// and the quick keys; and the same browser picking a picture for the logo.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include <sys/stat.h>

#include "support/child.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/ui_support.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;

// Waits (polling) for something another thread does; a generous deadline only guards against
// a hung test, it measures nothing.
template <class Pred>
bool eventually(Pred done) {
    // The steady clock is not moved when the system time is changed, so the deadline stays 60
    // seconds away.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// True when no slot is pending any more; a failed preview counts as settled, and so does a folder
// without designs.
bool all_settled(const Sfoglia& b) {
    for (const auto& [path, slot] : b.previews)
        if (std::holds_alternative<PreviewPending>(slot)) return false;
    return true;
}

// Names handed to the texture maker, in the order it was called, with a texture per call.
struct Textures {
    std::vector<std::string> names;
    // The returned function holds a pointer to this object, so the object must outlive its use.
    // Handles are the count after each call, so the first texture is 1 and the numbers show the
    // order of the calls.
    std::function<std::uint64_t(const DesignPreview&, const std::string&)> maker() {
        return [this](const DesignPreview& p, const std::string& name) {
            // Four bytes per pixel for a square picture; the window would read past the end of a
            // shorter buffer.
            EXPECT_EQ(p.image.size(), std::size_t(PREVIEW_SIZE) * PREVIEW_SIZE * 4);
            names.push_back(name);
            return static_cast<std::uint64_t>(names.size());
        };
    }
};

// Polls until every listed design has its picture or its error.
void settle(Sfoglia& b, Textures& t) {
    // The workers only build pictures. It is poll_previews that takes them over and calls the
    // texture maker, here on the test's own thread, so the list of names needs no lock.
    ASSERT_TRUE(eventually([&] {
        poll_previews(b, t.maker());
        return all_settled(b);
    }));
}

// Gives each test its own folder tree, with a fixed computer name, a data folder and a home folder
// that is never created, so nothing of the real user's folders is seen.
class SfogliaTest : public ::testing::Test {
protected:
    fs::path folder(const std::string& rel) {
        fs::create_directories(tmp / rel);
        return tmp / rel;
    }
    // Writes a small DST design whatever the name's extension. The folder must exist already; the
    // stitch count sets how much work its thumbnail is.
    fs::path design(const std::string& rel, std::uint32_t stitches = 20) {
        write_file(tmp / rel, dst_design(stitches, 1));
        return tmp / rel;
    }
    // The third argument is the folder of incoming designs, absent here; the last one is the home
    // folder the shortcuts are looked up in.
    Sfoglia open(const fs::path& start) { return open_file_browser(start, data, std::nullopt, tmp / "casa"); }
    std::vector<std::string> entry_names(const Sfoglia& b) {
        std::vector<std::string> out;
        for (const FolderEntry& e : b.entries) out.push_back(e.name);
        return out;
    }

    // Has to stay first: the initialisers of data and memory below use it, and members are
    // initialised in the order they are declared.
    TempDir tmp;
    // The memory file is named after the computer, so each workplace has its own. The blank in
    // "Banco 1" becomes an underscore, as the file name below shows.
    ScopedEnv computer{"COMPUTERNAME", "Banco 1"};
    fs::path data = folder("dati");
    fs::path memory = data / "cartelle_Banco_1.txt";
};

// ---- Listing --------------------------------------------------------------------------------

TEST_F(SfogliaTest, ListsFoldersFirstThenDesignsByLowerCasedName) {
    // Of the seven entries just "z" and "a.DST" are to remain. The note has the wrong extension,
    // and names that start with a dot or "$" are left out for files and folders alike; the
    // extension counts in capitals too.
    const fs::path f = folder("lavori");
    design("lavori/a.DST");
    write_file(f / "b.txt", "note");
    design("lavori/.c.pes");
    design("lavori/$d.pes");
    folder("lavori/z");
    folder("lavori/.nascosta");
    folder("lavori/$RECYCLE.BIN");
    Sfoglia b = open(f);
    EXPECT_EQ(entry_names(b), (std::vector<std::string>{"z", "a.DST"}));
    EXPECT_TRUE(b.entries[0].is_folder);
    EXPECT_FALSE(b.entries[1].is_folder);
    EXPECT_EQ(b.entries[1].path, f / "a.DST");
    EXPECT_EQ(entry_label(b.entries[0]), "z");
    EXPECT_EQ(b.folder, f);
    EXPECT_EQ(b.path_input, f.string());
    EXPECT_FALSE(b.message);

    // Case is ignored; byte order of the lower-cased text puts accented letters after "z";
    // a name that is a prefix of another comes first.
    const fs::path g = folder("ordine");
    for (const char* name : {"Zeta.pes", "alfa.DST", "Alfa.pes", "àncora.jef", "alfa.pes.dst"})
        design(std::string("ordine/") + name);
    for (const char* name : {"Beta", "alfa"}) folder(std::string("ordine/") + name);
    // The same browser is moved instead of opening a new one, so entries left over from the first
    // folder would show up in the comparison.
    list_folder(b, g);
    EXPECT_EQ(entry_names(b), (std::vector<std::string>{"alfa", "Beta", "alfa.DST", "Alfa.pes", "alfa.pes.dst",
                                                        "Zeta.pes", "àncora.jef"}));
}

// The logo's browser: folders and pictures only, small pictures drawn from them, choosing by
// the path field, and nothing of the designs' memory read or written.
TEST_F(SfogliaTest, TheLogoBrowserListsPicturesAndLeavesTheDesignsMemoryAlone) {
    const fs::path f = folder("immagini");
    // A memory with a last folder and a number 1, so that reading it, following it or rewriting it
    // would show in the checks below.
    write_file(memory, "0;ultima;/altrove\n1;Ricami;/ricami\n");
    const std::string memory_before = read_file(memory);
    // The one real picture. The others hold a single "x" and are listed all the same, because the
    // listing goes by the extension; "h.png.txt" is left out, as just its last extension counts.
    write_file(f / "logo.png", testing_support::test_logo_png(1200, 600));
    for (const char* name : {"B.PNG", "c.Jpg", "d.jpeg", "e.JPEG", ".nascosto.png", "f.gif", "g.pdf", "h.png.txt"})
        write_file(f / name, "x");
    design("immagini/ricamo.dst");
    folder("immagini/vecchi");
    Sfoglia b = open_logo_browser(f, tmp / "casa");
    EXPECT_EQ(entry_names(b), (std::vector<std::string>{"vecchi", "B.PNG", "c.Jpg", "d.jpeg", "e.JPEG", "logo.png"}));
    EXPECT_STREQ(browser_title(b), "Scegli il logo");
    EXPECT_FALSE(offers_memorised_folders(b));
    EXPECT_TRUE(b.memorised.empty());

    Textures t;
    settle(b, t);
    b.selected = f / "logo.png";
    const SelectedDesign picture = selected_design(b);
    ASSERT_EQ(picture.kind, SelectedKind::Ready) << picture.text;
    // A picture has a format but no stitches, colours or size in millimetres, so those rows must
    // be absent, not empty.
    EXPECT_EQ(preview_details(b, picture.ready->preview),
              (std::vector<std::pair<std::string, std::string>>{{"Formato", "PNG"}}));
    // What is no picture says so as the logo would.
    b.selected = f / "B.PNG";
    EXPECT_EQ(selected_design(b).kind, SelectedKind::Failed);
    EXPECT_EQ(selected_design(b).text, "B.PNG non è un'immagine PNG o JPEG.");

    // The quick keys are the designs' memorised folders: not here.
    press_quick_key(b, 1, false);
    EXPECT_EQ(b.folder, f);
    EXPECT_FALSE(b.message);
    b.path_input = "vecchi";
    submit_path_field(b);
    EXPECT_EQ(b.folder, f / "vecchi");
    EXPECT_EQ(empty_listing_text(b), "Nessuna immagine in questa cartella");
    // A full path is needed, since the browser has moved into "vecchi" and a bare name would be
    // looked up there.
    b.path_input = (f / "ricamo.dst").string();
    submit_path_field(b);
    EXPECT_EQ(b.result.status, BrowserStatus::Open) << "a design is no logo";
    b.path_input = (f / "logo.png").string();
    submit_path_field(b);
    EXPECT_EQ(b.result.status, BrowserStatus::Chosen);
    EXPECT_EQ(b.result.file, f / "logo.png");
    EXPECT_EQ(read_file(memory), memory_before);
}

// A picture's thumbnail: fitted into the square, centred, its format named; its pixels are the
// picture's (the blue middle of the test logo lands in the middle).
TEST_F(SfogliaTest, APicturesThumbnailIsFittedAndCentred) {
    // Twice as wide as high: fitted to the width, the picture takes half the height and leaves a
    // quarter of the square empty above and below. Row 10 lies in that empty part.
    write_file(tmp / "largo.png", testing_support::test_logo_png(1200, 600));
    const auto p = picture_preview(tmp / "largo.png");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->format, "PNG");
    ASSERT_EQ(p->image.size(), std::size_t(PREVIEW_SIZE) * PREVIEW_SIZE * 4);
    // Pixels are stored row by row with four bytes each, so (x, y) starts at (y * PREVIEW_SIZE +
    // x) * 4; offset 0 is red, 2 blue and 3 the opacity.
    const auto at = [&](int x, int y) { return &p->image[(static_cast<std::size_t>(y) * PREVIEW_SIZE + x) * 4]; };
    EXPECT_EQ(at(PREVIEW_SIZE / 2, 10)[3], 0) << "above the picture: nothing";
    // Limits instead of exact values, because scaling may shift the colour a little.
    EXPECT_LT(at(PREVIEW_SIZE / 2, PREVIEW_SIZE / 2)[0], 80);
    EXPECT_GT(at(PREVIEW_SIZE / 2, PREVIEW_SIZE / 2)[2], 150);
    EXPECT_EQ(at(PREVIEW_SIZE / 2, PREVIEW_SIZE / 2)[3], 255);
    EXPECT_FALSE(picture_preview(tmp / "manca.png"));
}

TEST_F(SfogliaTest, SizeIsInKilobytesRoundedUp) {
    // Bytes against kilobytes, around the steps: 1024 bytes are 1 kB, 1025 already 2, and 4097 are
    // 5. An empty file stays at 0.
    const std::pair<std::size_t, std::uint64_t> cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {4097, 5}};
    const fs::path f = folder("misure");
    // Five digits with leading zeros make the order by name the same as the order of the table,
    // which the loop below relies on. The contents are no design, but name and size are enough for
    // the listing.
    for (const auto& [bytes, kb] : cases) write_file(f / fmt::format("{:05}.dst", bytes), std::string(bytes, 'x'));
    Sfoglia b = open(f);
    ASSERT_EQ(b.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
        EXPECT_EQ(b.entries[i].size_kb, cases[i].second) << cases[i].first;
        EXPECT_EQ(entry_label(b.entries[i]), fmt::format("{:05}.dst   ({} kB)", cases[i].first, cases[i].second));
    }
}

TEST_F(SfogliaTest, AFolderThatCannotBeReadSetsTheMessage) {
    write_file(tmp / "un_file", "x");
    // Two different reasons, a folder that is not there and a file in its place, so the message
    // has to carry the system's own text.
    const std::pair<fs::path, int> cases[] = {{tmp / "sparita", ENOENT}, {tmp / "un_file", ENOTDIR}};
    for (const auto& [path, err] : cases) {
        Sfoglia b = open(path);
        EXPECT_TRUE(b.entries.empty());
        EXPECT_EQ(b.message, "Non riesco a leggere la cartella (" + os_error_text(err) + ")") << path;
        // The text for an empty folder is held back: it would claim that there are no designs,
        // when the folder could not be read.
        EXPECT_EQ(empty_listing_text(b), std::nullopt);
    }
    Sfoglia empty = open(folder("vuota"));
    EXPECT_EQ(empty_listing_text(empty), "Nessun ricamo in questa cartella");
}

// ---- Thumbnails -----------------------------------------------------------------------------

TEST_F(SfogliaTest, ThumbnailsArriveInListingOrderAsNamedTextures) {
    const fs::path f = folder("miniature");
    for (const char* name : {"c.dst", "A.dst", "b.dst", "d.dst"}) design(std::string("miniature/") + name, 30);
    write_file(f / "rotto.dst", "");  // listed, but it fails to read
    // Atomic, because the browser's wake function is called from the worker threads while the test
    // reads the counter.
    std::atomic<int> wakes{0};
    Sfoglia b = open_file_browser(f, data, std::nullopt, tmp / "casa", [&] { ++wakes; });
    // Even a picture finished by now is still pending here, because slots change when
    // poll_previews is called, not when a worker is done.
    for (const FolderEntry& e : b.entries) EXPECT_TRUE(std::holds_alternative<PreviewPending>(b.previews.at(e.path)));

    Textures t;
    settle(b, t);
    // The broken file gets no texture, so four names are left for five files.
    EXPECT_EQ(t.names, (std::vector<std::string>{"mini " + (f / "A.dst").string(), "mini " + (f / "b.dst").string(),
                                                 "mini " + (f / "c.dst").string(), "mini " + (f / "d.dst").string()}));
    const auto& failed = std::get<PreviewFailed>(b.previews.at(f / "rotto.dst"));
    EXPECT_EQ(failed.error, read_design(f / "rotto.dst").error());
    EXPECT_EQ(std::get<PreviewReady>(b.previews.at(f / "b.dst")).texture, 2u);
    // One wake for each file, the failed one included. Waited for, because the last call may come
    // just after its result was taken.
    EXPECT_TRUE(eventually([&] { return wakes == 5; }));

    // Dropped thumbnails hand their textures back to the window.
    EXPECT_EQ(all_textures(b).size(), 4u);
    refresh_folder(b);
    // The refresh drops the four old previews; their handles must come back once so the window can
    // free them, and the second call finds none left.
    EXPECT_EQ(take_released_textures(b), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(take_released_textures(b).empty());
    settle(b, t);
}

TEST_F(SfogliaTest, PipesAndDevicesAreListedAndFailAtOnce) {
    // A pipe named like a design would hold the worker forever (and every later worker of the
    // same folder), a link to /dev/zero would fill the memory: both fail at once, and the
    // designs after them still get their pictures.
    const fs::path f = folder("strani");
    // Nobody writes to this pipe, so opening it for reading in the usual way would block.
    ASSERT_EQ(::mkfifo((f / "a.dst").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", f / "b.dst");
    design("strani/c.dst", 30);
    // Runs in a child process with 20 seconds to finish, so a stuck worker or a filled memory ends
    // the child and not the whole test run. The result comes back as text, because the child's
    // objects are not visible here.
    const std::string seen = testing_support::in_child_within(20, [&] {
        Sfoglia b = open(f);
        Textures t;
        settle(b, t);
        std::string out;
        // An entry still waiting would be written as "in attesa", so the comparison shows which
        // file was held up.
        for (const FolderEntry& e : b.entries) {
            const auto& slot = b.previews.at(e.path);
            out += e.name + ": " +
                   (std::holds_alternative<PreviewFailed>(slot)  ? std::get<PreviewFailed>(slot).error
                    : std::holds_alternative<PreviewReady>(slot) ? std::string("pronta")
                                                                 : std::string("in attesa")) +
                   "\n";
        }
        return out;
    });
    // The link is followed, so /dev/zero gets the same refusal as the pipe: neither is a regular
    // file.
    const std::string refused = "non riesco ad aprire il file (non e' un file normale)";
    EXPECT_EQ(seen, "a.dst: " + refused + "\nb.dst: " + refused + "\nc.dst: pronta\n");
}

TEST_F(SfogliaTest, SelectedDesignPanelFollowsItsPreview) {
    const fs::path f = folder("scelta");
    design("scelta/logo.dst", 1234);
    write_file(f / "rotto.dst", "");
    // The picture of logo.dst is held back until the test lets it go.
    auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto open_gate = std::make_shared<bool>(false);
    // Opened on another folder first, so the builder can be replaced before the designs of the
    // tested folder are given to a worker.
    Sfoglia b = open(folder("altrove"));
    b.builder = [gate, open_gate](const fs::path& p) {
        std::unique_lock lock(gate->first);
        gate->second.wait(lock, [&] { return *open_gate; });
        return build_preview(p);
    };
    list_folder(b, f);

    SelectedDesign none = selected_design(b);
    EXPECT_EQ(none.kind, SelectedKind::None);
    EXPECT_EQ(none.text, "Un clic su un ricamo per vederlo qui.\nDoppio clic per aprirlo.");

    // "logo.dst" sorts before "rotto.dst", so it is entry 0. A single click selects it without
    // choosing it.
    click_entry(b, 0, false);
    ASSERT_EQ(b.selected, f / "logo.dst");
    EXPECT_EQ(selected_design(b).kind, SelectedKind::Pending);
    EXPECT_EQ(selected_design(b).text, "Sto leggendo il ricamo…");

    {
        // The flag is changed under the lock, so a worker cannot check it, miss the change and
        // then go to sleep after the notification.
        const std::lock_guard lock(gate->first);
        *open_gate = true;
    }
    gate->second.notify_all();
    Textures t;
    settle(b, t);
    const SelectedDesign ready = selected_design(b);
    ASSERT_EQ(ready.kind, SelectedKind::Ready);
    ASSERT_NE(ready.ready, nullptr);
    const auto details = preview_details(ready.ready->preview);
    // 1234 stitches are shown with a dot between the thousands. The design was made with one
    // colour change, which gives two colours.
    EXPECT_EQ(details, (std::vector<std::pair<std::string, std::string>>{
                           {"Formato", "DST"}, {"Punti", "1.234"}, {"Colori", "2"}, {"Misura", "123.3 x 0.9 mm"}}));
    EXPECT_EQ(threads_heading(ready.ready->preview), "Fili (scritti nel ricamo)");
    // A copy with the flag turned over shows the other heading, without needing a colour sheet on
    // disk.
    DesignPreview from_sheet = ready.ready->preview;
    from_sheet.threads_from_sheet = true;
    EXPECT_EQ(threads_heading(from_sheet), "Fili (dal file colori)");

    click_entry(b, 1, false);
    EXPECT_EQ(selected_design(b).kind, SelectedKind::Failed);
    EXPECT_EQ(selected_design(b).text, "Non riesco a leggerlo: " + read_design(f / "rotto.dst").error());

    // The selection survives "⟳" while the file is still there, not a move to another folder.
    refresh_folder(b);
    EXPECT_EQ(b.selected, f / "rotto.dst");
    // The move to the parent starts a new listing, and the old selection must go: it names a file
    // that is not in the listing any more.
    go_to_parent(b);
    EXPECT_EQ(b.folder, tmp.path());
    EXPECT_FALSE(b.selected);
    settle(b, t);
}

// Leaving a folder of many designs at once: nothing of the old folder reaches the new one, and
// the old worker stops at its next file without anybody waiting for it.
TEST_F(SfogliaTest, LeavingAFolderWhileItsThumbnailsAreDrawn) {
    const fs::path old_folder = folder("vecchia");
    // Many designs, with more stitches than usual, so that work is very likely still going on when
    // the folder is left right after opening.
    for (int i = 0; i < 300; ++i) design(fmt::format("vecchia/r{:03}.dst", i), 200);
    const fs::path new_folder = folder("nuova");
    for (int i = 0; i < 6; ++i) design(fmt::format("nuova/n{}.dst", i), 50);

    Textures t;
    Sfoglia b = open(old_folder);
    list_folder(b, new_folder);
    settle(b, t);
    // Exactly the six new designs: a late picture from the old folder would add a name here, or a
    // slot to the previews below.
    ASSERT_EQ(t.names.size(), 6u);
    for (const std::string& name : t.names) EXPECT_NE(name.find("nuova"), std::string::npos) << name;
    for (const auto& [path, slot] : b.previews) EXPECT_EQ(path.parent_path(), new_folder);

    // The same with the old worker caught in the middle of a file: it finishes that file,
    // finds the generation moved on and stops; its picture is never taken.
    struct Probe {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::vector<fs::path> built;
    };
    auto probe = std::make_shared<Probe>();
    b.builder = [probe](const fs::path& p) {
        std::unique_lock lock(probe->m);
        probe->built.push_back(p);
        probe->cv.notify_all();
        // Holds back files of the old folder only; those of the new one pass straight through, so
        // the new listing can settle.
        if (p.parent_path().filename() == "vecchia") probe->cv.wait(lock, [&] { return probe->release; });
        // Released before the drawing starts, or the workers would draw one after the other and
        // keep the test waiting for the lock.
        lock.unlock();
        return build_preview(p);
    };
    list_folder(b, old_folder);
    {
        std::unique_lock lock(probe->m);
        // Makes sure a worker is inside a file of the old folder before it is left; otherwise the
        // case under test might not occur.
        ASSERT_TRUE(probe->cv.wait_for(lock, 60s, [&] { return !probe->built.empty(); }));
    }
    list_folder(b, new_folder);
    {
        const std::lock_guard lock(probe->m);
        probe->release = true;
    }
    probe->cv.notify_all();
    t.names.clear();
    settle(b, t);
    EXPECT_EQ(t.names.size(), 6u);
    for (const std::string& name : t.names) EXPECT_NE(name.find("nuova"), std::string::npos) << name;

    // Every worker is gone once only the browser's own builder holds the probe; each old one
    // drew at most the file it was in.
    b.builder = nullptr;
    // Each copy of the builder holds a share in the probe. With the browser's copy cleared, a
    // count of 1 leaves just the test's own, so no worker is left running it.
    ASSERT_TRUE(eventually([&] { return probe.use_count() == 1; }));
    // Read without the lock, which is fine at this point because the workers have let go of the
    // probe. The comparison below adds 1 for each old file.
    std::size_t old_built = 0;
    for (const fs::path& p : probe->built) old_built += p.parent_path() == old_folder;
    EXPECT_GE(old_built, 1u);
    // Each old worker may finish the file it was in, so the upper limit is the number of workers,
    // far below the 300 files.
    EXPECT_LE(old_built, preview_worker_count());
}

// A worker is held inside a file while the browser is destroyed, and it is let go only afterwards.
// A destructor that waited for it would therefore hang the test instead of slowing it down.
TEST_F(SfogliaTest, ClosingTheBrowserNeverWaitsForItsWorker) {
    const fs::path f = folder("chiusura");
    for (int i = 0; i < 20; ++i) design(fmt::format("chiusura/r{:02}.dst", i));
    struct Probe {
        std::mutex m;
        std::condition_variable cv;
        bool started = false;
        bool release = false;
        int built = 0;
    };
    auto probe = std::make_shared<Probe>();
    {
        // Optional, so that the browser can be destroyed at a chosen moment while the probe lives
        // on.
        std::optional<Sfoglia> b = open(folder("vuota"));
        b->builder = [probe](const fs::path& p) {
            std::unique_lock lock(probe->m);
            ++probe->built;
            probe->started = true;
            probe->cv.notify_all();
            probe->cv.wait(lock, [&] { return probe->release; });
            lock.unlock();
            return build_preview(p);
        };
        list_folder(*b, f);
        std::unique_lock lock(probe->m);
        ASSERT_TRUE(probe->cv.wait_for(lock, 60s, [&] { return probe->started; }));
        // Let go before the browser is dropped, so the lock held by this test cannot be what
        // blocks its destruction or a worker.
        lock.unlock();
        // Dropped while its worker is stuck inside a file: this returns at once.
        b.reset();
    }
    {
        const std::lock_guard lock(probe->m);
        probe->release = true;
    }
    probe->cv.notify_all();
    ASSERT_TRUE(eventually([&] { return probe.use_count() == 1; }));
    EXPECT_GE(probe->built, 1);
    // After the release each worker finishes its current file and stops, so no more than one file
    // per worker out of the 20 has been started.
    EXPECT_LE(probe->built, static_cast<int>(preview_worker_count()));
}

// With two workers the second file is often ready before the first: it still reaches the
// window after it, and every picture is let go once its texture exists.
TEST_F(SfogliaTest, ThumbnailsKeepListingOrderWhateverWorkerFinishesFirst) {
    // With a single worker, "a" would block the others and the wait for four built files could not
    // succeed.
    if (preview_worker_count() < 2) GTEST_SKIP() << "one worker on this machine";
    const fs::path f = folder("ordine_lavori");
    for (const char* name : {"a.dst", "b.dst", "c.dst", "d.dst"}) design(std::string("ordine_lavori/") + name, 40);
    struct Probe {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::vector<std::string> built;
    };
    auto probe = std::make_shared<Probe>();
    Sfoglia b = open(folder("vuota"));
    b.builder = [probe](const fs::path& p) {
        // Drawn before the lock is taken, so the workers really run side by side; "a" is then held
        // back with its picture finished but not handed over.
        auto result = build_preview(p);
        std::unique_lock lock(probe->m);
        probe->built.push_back(p.filename().string());
        probe->cv.notify_all();
        if (p.filename() == "a.dst") probe->cv.wait(lock, [&] { return probe->release; });
        return result;
    };
    list_folder(b, f);
    {
        // The other worker goes on with b, c and d while a is held back.
        std::unique_lock lock(probe->m);
        // Four and not three: "a" is entered in the list before it starts to wait.
        ASSERT_TRUE(probe->cv.wait_for(lock, 60s, [&] { return probe->built.size() == 4; }));
    }
    Textures t;
    // The pictures of b, c and d may be ready, but they come after "a" in the listing, so none is
    // handed out yet.
    EXPECT_EQ(poll_previews(b, t.maker()), 0u);
    {
        const std::lock_guard lock(probe->m);
        probe->release = true;
    }
    probe->cv.notify_all();
    settle(b, t);
    EXPECT_EQ(t.names, (std::vector<std::string>{"mini " + (f / "a.dst").string(), "mini " + (f / "b.dst").string(),
                                                 "mini " + (f / "c.dst").string(), "mini " + (f / "d.dst").string()}));
    for (const auto& [path, slot] : b.previews) {
        const auto& ready = std::get<PreviewReady>(slot);
        EXPECT_TRUE(ready.preview.image.empty()) << path;
        // The capacity is checked as well, because emptying a vector does not give its memory
        // back; with many designs the pixels would stay in memory beside their textures.
        EXPECT_EQ(ready.preview.image.capacity(), 0u) << path;
        // Only the pixels go: the other details stay, as the panel for a selected design still
        // shows them.
        EXPECT_EQ(ready.preview.format, "DST");
    }
}

// Four threads send 200 numbered messages each. Order is promised within one sender, not between
// senders, so the receiver keeps a separate count for each.
TEST(SfogliaChannel, KeepsEachSendersOrderAcrossThreads) {
    auto channel = std::make_shared<PreviewChannel>();
    constexpr int kSenders = 4, kEach = 200;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([channel, s] {
            // The message's fields are borrowed for the test: the generation carries the sender
            // and the error text the running number.
            for (int i = 0; i < kEach; ++i)
                channel->send(PreviewMessage{std::to_string(s), std::unexpected(std::to_string(i)), std::uint64_t(s)});
        });
    std::vector<int> next(kSenders, 0);
    int received = 0;
    // Receives while the threads are still sending, so taking and sending overlap. The loop ends
    // after 800 messages; the last check then shows that none came twice.
    while (received < kSenders * kEach) {
        for (PreviewMessage& m : channel->take_all()) {
            const auto s = static_cast<std::size_t>(m.generation);
            EXPECT_EQ(m.result.error(), std::to_string(next[s]));
            ++next[s];
            ++received;
        }
    }
    for (std::thread& t : senders) t.join();
    EXPECT_TRUE(channel->take_all().empty());
}

// ---- Navigation -----------------------------------------------------------------------------

TEST_F(SfogliaTest, PathFieldGoesToFoldersAndChoosesDesigns) {
    const fs::path base = folder("base");
    const fs::path sub = folder("base/sotto cartella");
    const fs::path logo = design("base/logo.pes");
    write_file(base / "note.txt", "x");
    struct Case {
        // Typed as a user might paste it: blanks or a tab around it, quotation marks, a path
        // relative to the current folder, or one with "..".
        std::string typed;
        fs::path folder;  // where the browser is afterwards
        std::optional<std::string> message;
        std::optional<fs::path> chosen;
    };
    // A design's path chooses it and leaves the folder as it is. A file of another kind is treated
    // like a folder that is not there, and blanks alone do nothing.
    const Case cases[] = {
        {"  \"" + sub.string() + "\"  ", sub, {}, {}},
        {"sotto cartella", sub, {}, {}},
        {"\t" + sub.string() + "/../", base, {}, {}},
        {"\"" + logo.string() + "\"", base, {}, logo},
        {"logo.pes", base, {}, logo},
        {(base / "manca").string(), base, "Cartella non trovata: " + (base / "manca").string(), {}},
        {(base / "note.txt").string(), base, "Cartella non trovata: " + (base / "note.txt").string(), {}},
        {"   ", base, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh browser for each row, since a chosen file or a message of the previous one would
        // carry over.
        Sfoglia b = open(base);
        b.path_input = c.typed;
        submit_path_field(b);
        EXPECT_EQ(b.folder, c.folder) << c.typed;
        EXPECT_EQ(b.message, c.message) << c.typed;
        if (c.chosen) {
            EXPECT_EQ(b.result.status, BrowserStatus::Chosen) << c.typed;
            EXPECT_EQ(b.result.file, *c.chosen) << c.typed;
        } else {
            EXPECT_EQ(b.result.status, BrowserStatus::Open) << c.typed;
        }
        if (!c.message && !c.chosen) {
            // After a move the field shows the folder's clean path, not what was typed. Blanks are
            // replaced too, by the path of the folder that stayed open.
            EXPECT_EQ(b.path_input, c.folder.string()) << c.typed;
        }
    }
}

TEST_F(SfogliaTest, ClicksEnterSelectAndChoose) {
    const fs::path base = folder("base");
    folder("base/dentro");
    design("base/dentro/x.dst");
    const fs::path logo = design("base/logo.dst");
    Sfoglia b = open(base);
    ASSERT_EQ(entry_names(b), (std::vector<std::string>{"dentro", "logo.dst"}));

    // A folder that vanished since the listing.
    fs::remove_all(base / "dentro");
    // One click is enough to enter a folder. As it is gone, the browser stays where it was and the
    // old listing remains in use, which is why the same index works again below.
    click_entry(b, 0, false);
    EXPECT_EQ(b.message, "Cartella non trovata: " + (base / "dentro").string());
    EXPECT_EQ(b.folder, base);
    folder("base/dentro");
    click_entry(b, 0, false);
    EXPECT_EQ(b.folder, base / "dentro");
    // A successful move clears the message left by the failed one.
    EXPECT_FALSE(b.message);
    go_to_parent(b);
    EXPECT_EQ(b.folder, base);

    click_entry(b, 1, false);
    EXPECT_EQ(b.selected, logo);
    EXPECT_EQ(b.result.status, BrowserStatus::Open);
    click_entry(b, 7, true);  // out of range: nothing
    EXPECT_EQ(b.result.status, BrowserStatus::Open);
    // A double click on a design ends the browsing with that file; the folder it was in becomes
    // the last folder.
    click_entry(b, 1, true);
    EXPECT_EQ(b.result.status, BrowserStatus::Chosen);
    EXPECT_EQ(b.result.file, logo);
    EXPECT_EQ(b.last_folder, base);

    // The second way to choose, by button: select with one click, then confirm. Without a
    // selection the confirmation does nothing.
    Sfoglia other = open(base);
    choose_selected(other);  // nothing selected
    EXPECT_EQ(other.result.status, BrowserStatus::Open);
    click_entry(other, 1, false);
    choose_selected(other);
    EXPECT_EQ(other.result.file, logo);
}

TEST_F(SfogliaTest, ShortcutsTakeTheFirstExistingFolderOfEachGroup) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // inside the home folder
        bool incoming;
        std::vector<std::pair<std::string, std::string>> expected;  // label, folder in home
    };
    // In the second row both spellings exist and the English one wins in each group. In the last
    // one the home folder has no desktop of its own, so the one under OneDrive is taken, again
    // with the English name first.
    const Case cases[] = {
        {"none", {}, false, {}},
        {"english",
         {"Desktop", "Downloads", "Scrivania", "Scaricati"},
         false,
         {{"Desktop", "Desktop"}, {"Download", "Downloads"}}},
        {"italian",
         {"Scrivania", "Scaricati"},
         true,
         {{"Ricami in arrivo", ""}, {"Desktop", "Scrivania"}, {"Download", "Scaricati"}}},
        {"onedrive",
         {"OneDrive/Scrivania", "OneDrive/Desktop", "Download"},
         false,
         {{"Desktop", "OneDrive/Desktop"}, {"Download", "Download"}}},
    };
    for (const Case& c : cases) {
        TempDir home;
        for (const std::string& f : c.folders) fs::create_directories(home / f);
        const fs::path incoming = tmp / "SCAMBIO_RICAMI" / "DA_PREVENTIVARE";
        // This folder lies outside the home folder and is shared by the rows, so it is removed
        // before a row that expects no shortcut for it.
        fs::remove_all(incoming);
        if (c.incoming) fs::create_directories(incoming);
        std::vector<Shortcut> expected;
        // The label of the incoming folder stands for a path outside the home folder; the other
        // labels are resolved inside it.
        for (const auto& [label, f] : c.expected)
            expected.push_back({label, label == std::string("Ricami in arrivo") ? incoming : home / f});
        EXPECT_EQ(browser_shortcuts(incoming, home.path()), expected) << c.name;
    }
    // The incoming folder is offered only while the exchange is on and the folder is there.
    EXPECT_TRUE(browser_shortcuts(std::nullopt, tmp / "nessuna").empty());
    EXPECT_TRUE(browser_shortcuts(tmp / "non_esiste", tmp / "nessuna").empty());
}

// ---- Memorised folders and their file -------------------------------------------------------

TEST_F(SfogliaTest, OpeningReadsTheMemoryFileAndChoosingRewritesIt) {
    const fs::path lavori = folder("lavori");
    const fs::path logo = design("lavori/logo.dst");
    // Each line holds number, name and folder; number 0 keeps the last folder used. Number 7 is
    // outside 1 to 5, so it gets no button and is gone from the file after the next save.
    write_file(memory, fmt::format("0;ultima;{}\n2;Lavori;{}\n3;Sparita;{}\n7;Ufficio;/home/x\n", tmp.path().string(),
                                   lavori.string(), (tmp / "sparita").string()));
    Sfoglia b = open(folder("partenza"));
    EXPECT_EQ(b.folder, tmp / "partenza");  // the stored last folder is not where it starts
    EXPECT_EQ(b.memory_file, memory);
    ASSERT_EQ(b.memorised_buttons.size(), 2u);
    EXPECT_EQ(b.memorised_buttons[0].label, "2  Lavori");
    EXPECT_EQ(b.memorised_buttons[0].hover, lavori.string() + "\nTasto rapido: 2");
    EXPECT_FALSE(b.memorised_buttons[0].missing);
    EXPECT_EQ(b.memorised_buttons[1].label, "3  Sparita");
    EXPECT_EQ(b.memorised_buttons[1].hover, "Cartella non trovata:\n" + (tmp / "sparita").string());
    // A folder that is not there keeps its button and its number, marked as missing, since it may
    // be on a drive that is not connected at the moment.
    EXPECT_TRUE(b.memorised_buttons[1].missing);

    // "Annulla" writes nothing.
    const std::string before = read_file(memory);
    cancel_browser(b);
    EXPECT_EQ(b.result.status, BrowserStatus::Cancelled);
    EXPECT_EQ(read_file(memory), before);

    // Goes to the folder with the number 2, not to the second button; the design is then chosen
    // there by a double click.
    open_memorised(b, 2);
    click_entry(b, 0, true);
    ASSERT_EQ(b.result.file, logo);
    ASSERT_TRUE(save_browser_memory(b));
    // The last folder is now the one the design was chosen in. The missing folder is kept, while
    // the entry with number 7 has been dropped.
    EXPECT_EQ(read_file(memory), fmt::format("0;ultima;{}\n2;Lavori;{}\n3;Sparita;{}\n", lavori.string(),
                                             lavori.string(), (tmp / "sparita").string()));

    // A file where the data folder should be.
    write_file(tmp / "pieno", "x");
    // The data folder's path leads to an ordinary file, so opening the browser still works and the
    // save reports the system's reason.
    Sfoglia broken = open_file_browser(lavori, tmp / "pieno", std::nullopt, tmp / "casa");
    const auto saved = save_browser_memory(broken);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Non riesco a salvare le cartelle (" + os_error_text(ENOTDIR) + ")");
}

TEST_F(SfogliaTest, MemorisingTakesTheNumberOverAndRewritesTheFile) {
    const fs::path vecchia = folder("vecchia");
    const fs::path nuova = folder("Nuova cartella");
    // Number 2 is free, so the form should propose it; 3 is taken by a folder other than the one
    // being viewed.
    write_file(memory, fmt::format("1;Primi;{}\n3;Vecchia;{}\n", (tmp / "primi").string(), vecchia.string()));
    Sfoglia b = open(nuova);
    EXPECT_EQ(memorise_button_hover(b), "Dà un numero (da 1 a 5) e un nome alla cartella che stai guardando");
    EXPECT_EQ(memorise_number_hint(), "numero da 1 a 5");

    open_memorise_form(b);
    ASSERT_TRUE(b.memorise_form);
    EXPECT_EQ(b.memorise_form->name, "Nuova cartella");
    EXPECT_EQ(b.memorise_form->number, "2");  // the first free number
    EXPECT_EQ(memorise_warning(b), std::nullopt);
    // Blanks around the number are ignored, so the warning still finds the folder that would lose
    // its place.
    b.memorise_form->number = " 3 ";
    EXPECT_EQ(memorise_warning(b), "prende il posto di «Vecchia»");

    // A number out of range keeps the form open and changes nothing.
    b.memorise_form->number = "6";
    b.memorise_form->name = " Clienti ";
    confirm_memorise(b);
    // The name is trimmed for the message as well, so the form's " Clienti " appears without its
    // blanks.
    EXPECT_EQ(b.message, "«Clienti»: il numero va da 1 a 5");
    EXPECT_TRUE(b.memorise_form);
    EXPECT_EQ(b.memorised.size(), 2u);

    b.memorise_form->number = "3";
    confirm_memorise(b);
    EXPECT_FALSE(b.memorise_form);
    // The old owner of number 3 is replaced, not moved to a free number, and the list stays sorted
    // by number.
    EXPECT_EQ(b.memorised, (std::vector<MemorisedFolder>{{1, "Primi", tmp / "primi"}, {3, "Clienti", nuova}}));
    // The file is written as soon as the form is confirmed, without waiting for a design to be
    // chosen.
    EXPECT_EQ(read_file(memory), fmt::format("1;Primi;{}\n3;Clienti;{}\n", (tmp / "primi").string(), nuova.string()));
    EXPECT_EQ(b.memorised_buttons.back().label, "3  Clienti");
    EXPECT_EQ(memorise_button_hover(b), "Questa cartella è già il numero 3: puoi cambiarle numero o nome");

    // Memorising it again under another number moves it; an empty name takes the folder's name.
    open_memorise_form(b);
    EXPECT_EQ(b.memorise_form->number, "3");
    EXPECT_EQ(b.memorise_form->name, "Clienti");
    EXPECT_EQ(memorise_warning(b), std::nullopt);  // its own number
    b.memorise_form->number = "5";
    b.memorise_form->name = "  ";
    confirm_memorise(b);
    // One folder has one number: taking 5 frees 3, so the list still holds two entries.
    EXPECT_EQ(b.memorised, (std::vector<MemorisedFolder>{{1, "Primi", tmp / "primi"}, {5, "Nuova cartella", nuova}}));

    // A memory file that cannot be written: the change holds for this session, the message says why.
    fs::remove_all(data);
    write_file(data, "x");
    open_memorise_form(b);
    confirm_memorise(b);
    EXPECT_EQ(b.message, "Non riesco a salvare le cartelle (" + os_error_text(ENOTDIR) + ")");
    close_memorise_form(b);
}

TEST_F(SfogliaTest, FolderEditorChecksRowsInOrder) {
    const fs::path a = folder("ricami/clienti");
    const fs::path bb = folder("ricami/scuole");
    const std::string original = fmt::format("1;Clienti;{}\n2;Scuole;{}\n", a.string(), bb.string());
    struct Case {
        const char* name;
        std::vector<EditorRow> rows;
        std::optional<std::string> problem;
        // The list after confirming, in memory and in the file; it stays empty for rows with a
        // problem, where the old list has to survive.
        std::vector<MemorisedFolder> expected;  // when there is no problem
    };
    // Rows are checked from the top: with 2, " 2" and 9, the repeated number is reported, not the
    // 9 after it. A row with neither number nor name is reported as «», so the number is checked
    // before an empty name is filled in. "/" has no last part to take a name from and is named
    // after itself.
    const Case cases[] = {
        {"zero", {{"0", " Clienti ", a.string()}}, "«Clienti»: il numero va da 1 a 5", {}},
        {"six", {{"1", "A", a.string()}, {"6", "B", bb.string()}}, "«B»: il numero va da 1 a 5", {}},
        {"not a number", {{"due", "A", a.string()}}, "«A»: il numero va da 1 a 5", {}},
        {"empty number", {{"", "", a.string()}}, "«»: il numero va da 1 a 5", {}},
        {"first problem wins",
         {{"2", "A", a.string()}, {" 2", "B", bb.string()}, {"9", "C", a.string()}},
         "Il numero 2 è usato due volte",
         {}},
        {"renumbered and sorted",
         {{" 4 ", "  Clienti nuovi ", a.string()}, {"2", "", " " + bb.string() + " "}, {"5", "", "/"}},
         {},
         {{2, "scuole", bb}, {4, "Clienti nuovi", a}, {5, "/", "/"}}},
        {"all removed", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Put back for each row, since confirming a valid one rewrites the file.
        write_file(memory, original);
        Sfoglia b = open(a);
        const auto before = b.memorised;
        open_folder_editor(b);
        ASSERT_EQ(b.editor->rows.size(), 2u);
        EXPECT_EQ(b.editor->rows[1].name, "Scuole");
        b.editor->rows = c.rows;
        confirm_folder_editor(b);
        if (c.problem) {
            ASSERT_TRUE(b.editor) << c.name;
            EXPECT_EQ(b.editor->problem, c.problem) << c.name;
            // All or nothing: with one bad row, neither the list nor the file changes, and the
            // editor stays open with the rows as typed.
            EXPECT_EQ(b.memorised, before) << c.name;
            EXPECT_EQ(read_file(memory), original) << c.name;
        } else {
            EXPECT_FALSE(b.editor) << c.name;
            EXPECT_EQ(b.memorised, c.expected) << c.name;
            EXPECT_EQ(read_folder_memory(memory)->folders, c.expected) << c.name;
            EXPECT_EQ(b.memorised_buttons.size(), c.expected.size()) << c.name;
        }
    }

    write_file(memory, original);
    Sfoglia b = open(a);
    open_folder_editor(b);
    // Removing the first row leaves the other with its number 2; numbers are not moved up to close
    // the gap.
    remove_editor_row(b, 0);
    remove_editor_row(b, 5);  // no such row
    confirm_folder_editor(b);
    EXPECT_EQ(b.memorised, (std::vector<MemorisedFolder>{{2, "Scuole", bb}}));
    EXPECT_EQ(folder_editor_explanation(),
              "Numero da 1 a 5 e nome. «✖» toglie la cartella dall'elenco: sul disco non si cancella niente.");
}

TEST_F(SfogliaTest, QuickKeysListMemorisedFolders) {
    const fs::path lavori = folder("lavori");
    const fs::path start = folder("inizio");
    write_file(memory, fmt::format("2;Lavori;{}\n3;Sparita;{}\n", lavori.string(), (tmp / "sparita").string()));
    struct Case {
        const char* name;
        int digit;
        // Whether a text field has the keyboard: a digit typed there belongs to the text and must
        // not change the folder.
        bool focus = false;
        bool form = false;
        bool editor = false;
        fs::path folder;
        std::optional<std::string> message;
    };
    // A number from 1 to 5 without a folder is answered with a message, while digits outside that
    // range are ignored silently. While a field, the form or the editor takes the typing, the key
    // does nothing, although number 2 would lead to a folder.
    const Case cases[] = {
        {"memorised", 2, false, false, false, lavori, {}},
        {"free number", 4, false, false, false, start, "Nessuna cartella con il numero 4"},
        {"vanished", 3, false, false, false, start,
         "La cartella 3 «Sparita» non si trova: " + (tmp / "sparita").string()},
        {"a field has focus", 2, true, false, false, start, {}},
        {"form open", 2, false, true, false, start, {}},
        {"editor open", 2, false, false, true, start, {}},
        {"not a quick key", 6, false, false, false, start, {}},
        {"zero", 0, false, false, false, start, {}},
    };
    for (const Case& c : cases) {
        Sfoglia b = open(start);
        if (c.form) open_memorise_form(b);
        if (c.editor) open_folder_editor(b);
        // The digit is passed as a number along with the focus; the open form or editor is found
        // in the browser's own state.
        press_quick_key(b, c.digit, c.focus);
        EXPECT_EQ(b.folder, c.folder) << c.name;
        EXPECT_EQ(b.message, c.message) << c.name;
    }
}

}  // namespace
}  // namespace tavolinex
