/*
 * Sends text files from the terminal window to a scripted board on a fake port, and checks the
 * lines that go out, the status panel, the progress bar and the message pane. A test builds a
 * Sending, writes a file and makes it current, starts the send through the window and calls Settle
 * to run it to its end. The board's rule is called for each line that arrives, and there a test
 * can look at the window in mid-send, press Cancel or lose the port. A rule that returns nullopt
 * leaves the answer to the board, while an empty string means silence. Time is simulated, so long
 * waits cost nothing.
 */
#include "library/LibraryIndex.h"
#include "support/ScriptedBoard.h"
#include "support/TempFolder.h"
#include "support/TestProgram.h"
#include "transfer/ui/TransferWindow.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {
// The program on fakes with an open port, a scripted board behind it and a file to send.
struct Sending {
    // Declared before the board, which is built on its serial port: members are constructed in
    // this order and destroyed in reverse.
    TestProgram t{{{"COM99", "pty"}}};
    ScriptedBoard board{t.serial};
    TempFolder dir;
    std::vector<QString> statuses; // status panel 1 whenever the board got a line
    // How long the board takes over a line. Slower than the window's pace of showing progress,
    // so the panel has caught up with every line by the time the next one arrives.
    std::int64_t answerMs = SendRunner::ProgressShowMs + 50;
    Sending() {
        // The port is opened on the fake itself, without the connect button, so tests can start
        // sending at once.
        t.serial.open = true;
        t.serial.number = 99;
        // The rule captures this, so a Sending must stay where it was built. A test that sets its
        // own rule loses both the delay and the record of statuses, and has to call Think itself
        // if it needs time to pass.
        board.rule = [this](const std::string&) -> std::optional<std::string> {
            Think();
            statuses.push_back(Term().staPanels[1]->text());
            return std::nullopt;
        };
    }
    // Moves the clock on while the send waits for its answer, so timers of the window that fall
    // due in that time run in mid-send.
    void Think() { t.clock.RunUntil(t.clock.NowMs() + answerMs); }
    // PIN-HIGH in the library; the board knows only what it has been sent and "drop".
    void LibraryWithPinHigh() {
        Library& lib = t.bench.library;
        // A library of one file with one line; the three lists below each have one entry for it.
        // IndexLines has to come after them, as it works on what they hold.
        lib.LibraryLines = {": PIN-HIGH drop ;"};
        lib.LoadedLibraries = {"/lib/pins.fth+2026-01-01 00:00:00"};
        lib.LibraryPaths = {"/lib/pins.fth"};
        lib.LibraryFirstLines = {0};
        IndexLines(lib, t.bench.wordTypes, 0, 0, 0, t.bench.flags.CancelRequested, t.dialogs);
        // From here the board refuses words it does not know. "drop" has to be known, or the
        // definition of PIN-HIGH would itself be refused.
        board.checkWords = true;
        board.known.insert("drop");
    }
    TfrmTerm& Term() { return t.term(); }
    // Writes the file into the test's own folder and makes it the current one, which is what a
    // re-send takes. The path is returned because messages in the pane name it in full.
    std::string File(const std::string& name, const std::string& text) {
        std::string path = dir.Write(name, text);
        Term().SetCurrentFileName(path);
        return path;
    }
    std::string Pane() { return Term().rtMessages->toPlainText().toStdString(); }
    // isHidden tells whether the widget itself was hidden. isVisible would not do, since it is
    // false for every child of a window that has not been shown, as in most tests here.
    bool BarAndCancelHidden() { return Term().ProgressBar1->isHidden() && Term().btnCancel->isHidden(); }
};
} // namespace

