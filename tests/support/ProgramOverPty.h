#pragma once
// The whole program against the simulated board over a real pseudo-terminal, for end-to-end
// tests: the real serial link, clock and event loop, only message boxes replaced so nothing blocks.
#include "app/Program.h"
#include "link/qt/SystemPorts.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "support/BoardProcess.h"
#include "support/FakeDialogs.h"
#include "support/FileBytes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/SendJobs.h"

// Processes events until the condition holds or `ms` milliseconds have passed.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class ProgramOverPty : public ::testing::Test {
protected:
    // Starts a board that records what it receives in `record`, then the program, its window shown.
    void StartProgram(const std::vector<std::string>& boardOptions = {}) {
        record = home.filePath("record.bin").toStdString();
        std::vector<std::string> options{"--record", record};
        options.insert(options.end(), boardOptions.begin(), boardOptions.end());
        board = std::make_unique<BoardProcess>(options);
        setenv("KELPOTERM_PORTS", ("COM99=" + board->Path()).c_str(), 1);
        // A pseudo-terminal's number goes to the next one made, often another test's board: a
        // lost port reopened by number would read that board. Tests of reconnecting switch it on.
        std::ofstream(home.filePath("KelpoTED.ini").toStdString(), std::ios::binary)
            << "[Comms]\r\nReconnect=0\r\n";
        // The program folder is the build's, where the shipped word types are found.
        bench.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
        bench.settingsFolder = home.path().toStdString() + "/";
        serial.SetLeaveClaimedPorts(true); // as the program's own start sets it
        program = std::make_unique<Program>(bench, services);
        term().show();
    }
    void TearDown() override { program.reset(); }

    TfrmTerm& term() { return *program->frmTerm; }
    // Starts a send in the window and runs the event loop until it is over (a minute at most).
    // False when the window refused it; how it ended is the result.
    std::optional<SendResult> SendAndWait(SendSession::Job job, bool* started = nullptr) {
        std::optional<SendResult> result;
        bool done = false;
        const bool ran = term().Sends().Start(std::move(job), [&](const std::optional<SendResult>& r) {
            result = r;
            done = true;
        });
        if (started) *started = ran;
        if (ran) WaitFor([&] { return done; }, 60000);
        return result;
    }
    std::string Pane() {
        term().FlushTerm();
        return term().mmoTerm->toPlainText().toStdString();
    }
    // Chooses the board's port at 115200 baud, as a user would, and connects.
    void Connect() {
        TfrmTerm& w = term();
        int entry = w.cboPort->findText("COM99");
        ASSERT_GE(entry, 0);
        w.cboPort->setCurrentIndex(entry);
        emit w.cboPort->activated(entry);
        w.cboBaudRate->setCurrentIndex(w.cboBaudRate->findText("115200"));
        emit w.cboBaudRate->activated(w.cboBaudRate->currentIndex());
        w.spdConnect->click();
        // A network port's connection is made while the events run.
        WaitFor([&] { return serial.IsOpen() || !dialogs.messages.empty(); }, 5000);
        ASSERT_TRUE(serial.IsOpen()) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
        ASSERT_TRUE(w.spdConnect->isChecked());
    }

    QTemporaryDir home;
    std::string record;
    std::unique_ptr<BoardProcess> board;
    QtClock clock;
    QtEventPump pump;
    FakeDialogs dialogs;
    QtSerialLink serial{clock, SystemPortList(home.path().toStdString() + "/")};
    Services services{clock, pump, dialogs, serial};
    Workbench bench;
    std::unique_ptr<Program> program;
};
