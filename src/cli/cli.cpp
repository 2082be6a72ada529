#include "cli/cli.h"

#include "build_config.h"
#include "cli/overrides.h"
#include "core/settings.h"
#include "core/settings_location.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace quelix {
namespace {

const char kUsage[] =
    "Commands:\n"
    "  settings    print every settings field as name=value (overrides applied;\n"
    "              --save-settings stores them)\n";

std::filesystem::path settings_path_from(const QCommandLineParser& parser) {
    if (parser.isSet("settings")) return parser.value("settings").toStdString();
    return default_settings_path(QCoreApplication::applicationDirPath().toStdString());
}

int print_settings(const QCommandLineParser& parser, const std::filesystem::path& path) {
    Settings settings = start_settings();
    load_settings(settings, path);
    if (const std::string error = apply_overrides(parser, settings); !error.empty()) {
        std::fprintf(stderr, "quelix-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    if (parser.isSet("save-settings")) save_settings(settings, path);
    for (const auto& [name, value] : settings_fields(settings))
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return kExitOk;
}

}  // namespace

int run_cli(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quelix-cli");
    QCoreApplication::setApplicationVersion(QUELIX_PRODUCT_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(QUELIX_FILE_DESCRIPTION "\n\n") +
                                     QString::fromLatin1(kUsage));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"settings", "Use FILE as the settings file.", "FILE"});
    add_override_options(parser);
    parser.addPositionalArgument("command", "settings");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return kExitUsage;
    }
    if (args.front() == "settings" && args.size() == 1) return print_settings(parser, settings_path_from(parser));
    std::fprintf(stderr, "quelix-cli: unknown command '%s'\n", qPrintable(args.join(' ')));
    return kExitUsage;
}

}  // namespace quelix
