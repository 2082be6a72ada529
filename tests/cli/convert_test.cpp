// quelix-cli convert: files loaded as Load loads them and written as Save
// writes them; round trips keep what matters, bad files give the load
// messages.
#include "cli_runner.h"

#include "core/byte_order.h"
#include "support/corpus.h"

#include <QImage>

#include <sys/stat.h>

namespace quelix::test {
namespace {

// Captures each named file once from a fresh simulator: the inputs of the
// conversions.
class CliConvert : public ::testing::Test {
protected:
    void capture(std::initializer_list<const char*> names, std::vector<std::string> extra = {}) {
        SimProcess sim;
        ASSERT_TRUE(sim.ok()) << sim.error();
        for (const char* name : names) {
            const ProcessResult r = runner.capture(sim, name, extra);
            ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
        }
    }

    ProcessResult convert(std::vector<std::string> names) const {
        std::vector<std::string> args{"convert"};
        for (const std::string& n : names) args.push_back(n.starts_with("--") ? n : runner.path(n));
        return runner.cli(args);
    }

    // convert OPTIONS... NAMES...: the options as given, the names in the
    // test's folder.
    ProcessResult batch(std::vector<std::string> options, const std::vector<std::string>& names) const {
        options.insert(options.begin(), "convert");
        for (const std::string& n : names) options.push_back(runner.path(n));
        return runner.cli(options);
    }

    QImage image(const std::string& name) const {
        return QImage(QString::fromStdString(runner.path(name))).convertToFormat(QImage::Format_RGB32);
    }

