// The terminal pane's screen: when received text reaches it, how ACK, ENQ and other control
// codes look, and long paragraphs held in parts without changing the text.
#include "support/TestProgram.h"
#include "terminal/ShowText.h"
#include "terminal/ui/TermFindBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <random>

namespace {

void Connect(TestProgram& t) {
    TfrmTerm& w = t.term();
    w.cboPort->setCurrentIndex(w.cboPort->findText("COM1"));
    emit w.cboPort->activated(w.cboPort->currentIndex());
    w.cboStopBits->setCurrentIndex(2);
    w.spdConnect->click();
}

// The pane as showing every piece at once would leave it (line breaks as '\n').
void ShowDirectly(std::string& pane, const std::string& text) {
    ShowTextPlan plan = PlanShowText(text);
    pane.resize(pane.size() - std::min(plan.erase, pane.size()));
    for (char c : plan.insert)
        if (c != '\r') pane += c;
}

// Runs what the fake pump has queued (receive events), without letting time pass.
void Deliver(TestProgram& t) {
    for (int i = 0; i < 10; ++i)
        t.pump.ProcessOnce();
}

std::vector<PortEntry> OnePort() {
    return {{"COM1", "/dev/ttyS0"}};
}

} // namespace

class TermPaneTest : public QObject {
    Q_OBJECT
private slots:
    void firstPieceShowsAtOnceLaterOnesMergeIntoOneUpdate() {
        TestProgram t(OnePort());
        TfrmTerm& w = t.term();
        int changes = 0;
        connect(w.mmoTerm->document(), &QTextDocument::contentsChange, [&] { ++changes; });
        t.serial.Receive("1 . 1  ok\r\n");
        t.pump.ProcessOnce();
        QCOMPARE(w.TermText(), std::string("1 . 1  ok\n"));
        QCOMPARE(changes, 1);

        for (const char* piece : {"2 .", " 2  ok\r\n", "3 .", " 3  ok\r\n"})
            t.serial.Receive(piece);
        for (int i = 0; i < 4; ++i)
            t.pump.ProcessOnce(); // the four receive events, no time passing
        QCOMPARE(w.TermText(), std::string("1 . 1  ok\n"));
        QVERIFY(w.TermFlushTimer->Enabled());
        std::int64_t before = t.clock.NowMs();
        t.pump.ProcessOnce(); // the flush timer's tick
        QCOMPARE(t.clock.NowMs() - before, std::int64_t(TfrmTerm::TermFlushMs));
        QCOMPARE(w.TermText(), std::string("1 . 1  ok\n2 . 2  ok\n3 . 3  ok\n"));
        QCOMPARE(changes, 2);

        t.pump.ProcessOnce(); // a tick with nothing waiting stops the timer
        QVERIFY(!w.TermFlushTimer->Enabled());
        t.serial.Receive("4");
        t.pump.ProcessOnce();
        QCOMPARE(w.TermText().back(), '4'); // after the quiet spell, at once again
    }

    void whileASendWaitsThePaneIsUpdatedLessOften() {
        TestProgram t(OnePort());
        TfrmTerm& w = t.term();
        int changes = 0;
        connect(w.mmoTerm->document(), &QTextDocument::contentsChange, [&] { ++changes; });
        t.bench.send.Running = true;
        // A board answering a line every 50 ms for a second, the send waiting in between.
        std::string expected;
        for (int line = 0; line < 20; ++line) {
            const std::string answer = std::to_string(line) + " ok\r\n";
            expected += std::to_string(line) + " ok\n";
            t.serial.Receive(answer);
            t.pump.ProcessOnce();                   // the receive event
            t.clock.RunUntil(t.clock.NowMs() + 50); // the send waits for the next answer
            QVERIFY(!w.TermFlushTimer->Enabled());  // only the slow timer wakes the program
        }
        for (int i = 0; i < 10 && w.FlushTimersRunning(); ++i)
            t.pump.ProcessOnce(); // the ticks that bring the rest
        QCOMPARE(w.TermText(), expected);
        QVERIFY2(changes <= 1 + 1000 / TfrmTerm::SendFlushMs + 1, qPrintable(QString::number(changes)));

        // No send: the first piece after a quiet spell is shown at once again.
        t.bench.send.Running = false;
        t.clock.SleepMs(1000);
        t.serial.Receive("x");
        t.pump.ProcessOnce();
        QCOMPARE(w.TermText().back(), 'x');
    }

