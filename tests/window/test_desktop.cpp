// The desktop integration installed into a temporary XDG_DATA_HOME: the design types that
// xdg-mime reports under a virtual X display, "Open with", the thumbnailer's command run as a
// file manager runs it, and the removal of it all.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <stb/stb_image.h>

#include "designs/ricamo.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

struct Output {
    int status = -1;
    std::string text;  // standard output and error together
};

Output shell(const std::string& command) {
    Output out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.text.append(buf, n);
    const int raw = ::pclose(p);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string sh_quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The value of `key` in a desktop-entry style file.
std::string entry_value(const fs::path& file, const std::string& key) {
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

// A string value of a desktop entry as file managers read it: "\\s" a blank, "\\\\" a
// backslash, and so on.
std::string unescaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Splits an Exec value into arguments as file managers do: the string unescaped first, then
// double-quoted arguments with backslash escapes, the others split at spaces; "%%" is a
// percent sign, other field codes stay as they are.
std::vector<std::string> exec_arguments(const std::string& value) {
    const std::string exec = unescaped(value);
    std::vector<std::string> out;
    std::string current;
    bool in_quotes = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            current += exec[++i];
            any = true;
        } else if (in_quotes) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                in_quotes = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            in_quotes = any = true;
        } else if (c == ' ') {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

// A DST design of a few stitches in two colours.
std::string dst_design() {
    std::string s(512, ' ');
    const char right[3] = {0x05, 0x00, 0x03}, down[3] = {0x00, 0x05, 0x03}, change[3] = {0x00, 0x00, char(0xC3)};
    for (int i = 0; i < 20; ++i) s.append(right, 3);
    s.append(change, 3);
    for (int i = 0; i < 20; ++i) s.append(down, 3);
    return s;
}

// Extensions that other kinds of file use as well.
constexpr std::string_view kSharedExtensions[] = {"dat", "new", "exp", "max", "tap", "pcd", "jpx", "stc"};

class DesktopTest : public ::testing::Test {
protected:
    // A program folder with a space in its name, as "Programmi TAVOLINEX" would be.
    DesktopTest() { use_program_folder("Programmi TAVOLINEX"); }

    void use_program_folder(const std::string& name) {
        exe_ = tmp_ / name / "tavolinex";
        fs::create_directories(exe_.parent_path());
        fs::copy_file(TAVOLINEX_EXE, exe_);
        fs::permissions(exe_, fs::perms::owner_all);
    }

    // The thumbnailer's command run as a file manager runs it (%i input, %o output, %s
    // size): the exit status, and whether a PNG of the size came out.
    std::pair<Output, bool> run_thumbnailer(const fs::path& design, const fs::path& png) {
        std::vector<std::string> args =
            exec_arguments(entry_value(data_ / "thumbnailers" / "tavolinex.thumbnailer", "Exec"));
        fs::create_directories(png.parent_path());
        for (auto& a : args) {
            if (a == "%i") a = design.string();
            if (a == "%o") a = png.string();
            if (a == "%s") a = "256";
        }
        std::string command = "env -u DISPLAY";
        for (const auto& a : args) command += " " + sh_quoted(a);
        const Output made = shell(command);
        const std::string bytes = read_file(png);
        int w = 0, h = 0, channels = 0;
        const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w,
                                  &h, &channels, 4),
            stbi_image_free);
        return {made, pixels && w == 256 && h == 256 && channels == 4};
    }

    Output script(const std::string& name) {
        return shell("env XDG_DATA_HOME=" + sh_quoted(data_) + " TAVOLINEX_EXE=" + sh_quoted(exe_) + " bash " +
                     sh_quoted(fs::path(TAVOLINEX_SOURCE_DIR) / "scripts" / name));
    }
    // xdg-mime as the desktop session would run it, under a virtual X display.
    std::string xdg_mime(const std::string& args) {
        return trimmed(shell("xvfb-run -a env XDG_DATA_HOME=" + sh_quoted(data_) + " xdg-mime " + args).text);
    }

    TempDir tmp_;
    fs::path data_ = tmp_ / "share";
    fs::path exe_;
};

