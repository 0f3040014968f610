#include "editor/ui/EditWindow.h"
#include "platform/MessageLog.h"
#include "support/ScriptedBoard.h"
#include "support/SendJobs.h"
#include "support/TempFolder.h"
#include "support/TestProgram.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>

namespace {
// The program with its port open and a scripted board behind it.
struct Connected : TestProgram {
    ScriptedBoard board{serial};
    Connected() {
        serial.open = true;
        serial.number = 3;
    }
};
} // namespace

// The terminal window's side of a send: the engine's host, one send at a time, and closing the
// window while a send waits.
class TermSendTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsTheEnginesHost() {
        Connected t;
        TfrmTerm& term = t.term();
        term.show();
        term.SetCurrentFileName("/src/prog.fth");
        term.actDebug->trigger();
        t.bench.library.LibraryIndex.resize(3);
        std::string file;
        bool debug = false;
        SendSession::Job lines = EngineJob({"1 .", "2 ."});
        QVERIFY(t.SendAndWait([&](SendContext& ctx, SessionCore& io) {
            file = ctx.host.CurrentFileName();
            debug = ctx.host.DebugOn();
            return lines(ctx, io);
        }));
        QCOMPARE(file, std::string("/src/prog.fth"));
        QVERIFY(debug);
        QCOMPARE(t.serial.written, std::string("1 .\r2 .\r;ss\r"));
        QCOMPARE(term.ProgressBar2->value(), 3);
        const QString log = term.rtMessages->toPlainText();
        QVERIFY2(log.contains(" Sending Line[1] 2 .Stack=0"), qPrintable(log));
        QVERIFY(log.contains("Processing complete"));
        QVERIFY(!t.bench.send.Running);
        QVERIFY(!term.Sends().Running());
    }

    void secondSendIsRefusedWhileOneRuns() {
        Connected t;
        TfrmTerm& term = t.term();
        bool refused = false, secondRan = false;
        t.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "a")
                t.pump.Post([&] {
                    refused = !term.Sends().Start([&](SendContext& ctx, SessionCore& io) {
                        secondRan = true;
                        return EngineJob({"other"})(ctx, io);
                    });
                });
            return std::nullopt;
        };
        QVERIFY(t.SendAndWait(EngineJob({"a", "b"})));
        QVERIFY(refused);
        QVERIFY(!secondRan);
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"A send is already running"});
        QCOMPARE(t.serial.written, std::string("a\rb\r;ss\r"));
    }

    // A send's messages wait for the window's next tick, but a folder load writes thousands
    // between two ticks: only so many wait, so no single insert stops the window long.
    void aSendsMessagesGoInABoundedNumberAtATime() {
        Connected t;
        TfrmTerm& term = t.term();
        const QTextDocument& shown = *term.rtMessages->document();
        const int most = static_cast<int>(SendRunner::MostMessagesHeld);
        const int Messages = 2 * most + most / 2;
        std::vector<int> shownAfter; // the messages after which the pane took the waiting ones in
        SendSession::Job lines = EngineJob({"1 ."});
        QVERIFY(t.SendAndWait([&](SendContext& ctx, SessionCore& io) {
            for (int i = 0; i < Messages; ++i) {
                const int before = shown.characterCount();
                MessageLogFocus("\rmessage " + std::to_string(i), Styles::None, Colours::Purple,
                                ctx.host.Messages());
                if (shown.characterCount() != before) shownAfter.push_back(i);
            }
            return lines(ctx, io);
        }));
        // No time passes in the loop: only the count lets them in.
        QVERIFY2(shownAfter.size() >= 2, std::to_string(shownAfter.size()).c_str());
        for (std::size_t k = 1; k < shownAfter.size(); ++k)
            QCOMPARE(shownAfter[k] - shownAfter[k - 1], most);
        // The end of the send lets in the rest.
        QVERIFY(term.rtMessages->toPlainText().contains(QString("\nmessage %1\n").arg(Messages - 1)));
    }

    void closingDuringASendStopsItThenCloses() {
        Connected t;
        TfrmTerm& term = t.term();
        term.show();
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        // The board never answers "b"; the user closes the window during that wait.
        t.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line != "b") return std::nullopt;
            t.pump.Post([&] { term.close(); });
            return std::string();
        };
        const std::int64_t start = t.clock.NowMs();
        QVERIFY(t.SendAndWait(EngineJob({"a", "b", "c", "d"}, 4)));
        QVERIFY2(t.clock.NowMs() - start < 100, "the wait for b did not end at once");
        QCOMPARE(t.serial.written, std::string("4 SID !\ra\rb\r;ss\r"));
        QVERIFY(term.rtMessages->toPlainText().contains("Send Cancelled"));
        QVERIFY(term.isVisible()); // not while the send was on the stack
        QCOMPARE(t.serial.closeCount, 0);

        QTRY_VERIFY(!term.isVisible());
        QCOMPARE(t.serial.closeCount, 1);
        QFile ini(QString::fromStdString(t.bench.SettingsPath("KelpoTED.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(ini.readAll());
        QVERIFY2(text.contains("[SID]") && text.contains("default=4"), qPrintable(text));
    }

    // Opening a file in the editor during a send makes it the current file, but the send goes on
    // resolving its includes beside the file it started with.
    void anEditorOpenDuringASendLeavesItsIncludesAlone() {
        Connected t;
        TempFolder a, b;
        const std::string main = a.Write("main.fth", "1 .\r\n// #include \"part.fth\"\r\n");
        a.Write("part.fth", "from a\r\n");
        b.Write("part.fth", "from b\r\n");
        const std::string other = b.Write("other.fth", "\\ another project\r\n");
        t.term().SetCurrentFileName(main);
        t.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "1 .") t.program->frmEdit->OpenFile(other);
            return std::nullopt;
        };
        t.term().ReSendTextFile1Click();
        t.Settle();
        QCOMPARE(t.board.lines, (std::vector<std::string>{"LOADF", "1 .", "from a", ";ss"}));
        QCOMPARE(t.term().CurrentFileName(), other);
        QCOMPARE(t.term().staPanels[1]->text(), QString("Sent"));
    }

    // The gauge follows a send's loads at the progress's pace; however the send ends, it ends at
    // what the library holds.
    void theLibraryGaugeEndsAtTheLibrarysSize() {
        Connected t;
        TempFolder dir;
        for (int i = 0; i < 30; ++i)
            dir.Write("l" + std::to_string(i) + ".lib",
                      ": d" + std::to_string(i) + "a 1 ;\r\n: d" + std::to_string(i) + "b 2 ;\r\n");
        const std::string main = dir.Write("main.fth", "// #libdir \"*.lib\"\r\nnosuch\r\n");
        t.term().SetCurrentFileName(main);
        t.board.rule = [](const std::string& line) -> std::optional<std::string> {
            if (line == "nosuch") return std::string("nosuch Undefined word nosuch\x05\r\n");
            return std::nullopt;
        };
        t.term().ReSendTextFile1Click();
        t.Settle();
        QCOMPARE(t.term().staPanels[1]->text(), QString("Failed"));
        QCOMPARE(t.bench.library.IndexCount(), 60);
        QCOMPARE(t.term().ProgressBar2->value(), 60);
    }

    void aRefusedCloseAfterASendLeavesLaterSendsWaiting() {
        Connected t;
        TfrmTerm& term = t.term();
        term.show();
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        term.mayClose = [] { return false; }; // unsaved text the user keeps
        t.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "a") t.pump.Post([&] { term.close(); });
            return std::nullopt;
        };
        QVERIFY(t.SendAndWait(EngineJob({"a", "b"})));
        QTest::qWait(20); // the deferred close runs, and is refused
        QVERIFY(term.isVisible());
        // The board's answer to "a", still on its way, comes before the next send.
        for (int i = 0; i < 5; ++i)
            t.pump.ProcessOnce();

        t.board.rule = [](const std::string&) { return std::optional<std::string>(""); };
        const std::int64_t start = t.clock.NowMs();
        QVERIFY(t.SendAndWait(EngineJob({"x"}))); // nothing of the close is left for it
        QVERIFY(t.result);
        QVERIFY(t.result->outcome == SendOutcome::TimeOut);
        QVERIFY(t.clock.NowMs() - start >= 1000); // the silent board's full time-out
        QCOMPARE(t.serial.closeCount, 0);
    }
};

QTEST_MAIN(TermSendTest)
#include "TermSend_qtest.moc"