    void theEchoOfATypedKeyDoesNotWaitForTheInterval() {
        TestProgram t(OnePort());
        TfrmTerm& w = t.term();
        Connect(t);
        t.serial.Receive("busy ");
        t.pump.ProcessOnce();
        t.serial.Receive("board ");
        t.pump.ProcessOnce();
        QVERIFY(w.TermFlushTimer->Enabled()); // the board talks: updates are merged
        QTest::keyClick(w.mmoTerm, 'k');
        QCOMPARE(t.serial.written, std::string("k"));
        t.serial.Receive("k");
        t.pump.ProcessOnce(); // the transmitter-empty event of the key's write
        t.pump.ProcessOnce(); // the echo, with no time passing
        QCOMPARE(QString::fromStdString(w.TermText()), QString("busy board k"));
    }

    void noTimerOfOursRunsWhileConnectedAndIdle() {
        TestProgram t(OnePort());
        TfrmTerm& w = t.term();
        Connect(t);
        QVERIFY(t.serial.open);
        t.serial.Receive("a");
        t.serial.Receive("b");
        Deliver(t);
        QVERIFY(!w.Port().WriteTimer().Enabled());
        QVERIFY(!w.FlushTimersRunning());
        QVERIFY(!t.clock.AdvanceToNextTimer()); // nothing left that could wake the program

        // The write timer watches a write until the transmitter-empty event, and only then.
        w.Com().writeToCom("1 .");
        QVERIFY(w.Port().WriteTimer().Enabled());
        t.pump.ProcessOnce();
        QVERIFY(!w.Port().WriteTimer().Enabled());
    }

    void ackAndEnqShowAsMarksOfOneCharacterEach() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.resize(600, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.clock.SleepMs(1000); // a quiet spell after the activation's update
        t.serial.Receive("3 sq .\r9 \r\n\x06oops\r\n\x05");
        t.pump.ProcessOnce();
        QCOMPARE(QString::fromLatin1(w.TermText()), QString("3 sq .\n9 \n\x06oops\n\x05"));
        QCOMPARE(w.TermRowCount(), 4);
        QCOMPARE(w.TermRow(2), std::string("\x06oops"));
        QCOMPARE(w.TermRow(3), std::string("\x05"));
        // Each code is one character of the pane, drawn as a tick or a cross rather than a box.
        QTextDocument* doc = w.mmoTerm->document();
        QCOMPARE(static_cast<std::size_t>(doc->characterCount() - 1), w.TermText().size());
        QTextBlock ack = doc->findBlockByNumber(2), enq = doc->findBlockByNumber(3);
        QCOMPARE(ack.text(), QString::fromUtf16(u"\u2713oops"));
        QCOMPARE(enq.text(), QString::fromUtf16(u"\u2717"));
        // Coloured quietly: green and red, part of the way to the background.
        QCoreApplication::processEvents();
        auto colourOf = [](const QTextBlock& b) {
            for (const QTextLayout::FormatRange& r : b.layout()->formats())
                if (r.start == 0 && r.length == 1) return r.format.foreground().color();
            return QColor();
        };
        QColor tick = colourOf(ack), cross = colourOf(enq);
        QVERIFY(tick.isValid() && cross.isValid());
        QVERIFY(tick.green() > tick.red() && tick != QColor(0, 128, 0));
        QVERIFY(cross.red() > cross.green() && cross != QColor(255, 0, 0));
        QVERIFY(colourOf(doc->findBlockByNumber(0)) == QColor()); // the board's text is left alone
        // A backspace from the board takes a mark away like any other character.
        t.serial.Receive("\b!");
        Deliver(t);
        t.pump.ProcessOnce();
        QCOMPARE(w.TermText(), std::string("3 sq .\n9 \n\x06oops\n!"));
    }