TEST_F(DesktopTest, InstallGivesTypesOpenWithAndThumbnailsThenUninstallTakesThemAway) {
    const Output installed = script("install-desktop.sh");
    ASSERT_EQ(installed.status, 0) << installed.text;

    const fs::path package = data_ / "mime" / "packages" / "tavolinex-ricami.xml";
    const fs::path desktop = data_ / "applications" / "tavolinex.desktop";
    const fs::path thumbnailer = data_ / "thumbnailers" / "tavolinex.thumbnailer";
    for (const fs::path& p : {package, desktop, thumbnailer, data_ / "icons/hicolor/256x256/apps/tavolinex.png",
                              data_ / "icons/hicolor/48x48/apps/tavolinex.png"})
        EXPECT_TRUE(fs::is_regular_file(p)) << p;

    // Every extension the program reads has its type, named in both entries.
    const std::string xml = read_file(package);
    const std::string desktop_types = entry_value(desktop, "MimeType");
    EXPECT_EQ(entry_value(thumbnailer, "MimeType"), desktop_types);
    for (const auto ext : tavolinex::SUPPORTED_EXTENSIONS) {
        const std::string type = "application/x-embroidery-" + std::string(ext);
        EXPECT_NE(xml.find("<mime-type type=\"" + type + "\">"), std::string::npos) << ext;
        // Only extensions that nothing else uses are claimed by a plain pattern.
        const bool shared = std::ranges::find(kSharedExtensions, ext) != std::end(kSharedExtensions);
        EXPECT_EQ(xml.find("<glob pattern=\"*." + std::string(ext) + "\"/>") != std::string::npos, !shared) << ext;
        EXPECT_NE(desktop_types.find(type + ";"), std::string::npos) << ext;
    }
    const Output valid = shell("desktop-file-validate " + sh_quoted(desktop));
    EXPECT_EQ(valid.status, 0) << valid.text;
    EXPECT_EQ(valid.text, "");

    write_file(tmp_ / "logo.dst", dst_design());
    write_file(tmp_ / "LOGO CAPPELLO.PES", "#PES0001");
    EXPECT_EQ(xdg_mime("query filetype " + sh_quoted(tmp_ / "logo.dst")), "application/x-embroidery-dst");
    EXPECT_EQ(xdg_mime("query filetype " + sh_quoted(tmp_ / "LOGO CAPPELLO.PES")), "application/x-embroidery-pes");
    EXPECT_EQ(xdg_mime("query default application/x-embroidery-dst"), "tavolinex.desktop");

    // The menu entry opens the files handed to it; the thumbnailer's line run as a file
    // manager runs it (%i input, %o output, %s size) writes the PNG.
    const std::string exec = entry_value(desktop, "Exec");
    EXPECT_EQ(exec_arguments(exec), (std::vector<std::string>{exe_.string(), "%F"}));
    const auto [made, is_png] = run_thumbnailer(tmp_ / "logo.dst", tmp_ / "cache" / "miniatura.png");
    EXPECT_EQ(made.status, 0) << made.text;
    EXPECT_TRUE(is_png);

    const Output removed = script("uninstall-desktop.sh");
    ASSERT_EQ(removed.status, 0) << removed.text;
    for (const fs::path& p : {package, desktop, thumbnailer, data_ / "icons/hicolor/256x256/apps/tavolinex.png"})
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_NE(xdg_mime("query filetype " + sh_quoted(tmp_ / "logo.dst")), "application/x-embroidery-dst");
    EXPECT_TRUE(fs::is_regular_file(exe_));  // the program itself stays
}

TEST_F(DesktopTest, FilesOfOtherKindsKeepTheirOwnTypes) {
    // A video CD track, text files and images whose extensions embroidery formats share: the
    // program neither becomes their opener nor reads them for thumbnails.
    const Output installed = script("install-desktop.sh");
    ASSERT_EQ(installed.status, 0) << installed.text;
    fs::create_directories(tmp_ / "MPEGAV");
    write_file(tmp_ / "MPEGAV" / "AVSEQ01.DAT", std::string("\0\0\1\xBA\x44\0\4\0\4\1", 10) + std::string(2038, '\0'));
    write_file(tmp_ / "notes.new", "appunti della settimana\n");
    write_file(tmp_ / "test.exp", "risultato atteso: 42\n");
    write_file(tmp_ / "note.max", "testo qualsiasi\n");
    write_file(tmp_ / "cassetta.tap", "testo qualsiasi\n");
    write_file(tmp_ / "foto.jpx", std::string("\0\0\0\x0cjP  \r\n\x87\n", 12));
    const struct {
        std::string file, type;
    } cases[] = {
        {"MPEGAV/AVSEQ01.DAT", "video/mpeg"}, {"notes.new", "text/plain"},    {"test.exp", "text/plain"},
        {"note.max", "text/plain"},           {"cassetta.tap", "text/plain"}, {"foto.jpx", ""},
    };
    for (const auto& c : cases) {
        const std::string type = xdg_mime("query filetype " + sh_quoted(tmp_ / c.file));
        EXPECT_FALSE(type.starts_with("application/x-embroidery-")) << c.file << ": " << type;
        if (!c.type.empty()) EXPECT_EQ(type, c.type) << c.file;
    }
    // A design under an extension nobody else uses is still one.
    write_file(tmp_ / "logo.dst", dst_design());
    EXPECT_EQ(xdg_mime("query filetype " + sh_quoted(tmp_ / "logo.dst")), "application/x-embroidery-dst");
}