    CliRunner runner;
};

TEST_F(CliConvert, RoundTripsKeepPixelsAndBytes) {
    capture({"shot.bmp", "page.pgr", "plot.hgl", "data.dat"}, {"--scheme", "colour"});

    ASSERT_EQ(convert({"shot.bmp", "shot.png"}).exit_code, 0);
    EXPECT_TRUE(starts_with(runner.bytes("shot.png"), "\x89PNG"));
    ASSERT_EQ(convert({"shot.png", "back.bmp"}).exit_code, 0);
    const QImage original = image("shot.bmp");
    ASSERT_FALSE(original.isNull());
    EXPECT_EQ(image("back.bmp"), original);

    // A page splits into bitmap and header text and is put together again.
    ASSERT_EQ(convert({"page.pgr", "again.pgr"}).exit_code, 0);
    EXPECT_EQ(runner.bytes("again.pgr"), runner.bytes("page.pgr"));

    ASSERT_EQ(convert({"plot.hgl", "again.hgl"}).exit_code, 0);
    EXPECT_EQ(runner.bytes("again.hgl"), runner.bytes("plot.hgl"));

    // A plot saved as a metafile loads back as one (type 24) with the same picture.
    ASSERT_EQ(convert({"plot.hgl", "plot.emf", "--save-settings"}).exit_code, 0);
    ASSERT_EQ(convert({"plot.emf", "plot.png", "--save-settings"}).exit_code, 0);
    EXPECT_NE(runner.cli({"settings"}).out.find("capture_type=24\n"), std::string::npos);
    ASSERT_EQ(convert({"plot.hgl", "direct.png"}).exit_code, 0);
    EXPECT_EQ(image("plot.png"), image("direct.png"));

    const ProcessResult tab = convert({"data.dat", "data.tab"});
    EXPECT_EQ(tab.exit_code, 0) << tab.err;
    EXPECT_NE(runner.text("data.tab").find("PNT\tFREQUENCY"), std::string::npos);
}

TEST_F(CliConvert, MergeAddsEachFurtherPlotAsATrace) {
    capture({"a.hgl", "b.hgl", "c.hgl"});
    const ProcessResult r = convert({"--merge", "a.hgl", "b.hgl", "c.hgl", "all.hgl"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string plot = runner.text("all.hgl");
    EXPECT_EQ(count_of(plot, "BA0"), 1u);
    EXPECT_EQ(count_of(plot, "BA1"), 1u);
    EXPECT_EQ(count_of(plot, "BA2"), 0u);
    EXPECT_LT(plot.find("BA0"), plot.find("BA1"));
    EXPECT_GT(plot.size(), runner.text("a.hgl").size());

    // Without --merge, convert takes exactly one input.
    EXPECT_EQ(convert({"a.hgl", "b.hgl", "c.hgl"}).exit_code, 2);
}

// A bitmap written as a bitmap comes from its own bytes; only a metafile
// output draws it, and then the metafile carries its rows unchanged.
// A further file that adds no trace is named, not dropped silently, and
// the merged file is not written.
TEST_F(CliConvert, MergeRefusesAFileWithNoTrace) {
    capture({"plot.hgl"});
    write_file(runner.dir / "junk.hgl", {'j', 'u', 'n', 'k', 1, 2});
    const std::string no_trace = "IN;SP1;PU0,0;PD100,100;";
    write_file(runner.dir / "axes.hgl", {no_trace.begin(), no_trace.end()});
    for (const char* further : {"junk.hgl", "axes.hgl"}) {
        SCOPED_TRACE(further);
        const ProcessResult r = convert({"--merge", "plot.hgl", further, "out.hgl"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "quelix-cli: no trace to merge in " + runner.path(further) + "\n");
        EXPECT_FALSE(std::filesystem::exists(runner.dir / "out.hgl"));
    }
}

TEST_F(CliConvert, BitmapIsDrawnForMetafileOutputsOnly) {
    capture({"shot.bmp"}, {"--scheme", "colour"});
    ASSERT_EQ(convert({"shot.bmp", "copy.bmp"}).exit_code, 0);
    const std::string shot = runner.text("shot.bmp");
    EXPECT_EQ(runner.text("copy.bmp"), shot);
    ASSERT_GT(shot.size(), 1000u);
    const std::string rows = shot.substr(get_le32(reinterpret_cast<const uint8_t*>(shot.data()) + 10));
    for (const char* name : {"shot.emf", "shot.wmf"}) {
        SCOPED_TRACE(name);
        const ProcessResult r = convert({"shot.bmp", name});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(runner.text(name).find(rows), std::string::npos);
    }
    // SVG and PDF are played from the drawing too.
    for (const char* name : {"shot.svg", "shot.pdf"}) {
        SCOPED_TRACE(name);
        const ProcessResult r = convert({"shot.bmp", name});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_GT(runner.text(name).size(), 1000u);
    }
}

// Text in a loaded metafile is set in the system's fonts, which the tool
// loads only for metafile files.
TEST_F(CliConvert, MetafileTextIsSetInFonts) {
    std::filesystem::path images;
    test::require_corpus("images", images);
    if (images.empty()) return;
    const std::filesystem::path emf = images / "emf" / "TestFonts.emf";
    ASSERT_TRUE(std::filesystem::exists(emf)) << emf;
    const ProcessResult r = runner.cli({"convert", emf.string(), runner.path("fonts.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(image("fonts.png").isNull());
}

struct BadFile {
    const char* name;
    std::string content;
    std::string message;
};

TEST_F(CliConvert, BadInputsGiveTheLoadMessages) {
    const BadFile cases[] = {
        {"x.png", "not a png at all", "Corrupt PNG File\n"},
        {"x.jpg", "not a jpeg", "Corrupt JPG File\n"},
        {"x.wmf", std::string(40, 'w'), "Not a Placeable Meta File\n"},
        {"x.emf", std::string(120, 'e'), "Not an Enhanced Meta File\n"},
        {"x.bmp", "BM short", "Bitmap is Corrupt\n"},
        {"x.pgr", std::string("BM") + std::string(60, '\0'), "Bitmap is Corrupt\n"},
        {"x.svg", "<svg/>", "x.svg: SVG files are not supported\n"},
    };
    for (const BadFile& c : cases) {
        write_file(runner.dir / c.name, {c.content.begin(), c.content.end()});
        const ProcessResult r = convert({c.name, "out.bmp"});
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(runner.dir / "out.bmp")) << c.name;
    }

    const ProcessResult missing = convert({"absent.hgl", "out.bmp"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "File " + runner.path("absent.hgl") + " Not Found\n");

    write_file(runner.dir / "empty.hgl", {});
    const ProcessResult empty = convert({"empty.hgl", "out.hgl"});
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.err, "quelix-cli: no document in " + runner.path("empty.hgl") + "\n");

    // A directory, a FIFO or a device holds no document, though it is there.
    std::filesystem::create_directory(runner.dir / "folder.hgl");
    ASSERT_EQ(::mkfifo((runner.dir / "pipe.hgl").c_str(), 0600), 0);
    for (const std::string& in : {runner.path("folder.hgl"), runner.path("pipe.hgl"), std::string("/dev/null")}) {
        const ProcessResult r = runner.cli({"convert", in, runner.path("out.hgl")});
        EXPECT_EQ(r.exit_code, 1) << in;
        EXPECT_EQ(r.err, "File " + in + " is not a regular file\n");
    }
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "out.hgl"));
}

TEST_F(CliConvert, SaveRefusalsAndUsage) {
    capture({"shot.bmp", "data.dat"});
    ProcessResult r = convert({"shot.bmp", "shot.txt"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "No Tabular Data file to convert\n");
    r = convert({"data.dat", "data.png"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Error converting display\n");

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"shot.bmp"}, {"--merge", "shot.bmp", "data.dat", "x.hgl"}, {"--merge", "a.hgl"}}) {
        r = convert(args);
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_TRUE(r.err.starts_with("quelix-cli: ")) << r.err;
    }
}


// convert --to: each input on its own, in one run; a failed file is named
// and the others are still written.
TEST_F(CliConvert, BatchConvertsEachFileOnItsOwn) {
    capture({"shot.bmp", "plot.hgl", "data.dat"}, {"--scheme", "colour"});
    write_file(runner.dir / "bad.png", {'n', 'o'});
    write_file(runner.dir / "page.xyz", {'n', 'o'});
    std::filesystem::create_directory(runner.dir / "out");
    const ProcessResult r = batch({"--to", "png", "-d", runner.path("out")},
                                  {"shot.bmp", "bad.png", "plot.hgl", "data.dat", "page.xyz"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, runner.path("bad.png") + ": Corrupt PNG File\n" + runner.path("data.dat") +
                         ": Error converting display\n" + runner.path("page.xyz") + ": XYZ files are not supported\n");
    // Each file as a conversion of its own would write it.
    ASSERT_EQ(convert({"plot.hgl", "plot.png"}).exit_code, 0);
    EXPECT_EQ(runner.bytes("out/plot.png"), runner.bytes("plot.png"));
    ASSERT_EQ(convert({"shot.bmp", "shot.png"}).exit_code, 0);
    EXPECT_EQ(runner.bytes("out/shot.png"), runner.bytes("shot.png"));
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "out" / "bad.png"));
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "out" / "data.png"));

    // Without -d the file goes beside its input; the dot is optional.
    const ProcessResult beside = batch({"--to", ".emf"}, {"plot.hgl"});
    EXPECT_EQ(beside.exit_code, 0) << beside.err;
    EXPECT_TRUE(std::filesystem::exists(runner.dir / "plot.emf"));
}

// A batch writes the SVG a single conversion writes, label text and all.
TEST_F(CliConvert, SvgLabelsAreTextInBatchesToo) {
    capture({"plot.hgl"});
    ASSERT_EQ(convert({"plot.hgl", "single.svg"}).exit_code, 0);
    const ProcessResult r = batch({"--to", "svg"}, {"plot.hgl"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(runner.text("single.svg").find("<text"), std::string::npos);
    EXPECT_EQ(runner.text("plot.svg"), runner.text("single.svg"));
}

// A report's labels can be searched for however its file is asked for: the
// PDF's words need fonts, which the tool must load for `--to pdf` too.
TEST_F(CliConvert, LabelWordsAreSearchableWhicheverWayTheFileIsNamed) {
    const std::string_view plot = "IN;SP1;PA1000,1000;LBFINDME\x03";
    write_file(runner.dir / "plot.hgl", std::vector<uint8_t>(plot.begin(), plot.end()));
    const struct {
        std::vector<std::string> options;  // none: the output is named
        std::string output;
    } cases[] = {{{}, "named.pdf"}, {{"--to", "pdf"}, "plot.pdf"}, {{"--to=.pdf"}, "plot.pdf"}, {{"--to", "svg"}, "plot.svg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + (c.options.empty() ? "" : " " + c.options.back()));
        std::filesystem::remove(runner.dir / c.output);
        std::vector<std::string> arguments{"convert", runner.path("plot.hgl")};
        if (c.options.empty()) arguments.push_back(runner.path(c.output));
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // A settings file named without an extension, which on its own
        // asks for no fonts.
        arguments.insert(arguments.end(), {"--settings", runner.path("settings")});
        const ProcessResult r = run_process(QUELIX_CLI_PATH, arguments);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string text = c.output.ends_with(".svg")
                                     ? runner.text(c.output)
                                     : run_process("pdftotext", {runner.path(c.output), "-"}).out;
        EXPECT_NE(text.find("FINDME"), std::string::npos) << text;
    }
}

TEST_F(CliConvert, BatchKeepsTheFirstOfTwoInputsOfOneName) {
    capture({"a.hgl", "b.hgl"});
    for (const char* dir : {"one", "two", "out"}) std::filesystem::create_directory(runner.dir / dir);
    std::filesystem::rename(runner.dir / "a.hgl", runner.dir / "one" / "x.hgl");
    std::filesystem::rename(runner.dir / "b.hgl", runner.dir / "two" / "x.hgl");
    const ProcessResult r = batch({"--to", "hgl", "-d", runner.path("out")}, {"one/x.hgl", "two/x.hgl"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, runner.path("two/x.hgl") + ": " + runner.path("out/x.hgl") + " is made from an earlier file already\n");
    EXPECT_EQ(runner.bytes("out/x.hgl"), runner.bytes("one/x.hgl"));
}

TEST_F(CliConvert, BatchUsage) {
    capture({"plot.hgl"});
    struct Case {
        std::vector<std::string> options, names;
        std::string message;
    };
    const Case cases[] = {
        {{"--to", "png"}, {}, "convert --to EXT needs at least one input"},
        {{"-d", runner.path(".")}, {"plot.hgl"}, "-d DIR goes with --to EXT"},
        {{"--to", "png", "--merge"}, {"plot.hgl"}, "--to and --merge do not go together"},
        {{"--to", ""}, {"plot.hgl"}, "--to needs a file extension, such as png"},
        {{"--to", "png", "-d", runner.path("absent")}, {"plot.hgl"}, runner.path("absent") + " is not a directory"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = batch(c.options, c.names);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(r.err, "quelix-cli: " + c.message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "plot.png"));
}

// What a user keeps is never replaced by nothing: a save that cannot write
// its format, or one with nothing to write, fails with exit 1 and leaves the
// file as it was, and any message at all means exit 1 and no file replaced.
TEST_F(CliConvert, FailuresExitOneAndKeepTheOldFile) {
    capture({"data.dat"});
    const std::string precious = "precious";
    std::string unplayable(120, '\0');
    unplayable.replace(40, 4, " EMF");
    write_file(runner.dir / "corrupt.emf", {unplayable.begin(), unplayable.end()});
    write_file(runner.dir / "corrupt.hgl", {'X'});
    const std::string no_pnt = "VNA:  5862A\r\nMODEL 5862A\r\n1  2  3\r\n";
    write_file(runner.dir / "nopnt.dat", {no_pnt.begin(), no_pnt.end()});
    write_file(runner.dir / "blank.log", {'\r', '\n', '\r', '\n', '\r', '\n'});
    write_file(runner.dir / "zeros.log", std::vector<uint8_t>(64, 0));
    struct Case {
        const char* in;
        const char* out;
        const char* message;
    } const cases[] = {
        {"corrupt.emf", "keep.wmf", "Enhanced Meta File is Corrupt\n"},
        {"data.dat", "keep.wmf", "No active metafile to save\n"},
        {"data.dat", "keep.emf", "No active metafile to save\n"},
        // The plot is no plot: it is not written.
        {"corrupt.hgl", "plot.hgl", "HPGL Data is Corrupt\n"},
        {"nopnt.dat", "keep.tab", "Nothing to export\n"},
        {"blank.log", "keep.txt", "Nothing to export\n"},
        {"zeros.log", "keep.txt", "Nothing to export\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
        write_file(runner.dir / c.out, {precious.begin(), precious.end()});
        const ProcessResult r = convert({c.in, c.out});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(runner.text(c.out), precious);
    }
}

// Bitmaps with the long (V4, V5) headers save as JPG too, and only the
// program's own messages reach stderr, also from damaged embedded images.
TEST_F(CliConvert, LongHeaderBitmapsSaveAsJpg) {
    std::filesystem::path images;
    test::require_corpus("images", images);
    if (images.empty()) return;
    const std::filesystem::path corpus = images / "bmp";
    for (const char* name : {"pal8v4.bmp", "pal8v5.bmp", "hopper.bmp", "V5_24_Bit.bmp"}) {
        SCOPED_TRACE(name);
        const ProcessResult r = runner.cli({"convert", (corpus / name).string(), runner.path("out.jpg")});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(image("out.jpg").isNull());
    }
    write_file(runner.dir / "bad.png", read_file(images / "png" / "badcrc.png"));
    const ProcessResult bad = convert({"bad.png", "out.bmp"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.err, "Corrupt PNG File\n");
    // A metafile whose embedded PNG is damaged: the picture lacks it, and
    // libpng says nothing of it.
    const std::filesystem::path emf = images / "emf" / "bad_corrupted_2014-12-07-160856.emf";
    const ProcessResult embedded = runner.cli({"convert", emf.string(), runner.path("out.bmp")});
    EXPECT_EQ(embedded.err.find("libpng"), std::string::npos) << embedded.err;
}

// The output path as the user gave it: a link's target is written, a
// FIFO nobody reads fails at once, and a settings file that is a FIFO is
// not waited on.
TEST_F(CliConvert, OutputPathsAreRespected) {
    capture({"shot.bmp"});
    std::filesystem::create_symlink("real.bmp", runner.dir / "link.bmp");
    ProcessResult r = convert({"shot.bmp", "link.bmp"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(runner.dir / "link.bmp"));
    EXPECT_EQ(runner.bytes("real.bmp"), runner.bytes("shot.bmp"));

    ASSERT_EQ(::mkfifo(runner.path("pipe.bmp").c_str(), 0600), 0);
    r = convert({"shot.bmp", "pipe.bmp"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Disk Error While Saving File\n");

    ASSERT_EQ(::mkfifo(runner.path("fifo.HIS").c_str(), 0600), 0);
    r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", runner.path("fifo.HIS")}, 20000);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("capture_type=20"), std::string::npos);
}

}  // namespace
}  // namespace quelix::test