    // Junk from the board (a wrong baud rate, a binary dump) must be seen: the control codes the
    // pane does not act on stay in its text as they came and each shows as a box a letter wide.
    void otherControlCodesStayInTheTextAndShowAsBoxes() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.resize(600, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.clock.SleepMs(1000);
        const std::string junk = std::string("\x01\x02\x1b\x07\x0b\x1f\x7f\x85\x9b") + '\0';
        t.serial.Receive("A" + junk + "B\r\n\x06");
        t.pump.ProcessOnce();
        QCOMPARE(w.TermText(), "A" + junk + "B\n\x06");
        QCOMPARE(w.TermRow(0), "A" + junk + "B");
        QCoreApplication::processEvents();

        const QTextBlock row = w.mmoTerm->document()->firstBlock();
        const QTextLine line = row.layout()->lineAt(0);
        const int from = 1, to = from + static_cast<int>(junk.size()); // the codes, between A and B
        const qreal letter = QFontMetricsF(w.mmoTerm->font()).horizontalAdvance('A');
        QVERIFY(letter > 0);
        QCOMPARE(qRound((line.cursorToX(to) - line.cursorToX(from)) / letter), static_cast<int>(junk.size()));
        // Drawn, not only spaced: ink in every code's cell.
        QImage drawn(qCeil(line.naturalTextWidth()) + 2, qCeil(line.height()) + 2, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        row.layout()->draw(&painter, QPointF(0, -line.y()));
        painter.end();
        for (int i = from; i < to; ++i) {
            int ink = 0;
            for (int x = qCeil(line.cursorToX(i)); x < qFloor(line.cursorToX(i + 1)); ++x)
                for (int y = 0; y < drawn.height(); ++y)
                    ink += qGray(drawn.pixel(x, y)) < 128;
            QVERIFY2(ink > 0, qPrintable(QString("code %1 not drawn").arg(i)));
        }
        // The pane keeps its rule for the rest of the text.
        QVERIFY(w.mmoTerm->font().styleStrategy() & QFont::PreferNoShaping);
    }

    void longParagraphsAreLaidOutInPartsWithTheTextUnchanged() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QTextDocument* doc = w.mmoTerm->document();
        std::mt19937 rng(11);
        const char alphabet[] = "abcdefgh  \x06\r\n\b";
        std::string direct;
        std::size_t longestBlock = 0;
        for (int piece = 0; piece < 400; ++piece) {
            // Mostly long runs without line ends, sometimes backspaces reaching across parts.
            std::size_t size = rng() % 5 == 0 ? rng() % 3000 : rng() % 40;
            std::string text;
            for (std::size_t k = 0; k < size; ++k) {
                char c = alphabet[rng() % (sizeof alphabet - 1)];
                if ((c == '\r' || c == '\n') && rng() % 8) c = 'x';
                text += c;
            }
            if (rng() % 10 == 0) text += std::string(rng() % 1200, '\b');
            ShowDirectly(direct, text);
            w.showText(text);
            if (rng() % 3 == 0) w.FlushTerm();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                longestBlock = std::max(longestBlock, static_cast<std::size_t>(b.length() - 1));
            if (rng() % 25 == 0) {
                w.FlushTerm();
                QCOMPARE(w.TermText(), direct);
            }
        }
        w.FlushTerm();
        QCOMPARE(w.TermText(), direct);
        QVERIFY(longestBlock <= static_cast<std::size_t>(TermScreen::ParagraphCap));
        QVERIFY(doc->blockCount() > 10);
    }

