// The send runner without its window: one send at a time, the pace of what it shows, and a
// window closed during a send.
#include "support/ScriptedBoard.h"
#include "support/SendFixture.h"
#include "support/SendJobs.h"
#include "support/TempFolder.h"
#include "terminal/ui/SendRunner.h"

#include <QTest>
#include <QTextEdit>

namespace {

struct Shown {
    std::int64_t at;
    bool running;
    std::int32_t sent;
};

// A runner over the fakes with a board that takes answerMs over each line.
struct Runner {
    SendFixture f;
    ScriptedBoard board{f.link};
    QTextEdit edit;
    QtRichPane pane{edit};
    std::vector<Shown> shown; // every progress the window was told
    std::vector<std::string> statuses;
    std::vector<std::pair<std::int64_t, std::int32_t>> gauge; // when the gauge was set, to what
    int waitingTicks = 0;
    int closes = 0;
    bool runningAtClose = true;
    std::int64_t answerMs = 50;
    bool debug = false;
    TempFolder dir;
    std::string file;
    std::unique_ptr<SendRunner> runner;

    Runner() {
        SendDisplay display;
        display.currentFile = [this] { return file; };
        display.debugOn = [this] { return debug; };
        display.libraryGauge = [this](std::int32_t count) { gauge.push_back({f.clock.NowMs(), count}); };
        display.focusTerminal = [] {};
        display.showProgress = [this](const SendProgress& p) {
            shown.push_back({f.clock.NowMs(), p.Running(), p.Sent()});
        };
        display.showStatus = [this](const std::string& text) { statuses.push_back(text); };
        display.showAllWaiting = [this] {
            ++waitingTicks;
            runner->ShowWaiting();
        };
        display.closeNow = [this] {
            ++closes;
            runningAtClose = runner->Running();
        };
        runner = std::make_unique<SendRunner>(SendShared{f.library, f.forth, f.wordTypes, f.flags, f.send},
                                              f.clock, f.dialogs, f.com, pane, std::move(display));
        runner->SetTransfer(&f.transfer);
        board.rule = [this](const std::string&) -> std::optional<std::string> {
            f.clock.RunUntil(f.clock.NowMs() + answerMs);
            return std::nullopt;
        };
    }
    void Settle() {
        for (int i = 0; i < 100000 && runner->Running(); ++i)
            f.pump.ProcessOnce();
    }
    // A file of count lines "0 .", "1 ." ..., the current file.
    void File(int count, const std::string& extra = {}) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::to_string(i) + " .\r\n";
        file = dir.Write("main.fth", text + extra);
    }
};

} // namespace

class SendRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void progressFollowsAtItsPaceAndTheEndAtOnce() {
        Runner r;
        r.File(40);
        QVERIFY(r.runner->SendTextFile(false));
        QVERIFY(r.f.send.Running);
        r.Settle();
        QCOMPARE(r.board.lines.size(), std::size_t{42}); // the automation command, 40 lines, the end
        QVERIFY(!r.f.send.Running);
        // Two seconds of lines: the bar moved, but never twice within the pace.
        QVERIFY2(r.shown.size() >= 6 && r.shown.size() <= 2000 / SendRunner::ProgressShowMs + 3,
                 qPrintable(QString::number(r.shown.size())));
        for (std::size_t i = 1; i + 1 < r.shown.size(); ++i)
            QVERIFY2(r.shown[i].at - r.shown[i - 1].at >= SendRunner::ProgressShowMs,
                     qPrintable(QString::number(i)));
        QVERIFY(r.waitingTicks > 0); // the late states came by the pacing's tick
        const Shown last = r.shown.back();
        QVERIFY(!last.running);
        QCOMPARE(last.sent, 40);
        // The status of the send before is cleared as this one starts.
        QCOMPARE(r.statuses.front(), std::string());
    }

    // Each library file loaded steps the gauge, and each step repaints it at once: in a send it
    // follows at the progress's pace, and ends exact. Outside a send it follows every step.
    void theLibraryGaugeFollowsAtThePaceInASend() {
        Runner r;
        std::string text;
        for (int i = 0; i < 20; ++i) {
            r.dir.Write("l" + std::to_string(i) + ".lib", ": d" + std::to_string(i) + " 1 ;\r\n");
            text += "// #library \"l" + std::to_string(i) + ".lib\"\r\n" + std::to_string(i) + " .\r\n";
        }
        r.file = r.dir.Write("main.fth", text);
        QVERIFY(r.runner->SendTextFile(false));
        r.Settle();
        QCOMPARE(r.f.library.IndexCount(), 20);
        QVERIFY2(!r.gauge.empty() && r.gauge.size() < 20, qPrintable(QString::number(r.gauge.size())));
        for (std::size_t i = 1; i + 1 < r.gauge.size(); ++i)
            QVERIFY(r.gauge[i].first - r.gauge[i - 1].first >= SendRunner::ProgressShowMs);
        QCOMPARE(r.gauge.back().second, 20);

        r.gauge.clear();
        r.runner->SetLibraryGauge(3);
        r.runner->SetLibraryGauge(4);
        QCOMPARE(r.gauge.size(), std::size_t{2});
        QCOMPARE(r.gauge.back().second, 4);
    }

    void theMessagesWaitForThePaceAndAllAreInAtTheEnd() {
        Runner r;
        r.answerMs = 10;
        r.debug = true;
        r.File(5);
        QVERIFY(r.runner->SendTextFile(false));
        // The first line's message shows at once; the next ones wait for the pace.
        r.f.pump.ProcessOnce();
        QVERIFY(r.pane.Holding());
        r.Settle();
        QVERIFY(!r.pane.Holding());
        QCOMPARE(r.pane.HeldCount(), std::size_t{0});
        const QString text = r.edit.toPlainText();
        QVERIFY2(text.contains("Sending Line[4] 4 .") && text.contains("Processing complete"),
                 qPrintable(text));
    }

    void oneSendAtATimeAndAFailureNamesItsLine() {
        Runner r;
        r.answerMs = 500;
        QVERIFY(r.runner->Start(EngineJob({"1 ."})));
        bool secondRan = false;
        QVERIFY(!r.runner->Start([&](SendContext& ctx, SessionCore& io) {
            secondRan = true;
            return EngineJob({"2 ."})(ctx, io);
        }));
        QCOMPARE(r.f.dialogs.messages, std::vector<std::string>{"A send is already running"});
        r.Settle();
        QVERIFY(!secondRan);
        QCOMPARE(r.f.link.written, std::string("1 .\r;ss\r"));

        // A line the port's queue cannot take ends the send where it stood.
        r.File(1, std::string(40, 'x') + "\r\n3 .\r\n");
        r.f.link.queueLimit = 20;
        r.f.link.written.clear();
        QVERIFY(r.runner->SendTextFile(false));
        r.Settle();
        QVERIFY(r.f.link.written.find("3 .") == std::string::npos);
        const QString text = r.edit.toPlainText();
        QVERIFY2(text.contains(QString::fromStdString(r.file) + ":2: "), qPrintable(text));
        QVERIFY(!r.f.send.Running);
    }

    void aWindowClosedDuringASendClosesOnceItIsOver() {
        Runner r;
        QVERIFY(!r.runner->CloseDuringSend()); // nothing runs: the window just closes
        QCOMPARE(r.closes, 0);

        r.board.rule = [](const std::string&) -> std::optional<std::string> { return std::string(); };
        QVERIFY(r.runner->Start(EngineJob({"1 .", "2 ."})));
        r.f.pump.ProcessOnce();
        QVERIFY(r.runner->Running()); // the board never answers
        QVERIFY(r.runner->CloseDuringSend());
        r.Settle();
        QVERIFY(!r.runner->Running());
        QCOMPARE(r.closes, 1);
        QVERIFY(!r.runningAtClose);
        QCOMPARE(r.f.link.written.substr(0, 4), std::string("1 .\r")); // "2 ." never went
        QVERIFY(r.f.link.written.find("2 .") == std::string::npos);

        // The next send is no close.
        r.board.rule = nullptr;
        QVERIFY(r.runner->Start(EngineJob({"3 ."})));
        r.Settle();
        QCOMPARE(r.closes, 1);
    }

    void withoutTransferSettingsNothingStarts() {
        Runner r;
        r.runner->SetTransfer(nullptr);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, r.runner->Start(EngineJob({"1 ."})));
        QVERIFY(r.f.link.written.empty());
        QVERIFY(!r.f.send.Running);
    }
};

QTEST_MAIN(SendRunnerTest)
#include "SendRunner_qtest.moc"
