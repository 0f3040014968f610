// What the terminal window keeps of a session and the habits of terminal users: the session
// log and time prefixes, the scrollback, copy, typed-line history, find, the port remembered by
// name, the reply time-out, and what Reset and Break say they did.
#include "platform/IniFile.h"
#include "support/FileBytes.h"
#include "support/Paints.h"
#include "support/ScriptedBoard.h"
#include "support/SendJobs.h"
#include "support/TestProgram.h"
#include "terminal/ui/TermDialogs.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermScreen.h"
#include "transfer/SendEngine.h"
#include "transfer/ui/TransferWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {

std::vector<PortEntry> Ports() {
    return {{"COM1", "/dev/ttyS0"},
            {"COM2", "/dev/ttyUSB0", 2, "/dev/ttyUSB0", "/dev/serial/by-id/usb-Board-if00"},
            {"COM3", "/dev/ttyACM0"}};
}

void Connect(TestProgram& t, const char* port = "COM1") {
    TfrmTerm& w = t.term();
    w.cboPort->setCurrentIndex(w.cboPort->findText(port));
    emit w.cboPort->activated(w.cboPort->currentIndex());
    w.cboStopBits->setCurrentIndex(2);
    w.spdConnect->click();
}

// Runs the receive events queued, without letting time pass, and shows what they brought.
void Deliver(TestProgram& t) {
    for (int i = 0; i < 10; ++i)
        t.pump.ProcessOnce();
    t.term().FlushTerm();
}

// The window shown and active: its shortcuts work and the focus is real.
void ShowActive(TfrmTerm& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// How much of a match's place in the pane shows the find bar's mark (0 when not in view).
double MarkedShare(TfrmTerm& w, const QTextCursor& match) {
    QTextCursor from(match), to(match);
    from.setPosition(match.selectionStart());
    to.setPosition(match.selectionEnd());
    const QRect start = w.mmoTerm->cursorRect(from), end = w.mmoTerm->cursorRect(to);
    const QRect place(start.left() + 1, start.top(), end.left() - start.left() - 1, start.height());
    const QImage shot = w.mmoTerm->viewport()->grab().toImage();
    if (!shot.rect().contains(place)) return 0;
    int marked = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            marked += QColor(shot.pixel(x, y)) == w.findBar->MarkColour();
    return double(marked) / (place.width() * place.height());
}

QTextCursor Match(QTextDocument* doc, const QString& text, int nth) {
    QTextCursor c = doc->find(text, 0);
    while (nth-- > 0)
        c = doc->find(text, c);
    return c;
}

int FoundInDocument(QTextDocument* doc, const QString& text) {
    int found = 0;
    for (QTextCursor c = doc->find(text, 0); !c.isNull(); c = doc->find(text, c))
        ++found;
    return found;
}

// The window shown, connected to COM1 and keeping the last 1000 lines.
void ConnectedWithScrollbackOf1000(TestProgram& t) {
    TfrmTerm& w = t.term();
    ShowActive(w);
    Connect(t);
    w.pickScrollback = [](int) { return std::optional<int>(1000); };
    w.Scrollback1Click();
}

constexpr std::int64_t Noon = 12 * 3600 * 1000;

} // namespace