class SendFileTest : public QObject {
    Q_OBJECT
private slots:
    void cancelledDialogChangesNothing() {
        Sending s;
        s.Term().SetCurrentFileName("/old/file.fth");
        // Values unlike a fresh start, to show that the dialog is opened with the remembered
        // filter and folder.
        s.Term().dlgOpenFilterIndex = 4;
        s.Term().dlgOpenInitialDir = "/old/";
        std::string filter, folder;
        int index = 0;
        s.Term().pickSendFile = [&](const std::string& f, int& i, const std::string& d) {
            filter = f;
            index = i;
            folder = d;
            // No path means that the dialog was cancelled. The port is open, so an empty record of
            // written bytes shows that nothing was sent, not that nothing could be.
            return std::optional<std::string>();
        };
        s.Term().actSendTextFile->trigger();
        s.t.Settle();
        QCOMPARE(filter, std::string("All Files|*.*|Marrow BASIC|*.mwb|Hex Files|*.hex|Forth Files|*.fth"));
        QCOMPARE(index, 4);
        QCOMPARE(folder, std::string("/old/"));
        QCOMPARE(s.Term().CurrentFileName(), std::string("/old/file.fth"));
        QCOMPARE(s.t.serial.written, std::string());
    }

    void pickedFileBecomesCurrentAndIsSent() {
        Sending s;
        std::string path = s.dir.Write("pick.fth", "1 .\r\n");
        s.Term().pickSendFile = [&](const std::string&, int& i, const std::string&) {
            // The index is passed by reference, so the filter the user chose comes back through it
            // and is kept for the next time, together with the folder of the picked file.
            i = 2;
            return std::optional<std::string>(path);
        };
        s.Term().SendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.Term().CurrentFileName(), path);
        QCOMPARE(s.Term().dlgOpenFilterIndex, 2);
        QCOMPARE(s.Term().dlgOpenInitialDir, s.dir.Dir());
        // The one line of the file arrives without its line end, between the opening LOADF and the
        // closing ;ss.
        QCOMPARE(s.board.lines, (std::vector<std::string>{"LOADF", "1 .", ";ss"}));
    }

    void reSendWithoutAFileSaysSo() {
        Sending s;
        s.Term().SetCurrentFileName("");
        s.Term().actReSendTextFile->trigger();
        s.t.Settle();
        QCOMPARE(s.t.dialogs.messages, (std::vector<std::string>{"No file to send"}));
        QCOMPARE(s.t.serial.written, std::string());
    }

    void closedPortLeavesThePaneAsItWas() {
        Sending s;
        s.File("a.fth", "1 .\r\n");
        // The constructor opened the port, so it is closed again here. The refusal must come
        // before the pane is touched, which is why its text is compared with what it was.
        s.t.serial.open = false;
        std::string before = s.Pane();
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.t.dialogs.messages, (std::vector<std::string>{"You need to open a com port first"}));
        QCOMPARE(s.Pane(), before);
        QVERIFY(s.BarAndCancelHidden());
    }

    void engineModeCountsTheFilesLinesAndHidesTheBarAtTheEnd() {
        Sending s;
        std::string path = s.File("blink.fth", "1 .\r\n2 .\r\n3 .\r\n");
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.board.lines, (std::vector<std::string>{"LOADF", "1 .", "2 .", "3 .", ";ss"}));
        // What the panel said when each line reached the board.
        QCOMPARE(s.statuses.size(), std::size_t(5));
        QCOMPARE(s.statuses[1], QString("Sending blink.fth 0/3"));
        QCOMPARE(s.statuses[3], QString("Sending blink.fth 2/3"));
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
        QCOMPARE(s.Term().ProgressBar1->value(), 3);
        QCOMPARE(s.Term().ProgressBar1->maximum(), 3);
        QVERIFY(s.BarAndCancelHidden());
        // Starting with this heading shows that the pane was emptied before the send wrote to it.
        QVERIFY(s.Pane().starts_with("\nProcessing File: " + path));
    }

    void aFastBoardsLinesAreShownAtTheWindowsPaceAndTheEndExactly() {
        Sending s;
        // Shorter than the pace of showing progress, so several lines arrive between two updates.
        // Forty lines at 50 ms take 2000 ms.
        s.answerMs = 50;
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += std::to_string(i) + " .\r\n";
        s.File("many.fth", text);
        QVector<int> values;
        s.board.rule = [&](const std::string&) -> std::optional<std::string> {
            s.Think();
            values.push_back(s.Term().ProgressBar1->value());
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(values.size(), 42); // LOADF, 40 lines, the end string
        // Two seconds of lines: about ten updates, not forty, and the bar still moves.
        QVector<int> shown = values;
        // unique drops equal neighbours, so what is left is one entry for each change of the bar.
        // The upper limit is the number of paces in 2000 ms, with two to spare for the ends of the
        // run.
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        QVERIFY2(shown.size() >= 5 && shown.size() <= 2000 / SendRunner::ProgressShowMs + 2,
                 qPrintable(QString::number(shown.size())));
        // The last count must be shown even if it falls between two paced updates.
        QCOMPARE(s.Term().ProgressBar1->value(), 40);
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
        QVERIFY(s.BarAndCancelHidden());
    }

    void fetchedDefinitionsDoNotMoveTheBar() {
        Sending s;
        s.LibraryWithPinHigh();
        s.File("uses.fth", "1 .\r\n5 PIN-HIGH\r\n2 .\r\n");
        QVector<int> values;
        s.board.rule = [&](const std::string&) -> std::optional<std::string> {
            s.Think();
            s.statuses.push_back(s.Term().staPanels[1]->text());
            values.push_back(s.Term().ProgressBar1->value());
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.board.lines, (std::vector<std::string>{"LOADF", "1 .", "5 PIN-HIGH", ": PIN-HIGH drop ;",
                                                          "1 .", "5 PIN-HIGH", "2 .", ";ss"}));
        QCOMPARE(s.statuses[3], QString("Fetching PIN-HIGH (depth 1)"));
        QCOMPARE(values[3], 2);
        QCOMPARE(values[4], 2); // resending line 1 after the fetch counts nothing again
        QCOMPARE(s.Term().ProgressBar1->value(), 3);
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
    }

    void aFastSendsMessagesReachThePaneAtThePaceAndAllByTheEnd() {
        Sending s;
        s.answerMs = 0;
        s.LibraryWithPinHigh();
        s.File("uses.fth", "1 .\r\n5 PIN-HIGH\r\n2 .\r\n");
        QString shownAtDefinition;
        // This rule does not call Think, so the clock stands still while the board answers and the
        // pane's next paced update does not fall due.
        s.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == ": PIN-HIGH drop ;") shownAtDefinition = s.Term().rtMessages->toPlainText();
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QVERIFY(!shownAtDefinition.contains("Searching library for")); // no time has passed yet
        const QString pane = s.Term().rtMessages->toPlainText();
        // Messages held back must still come out in order: the search, the find, the end. indexOf
        // gives -1 for a missing text, so the search has to be found before the other positions
        // mean anything.
        const qsizetype search = pane.indexOf("Searching library for PIN-HIGH");
        QVERIFY(search > 0 && pane.indexOf("Found in", search) > search);
        QVERIFY(pane.indexOf("Processing complete") > search);
    }

    void timeOutNamesTheLineAndEndsWithTheBarHidden() {
        Sending s;
        std::string path = s.File("slow.fth", "1 .\r\n2 .\r\n3 .\r\n");
        s.board.rule = [](const std::string& line) -> std::optional<std::string> {
            if (line == "2 .") return std::string();
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Time-out"));
        QVERIFY(s.BarAndCancelHidden());
        QVERIFY2(s.Pane().ends_with(path + ":2: no answer from the board"), s.Pane().c_str());
    }

    void wordInNoLibraryNamesTheLine() {
        Sending s;
        std::string path = s.File("bad.fth", "1 .\r\nfoo\r\n");
        s.board.checkWords = true;
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Failed"));
        QVERIFY2(s.Pane().ends_with(path + ":2: word not in library: foo"), s.Pane().c_str());
        QVERIFY(s.BarAndCancelHidden());
    }

    void anIncludeThatCannotBeReadFailsTheSendAndNamesItsLine() {
        Sending s;
        // The include is looked for in the folder of the file that names it, hence the path in the
        // expected message. Its line is not sent itself.
        std::string path = s.File("main.fth", "1 .\r\n// #include \"gone.fth\"\r\n2 .\r\n");
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QVERIFY(s.t.serial.written.ends_with("1 .\r2 .\r;ss\r")); // the rest still went
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Failed"));
        const std::string where = path + ":2: cannot read include " + s.dir.Path("gone.fth") + ": ";
        const std::string pane = s.Pane();
        // Finding the same place from both ends means that the message is there exactly once. The
        // reason after the last colon is left out of the comparison.
        QVERIFY2(pane.find(where) != std::string::npos && pane.find(where) == pane.rfind(where),
                 pane.c_str());
        QVERIFY(pane.find("Cant open file   ") != std::string::npos);
        QVERIFY(s.BarAndCancelHidden());
    }

    void simpleModeTenLinesEndsWithTheCompletionAndTheBarHidden() {
        Sending s;
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += std::to_string(i) + " .\r\n";
        s.File("ten.fth", text);
        s.Term().actSimpleMode->setChecked(true);
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.board.lines.size(), std::size_t(12)); // LOADF, ten lines, the closing ACK
        // Simple mode closes with the byte 0x06 in place of ;ss, and the board counts it as a
        // line: 1 + 10 + 1 = 12.
        QVERIFY(s.t.serial.written.ends_with("9 .\r\x06\r"));
        QVERIFY2(s.Pane().ends_with("\nFile transfer complete, Sending \x06"), s.Pane().c_str());
        QCOMPARE(s.Term().ProgressBar1->value(), 10);
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
        QVERIFY(s.BarAndCancelHidden());
    }

    void cancelDuringTheSecondLineStopsTheSimpleSend() {
        Sending s;
        s.File("c.fth", "1 .\r\n2 .\r\n3 .\r\n");
        s.Term().actSimpleMode->setChecked(true);
        bool barShown = false;
        s.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "2 .") {
                // Looked at in mid-send, because both are hidden again by the time Settle returns.
                barShown = !s.Term().ProgressBar1->isHidden() && !s.Term().btnCancel->isHidden();
                s.Term().btnCancel->click();
                s.Term().btnCancel->click(); // pressed many times: still one stop
            }
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QVERIFY(barShown);
        QVERIFY(s.t.serial.written.ends_with("2 .\r\x06\r"));
        QVERIFY(s.Pane().find("Cancel received") != std::string::npos);
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Cancelled"));
        QVERIFY(s.BarAndCancelHidden());
    }

    void portLostInTheMiddleEndsTheRunAndTheWindowGoesOn() {
        Sending s;
        std::string path = s.File("lost.fth", "1 .\r\n2 .\r\n3 .\r\n");
        s.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "2 .") {
                s.t.serial.LoseDevice("COM99");
                return std::string();
            }
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Failed"));
        QVERIFY2(s.Pane().ends_with(path + ":2: the port was lost"), s.Pane().c_str());
        QVERIFY(s.BarAndCancelHidden());
        // Plugged in again, the next send goes through.
        s.board.rule = nullptr;
        s.t.serial.open = true;
        s.t.serial.written.clear();
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
        QVERIFY(s.t.serial.written.ends_with("3 .\r;ss\r"));
    }

    void aFileThatCannotBeSentSaysWhyAfterThePaneIsCleared() {
        Sending s;
        const std::vector<std::pair<std::string, std::string>> files = {
            {s.dir.Path("missing.fth"), "missing"},
            {s.dir.Dir(), "folder"},
            {s.dir.Write("nul.fth", std::string("1 .\0\r\n", 6)), "NUL"},
            {s.dir.Write("long.fth", std::string(1 << 20, 'x') + "\r\n"), "long line"},
        };
        for (const auto& [path, what] : files) {
            s.Term().SetCurrentFileName(path);
            // The four files share one Sending, so the record is emptied for each. A failed send
            // must also leave the window able to start the next.
            s.t.serial.written.clear();
            s.Term().ReSendTextFile1Click();
            s.t.Settle();
            QVERIFY2(s.Pane().find("Cant open file   ") != std::string::npos, what.c_str());
            QCOMPARE(s.Term().staPanels[1]->text(), QString("Failed"));
            QVERIFY(s.BarAndCancelHidden());
            // Nothing of the file goes out; the load still ends (the folder has no type: no LOADF).
            QCOMPARE(s.t.serial.written, std::string(what == "folder" ? ";ss\r" : "LOADF\r;ss\r"));
        }
        QVERIFY(s.t.dialogs.messages.empty());
    }

    void closingDuringASimpleSendStopsItThenCloses() {
        Sending s;
        s.Term().show(); // its first activation reads the settings: the test's own come after
        QVERIFY(QTest::qWaitForWindowExposed(&s.Term()));
        s.File("c.fth", "1 .\r\n2 .\r\n3 .\r\n");
        s.Term().actSimpleMode->setChecked(true);
        s.t.serial.open = true;
        s.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line != "2 .") return std::nullopt;
            s.t.pump.Post([&] { s.Term().close(); });
            return std::string(); // and the board stays silent
        };
        // Simulated time. The rule does not move the clock, so nearly all that passes is the
        // send's own waiting.
        const std::int64_t start = s.t.clock.NowMs();
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QVERIFY2(s.t.clock.NowMs() - start < 1000, "the six-second wait did not end at once");
        QVERIFY(s.t.serial.written.ends_with("2 .\r\x06\r"));
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Cancelled"));
        // The window closes only after the send has stopped, so this keeps the event loop running
        // until it is gone.
        QTRY_VERIFY(!s.Term().isVisible());
    }

    void aSecondSendIsRefusedWhileOneRuns() {
        Sending s;
        s.File("a.fth", "1 .\r\n2 .\r\n");
        s.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            // Called from inside the first send, while its first line is being answered. The
            // second must be refused with one message and leave the lines of the first as they
            // were.
            if (line == "1 .") s.Term().ReSendTextFile1Click();
            return std::nullopt;
        };
        s.Term().ReSendTextFile1Click();
        s.t.Settle();
        QCOMPARE(s.t.dialogs.messages, (std::vector<std::string>{"A send is already running"}));
        QCOMPARE(s.board.lines, (std::vector<std::string>{"LOADF", "1 .", "2 .", ";ss"}));
        QCOMPARE(s.Term().staPanels[1]->text(), QString("Sent"));
    }

    void transferSettingsOpenBesideTheWindowAndModeless() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        w.move(100, 50);
        w.resize(400, 300);
        QRect frame = w.frameGeometry();
        w.move(100 - (frame.left() - w.x()), 50 - (frame.top() - w.y()));
        // resize sets the inner size, while frameGeometry includes the borders, so the size is
        // asked for again less their width. With borders of 8 in all, 392 gives a frame of 400.
        w.resize(400 - (frame.width() - w.width()), 300 - (frame.height() - w.height()));
        // The place expected of the dialog is worked out from this frame, so the frame must be
        // exact first.
        QCOMPARE(w.frameGeometry(), QRect(100, 50, 400, 300));
        w.actTextTransfer->trigger();
        QWidget* dialog = t.program->frmTransfer.get();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        // Half the frame's width in from its left edge, 100 + 400 / 2 = 300, and a quarter of its
        // height down, 50 + 300 / 4 = 125.
        QCOMPARE(dialog->frameGeometry().topLeft(), QPoint(300, 125));
    }
};

QTEST_MAIN(SendFileTest)
#include "SendFile_qtest.moc"
