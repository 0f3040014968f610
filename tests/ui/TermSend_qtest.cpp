#include "support/ScriptedBoard.h"
#include "support/TestProgram.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>

namespace {
void Fill(SendContext& ctx, std::vector<std::string> lines, std::int32_t sid = 0) {
    ctx.send.SendLines = std::move(lines);
    ctx.send.SendPos = 0;
    ctx.send.SendEnd = static_cast<std::int32_t>(ctx.send.SendLines.size());
    ctx.send.SendSid = sid;
}

// The lines, sent by the engine under the window.
std::function<void(SendContext&)> Sends(std::vector<std::string> lines, std::int32_t sid = 0) {
    return [lines = std::move(lines), sid](SendContext& ctx) {
        Fill(ctx, lines, sid);
        RunSendEngine(ctx);
    };
}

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
        QVERIFY(term.RunSend([](SendContext& ctx) {
            QCOMPARE(ctx.host.CurrentFileName(), std::string("/src/prog.fth"));
            QVERIFY(ctx.host.DebugOn());
            Fill(ctx, {"1 .", "2 ."});
            RunSendEngine(ctx);
        }));
        QCOMPARE(t.serial.written, std::string("1 .\r2 .\r;ss\r"));
        QCOMPARE(term.ProgressBar2->value(), 3);
        const QString log = term.rtMessages->toPlainText();
        QVERIFY2(log.contains(" Sending Line[1] 2 .Stack=0"), qPrintable(log));
        QVERIFY(log.contains("Processing complete"));
        QVERIFY(!t.bench.send.Running);
        QVERIFY(!term.ReplyTimer->Enabled());
    }

    void secondSendIsRefusedWhileOneRuns() {
        Connected t;
        TfrmTerm& term = t.term();
        bool refused = false, secondRan = false;
        t.board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "a")
                t.pump.Post([&] { refused = !term.RunSend([&](SendContext&) { secondRan = true; }); });
            return std::nullopt;
        };
        QVERIFY(term.RunSend(Sends({"a", "b"})));
        QVERIFY(refused);
        QVERIFY(!secondRan);
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"A send is already running"});
        QCOMPARE(t.serial.written, std::string("a\rb\r;ss\r"));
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
        QVERIFY(term.RunSend(Sends({"a", "b", "c", "d"}, 4)));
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
        QVERIFY(term.RunSend(Sends({"a", "b"})));
        QTest::qWait(20); // the deferred close runs, and is refused
        QVERIFY(term.isVisible());
        QVERIFY(!t.bench.flags.Closing);

        t.board.rule = [](const std::string&) { return std::optional<std::string>(""); };
        const std::int64_t start = t.clock.NowMs();
        SendOutcome outcome = SendOutcome::Sent;
        QVERIFY(term.RunSend([&](SendContext& ctx) {
            QVERIFY(RunAutomation(ctx)); // clears the Cancel the close left behind
            Fill(ctx, {"x"});
            outcome = RunSendEngine(ctx).outcome;
        }));
        QVERIFY(outcome == SendOutcome::TimeOut);
        QVERIFY(t.clock.NowMs() - start >= 1000); // the silent board's full time-out
        QCOMPARE(t.serial.closeCount, 0);
    }
};

QTEST_MAIN(TermSendTest)
#include "TermSend_qtest.moc"