TEST_F(DesktopTest, BackslashesAndPercentSignsInTheProgramsPath) {
    // "\s" would turn into a blank and a lone "%" makes the entry invalid, unless quoted.
    use_program_folder("Ricami \\s al 100% $HOME \"vero\"");
    // The '%' makes the entry name a link in the desktop's own folder, whose path is quoted too.
    data_ = tmp_ / "share \\s $HOME \"vero\"";
    const fs::path link = data_ / "tavolinex" / "tavolinex";
    const Output installed = script("install-desktop.sh");
    ASSERT_EQ(installed.status, 0) << installed.text;
    const fs::path desktop = data_ / "applications" / "tavolinex.desktop";
    const fs::path thumbnailer = data_ / "thumbnailers" / "tavolinex.thumbnailer";
    const Output valid = shell("desktop-file-validate " + sh_quoted(desktop));
    EXPECT_EQ(valid.status, 0) << valid.text;
    EXPECT_EQ(valid.text, "");
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(link, ec), exe_);
    for (const fs::path& entry : {desktop, thumbnailer})
        EXPECT_EQ(unescaped(entry_value(entry, "TryExec")), link.string());
    EXPECT_EQ(exec_arguments(entry_value(desktop, "Exec")), (std::vector<std::string>{link.string(), "%F"}));
    write_file(tmp_ / "logo.dst", dst_design());
    const auto [made, is_png] = run_thumbnailer(tmp_ / "logo.dst", tmp_ / "cache" / "miniatura.png");
    EXPECT_EQ(made.status, 0) << made.text;
    EXPECT_TRUE(is_png);
}

TEST_F(DesktopTest, LaunchersStartTheProgramWhateverItsFolderIsCalled) {
    // gio launches an entry as file managers on GLib do; a stand-in for the program writes the
    // arguments it was started with.
    ASSERT_EQ(shell("command -v gio").status, 0) << "gio is missing: run scripts/setup.sh";
    const fs::path record = tmp_ / "avviato.txt";
    write_file(tmp_ / "logo.dst", dst_design());
    const struct {
        std::string folder;
        bool through_link;
    } cases[] = {
        {"Programmi TAVOLINEX", false},
        {"Ricami al 100%", true},
        {"Per\xf2", true},  // "Però" from an old Latin-1 system: no UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove(record);
        exe_ = tmp_ / c.folder / "tavolinex";
        fs::create_directories(exe_.parent_path());
        write_file(exe_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + sh_quoted(record) + "\n");
        fs::permissions(exe_, fs::perms::owner_all);
        const Output installed = script("install-desktop.sh");
        ASSERT_EQ(installed.status, 0) << installed.text;
        const fs::path desktop = data_ / "applications" / "tavolinex.desktop";
        const Output launched =
            shell("env -u DISPLAY gio launch " + sh_quoted(desktop) + " " + sh_quoted(tmp_ / "logo.dst"));
        EXPECT_EQ(launched.status, 0) << launched.text;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !read_file(record).ends_with("\n") && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(read_file(record), (tmp_ / "logo.dst").string() + "\n");
        const fs::path link = data_ / "tavolinex" / "tavolinex";
        EXPECT_EQ(fs::is_symlink(link), c.through_link);
        std::error_code ec;
        if (c.through_link) EXPECT_EQ(fs::read_symlink(link, ec), exe_);
    }
    // The link goes with the rest.
    const Output removed = script("uninstall-desktop.sh");
    ASSERT_EQ(removed.status, 0) << removed.text;
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "tavolinex")));
}

TEST_F(DesktopTest, AProgramPathLaunchersCannotTakeWithADesktopFolderAlikeIsRefused) {
    use_program_folder("Ricami al 100%");
    data_ = tmp_ / "share 100%";
    const Output installed = script("install-desktop.sh");
    EXPECT_NE(installed.status, 0);
    EXPECT_NE(installed.text.find("Error: the program's path holds '%'"), std::string::npos) << installed.text;
    EXPECT_FALSE(fs::exists(data_ / "applications" / "tavolinex.desktop"));
}

TEST_F(DesktopTest, RootIsRefusedOnAnotherUsersFolder) {
    // sudo -E keeps the user's HOME: files made there by root could not be changed or removed
    // by the user afterwards.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const fs::path home = tmp_ / "casa";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    data_ = home / ".local" / "share";
    for (const char* name : {"install-desktop.sh", "uninstall-desktop.sh"}) {
        const Output run = script(name);
        EXPECT_NE(run.status, 0) << name;
        EXPECT_NE(run.text.find("Error: " + home.string() + " belongs to"), std::string::npos) << run.text;
        EXPECT_NE(run.text.find("without sudo"), std::string::npos) << run.text;
        EXPECT_FALSE(fs::exists(home / ".local")) << name;
    }
    // Root's own folder is fine.
    data_ = tmp_ / "share";
    const Output installed = script("install-desktop.sh");
    EXPECT_EQ(installed.status, 0) << installed.text;
}

TEST_F(DesktopTest, AMissingProgramIsRefusedAndInstallsNothing) {
    fs::remove(exe_);
    const Output installed = script("install-desktop.sh");
    EXPECT_NE(installed.status, 0);
    EXPECT_NE(installed.text.find("is not an executable"), std::string::npos) << installed.text;
    EXPECT_FALSE(fs::exists(data_ / "applications" / "tavolinex.desktop"));
}

}  // namespace
