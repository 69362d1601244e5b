// The desktop integration installed into a temporary XDG_DATA_HOME: the design types that
// xdg-mime reports under a virtual X display, "Open with", the thumbnailer's command run as a
// file manager runs it, and the removal of it all.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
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

// Splits an Exec value into arguments as file managers do: double-quoted arguments with
// backslash escapes, the others split at spaces.
std::vector<std::string> exec_arguments(const std::string& exec) {
    std::vector<std::string> out;
    std::string current;
    bool in_quotes = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (in_quotes) {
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

class DesktopTest : public ::testing::Test {
protected:
    DesktopTest() {
        // A program folder with a space in its name, as "Programmi TAVOLINEX" would be.
        fs::create_directories(exe_.parent_path());
        fs::copy_file(TAVOLINEX_EXE, exe_);
        fs::permissions(exe_, fs::perms::owner_all);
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
    fs::path exe_ = tmp_ / "Programmi TAVOLINEX" / "tavolinex";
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
        EXPECT_NE(xml.find("<glob pattern=\"*." + std::string(ext) + "\"/>"), std::string::npos) << ext;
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
    std::vector<std::string> args = exec_arguments(entry_value(thumbnailer, "Exec"));
    ASSERT_EQ(args.size(), 5u) << entry_value(thumbnailer, "Exec");
    const fs::path png = tmp_ / "cache" / "miniatura.png";
    fs::create_directories(png.parent_path());
    for (auto& a : args) {
        if (a == "%i") a = (tmp_ / "logo.dst").string();
        if (a == "%o") a = png.string();
        if (a == "%s") a = "256";
    }
    std::string command = "env -u DISPLAY";
    for (const auto& a : args) command += " " + sh_quoted(a);
    const Output made = shell(command);
    EXPECT_EQ(made.status, 0) << made.text;
    const std::string bytes = read_file(png);
    int w = 0, h = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                              &channels, 4),
        stbi_image_free);
    ASSERT_TRUE(pixels) << "not a PNG";
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(channels, 4);

    const Output removed = script("uninstall-desktop.sh");
    ASSERT_EQ(removed.status, 0) << removed.text;
    for (const fs::path& p : {package, desktop, thumbnailer, data_ / "icons/hicolor/256x256/apps/tavolinex.png"})
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_NE(xdg_mime("query filetype " + sh_quoted(tmp_ / "logo.dst")), "application/x-embroidery-dst");
    EXPECT_TRUE(fs::is_regular_file(exe_));  // the program itself stays
}

TEST_F(DesktopTest, AMissingProgramIsRefusedAndInstallsNothing) {
    fs::remove(exe_);
    const Output installed = script("install-desktop.sh");
    EXPECT_NE(installed.status, 0);
    EXPECT_NE(installed.text.find("is not an executable"), std::string::npos) << installed.text;
    EXPECT_FALSE(fs::exists(data_ / "applications" / "tavolinex.desktop"));
}

}  // namespace
