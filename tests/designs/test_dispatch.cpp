/*
 * Checks the way from a path or a command line to a finished design: picking the extension,
 * letting a signature win over it, the exact Italian error texts, and the companion files for
 * notes and thread colours. Small DST and PES files are built as strings and written to a
 * temporary folder, then read back through read_design, run_command_line or the real program.
 * decode_design is called directly where the extension has to be empty.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <sstream>

#include "designs/ricamo.hpp"
#include "support/temp_dir.hpp"

using namespace tavolinex;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Compared as a whole, so wording and order of formats must match the program. It names 37
// formats, the count asserted for SUPPORTED_EXTENSIONS; a new one has to be added in both places.
const std::string kUnknownFormat =
    "formato non riconosciuto: si possono aprire file PES, PEC, PHB, PHC, DST, TAP, EXY, DSB, DSZ, FXY, "
    "GT, U01, DAT, EXP, JEF, JPX, SEW, HUS, VP3, SHV, XXX, TBF, 10O, 100, KSM, PCS, PCD, PCQ, MAX, MIT, "
    "NEW, ZXY, INB, STC, BRO, EMD, ZHS";

// A DST file: 512-byte header, then the given three-byte records.
std::string dst_file(const std::vector<std::array<std::uint8_t, 3>>& records) {
    std::string s(512, ' ');
    // The length is given because records contain zero bytes, at which a plain C-string append
    // would stop.
    for (const auto& r : records) s.append(reinterpret_cast<const char*>(r.data()), 3);
    return s;
}

const std::array<std::uint8_t, 3> kStitchRight = {0x01, 0x00, 0x03};  // dx +1
// Bit 0x80 makes the record a jump, and 0x40 on top of it, as in kChange, a colour change; neither
// moves.
const std::array<std::uint8_t, 3> kJump = {0x00, 0x00, 0x83};
const std::array<std::uint8_t, 3> kChange = {0x00, 0x00, 0xC3};

// A minimal PEC stream behind a "#PES" signature: PEC section at 12, one stitch (5, 5).
std::string pes_file() {
    // The signature takes bytes 0 to 7 and the little-endian offset 12 follows. The stitches begin
    // 528 bytes into the PEC section, at 540, where 05 05 sews and FF 00 ends. Explicit lengths
    // keep the zero bytes in the literals.
    std::string s = "#PES0001";
    s += std::string("\x0c\x00\x00\x00", 4);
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
    // Only the last dot of the file name counts, not one in a folder, and a name whose sole dot
    // comes first has no extension. "design.txt" shows that design_extension returns unknown
    // extensions too, while is_design_extension rejects them.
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
    ASSERT_EQ(SUPPORTED_EXTENSIONS.size(), 37u);
    for (auto e : SUPPORTED_EXTENSIONS) EXPECT_TRUE(is_design_extension("x." + std::string(e))) << e;
}

TEST(ReadDesign, SignatureBeforeExtensionAndErrors) {
    TempDir dir;
    // PES content under a .jef name: the signature must decide, so the format comes out as PES.
    write_file(dir / "logo.jef", pes_file());
    write_file(dir / "LOGO.DST", dst_file({kStitchRight, kStitchRight}));
    write_file(dir / "short.dst", std::string(400, ' '));
    // Without a signature the extension chooses the reader, which then refuses the content.
    write_file(dir / "fake.pes", std::string(100, 'x'));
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
        ASSERT_FALSE(d) << name;
        EXPECT_EQ(d.error(), message) << name;
    }
}

TEST(ReadDesign, NoStitchMessageUsesUpperCasedExtension) {
    // A signature-read file keeps the path's extension in the message; no extension leaves it empty.
    auto d = decode_design(std::span<const std::uint8_t>(), "");
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), kUnknownFormat);
    // A bare signature puts the stitch stream at 8 + 528 = 536. The end marker there leaves no
    // stitch, so the message has two blanks where the missing extension would stand.
    std::string pec = "#PEC" + std::string(600, '\0');
    pec[536] = '\xff';
    pec[537] = '\x00';
    auto none = decode_design({reinterpret_cast<const std::uint8_t*>(pec.data()), pec.size()}, "");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "nel file  non ho trovato punti: forse e' rovinato o di un tipo diverso");
}

TEST(ReadDesign, NotesAreTrimmedCompanionText) {
    TempDir dir;
    write_file(dir / "a.dst", dst_file({kChange, kStitchRight}));
    // Blank lines and spaces go at both ends only; the CR LF between the two entries stays.
    write_file(dir / "a.txt", "\n\n  cliente=Rossi\r\nquantita=5 \n\n");
    auto d = read_design(dir / "a.dst");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->notes, "cliente=Rossi\r\nquantita=5");
    // The colour change comes before the first stitch, so it is not counted.
    EXPECT_EQ(d->colour_changes, 0u);

    write_file(dir / "b.dst", dst_file({kStitchRight}));
    // FF cannot occur in UTF-8 and is replaced by U+FFFD, bytes EF BF BD.
    write_file(dir / "b.txt", std::string("bad \xff byte"));
    auto b = read_design(dir / "b.dst");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->notes, "bad \xEF\xBF\xBD byte");
}

TEST(ReadDesign, ColourSheetReplacesThreadsOnlyWhenItHasAValidLine) {
    TempDir dir;
    write_file(dir / "logo.dst", dst_file({kStitchRight}));
    // Tab-separated fields; maker and code are joined into "Madeira 1147".
    write_file(dir / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso\n");
    auto d = read_design(dir / "logo.dst");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->threads_from_sheet);
    ASSERT_EQ(d->threads.size(), 1u);
    EXPECT_EQ(d->threads[0], (Filo{"Rosso", "Madeira 1147", {255, 0, 0}}));

    // Overwrites the sheet with a line that is not valid, so the threads stay as the DST file
    // gives them: none.
    write_file(dir / "logo_colori.txt", "niente di utile\n");
    auto e = read_design(dir / "logo.dst");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->threads_from_sheet);
    EXPECT_TRUE(e->threads.empty());
}

TEST(Leggi, PrintsOneLinePerFileInOrder) {
    TempDir dir;
    // 3 stitches of +1 in x, a jump, a colour change, a stitch of dy -121.
    write_file(dir / "logo.dst", dst_file({kStitchRight, kStitchRight, kJump, kChange, {0xA0, 0xA0, 0x23}}));
    const std::string logo = (dir / "logo.dst").string();
    const std::string missing = (dir / "manca.dst").string();

    std::ostringstream out;
    // The missing file comes first to show that its error takes one line, does not stop the next
    // file and leaves the result at 0.
    const std::vector<std::string> args = {"tavolinex", "--leggi", missing, logo};
    EXPECT_EQ(run_command_line(args, out), 0);
    EXPECT_EQ(out.str(), missing + ": non riesco ad aprire il file (No such file or directory)\n" + logo +
                             ": 3 punti, 1 cambi, 1 salti, 0.2 x 12.1 mm\n");

    std::ostringstream none;
    // Without a file after --leggi, or with --leggi not as the first argument, the call returns
    // nullopt and prints nothing.
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex", "--leggi"}, none), std::nullopt);
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex"}, none), std::nullopt);
    EXPECT_EQ(run_command_line(std::vector<std::string>{"tavolinex", "x.dst", "--leggi"}, none), std::nullopt);
    EXPECT_TRUE(none.str().empty());
}

TEST(Leggi, RealProgramExitsWithZero) {
    TempDir dir;
    write_file(dir / "logo.dst", dst_file({kStitchRight}));
    write_file(dir / "x.zzz", "not a design");
    const std::string cmd = std::string(TAVOLINEX_EXE) + " --leggi " + (dir / "logo.dst").string() + " " +
                            (dir / "x.zzz").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) output += buf;
    // The output has been read to its end before pclose waits for the program. WEXITSTATUS means
    // something only if WIFEXITED holds.
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, (dir / "logo.dst").string() + ": 1 punti, 0 cambi, 0 salti, 0.1 x 0.0 mm\n" +
                          (dir / "x.zzz").string() + ": " + kUnknownFormat + "\n");
    // No data folder is created beside the program by --leggi.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(TAVOLINEX_EXE).parent_path() / "TAVOLINEX_DATI"));
}