class TermSessionTest : public QObject {
    Q_OBJECT
private slots:
    // The log folder is made by the first log: before it exists, the chooser must not fall back
    // to the working folder and put the suggested name there. It runs first: a terminal window
    // closed in a later case ends the program's event loops, the chooser's too.
    void theLogChooserStartsInTheLogFolderBeforeItExists() {
        QTemporaryDir dir;
        const std::string suggested = dir.path().toStdString() + "/logs/kelpoterm-20260101-120000.log";
        QString shown;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* chooser = qobject_cast<QFileDialog*>(top); chooser && chooser->isVisible()) {
                    answer.stop();
                    shown = chooser->directory().absolutePath();
                    QMetaObject::invokeMethod(chooser, "accept");
                }
        });
        answer.start();
        const std::optional<std::string> chosen = DefaultPickLogFile(nullptr, suggested);
        QCOMPARE(shown, dir.path() + "/logs");
        QCOMPARE(chosen.value_or(""), suggested);
    }

    void theSessionLogHoldsBothDirectionsLineByLine() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        w.Settings().ApplyOnce();
        std::int64_t now = Noon;
        w.timeOfDay = [&] { return now; };
        const std::string path = t.bench.settingsFolder + "mine.log";
        std::string suggested;
        w.pickLogFile = [&](const std::string& s) {
            suggested = s;
            return std::optional<std::string>(path);
        };
        w.actLogSession->trigger();
        QVERIFY(w.actLogSession->isChecked());
        QVERIFY2(suggested.rfind(t.bench.settingsFolder + "logs/kelpoterm-", 0) == 0, suggested.c_str());
        QVERIFY(w.rtMessages->toPlainText().contains(QString::fromStdString("Session log: " + path)));
        Connect(t);
        w.show();
        QTest::keyClicks(w.mmoTerm, "2 3 + .");
        now += 40;
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        t.serial.Receive("2 3 + . 5  ok\x06\r");
        Deliver(t);
        now += 10;
        t.serial.Receive("\n");
        Deliver(t);
        // Lines a send writes go in too.
        QVERIFY(t.SendAndWait([](SendContext& ctx, SessionCore&) -> Task<std::optional<SendResult>> {
            ctx.com.writeToCom("words\r");
            co_return std::nullopt;
        }));
        QCOMPARE(ReadBytes(path), std::string("12:00:00.000 > 2 3 + .\n"
                                              "12:00:00.040 < 2 3 + . 5  ok<ACK>\n"
                                              "12:00:00.050 > words\n"));
        w.actLogSession->trigger(); // unticked: closed
        QVERIFY(!w.SessionLogging().IsOpen());

        // Kept for the next start, which appends to the same file.
        w.close();
        TestProgram again(Ports(), {{"KelpoTED.ini", ReadBytes(t.bench.SettingsPath("KelpoTED.ini"))}});
        QVERIFY(!again.term().SessionLogging().IsOpen());
    }

    // A log that stops by itself (its limit, a full disk) says so once in the message pane and
    // its tick goes; the board's text still reaches the pane.
    void aLogThatStopsByItselfIsToldOnceAndUnticked() {
        for (const bool full : {false, true}) {
            TestProgram t(Ports());
            TfrmTerm& w = t.term();
            w.Settings().ApplyOnce();
            w.options.LogLimit = 300;
            const std::string path = full ? "/dev/full" : t.bench.settingsFolder + "flood.log";
            w.pickLogFile = [&](const std::string&) { return std::optional<std::string>(path); };
            w.actLogSession->trigger();
            QVERIFY(w.SessionLogging().IsOpen());
            Connect(t);
            for (int i = 0; i < 30; ++i) {
                t.serial.Receive("flood " + std::to_string(i) + "\r\n");
                Deliver(t);
            }
            QVERIFY(!w.SessionLogging().IsOpen());
            QVERIFY(!w.actLogSession->isChecked());
            const QString messages = w.rtMessages->toPlainText();
            const QString told = full ? "Session log stopped: cannot write /dev/full"
                                      : "Session log stopped: " + QString::fromStdString(path) +
                                            " has reached its size limit of 300 bytes";
            QCOMPARE(messages.count(told), 1);
            QCOMPARE(messages.count("Session log stopped"), 1);
            w.FlushTerm();
            QVERIFY(w.TermText().ends_with("flood 29\n"));
        }
    }

    void timestampsPrefixThePaneLinesWhenTicked() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        w.Settings().ApplyOnce();
        w.timeOfDay = [] { return Noon + 1234; };
        w.showText("before\r\n");
        w.actTimestamps->trigger();
        w.FormActivate(); // moves the caret only: no prefix on the empty line
        w.showText("one\r\ntwo");
        w.FlushTerm();
        QCOMPARE(w.TermText(), std::string("before\n12:00:01.234 one\n12:00:01.234 two"));
    }

    void theScrollbackKeepsTheNewestLinesAndNamesTheLog() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        w.pickScrollback = [](int current) {
            if (current != ScrollbackDefault) throw std::logic_error("not the default");
            return std::optional<int>(1000);
        };
        w.actScrollback->trigger();
        QTextDocument* doc = w.mmoTerm->document();
        auto feed = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                w.showText("line " + std::to_string(i) + "\r\n");
            w.FlushTerm();
        };
        feed(0, 1040); // within a block of the limit: nothing goes
        QCOMPARE(doc->firstBlock().text(), QString("line 0"));
        feed(1040, 1060);
        QCOMPARE(doc->blockCount(), 1000); // back to the limit, the newest kept
        QCOMPARE(doc->lastBlock().previous().text(), QString("line 1059"));
        QVERIFY(w.TermText().ends_with("line 1059\n"));

        w.pickLogFile = [&](const std::string&) {
            return std::optional<std::string>(t.bench.settingsFolder + "s.log");
        };
        w.actLogSession->trigger();
        feed(1060, 1200);
        QCOMPARE(doc->firstBlock().text(), TermScreen::TrimNote);
        // The note, then the lines kept up to the last (the empty one after it is a line too).
        QCOMPARE(doc->firstBlock().next().text(), QString("line %1").arg(1200 - (doc->blockCount() - 2)));
        feed(1200, 1300); // the note stays the one first line
        QCOMPARE(doc->firstBlock().text(), TermScreen::TrimNote);
        QVERIFY(doc->firstBlock().next().text() != TermScreen::TrimNote);
        QVERIFY(doc->blockCount() <= 1001 + 50);
        QVERIFY(w.TermText().ends_with("line 1299\n"));
        // A flood of more than the pane keeps, all waiting at once: the pane is replaced by the
        // newest lines, still under the note.
        std::string flood;
        for (int i = 1300; i < 4300; ++i)
            flood += "line " + std::to_string(i) + "\r\n";
        w.showText(flood);
        w.FlushTerm();
        QCOMPARE(doc->firstBlock().text(), TermScreen::TrimNote);
        QVERIFY(doc->blockCount() <= 1001 + 100);
        QVERIFY(w.TermText().ends_with("line 4299\n"));
    }

    // Output coming faster than the pane shows it: the waiting lines alone fill the scrollback,
    // so the oldest of them are left out. The pane keeps the lines it has, for a user reading
    // them, says where lines are missing, and takes the newest piece by piece.
    void aFloodTooFastToShowLeavesThePaneItsLinesAndMarksTheGap() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pickScrollback = [](int) { return std::optional<int>(1000); };
        w.actScrollback->trigger();
        QTextDocument* doc = w.mmoTerm->document();
        std::string before;
        for (int i = 0; i < 900; ++i)
            before += "old " + std::to_string(i) + "\r\n";
        w.showText(before);
        w.FlushTerm();
        SettleEvents();
        QScrollBar* bar = w.mmoTerm->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderPageStepSub); // the user reads back
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        SettleEvents();
        const QString top = w.mmoTerm->cursorForPosition(QPoint(0, 0)).block().text();
        std::string flood;
        for (int i = 0; i < 3000; ++i)
            flood += "new " + std::to_string(i) + "\r\n";
        w.showText(flood);
        w.FlushTerm(500); // a piece of what waits, as a tick of a flood takes it
        SettleEvents();
        QCOMPARE(w.mmoTerm->cursorForPosition(QPoint(0, 0)).block().text(), top);
        QCOMPARE(doc->findBlockByNumber(900).text(), TermScreen::GapNote);
        QCOMPARE(doc->findBlockByNumber(901).text(), QString("new 2000")); // the newest 1000 wait
        w.FlushTerm();
        SettleEvents();
        QVERIFY(w.TermText().ends_with("new 2999\n"));
        QVERIFY(doc->blockCount() <= 1001 + 50);
    }

    // A board that prints without ever ending the line (a runaway loop of `.`) is held to the
    // characters of the scrollback's lines, not let fill memory in parts of one endless line.
    void anEndlessLineIsHeldToTheScrollbacksCharacters() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        w.pickScrollback = [](int) { return std::optional<int>(1000); };
        w.actScrollback->trigger();
        const std::size_t most = ScrollbackCharacters(1000) + ScrollbackBlock(ScrollbackCharacters(1000));
        std::string sent;
        for (int i = 0; i < 60000; ++i) {
            const std::string number = std::to_string(i) + " ";
            sent += number;
            w.showText(number);
            if (i % 500 == 0) w.FlushTerm();
        }
        w.FlushTerm();
        const std::string kept = w.TermText();
        QVERIFY2(kept.size() <= most, std::to_string(kept.size()).c_str());
        QVERIFY(kept.size() >= ScrollbackCharacters(1000) - TermScreen::ParagraphCap);
        QVERIFY(sent.ends_with(kept)); // the newest characters, none lost inside what is kept
        QVERIFY(static_cast<std::size_t>(w.mmoTerm->document()->characterCount()) <= most + 200);
    }

    // Ctrl+C interrupts the board's word; Ctrl+Shift+C copies, without the handshake marks.
    void copyIsCtrlShiftCAndCarriesNoMarks() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Connect(t);
        t.serial.Receive("1 2 +\x06 foo\x05\r\n");
        Deliver(t);
        t.serial.written.clear();
        w.mmoTerm->selectAll();
        QApplication::clipboard()->clear();
        QTest::keyClick(w.mmoTerm, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(t.serial.written, std::string("\x03"));
        QVERIFY(QApplication::clipboard()->text().isEmpty());
        w.mmoTerm->selectAll();
        QTest::keyClick(w.mmoTerm, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("1 2 + foo\n"));
        QCOMPARE(t.serial.written, std::string("\x03"));
        // The pane's menu tells the same.
        QMenu* menu = w.TermContextMenu(QPoint(2, 2));
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        delete menu;
        QVERIFY2(captions.contains("&Copy\tCtrl+Shift+C"), qPrintable(captions.join("|")));
        QVERIFY(captions.contains("&Find..."));
    }

    void ctrlUpPutsTypedLinesAtThePromptAndTheyAreKeptBetweenRuns() {
        std::string settings;
        {
            TestProgram t(Ports());
            TfrmTerm& w = t.term();
            w.Settings().ApplyOnce();
            w.show();
            Connect(t);
            for (const char* line : {"1 2 3 .s", "words"}) {
                QTest::keyClicks(w.mmoTerm, line);
                QTest::keyClick(w.mmoTerm, Qt::Key_Return);
            }
            QTest::keyClicks(w.mmoTerm, "se");
            t.serial.written.clear();
            QTest::keyClick(w.mmoTerm, Qt::Key_Up, Qt::ControlModifier);
            // What was typed is rubbed out at the board's prompt, the line put in its place.
            QCOMPARE(t.serial.written, std::string("\b\bwords"));
            QVERIFY(!w.Typing().LineEditMode);
            QTest::keyClick(w.mmoTerm, Qt::Key_Up, Qt::ControlModifier);
            QCOMPARE(t.serial.written, std::string("\b\bwords\b\b\b\b\b1 2 3 .s"));
            t.serial.written.clear();
            QTest::keyClick(w.mmoTerm, Qt::Key_Up, Qt::ControlModifier); // nothing older
            QTest::keyClick(w.mmoTerm, Qt::Key_Down, Qt::ControlModifier);
            QCOMPARE(t.serial.written, std::string(8, '\b') + "words");
            QTest::keyClick(w.mmoTerm, Qt::Key_Backspace);
            QTest::keyClick(w.mmoTerm, Qt::Key_Return); // edited and sent: "word"
            QCOMPARE(w.Typing().history.Lines().back(), std::string("word"));
            w.close();
            settings = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
            QCOMPARE(ReadBytes(t.bench.SettingsPath("KelpoHistory.txt")),
                     std::string("1 2 3 .s\nwords\nword\n"));
        }
    }

    void theFindBarFindsHighlightsAndKeepsItsKeys() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Connect(t);
        t.serial.Receive(
            "T{ 1 1 + -> 2 }T ok\r\nINCORRECT RESULT: T{ 1 1 + -> 3 }T\r\nok\r\nincorrect again\r\n");
        Deliver(t);
        t.serial.written.clear();
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.findBar->isVisible());
        QTRY_VERIFY(w.findBar->txtFind->hasFocus());
        QTest::keyClicks(w.findBar->txtFind, "incorrect");
        QCOMPARE(w.findBar->MatchCount(), 2);
        QTextDocument* doc = w.mmoTerm->document();
        QVERIFY(MarkedShare(w, Match(doc, "incorrect", 0)) > 0.3); // the other match
        QCOMPARE(MarkedShare(w, Match(doc, "ok", 0)), 0.0);
        // Typed, the text is looked for up from the end of the view: the newest match first.
        const int first = w.mmoTerm->textCursor().selectionStart();
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("incorrect"));
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return); // round the end
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("INCORRECT"));
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return);
        QCOMPARE(w.mmoTerm->textCursor().selectionStart(), first);
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("INCORRECT"));
        // New output leaves the match where the user is looking.
        t.serial.Receive("more\r\n");
        Deliver(t);
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("INCORRECT"));
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Escape);
        QVERIFY(!w.findBar->isVisible());
        QCOMPARE(MarkedShare(w, Match(doc, "incorrect", 1)), 0.0);
        QCOMPARE(t.serial.written, std::string()); // not one key reached the board
        QTRY_VERIFY(w.mmoTerm->hasFocus());
    }

    // With the bar open the pane follows new output as it does with the bar closed, until a search
    // takes the view away from the end; a text changed to one found nowhere leaves the view where
    // the search put it, and scrolling back down follows again.
    void theFindBarLeavesThePaneFollowingUntilASearchMovesTheView() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ConnectedWithScrollbackOf1000(t);
        int next = 0;
        auto arrive = [&](int lines) {
            std::string text;
            for (int i = 0; i < lines; ++i, ++next)
                text += (next == 20 ? "marker " : "line ") + std::to_string(next) + "\r\n";
            t.serial.Receive(text);
            Deliver(t);
        };
        QScrollBar* bar = w.mmoTerm->verticalScrollBar();
        auto topLine = [&] { return w.mmoTerm->cursorForPosition(QPoint(0, 0)).block().text(); };
        auto showsTheEnd = [&] {
            return w.mmoTerm->textCursor().atEnd() &&
                   w.mmoTerm->viewport()->rect().contains(w.mmoTerm->cursorRect());
        };
        arrive(200);
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(w.findBar->txtFind, "zq");
        QCOMPARE(w.findBar->lblMatches->text(), QString("0 matches"));
        arrive(50);
        QVERIFY(showsTheEnd());

        w.findBar->txtFind->selectAll();
        QTest::keyClicks(w.findBar->txtFind, "mark"); // the line near the top
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("mark"));
        const QString shown = topLine();
        arrive(50);
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("mark"));
        QCOMPARE(topLine(), shown);
        QTest::keyClicks(w.findBar->txtFind, "x"); // found nowhere: no match shown, the view stays
        QVERIFY(!w.mmoTerm->textCursor().hasSelection());
        arrive(50);
        QCOMPARE(topLine(), shown);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        arrive(50);
        QVERIFY(showsTheEnd());
        QVERIFY(w.findBar->isVisible());
    }

    // With a full scrollback the matches in view are marked wherever the search goes, and the
    // count follows the lines that come and go.
    void theFindBarOnAFullScrollbackMarksWhatIsInViewAndCountsAll() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ConnectedWithScrollbackOf1000(t);
        std::string lines;
        for (int i = 0; i < 1000; ++i)
            lines += "2 3 + . 5  ok " + std::to_string(i) + "\r\n";
        t.serial.Receive(lines);
        Deliver(t);
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(w.findBar->txtFind, "OK");
        QTRY_COMPARE(w.findBar->lblMatches->text(), QString("1000 matches"));
        QTextDocument* doc = w.mmoTerm->document();
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("2 3 + . 5  ok 999"));
        QVERIFY(MarkedShare(w, Match(doc, "ok", 998)) > 0.3);
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return); // round the end
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("2 3 + . 5  ok 0"));
        QVERIFY(w.mmoTerm->viewport()->rect().contains(w.mmoTerm->cursorRect()));
        QVERIFY(MarkedShare(w, Match(doc, "ok", 1)) > 0.3);
        QCOMPARE(MarkedShare(w, Match(doc, "ok", 998)), 0.0);                   // out of view now
        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return, Qt::ShiftModifier); // round the start
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("2 3 + . 5  ok 999"));

        lines.clear();
        for (int i = 1000; i < 1060; ++i)
            lines += (i % 2 ? "none " : "ok ") + std::to_string(i) + "\r\n";
        t.serial.Receive(lines); // the oldest 61 go
        Deliver(t);
        QTRY_COMPARE(w.findBar->lblMatches->text(), QString("969 matches"));
        QCOMPARE(FoundInDocument(doc, "ok"), 969);
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("2 3 + . 5  ok 999"));
    }

    // The oldest lines going while the bar shows a match: the text typed finds the newest match,
    // which they take last; the view holds it where it is, and a match goes only with its line,
    // the first line kept then coming to the top. The label counts what is left.
    void aTrimTakesTheMatchShownOnlyWithItsLine() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ConnectedWithScrollbackOf1000(t);
        int next = 0;
        auto arrive = [&](int lines, const char* word) {
            std::string text;
            for (int i = 0; i < lines; ++i)
                text += word + std::to_string(next++) + "\r\n";
            t.serial.Receive(text);
            Deliver(t);
        };
        QTextDocument* doc = w.mmoTerm->document();
        auto topLine = [&] { return w.mmoTerm->cursorForPosition(QPoint(0, 0)).block().text(); };
        auto countIsTrue = [&] {
            QTRY_VERIFY(!w.findBar->lblMatches->text().contains('+'));
            QCOMPARE(w.findBar->lblMatches->text(), QString("%1 matches").arg(FoundInDocument(doc, "ok")));
        };
        arrive(1000, "ok ");
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(w.findBar->txtFind, "ok");
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("ok 999"));
        const QString shown = topLine();
        arrive(60, "x "); // the oldest 61 go
        QCOMPARE(doc->firstBlock().text(), QString("ok 61"));
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), QString("ok"));
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("ok 999"));
        QCOMPARE(topLine(), shown);
        countIsTrue();

        QTest::keyClick(w.findBar->txtFind, Qt::Key_Return); // round the end to the oldest
        QCOMPARE(w.mmoTerm->textCursor().block().text(), QString("ok 61"));
        arrive(60, "x ");
        QCOMPARE(doc->firstBlock().text(), QString("ok 121"));
        QVERIFY(!w.mmoTerm->textCursor().hasSelection());
        QCOMPARE(topLine(), QString("ok 121"));
        QCOMPARE(w.mmoTerm->verticalScrollBar()->value(), 0);
        countIsTrue();
    }

    // A line longer than the pane holds in one paragraph is searched as the line it is: a match
    // across the break between two of its parts is counted, gone to, marked and copied whole.
    void aMatchAcrossThePartsOfALongLineIsFoundCountedAndMarked() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Connect(t);
        std::string line;
        while (line.size() < 6000)
            line += "0123456789"; // no spaces: the rows break anywhere, the parts too
        t.serial.Receive(line + "\r\n");
        Deliver(t);
        QTextDocument* doc = w.mmoTerm->document();
        int breaks = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            breaks += b.userState() == TermScreen::ContinuedState;
        QVERIFY(breaks >= 5);
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(w.findBar->txtFind, "89012");
        QTRY_COMPARE(w.findBar->lblMatches->text(), QString("599 matches"));
        // On to a match that runs across a break: it is the selection, whole.
        auto across = [&] {
            const QTextCursor c = w.mmoTerm->textCursor();
            return doc->findBlock(c.selectionStart()) != doc->findBlock(c.selectionEnd());
        };
        for (int i = 0; i < 600 && !across(); ++i)
            QTest::keyClick(w.findBar->txtFind, Qt::Key_Return);
        QVERIFY(across());
        const QTextCursor match = w.mmoTerm->textCursor();
        QCOMPARE(TermScreen::SelectedText(match), QString("89012"));
        w.Copy1Click();
        QCOMPARE(QApplication::clipboard()->text(), QString("89012"));
        // Both of its pieces are marked.
        const QTextBlock second = doc->findBlock(match.selectionEnd());
        QTextCursor head(doc), tail(doc);
        head.setPosition(match.selectionStart());
        head.setPosition(second.position() - 1, QTextCursor::KeepAnchor);
        tail.setPosition(second.position());
        tail.setPosition(match.selectionEnd(), QTextCursor::KeepAnchor);
        QTextCursor after(doc);
        after.setPosition(match.selectionEnd());
        w.mmoTerm->setTextCursor(after); // the selection painted over the match no more
        for (const QTextCursor& piece : {head, tail})
            if (piece.hasSelection()) QVERIFY(MarkedShare(w, piece) > 0.3);
    }

    // Output that floods a full scrollback while the bar is open: whenever the label says the
    // count is whole, it is the document's own count.
    void theFindBarsCountStaysTrueWhileAFloodTrimsTheScrollback() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        ConnectedWithScrollbackOf1000(t);
        QTest::keyClick(w.mmoTerm, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(w.findBar->txtFind, "hello");
        QTextDocument* doc = w.mmoTerm->document();
        int next = 0;
        for (const int batch : {1500, 300, 40, 700, 2500, 5, 1200, 90}) {
            std::string lines;
            for (int i = 0; i < batch; ++i, ++next)
                lines += std::to_string(next) + (next % 3 ? " hello world\r\n" : " bye\r\n");
            t.serial.Receive(lines);
            Deliver(t);
            QTRY_VERIFY(!w.findBar->lblMatches->text().contains('+'));
            QCOMPARE(w.findBar->lblMatches->text(), QString("%1 matches").arg(FoundInDocument(doc, "hello")));
        }
    }

    void resetAndBreakSayWhatTheyDid() {
        TestProgram t(Ports());
        TfrmTerm& w = t.term();
        auto lastMessage = [&] { return w.rtMessages->document()->lastBlock().text(); };
        w.Reset1Click();
        QCOMPARE(lastMessage(), QString("No port is open: the board was not reset"));
        w.actSendBreak->trigger();
        QCOMPARE(lastMessage(), QString("No port is open: no break was sent"));
        Connect(t, "COM3");
        w.Reset1Click();
        QCOMPARE(lastMessage(), QString("DTR pulsed 500 ms on COM3"));
        w.actSendBreak->trigger();
        QCOMPARE(lastMessage(), QString("Break sent for 250 ms on COM3"));
        QCOMPARE(t.serial.breaks, std::vector<int>{250});
        t.serial.hasDtr = false;
        t.serial.canBreak = false;
        w.Reset1Click();
        QCOMPARE(lastMessage(), QString("COM3 has no DTR line: the board was not reset"));
        w.actSendBreak->trigger();
        QCOMPARE(lastMessage(), QString("COM3 cannot send a break"));
    }

    // One more adapter or [Ports] entry moves the list; the port the user had stays chosen.
    void thePortIsRememberedByNameThenDevice_data() {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<QString>("keptDevice");
        QTest::newRow("name wins over the position") << "Port=1\r\nPortName=COM3\r\n"
                                                     << "COM3"
                                                     << "COM3"
                                                     << "";
        QTest::newRow("device when the name is gone")
            << "Port=1\r\nPortName=COM9\r\nPortDevice=/dev/serial/by-id/usb-Board-if00\r\n"
            << "COM2"
            << "COM2"
            << "/dev/serial/by-id/usb-Board-if00";
        // Unplugged at start: no other device takes its place, and it is not forgotten.
        QTest::newRow("none, and kept, when neither is listed")
            << "Port=3\r\nPortName=COM9\r\nPortDevice=/dev/ttyUSB7\r\n"
            << "<none>"
            << "COM9"
            << "/dev/ttyUSB7";
        QTest::newRow("the position for a file of an older version") << "Port=3\r\n"
                                                                     << "COM3"
                                                                     << "COM3"
                                                                     << "";
    }
    void thePortIsRememberedByNameThenDevice() {
        QFETCH(QString, entries);
        QFETCH(QString, chosen);
        QFETCH(QString, keptName);
        QFETCH(QString, keptDevice);
        TestProgram t(Ports(), {{"KelpoTED.ini", "[Comms]\r\n" + entries.toStdString()}});
        TfrmTerm& w = t.term();
        w.Settings().ApplyOnce();
        QCOMPARE(w.cboPort->currentText(), chosen);
        QCOMPARE(t.serial.number, chosen.startsWith("COM") ? chosen.mid(3).toInt() : 0);
        w.close();
        const IniFile written = IniFile::Load(t.bench.SettingsPath("KelpoTED.ini"));
        QCOMPARE(QString::fromStdString(written.ReadString("Comms", "PortName", "")), keptName);
        QCOMPARE(written.ReadInteger("Comms", "Port", -1), w.cboPort->currentIndex()); // older versions
        if (!keptDevice.isEmpty())
            QCOMPARE(QString::fromStdString(written.ReadString("Comms", "PortDevice", "")), keptDevice);
    }

    // A reply that takes 1.2 s ends the send with a time-out under the default, not under 1500 ms.
    void theReplyTimeOutIsTheDialogs() {
        for (const char* timeout : {"1000", "1500"}) {
            TestProgram t(Ports());
            t.serial.open = true;
            t.serial.number = 3;
            ScriptedBoard board(t.serial);
            std::unique_ptr<TickTimer> slow = t.clock.CreateTimer(1200);
            slow->OnTick([&] {
                slow->SetEnabled(false);
                t.serial.Receive(" ok\x06");
            });
            board.rule = [&](const std::string& line) -> std::optional<std::string> {
                if (line != "1500 ms") return std::nullopt;
                slow->SetEnabled(true);
                return std::string();
            };
            t.program->frmTransfer->txtReplyTimeout->setText(timeout);
            QVERIFY(t.SendAndWait(EngineJob({"1500 ms", "2 ."})));
            QVERIFY(t.result);
            const SendOutcome outcome = t.result->outcome;
            const bool patient = std::string(timeout) == "1500";
            QCOMPARE(outcome == SendOutcome::TimeOut, !patient);
            const bool nextSent =
                std::find(board.lines.begin(), board.lines.end(), "2 .") != board.lines.end();
            QCOMPARE(nextSent, patient);
        }
    }
};

QTEST_MAIN(TermSessionTest)
#include "TermSession_qtest.moc"