    // Shaped glyphs cost tens of bytes a character: only the paragraphs in view keep theirs,
    // however much scrolled by, and what scrolls back into view is laid out and shown again.
    void onlyTheParagraphsInViewKeepTheirGlyphs() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTextDocument* doc = w.mmoTerm->document();
        const std::string numbers = [] {
            std::string s;
            for (int i = 0; s.size() < 200000; ++i)
                s += std::to_string(i) + " ";
            return s;
        }();
        for (std::size_t at = 0; at < numbers.size(); at += 700) {
            w.showText(numbers.substr(at, 700) + (at % 7000 == 0 ? "\r\n" : ""));
            w.FlushTerm();
            QCoreApplication::processEvents(); // painted as it arrives
        }
        QVERIFY(doc->blockCount() > 150);
        auto keeping = [doc] {
            int n = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                n += b.layout()->cacheEnabled() ? 1 : 0;
            return n;
        };
        const int shown = w.mmoTerm->cursorForPosition({0, w.mmoTerm->viewport()->height()}).blockNumber() -
                          w.mmoTerm->cursorForPosition({0, 0}).blockNumber() + 1;
        QVERIFY2(keeping() <= 3 * shown + 2, std::to_string(keeping()).c_str()); // a screenful to spare
        QVERIFY(doc->lastBlock().layout()->cacheEnabled()); // the board's newest text repaints cheaply

