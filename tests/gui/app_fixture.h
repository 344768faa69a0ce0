// A staged machine for start-up: a synthetic dictionary made by the real
// builder (program folder + disc folder), fakes for the locale, the drive
// list, the command line, the temporary directory, the semaphore, the font
// table and the settings store, and a message-box hook that records.
#pragma once

#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/program_state.h"
#include "app/startup.h"
#include "tests/support/platform_fakes.h"
#include "platform/platform.h"

namespace kelmar::testing {

namespace fs = std::filesystem;

inline std::string appTestDir(const std::string& name) {
    const fs::path dir = fs::path(ORVELIA_TEST_TMP) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string() + "/";
}

// HOME, config and runtime folders of this test process only. unixODBC
// finds the user's file by ODBCINI, not by HOME.
inline void privateHome(const std::string& dir) {
    for (const char* sub : {"home", "home/.config", "runtime"}) fs::create_directories(dir + sub);
    fs::permissions(dir + "runtime", fs::perms::owner_all);
    setenv("HOME", (dir + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "home/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "runtime").c_str(), 1);
    setenv("ODBCINI", (dir + "home/.odbc.ini").c_str(), 1);
    QStandardPaths::setTestModeEnabled(true);
}

// tavena-build --synthetic rows OUT: OUT/program and OUT/cd.
inline bool buildSynthetic(const std::string& out, int rows) {
    QProcess builder;
    builder.start(
        QStringLiteral(TAVENA_BUILD),
        {QStringLiteral("--synthetic"), QString::number(rows), QString::fromStdString(out)});
    const bool ok = builder.waitForFinished(120000) &&
                    builder.exitStatus() == QProcess::NormalExit && builder.exitCode() == 0;
    if (!ok) qWarning("tavena-build: %s", builder.readAllStandardError().constData());
    return ok;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Message {
    app::MessageKind kind;
    QString caption, text;
};

// The fakes of one staged start-up, installed for the object's lifetime.
struct StagedMachine {
    platform::FakeLocale locale;
    platform::FakeDrives drives;
    platform::FakeCommandLine commandLine;
    platform::FakeTempDirectory temp;
    platform::FakeSemaphores semaphores;
    platform::FakeFontTable fonts;
    platform::FakeSettingsStore settings;
    std::vector<Message> messages;

    platform::ScopedService<platform::Locale> g1{&platform::Platform::locale, &locale};
    platform::ScopedService<platform::Drives> g2{&platform::Platform::drives, &drives};
    platform::ScopedService<platform::CommandLine> g3{&platform::Platform::commandLine,
                                                      &commandLine};
    platform::ScopedService<platform::TempDirectory> g4{&platform::Platform::tempDirectory, &temp};
    platform::ScopedService<platform::Semaphores> g5{&platform::Platform::semaphores, &semaphores};
    platform::ScopedService<platform::FontTable> g6{&platform::Platform::fonts, &fonts};
    platform::ScopedService<platform::SettingsStore> g7{&platform::Platform::settings, &settings};

    // programDir and cdRoot end with '/'; tempDir is made here.
    StagedMachine(const std::string& programDir, const std::string& cdRoot,
                  const std::string& tempDir) {
        drives.drives = {{"/", platform::DriveType::Fixed}, {cdRoot, platform::DriveType::CdRom}};
        commandLine.line = "\"" + programDir + "kelmar\"";
        fs::create_directories(tempDir);
        temp.dir = tempDir;
        app::setMessageBoxHook(
            [this](app::MessageKind kind, const QString& caption, const QString& text) {
                messages.push_back({kind, caption, text});
            });
    }
    ~StagedMachine() { app::setMessageBoxHook({}); }
};

}  // namespace kelmar::testing
