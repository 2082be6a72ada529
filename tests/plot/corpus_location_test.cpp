// Where the real-file tests look, seen from outside: this program runs its
// own corpus test with QUELIX_CORPUS unset, naming an empty folder and
// naming no folder at all.
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quelix {
namespace {

struct CorpusRun {
    int exit_code = -1;
    std::string out;
};

// CorpusRender alone, with QUELIX_CORPUS set to `corpus` or removed.
CorpusRun run_corpus_test(const std::optional<std::string>& corpus) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QUELIX_CORPUS");
    if (corpus) environment.insert("QUELIX_CORPUS", QString::fromStdString(*corpus));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                  {"--gtest_filter=CorpusRender.*"});
    CorpusRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAll().toStdString();
    return run;
}

TEST(CorpusLocation, UnsetSkipsVisiblyAMissingOrEmptyFolderFails) {
    const CorpusRun unset = run_corpus_test(std::nullopt);
    EXPECT_EQ(unset.exit_code, 0) << unset.out;
    EXPECT_NE(unset.out.find("QUELIX_CORPUS is not set: no real-world files are tested"), std::string::npos)
        << unset.out;
    EXPECT_NE(unset.out.find("[  SKIPPED ] 1 test"), std::string::npos) << unset.out;

    test::TempDir empty;
    std::filesystem::create_directory(empty / "hpgl");
    const std::string missing = (empty / "nothing-here").string();
    for (const std::string& corpus : {empty.path().string(), missing}) {
        SCOPED_TRACE(corpus);
        const CorpusRun run = run_corpus_test(corpus);
        EXPECT_EQ(run.exit_code, 1) << run.out;
        EXPECT_NE(run.out.find("is missing or empty"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace quelix