        w.mmoTerm->verticalScrollBar()->setValue(0);
        w.mmoTerm->viewport()->repaint();
        QCOMPARE(w.mmoTerm->cursorForPosition({0, 0}).blockNumber(), 0);
        QVERIFY(doc->firstBlock().layout()->lineCount() > 0);
        QCOMPARE(w.TermRow(0).substr(0, 8), std::string("0 1 2 3 "));
    }

    // Held in parts or not, a long line from the board shows the rows the pane gives it whole:
    // no row cut short where one part ends and the next begins.
    void aLongLineShowsTheRowsOfTheWholeLine() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.resize(600, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        std::mt19937 rng(5);
        std::string line;
        while (line.size() < 5000)
            line +=
                std::string(1 + rng() % 9, static_cast<char>('a' + rng() % 26)) + (rng() % 6 ? " " : "  ");
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 700, line.size() - at);
            w.showText(line.substr(at, n));
            w.FlushTerm();
            at += n;
        }
        QVERIFY(w.mmoTerm->document()->blockCount() > 4); // held in parts

        // The same line whole in a pane of the same font, options and width.
        QPlainTextEdit whole;
        whole.setFont(w.mmoTerm->font());
        whole.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        whole.document()->setDocumentMargin(w.mmoTerm->document()->documentMargin());
        whole.document()->setDefaultTextOption(w.mmoTerm->document()->defaultTextOption());
        whole.resize(600, 300);
        whole.show();
        QVERIFY(QTest::qWaitForWindowExposed(&whole));
        whole.resize(whole.width() + w.mmoTerm->viewport()->width() - whole.viewport()->width(), 300);
        QCoreApplication::processEvents();
        QCOMPARE(whole.viewport()->width(), w.mmoTerm->viewport()->width());
        whole.setPlainText(QString::fromLatin1(line));
        QTextBlock b = whole.document()->firstBlock();
        whole.document()->documentLayout()->blockBoundingRect(b);
        QTextLayout* rows = b.layout();
        QVERIFY(rows->lineCount() > 20);
        QCOMPARE(w.TermRowCount(), rows->lineCount());
        for (int i = 0; i < rows->lineCount(); ++i) {
            const QTextLine row = rows->lineAt(i);
            QCOMPARE(w.TermRow(i), line.substr(static_cast<std::size_t>(row.textStart()),
                                               static_cast<std::size_t>(row.textLength())));
        }
    }

    // A copy gives the board's text: the parts of a long paragraph join again.
    void copyLeavesOutTheSoftBreaks() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        std::string line;
        for (int i = 0; line.size() < 2500; ++i)
            line += "word" + std::to_string(i) + (i % 7 ? " " : "-");
        const std::string text = "1 2 +\n" + line + "\nok\n";
        w.showText("1 2 +\r\n" + line + "\r\nok\r\n");
        w.FlushTerm();
        QCOMPARE(w.TermText(), text);
        QTextDocument* doc = w.mmoTerm->document();
        QVERIFY(doc->blockCount() > 5); // the long line is held in parts
        QClipboard* clip = QApplication::clipboard();
        auto selectAll = [&] {
            clip->clear();
            w.mmoTerm->selectAll();
        };
        auto contextCopy = [&] {
            selectAll();
            QMenu* menu = w.TermContextMenu(QPoint(5, 5));
            const QList<QAction*> actions = menu->actions();
            auto copy = std::find_if(actions.begin(), actions.end(),
                                     [](QAction* a) { return a->text().remove('&').startsWith("Copy"); });
            QVERIFY(copy != actions.end());
            (*copy)->trigger();
            delete menu;
        };
        selectAll();
        QTest::keyClick(w.mmoTerm, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clip->text().toStdString(), text);
        selectAll();
        QTest::keyClick(w.mmoTerm, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(clip->text().toStdString(), text);
        contextCopy();
        QCOMPARE(clip->text().toStdString(), text);

        // Across one cut only, from either side of it.
        const QTextBlock first = doc->findBlockByNumber(1), second = first.next();
        QCOMPARE(w.TermText().substr(6, static_cast<std::size_t>(first.length() - 1)),
                 first.text().toStdString());
        for (int before : {0, 3}) {
            QTextCursor c(doc);
            c.setPosition(second.position() - 1 - before);
            c.setPosition(second.position() + 4, QTextCursor::KeepAnchor);
            w.mmoTerm->setTextCursor(c);
            w.mmoTerm->copy();
            const std::size_t at = 6 + static_cast<std::size_t>(first.length() - 1 - before);
            QCOMPARE(clip->text().toStdString(), text.substr(at, static_cast<std::size_t>(before + 4)));
        }
    }

    // Output keeps coming while the user reads back or selects to copy: the view stays on what
    // they look at and the selection stays; back at the bottom, or typing, the pane follows again.
    void readingBackKeepsTheViewWhileOutputArrives() {
        TestProgram t(OnePort());
        TfrmTerm& w = t.term();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Connect(t);
        std::string lines;
        for (int i = 0; i < 300; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        w.showText(lines);
        w.FlushTerm();
        QScrollBar* bar = w.mmoTerm->verticalScrollBar();
        const auto showsTheEnd = [&w] {
            return w.mmoTerm->textCursor().atEnd() &&
                   w.mmoTerm->viewport()->rect().contains(w.mmoTerm->cursorRect());
        };
        QVERIFY(showsTheEnd());
        const auto topLine = [&w] { return w.mmoTerm->cursorForPosition(QPoint(0, 0)).block().text(); };
        const auto arrive = [&](const std::string& text) {
            w.showText(text);
            w.FlushTerm();
            QCoreApplication::processEvents();
        };

        bar->triggerAction(QAbstractSlider::SliderPageStepSub); // the wheel or the bar, as the user does
        const QString reading = topLine();
        QVERIFY(bar->value() < bar->maximum());
        arrive("more 1\r\nmore 2\r\n");
        QCOMPARE(topLine(), reading);

        w.pickScrollback = [](int) { return std::optional<int>(250); }; // the oldest lines go
        w.Scrollback1Click();
        arrive("more 3\r\n");
        QCOMPARE(topLine(), reading);

        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QTextCursor select = w.mmoTerm->textCursor();
        select.movePosition(QTextCursor::Up, QTextCursor::MoveAnchor, 4);
        select.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
        w.mmoTerm->setTextCursor(select);
        const QString selected = w.mmoTerm->textCursor().selectedText();
        arrive("more 4\r\n");
        QCOMPARE(w.mmoTerm->textCursor().selectedText(), selected);

        select.clearSelection();
        w.mmoTerm->setTextCursor(select);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        arrive("more 5\r\n");
        QVERIFY(showsTheEnd());

        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        arrive("more 6\r\n");
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(w.mmoTerm, 'k'); // a key to the board brings the newest output back
        QVERIFY(showsTheEnd());

        // By keyboard alone: Page Up reads back as the bar does, Page Down at the end follows again.
        t.serial.written.clear();
        QTest::keyClick(w.mmoTerm, Qt::Key_PageUp);
        QTest::keyClick(w.mmoTerm, Qt::Key_PageUp);
        const QString paged = topLine();
        QVERIFY(bar->value() < bar->maximum());
        arrive("more 7\r\n");
        QCOMPARE(topLine(), paged);
        QTest::keyClick(w.mmoTerm, Qt::Key_PageDown);
        QTest::keyClick(w.mmoTerm, Qt::Key_PageDown);
        QTest::keyClick(w.mmoTerm, Qt::Key_PageDown);
        arrive("more 8\r\n");
        QVERIFY(showsTheEnd());
        QCOMPARE(t.serial.written, std::string()); // none of them went to the board
    }

    // The oldest lines go while the user reads back (or looks at a match with the find bar open).
    // The lines in view that are kept stay where they were when the trim leaves the top line; when
    // it takes the top line, the first line kept comes to the top, and the scroll bar says so.
    void aTrimWhileReadingBackMovesTheViewOnlyAsFarAsLinesWent() {
        struct Case {
            const char* name;
            bool findBar;
            int topLine;  // the line at the top of the view before the trim
            bool wrapped; // that line is long and the view starts at its second row
        };
        const Case cases[] = {
            {"top kept", false, 300, false},           {"top trimmed", false, 3, false},
            {"top trimmed, wrapped", false, 3, true},  {"find bar, top kept", true, 300, false},
            {"find bar, top trimmed", true, 3, false},
        };
        for (const Case& c : cases) {
            TestProgram t(OnePort());
            TfrmTerm& w = t.term();
            w.resize(600, 500);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            Connect(t);
            w.pickScrollback = [](int) { return std::optional<int>(1000); };
            w.Scrollback1Click();
            const std::string longLine(400, 'w');
            std::string lines;
            for (int i = 0; i < 1000; ++i)
                lines += (c.wrapped && i == c.topLine ? longLine : "line " + std::to_string(i)) + "\r\n";
            w.showText(lines);
            w.FlushTerm();
            QTextDocument* doc = w.mmoTerm->document();
            QScrollBar* bar = w.mmoTerm->verticalScrollBar();
            if (c.findBar) w.findBar->Open();
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            const int topRow = doc->findBlockByNumber(c.topLine).firstLineNumber() + (c.wrapped ? 1 : 0);
            while (bar->value() < topRow)
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCoreApplication::processEvents();
            const auto shown = [&w] { return w.mmoTerm->cursorForPosition(QPoint(0, 0)).block(); };
            const QString before = shown().text();
            QCOMPARE(before,
                     QString::fromStdString(c.wrapped ? longLine : "line " + std::to_string(c.topLine)));

            std::string more;
            for (int i = 1000; i < 1060; ++i)
                more += "line " + std::to_string(i) + "\r\n";
            w.showText(more); // past a block beyond the limit: the oldest 61 go
            w.FlushTerm();
            QCoreApplication::processEvents();
            QCOMPARE(doc->firstBlock().text(), QString("line 61"));
            if (c.topLine > 61) {
                QVERIFY2(shown().text() == before, c.name);
            } else {
                QVERIFY2(shown().text() == QString("line 61"), c.name);
                QVERIFY2(bar->value() == 0, c.name);
            }
            // What the bar says is at the top is what is shown there.
            QVERIFY2(shown().firstLineNumber() == bar->value(), c.name);
        }
    }
};

QTEST_MAIN(TermPaneTest)
#include "TermPane_qtest.moc"
