#pragma once
// The whole program built on fakes, for window tests: a fresh settings folder, simulated time,
// scripted message boxes and a serial link with nothing behind it.
#include "app/Program.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeSerialLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

struct TestProgram {
    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink serial{pump};
    Services services{clock, pump, dialogs, serial};
    QTemporaryDir folder;
    Workbench bench;
    std::unique_ptr<Program> program;

    // files: name and content of settings files already in the folder when the program starts.
    explicit TestProgram(std::vector<PortEntry> ports = {},
                         const std::vector<std::pair<std::string, std::string>>& files = {}) {
        serial.ports = std::move(ports);
        bench.programFolder = QDir(folder.path()).absolutePath().toStdString() + "/";
        bench.settingsFolder = bench.programFolder;
        // The shipped word types beside the program, as a build or an install has them.
        QDir(folder.path()).mkpath("share/kelpoterm");
        QFile::copy(KELPO_SOURCE_DIR "/data/KPwordTypes.txt",
                    folder.filePath("share/kelpoterm/KPwordTypes.txt"));
        for (const auto& [name, content] : files)
            std::ofstream(bench.settingsFolder + name, std::ios::binary) << content;
        program = std::make_unique<Program>(bench, services);
        // A desktop big enough for every place the settings tests use.
        program->frmTerm->Settings().availableScreens = [] { return std::vector<WindowPlace>{{1920, 1080, 0, 0}}; };
    }
    TfrmTerm& term() { return *program->frmTerm; }

    // Starts a send in the window and lets simulated time run until it is over. False when the
    // window refused it; result holds how it ended.
    bool SendAndWait(SendSession::Job job) {
        result.reset();
        const bool started =
            term().Sends().Start(std::move(job), [this](const std::optional<SendResult>& r) { result = r; });
        while (term().Sends().Running())
            pump.ProcessOnce();
        return started;
    }
    std::optional<SendResult> result;
    // Lets simulated time run until the send the window runs (if any) is over.
    void Settle() {
        while (term().Sends().Running())
            pump.ProcessOnce();
    }
};
