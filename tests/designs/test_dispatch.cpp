/*
 * Checks how a design file is recognised, read and reported, from its extension through
 * read_design and decode_design to the --leggi command line. Tiny DST and PES files are built byte
 * by byte, written to a temporary folder and read back, so the expected stitch counts can be
 * worked out by hand. Companion files, NAME.txt for notes and NAME_colori.txt for thread colours,
 * are found by the design's stem and can be refused without failing the design. The last tests run
 * the command as a function, then as the real executable, and compare the extension list with the
 * reader table.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <fmt/format.h>

#include "designs/readers/readers.hpp"
#include "designs/ricamo.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

using namespace tavolinex;
using testing_support::in_child_within;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Compared as a whole, so a change in the program's wording or in its order of formats has to be
// repeated here.
const std::string kUnknownFormat =
    "formato non riconosciuto: si possono aprire file PES, PEC, PHB, PHC, DST, TAP, EXY, DSB, DSZ, FXY, "
    "GT, U01, DAT, EXP, JEF, JPX, SEW, HUS, VP3, SHV, XXX, TBF, 10O, 100, KSM, PCS, PCD, PCQ, MAX, MIT, "
    "NEW, ZXY, INB, STC, BRO, EMD, ZHS";

// A DST file: 512-byte header, then the given three-byte records.
std::string dst_file(const std::vector<std::array<std::uint8_t, 3>>& records) {
    // The tests rely on the header's length alone, so it is left blank. Records start at offset
    // 512, and two of them make a file of 518 bytes.
    std::string s(512, ' ');
    // The explicit count of 3 keeps zero bytes: kStitchRight has one in the middle, where a
    // C-string append would stop.
    for (const auto& r : records) s.append(reinterpret_cast<const char*>(r.data()), 3);
    return s;
}

// The third byte tells the kinds apart: 0x03 is a plain stitch, 0x80 on top of it a jump, 0xC0 a
// colour change. One unit of movement is 0.1 mm.
const std::array<std::uint8_t, 3> kStitchRight = {0x01, 0x00, 0x03};  // dx +1
const std::array<std::uint8_t, 3> kJump = {0x00, 0x00, 0x83};
const std::array<std::uint8_t, 3> kChange = {0x00, 0x00, 0xC3};

// A minimal PEC stream behind a "#PES" signature: PEC section at 12, one stitch (5, 5).
std::string pes_file() {
    std::string s = "#PES0001";
    // The offset is a little-endian 32-bit number, here 12, the first byte after the signature and
    // this field. The length 4 is needed because the literal holds zero bytes and would otherwise
    // be cut to one character.
    s += std::string("\x0c\x00\x00\x00", 4);
    // Stitch bytes begin 528 bytes into the section, so at 12 + 528 = 540. There 05 05 is the
    // stitch and ff 00 the end mark.
    s += std::string(528, '\0');
    s += std::string("\x05\x05\xff\x00", 4);
    return s;
}

}  // namespace

TEST(DesignExtension, Recognition) {
    struct Case {
        const char* path;
        const char* ext;
        bool design;
    };
    // The extension follows the last dot of the last path part, lower-cased, so
    // "dir.pes/design.gt" gives "gt". A dot that opens the name starts no extension: ".pes" has
    // none, while "..pes" has one because its last dot is the second character.
    const Case cases[] = {
        {"logo.dst", "dst", true},
        {"LOGO.DST", "dst", true},
        {"dir.pes/design.gt", "gt", true},
        {"a.b.Pes", "pes", true},
        {".pes", "", false},
        {"design", "", false},
        {"design.txt", "txt", false},
        {"design.", "", false},
        {"..pes", "pes", true},
        {"cartella/", "", false},
        {"logo.\xE2\x84\xAAsm", "ksm", true},  // KELVIN SIGN lower-cases to k
        {"logo.\xff\xfe", "", false},          // not UTF-8: no extension
    };
    for (const auto& c : cases) {
        EXPECT_EQ(design_extension(c.path), c.ext) << c.path;
        EXPECT_EQ(is_design_extension(c.path), c.design) << c.path;
    }
    // A format added to the list fails here until the number is raised.
    ASSERT_EQ(SUPPORTED_EXTENSIONS.size(), 37u);
    for (auto e : SUPPORTED_EXTENSIONS) EXPECT_TRUE(is_design_extension("x." + std::string(e))) << e;
}

TEST(ReadDesign, SignatureBeforeExtensionAndErrors) {
    TempDir dir;
    // PES bytes under a .jef name: the signature has to win over the extension, hence format "PES"
    // below.
    write_file(dir / "logo.jef", pes_file());
    write_file(dir / "LOGO.DST", dst_file({kStitchRight, kStitchRight}));
    // 400 bytes do not even fill the 512-byte header.
    write_file(dir / "short.dst", std::string(400, ' '));
    write_file(dir / "fake.pes", std::string(100, 'x'));
    // Long enough and made of valid records, but neither is a stitch, so the refusal comes from
    // the count of zero and not from damaged bytes.
    write_file(dir / "jumps.dst", dst_file({kJump, kJump}));
    write_file(dir / "design", "whatever");
    write_file(dir / "design.txt", "whatever");

    auto pes = read_design(dir / "logo.jef");
    ASSERT_TRUE(pes) << pes.error();
    EXPECT_EQ(pes->format, "PES");
    EXPECT_EQ(pes->stitches, 1u);

    auto dst = read_design(dir / "LOGO.DST");
    ASSERT_TRUE(dst) << dst.error();
    EXPECT_EQ(dst->format, "DST");
    EXPECT_EQ(dst->stitches, 2u);

    const std::pair<const char*, std::string> errors[] = {
        {"short.dst", "file DST troppo corto"},
        {"fake.pes", "non e' un file PES"},
        {"jumps.dst", "nel file DST non ho trovato punti: forse e' rovinato o di un tipo diverso"},
        {"design", kUnknownFormat},
        {"design.txt", kUnknownFormat},
        {"missing.dst", "non riesco ad aprire il file (No such file or directory)"},
    };
    for (const auto& [name, message] : errors) {
        auto d = read_design(dir / name);
        // ASSERT ends the test here, so error() is not asked of a result that holds a design.
        ASSERT_FALSE(d) << name;
        EXPECT_EQ(d.error(), message) << name;
    }
}

TEST(ReadDesign, NoStitchMessageUsesUpperCasedExtension) {
    // A signature-read file keeps the path's extension in the message; no extension leaves it empty.
    auto d = decode_design(std::span<const std::uint8_t>(), "");
    // With no bytes to carry a signature and no extension to fall back on, no reader can be
    // chosen.
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), kUnknownFormat);
    std::string pec = "#PEC" + std::string(600, '\0');
    // ff 00 stands where the first stitch would be, so the stream ends at once with zero stitches.
    // "#PEC" alone was enough to choose the reader.
    pec[536] = '\xff';
    pec[537] = '\x00';
    auto none = decode_design({reinterpret_cast<const std::uint8_t*>(pec.data()), pec.size()}, "");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "nel file  non ho trovato punti: forse e' rovinato o di un tipo diverso");
}

TEST(ReadDesign, NotesAreTrimmedCompanionText) {
    TempDir dir;
    // The colour change comes before the first stitch, so it does not count and colour_changes
    // stays 0 below.
    write_file(dir / "a.dst", dst_file({kChange, kStitchRight}));
    // Blank lines and spaces go at both ends; the \r\n between the two lines is inside the text
    // and stays.
    write_file(dir / "a.txt", "\n\n  cliente=Rossi\r\nquantita=5 \n\n");
    auto d = read_design(dir / "a.dst");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->notes, "cliente=Rossi\r\nquantita=5");
    EXPECT_EQ(d->colour_changes, 0u);

    write_file(dir / "b.dst", dst_file({kStitchRight}));
    // 0xff cannot occur in UTF-8. The notes get U+FFFD, the bytes EF BF BD, in its place and keep
    // the rest.
    write_file(dir / "b.txt", std::string("bad \xff byte"));
    auto b = read_design(dir / "b.dst");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->notes, "bad \xEF\xBF\xBD byte");
}

TEST(ReadDesign, ColourSheetReplacesThreadsOnlyWhenItHasAValidLine) {
    TempDir dir;
    write_file(dir / "logo.dst", dst_file({kStitchRight}));
    // The fields are split at tabs. Brand and code are joined into "Madeira 1147", the last field
    // becomes the name, and #FF0000 becomes {255, 0, 0}.
    write_file(dir / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso\n");
    auto d = read_design(dir / "logo.dst");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->threads_from_sheet);
    ASSERT_EQ(d->threads.size(), 1u);
    EXPECT_EQ(d->threads[0], (Filo{"Rosso", "Madeira 1147", {255, 0, 0}}));

    // A sheet without a valid line counts as no sheet. The DST brings no threads of its own, so
    // the list ends up empty.
    write_file(dir / "logo_colori.txt", "niente di utile\n");
    auto e = read_design(dir / "logo.dst");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->threads_from_sheet);
    EXPECT_TRUE(e->threads.empty());
}

// A file of `size` bytes that takes no room on the disk.
void sparse_file(const std::filesystem::path& p, std::uint64_t size, std::string_view start = {}) {
    // The file has to exist before resize_file can grow it. Growing keeps `start` at the front,
    // and the added part reads as zeros.
    write_file(p, start);
    std::filesystem::resize_file(p, size);
}

TEST(ReadDesign, OnlyPlainFilesOfSaneSizeAreRead) {
    // A pipe, a device behind a link and a huge file are refused at once, as designs and as
    // companions; a pipe without a writer would block the reader forever, /dev/zero never ends.
    TempDir tmp;
    const auto& t = tmp;
    // 64 << 20 is 67,108,864 bytes and 1 << 20 is 1,048,576. The static_assert ties these copies
    // to the program's constants, so a changed limit stops the build instead of moving the edge
    // cases unnoticed.
    constexpr std::uint64_t design_limit = std::uint64_t{64} << 20, companion_limit = std::uint64_t{1} << 20;
    static_assert(design_limit == DESIGN_FILE_LIMIT && companion_limit == COMPANION_FILE_LIMIT);
    const std::string refused = "non riesco ad aprire il file (non e' un file normale)";
    const std::string too_large = "non riesco ad aprire il file (e' piu' grande di 64 MB)";
    ASSERT_EQ(::mkfifo((t / "a.dst").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", t / "x.dst");
    // One byte over is refused, while limite.dst at exactly the limit is read: the bound is
    // inclusive. The 0xF3 record in limite.dst ends the design, so the zeros behind it add no
    // stitches.
    sparse_file(t / "grande.dst", design_limit + 1);
    // The largest design still read: a real one behind its header, the rest sparse zeros.
    sparse_file(t / "limite.dst", design_limit, dst_file({kStitchRight, kStitchRight, {0x00, 0x00, 0xF3}}));

    const std::string design = dst_file({kStitchRight, kChange, kStitchRight});
    const std::string sheet = "1\t#FF0000\tMadeira\t1147\tRosso\n";
    // Unreadable companions must leave the design readable. tubo has pipes, zero a link to a
    // device, lungo files one byte too long; giusto sits exactly on the limit and is the one whose
    // notes and colours count.
    write_file(t / "tubo.dst", design);
    ASSERT_EQ(::mkfifo((t / "tubo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((t / "tubo_colori.txt").c_str(), 0644), 0);
    write_file(t / "zero.dst", design);
    std::filesystem::create_symlink("/dev/zero", t / "zero.txt");
    write_file(t / "lungo.dst", design);
    sparse_file(t / "lungo.txt", companion_limit + 1, "cliente=Rossi\n");
    sparse_file(t / "lungo_colori.txt", companion_limit + 1, sheet);
    write_file(t / "giusto.dst", design);
    sparse_file(t / "giusto.txt", companion_limit, "cliente=Rossi");
    sparse_file(t / "giusto_colori.txt", companion_limit, sheet);

    const std::string seen = in_child_within(20, [&] {
        std::string out;
        for (const char* name :
             {"a.dst", "x.dst", "grande.dst", "limite.dst", "tubo.dst", "zero.dst", "lungo.dst", "giusto.dst"}) {
            const DesignResult d = read_design(t / name);
            out += std::string(name) + ": ";
            if (!d) {
                out += d.error() + "\n";
                continue;
            }
            // giusto.txt is padded with zeros to 1 MB, so the notes are cut at the first zero
            // byte. Without one, find returns npos and substr keeps the whole text.
            const std::string notes = d->notes.substr(0, d->notes.find('\0'));
            out += fmt::format("{} punti, note \"{}\", {} fili{}\n", d->stitches, notes, d->threads.size(),
                               d->threads_from_sheet ? " dal file colori" : "");
        }
        return out;
    });
    EXPECT_EQ(seen, "a.dst: " + refused + "\n" +                      //
                        "x.dst: " + refused + "\n" +                  //
                        "grande.dst: " + too_large + "\n" +           //
                        "limite.dst: 2 punti, note \"\", 0 fili\n" +  //
                        "tubo.dst: 2 punti, note \"\", 0 fili\n" +    //
                        "zero.dst: 2 punti, note \"\", 0 fili\n" +    //
                        "lungo.dst: 2 punti, note \"\", 0 fili\n" +   //
                        "giusto.dst: 2 punti, note \"cliente=Rossi\", 1 fili dal file colori\n");
}

TEST(Leggi, PrintsOneLinePerFileInOrder) {
    TempDir dir;
    // 3 stitches of +1 in x, a jump, a colour change, a stitch of dy -121.
    write_file(dir / "logo.dst", dst_file({kStitchRight, kStitchRight, kJump, kChange, {0xA0, 0xA0, 0x23}}));
    const std::string logo = (dir / "logo.dst").string();
    const std::string missing = (dir / "manca.dst").string();

    std::ostringstream out;
    const std::vector<std::string> args = {"tavolinex", "--leggi", missing, logo};
    // The result is 0 although the first file is missing: a failure takes that file's own line and
    // does not stop the files after it.
    EXPECT_EQ(run_command_line(args, out), 0);
    EXPECT_EQ(out.str(), missing + ": non riesco ad aprire il file (No such file or directory)\n" + logo +
                             ": 3 punti, 1 cambi, 1 salti, 0.2 x 12.1 mm\n");

    std::ostringstream none;
    // nullopt means that the arguments are no --leggi request: no file after the option, no
    // option, or the option not in first place.
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex", "--leggi"}, none), std::nullopt);
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex"}, none), std::nullopt);
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex", "x.dst", "--leggi"}, none), std::nullopt);
    EXPECT_TRUE(none.str().empty());
}

TEST(Leggi, RealProgramExitsWithZero) {
    TempDir dir;
    write_file(dir / "logo.dst", dst_file({kStitchRight}));
    write_file(dir / "x.zzz", "not a design");
    // 2>&1 joins the error stream to the pipe, so stray messages on either stream would break the
    // exact comparison below.
    const std::string cmd = std::string(TAVOLINEX_EXE) + " --leggi " + (dir / "logo.dst").string() + " " +
                            (dir / "x.zzz").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) output += buf;
    // The output is read to its end first, since closing the pipe early could end the program with
    // SIGPIPE. pclose returns a wait status, and WEXITSTATUS has a meaning just when WIFEXITED
    // holds.
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, (dir / "logo.dst").string() + ": 1 punti, 0 cambi, 0 salti, 0.1 x 0.0 mm\n" +
                          (dir / "x.zzz").string() + ": " + kUnknownFormat + "\n");
    // No data folder is created beside the program by --leggi.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(TAVOLINEX_EXE).parent_path() / "TAVOLINEX_DATI"));
}

// The list of extensions the program offers and the table that reads them are one list: a
// format added to one and not the other would be offered and refused, or read and not offered.
TEST(Dispatch, TheExtensionListAndTheReaderTableAgree) {
    const auto readers = tavolinex::format_readers();
    // Checked first so that `i` is valid in both lists. The loop then compares row by row, so the
    // order has to match too, not just the set of names.
    ASSERT_EQ(readers.size(), tavolinex::SUPPORTED_EXTENSIONS.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        EXPECT_EQ(readers[i].key, tavolinex::SUPPORTED_EXTENSIONS[i]) << "row " << i;
        EXPECT_NE(readers[i].read, nullptr) << readers[i].key;
        EXPECT_TRUE(tavolinex::is_design_extension("x." + std::string(readers[i].key))) << readers[i].key;
    }
}
