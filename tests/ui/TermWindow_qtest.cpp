/*
 * Drives the terminal window and its neighbours through a TestProgram built afresh in the tests
 * that need one, then reads back captions, geometry, paint counts and pane contents. Messages go
 * in through MessageLog and MessageLogFocus, and the checks look at the Qt document they leave
 * behind. Qt paints and lays out later than the call that asks for it, so tests that count or
 * measure run the event loop first and reset or install their counters after that. One group needs
 * no program: it feeds the same messages to two bare panes and demands the same result from both.
 */
#include "platform/MessageLog.h"
#include "platform/qt/QtRichPane.h"
#include "support/Paints.h"
#include "support/TestProgram.h"
#include "transfer/SendProgress.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {
// Separators are dropped, so the menu tests pin order and wording but not grouping. The ampersands
// that mark the access keys stay in the text and are compared too.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator()) out << a->text();
    return out;
}

// The caret steps every pane can do, for comparison with a pane's own append.
class StepwisePane : public QtRichPane {
public:
    using QtRichPane::QtRichPane;
    void AppendMessage(const std::string& text, StyleSet style, ColourValue colour,
                       bool withCharBefore) override {
        // The qualified name switches virtual dispatch off and runs the base class's append. An
        // unqualified call would come back to this override and never end.
        RichPane::AppendMessage(text, style, colour, withCharBefore);
    }
};

// Every character's look, line breaks included, as text: two panes that look alike give the same.
template <class Edit> QString EveryLook(const Edit& edit) {
    QString out;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        out += "[block";
        // An empty line has no fragments, so the block's own character format is the one place
        // where its look can be seen. The properties come from a map sorted by key, which keeps
        // the output in the same order for both panes.
        for (auto [key, value] : b.charFormat().properties().asKeyValueRange())
            out += QString(" %1=%2").arg(key).arg(value.toString());
        out += "]";
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text with one format, so the angle brackets also show where
            // the look changes inside a line.
            const QTextFragment f = it.fragment();
            out += "<" + f.text();
            for (auto [key, value] : f.charFormat().properties().asKeyValueRange())
                out += QString(" %1=%2").arg(key).arg(value.toString());
            out += ">";
        }
    }
    return out;
}

// Gives the format of the character at qtPos, counted as Qt does with one position for a line
// break. A cursor reports the character before its position, so it has to stand at qtPos + 1; for
// qtPos 4 it stands at 5 and reports character 4. The position after qtPos must exist in the
// document.
template <class Edit> QTextCharFormat FormatAt(Edit* edit, int qtPos) {
    QTextCursor c(edit->document());
    c.setPosition(qtPos);
    c.setPosition(qtPos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}
} // namespace

class TermWindowTest : public QObject {
    Q_OBJECT
private slots:
    void longMessagesLeaveThePaneAtTheStartsOfItsLines() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.resize(500, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 5; ++i)
            MessageLog("\rLoading library /a/very/long/path/to/a/library/folder/and/file" +
                           std::to_string(i) + std::string(200, 'x') + ".fth",
                       Styles::None, Colours::WindowText, w.Messages());
        QCoreApplication::processEvents();
        // Without a range to scroll in, the checks on the bar's value and paints below would pass
        // whatever the pane did.
        QVERIFY(w.rtMessages->horizontalScrollBar()->maximum() > 0); // the lines are wider than the pane
        QCOMPARE(w.rtMessages->horizontalScrollBar()->value(), 0);
        // Each message takes the caret to the end of a long line and the view back to the line
        // starts: the sideways bar, which ends where it began, is not painted for it.
        SettleEvents();
        PaintCount sideways;
        // Installed once the first five messages have settled, so that their paints are not
        // counted.
        w.rtMessages->horizontalScrollBar()->installEventFilter(&sideways);
        // These lines have 189 characters against 267 in the first five, and come in another style
        // and colour.
        for (int i = 0; i < 3; ++i) {
            MessageLog("\rProcessing File: /a/very/long/path/" + std::string(150, 'y') + ".fth", Styles::Bold,
                       Colours::Green, w.Messages());
            // Settling after each message gives a paint asked for by that message its chance to
            // happen; Qt would otherwise merge several requests into one.
            SettleEvents();
        }
        QCOMPARE(w.rtMessages->horizontalScrollBar()->value(), 0);
        QCOMPARE(sideways.paints, 0);
    }

    // Builds the program and shows nothing, so this is the state before any window has been
    // activated. The word types window is checked for being hidden but not for its title.
    void createsSevenWindowsWithTheirCaptionsAllHidden() {
        TestProgram t;
        Program& p = *t.program;
        QCOMPARE(p.frmTerm->windowTitle(),
                 QString("Kelpo Terminal-3 for KP Forth -- www.kelpo-forth.example"));
        QCOMPARE(p.frmTransfer->windowTitle(), QString("Text Transfer Settings"));
        QCOMPARE(p.AboutBox->windowTitle(), QString("About"));
        QCOMPARE(p.frmLibMan->windowTitle(), QString("Library Manager"));
        QCOMPARE(p.frmLibList->windowTitle(), QString("Current Library List"));
        QCOMPARE(p.frmEdit->windowTitle(), QString("ZUR Editor - Untitled"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 p.frmTerm.get(), p.frmTransfer.get(), p.AboutBox.get(), p.frmLibMan.get(),
                 p.frmLibList.get(), p.frmEdit.get(), p.frmWordTypes.get()})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(p.frmTerm->ProgressBar2->maximum(), 50000);
        QCOMPARE(p.frmTerm->ProgressBar2->value(), 0);
        // FormActivate clears this flag, so it must still be set while no window has been shown.
        QVERIFY(t.bench.FirstActivation);
    }

    // A library grown by a few thousand words is a step narrower than a chunk of the bar, which
    // the bar does not repaint by itself for; the gauge must show it all the same, and only then.
    void theLibraryGaugeShowsEveryNewSize() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        PaintCount paints;
        w.ProgressBar2->installEventFilter(&paints);
        // 3000 of 50000 is 6 percent of the bar. The value changes at once, but the paint comes
        // through the event loop, which is why the check on it below waits.
        w.SetLibraryGauge(3000);
        QCOMPARE(w.ProgressBar2->value(), 3000);
        QTRY_VERIFY(paints.paints > 0);
        // A send tells the count after every line: the same count paints nothing again.
        SettleEvents();
        // Reset after settling; a late paint from the first call would otherwise be charged to the
        // second.
        paints.paints = 0;
        w.SetLibraryGauge(3000);
        SettleEvents();
        QCOMPARE(paints.paints, 0);
    }

    // Whole lists are compared, so adding, renaming or moving a menu entry means changing this
    // test as well.
    void menusReadInOrder() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QCOMPARE(Captions(w.menuBar()->actions()),
                 (QStringList{"&File", "&Edit", "&Settings", "Serial", "&View", "&About"}));
        QCOMPARE(Captions(w.mnuFile->actions()),
                 (QStringList{"&Send Text File...", "&Re-Send Text File", "&Cancel Send", "C&lear Screen"}));
        QCOMPARE(Captions(w.mnuSettings->actions()),
                 (QStringList{"&Text transfer...", "&Font...", "&Background...", "Text &colour...", "&Echo",
                              "&Refresh Ports", "Log session to &file...", "Ti&mestamps",
                              "Scrollback &lines..."}));
        QCOMPARE(Captions(w.mnuSerial->actions()),
                 (QStringList{"&Connect", "&Reset", "Send &Break", "&DTR Low", "&Debug", "&Simple mode",
                              "Reconnect &automatically"}));
        QCOMPARE(Captions(w.mnuEdit->actions()), (QStringList{"&Copy", "&Find..."}));
        QCOMPARE(w.actCopy->shortcut(), QKeySequence("Ctrl+Shift+C"));
        QCOMPARE(w.actFind->shortcut(), QKeySequence("Ctrl+Shift+F"));
        QVERIFY(!w.actTimestamps->isChecked() && !w.actLogSession->isChecked());
        QCOMPARE(Captions(w.mnuView->actions()),
                 (QStringList{"&Editor", "&Library List", "Library &Manager"}));
        for (QAction* a : {w.actEcho, w.actDTRLow, w.actDebug, w.actSimpleMode}) {
            QVERIFY(a->isCheckable());
            QVERIFY(!a->isChecked());
        }
        for (QAction* a : w.mnuFile->actions())
            QVERIFY(a->shortcut().isEmpty());
    }

    void toolBarsCarryTheirHints() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QStringList hints;
        // Separators are kept here as a bar, unlike in Captions, so the grouping of the buttons is
        // pinned together with their order.
        for (QAction* a : w.ToolBar1->actions())
            hints << (a->isSeparator() ? QString("|") : a->toolTip());
        QCOMPARE(hints,
                 (QStringList{"Open file to send", "Re-Send text file", "|", "Settings", "|", "Reset", "|"}));
        QCOMPARE(w.spdConnect->toolTip(), QString("Connect"));
        QVERIFY(w.spdConnect->isCheckable());
        QCOMPARE(w.cboPort->toolTip(), QString("Set Com Port - only ports listed are available"));
        QVERIFY(w.cboBaudRate->toolTip().isEmpty()); // its hint is never shown
        QCOMPARE(w.cboStopBits->toolTip(), QString("Number of Stop bits - usually 2"));
        QCOMPARE(w.cboDataBits->toolTip(), QString("Number of data bits - usually 8"));
        QCOMPARE(w.ProgressBar2->toolTip(), QString("Library capacity"));
        QVERIFY(!w.cboPort->isEditable());
        QVERIFY(w.cboBaudRate->isEditable());
        // The window is never shown in this test, so isVisible would be false for all its
        // children. isHidden tells whether the control itself was hidden, and so would stay out of
        // sight when the window opens.
        QVERIFY(w.btnCancel->isHidden());
        QVERIFY(w.ProgressBar1->isHidden());
        QVERIFY(w.lblMode->isHidden());
    }

    void lineSettingListsStartAsTheBoardExpects() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QCOMPARE(w.cboBaudRate->count(), 15);
        QCOMPARE(w.cboBaudRate->currentText(), QString("300"));
        QCOMPARE(w.cboStopBits->currentText(), QString("1.5"));
        QCOMPARE(w.cboDataBits->currentText(), QString("8"));
        QCOMPARE(w.cboPort->itemText(0), QString("<none>"));
    }

    void messagePaneStartsWithItsThreeLines() {
        TestProgram t;
        QTextDocument* doc = t.term().rtMessages->document();
        // A block is a line of the document, and the one after the last line break counts even
        // when empty. The banner is compared by its beginning, which leaves the rest of that line
        // free to change.
        QCOMPARE(doc->blockCount(), 3);
        QVERIFY(doc->begin().text().startsWith("Terminal 3 v0.17- For use with KP Forth "));
        QCOMPARE(doc->begin().next().text(), QString("Message area"));
    }

    // The window's first width was made for the banner as kerned; the messages after it, held
    // or not, keep the pane's rule and go unshaped.
    void theBannerIsKernedAndTheMessagesAfterItAreNot() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QPlainTextEdit* pane = w.rtMessages;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(pane->font().styleStrategy() & QFont::PreferNoShaping);
        // The expected width comes from the pane's own font with the no-shaping flag taken out.
        // The banner must match that width to within half a pixel although the pane's font still
        // carries the flag.
        QFont kerned = pane->font();
        kerned.setStyleStrategy(
            static_cast<QFont::StyleStrategy>(kerned.styleStrategy() & ~QFont::PreferNoShaping));
        const QTextBlock first = pane->document()->begin();
        pane->document()->documentLayout()->documentSize(); // laid out
        // The width below is read from the first laid-out line, which is the whole banner as long
        // as it did not wrap.
        QVERIFY(first.layout()->lineCount() == 1);
        QVERIFY(qAbs(first.layout()->lineAt(0).naturalTextWidth() -
                     QFontMetricsF(kerned).horizontalAdvance(first.text())) < 0.5);

        QtRichPane& rich = w.MessagePane();
        // characterCount includes the separator that ends the last block, so one less is the
        // position where new text goes in.
        const int bannerEnd = pane->document()->characterCount() - 1;
        MessageLog("one", Styles::None, Colours::Green, rich);
        // "one" goes straight into the pane and "two" waits until Release, so both ways in are
        // checked for leaving the font strategy alone.
        rich.Hold([] {});
        MessageLog("two", Styles::Bold, Colours::Red, rich);
        rich.Release();
        QCOMPARE(pane->toPlainText().mid(bannerEnd), QString("onetwo"));
        // Begins one position before the new text, so that its join with what stood there is
        // covered too.
        for (int q = bannerEnd - 1; q < pane->document()->characterCount() - 1; ++q)
            QVERIFY2(!FormatAt(pane, q).hasProperty(QTextFormat::FontStyleStrategy),
                     qPrintable(QString::number(q)));
    }

    void resizeSetsTheStatusPanels() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        w.resize(600, 500);
        QCoreApplication::processEvents();
        // The send's status is as wide as its text; the file name takes what is left; all fit.
        auto allInside = [&] {
            const QLabel* last = w.staPanels[2];
            return last->geometry().right() < w.staBar1->width();
        };
        QCOMPARE(w.staPanels[1]->width(), 120);
        // At a width of 600 the file name gets at least 400. With the 120 of the middle panel that
        // leaves at most 80 for the last panel and the gaps.
        QVERIFY(w.staPanels[0]->width() >= w.width() - 200);
        QVERIFY(allInside());
        w.ShowSendStatus("Sending a-rather-long-file-name-for-a-status-panel-that-goes-on.fth 3/21");
        QVERIFY(allInside());
        // The panel may be narrower than a long status, so the tool tip must carry the whole text.
        QCOMPARE(w.staPanels[1]->toolTip(), w.staPanels[1]->text());
        // In a narrow window the file name has to give way: the status panel must still be wider
        // than its text, and the last panel must still end inside the bar.
        w.resize(375, 500);
        QCoreApplication::processEvents();
        w.ShowSendStatus("Sending slow.fth 3/21");
        QVERIFY(w.staPanels[1]->width() >
                w.staPanels[1]->fontMetrics().horizontalAdvance(w.staPanels[1]->text()));
        QVERIFY(allInside());
        // The library gauge stays inside the bottom panel while a send shows its controls.
        w.btnCancel->show();
        w.ProgressBar1->show();
        QCoreApplication::processEvents();
        QVERIFY(w.ProgressBar2->geometry().right() < w.pnlBot->width());
        w.resize(600, 500);
        QCoreApplication::processEvents();
        // Growing panels never push the window's minimum width up.
        QVERIFY(w.minimumSizeHint().width() < 600);
    }

    void aSendsControlsAndStatusLayOutNothingOfTheWindow() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.show();
        w.resize(600, 500);
        SettleEvents();
        // Cancel and the progress bar coming and going, a status of another width, the bar
        // moving: the window is neither laid out again nor painted under the bar.
        struct Watch : QObject {
            int layouts = 0, paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                // The comparison gives 0 or 1, so each matching event adds one. Returning false
                // lets the event go on to the widget, which therefore behaves as if unwatched.
                layouts += event->type() == QEvent::LayoutRequest;
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } window, central;
        w.installEventFilter(&window);
        w.centralWidget()->installEventFilter(&central);
        // Kept from before the send, to show at the end that the terminal pane neither moved nor
        // changed its size.
        const QRect terminal = w.mmoTerm->geometry();
        SendProgress& progress = w.Sends().Progress();
        progress.Start("/src/a.fth", 400);
        // The progress object holds the state of the send; the controls are checked after
        // ShowProgress has been called, so each change here is followed by that call.
        w.Sends().ShowProgress();
        SettleEvents();
        QVERIFY(w.btnCancel->isVisible() && w.ProgressBar1->isVisible());
        QCOMPARE(w.btnCancel->x(), 0);
        QCOMPARE(w.ProgressBar1->x(), w.btnCancel->width() + 2);
        QVERIFY(w.ProgressBar2->geometry().right() < w.pnlBot->width());
        progress.FileLineSent(99);
        w.Sends().ShowProgress();
        SettleEvents();
        // A status as wide as the last one: only the bar and the status are painted.
        const int paintsShown = window.paints;
        // Gives 156, 213, 270, 327 and 384 of 400 lines: three digits each time, so the status
        // keeps its width, while the bar moves by about 14 percent a step.
        for (int line = 156; line < 399; line += 57) {
            progress.FileLineSent(line);
            w.Sends().ShowProgress();
            SettleEvents();
        }
        QCOMPARE(window.paints, paintsShown);
        progress.Finish(SendOutcome::Sent);
        w.Sends().ShowProgress();
        SettleEvents();
        QVERIFY(w.btnCancel->isHidden() && w.ProgressBar1->isHidden());
        QCOMPARE(w.staPanels[1]->text(), QString("Sent"));
        // Counted since before the send began, so the controls appearing, the status changing
        // width and the controls going away again have together asked for no layout.
        QCOMPARE(window.layouts, 0);
        QCOMPARE(central.layouts, 0);
        QCOMPARE(w.mmoTerm->geometry(), terminal);
        // The idle row still sets the window's least width, as before.
        QVERIFY(w.minimumSizeHint().width() >= w.pnlBot->minimumWidth());
    }

    void settingsPlacesTheTransferWindow() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.setGeometry(100, 80, 401, 479);
        w.show();
        QCoreApplication::processEvents();
        // The frame is taken before the command runs, because the new window is placed by it: half
        // its width to the right and a quarter of its height down, in whole numbers. If the frame
        // added nothing, 100 + 401 / 2 and 80 + 479 / 4 would give 300, 199.
        QRect g = w.frameGeometry();
        w.actTextTransfer->trigger();
        QVERIFY(t.program->frmTransfer->isVisible());
        QCOMPARE(t.program->frmTransfer->pos(), QPoint(g.left() + g.width() / 2, g.top() + g.height() / 4));
    }

    // Goes through the menu actions rather than showing the windows directly, so the connections
    // are tested as well.
    void viewCommandsShowTheirWindows() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.actEditor->trigger();
        w.actLibraryList->trigger();
        w.actLibraryManager->trigger();
        QVERIFY(t.program->frmEdit->isVisible());
        QVERIFY(t.program->frmLibList->isVisible());
        QVERIFY(t.program->frmLibMan->isVisible());
    }

    void aboutBoxIsShownHiddenAndShownAgain() {
        TestProgram t;
        TAboutBox* box = t.program->AboutBox.get();
        t.term().actAbout->trigger();
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->size(), QSize(298, 213));
        QVERIFY(box->OKButton->isDefault());
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        t.term().actAbout->trigger();
        QVERIFY(box->isVisible());
        // OK hides the box and does not destroy it; the program still owns the same object. The
        // uses of the pointer after the click depend on that.
        QCOMPARE(t.program->AboutBox.get(), box);
    }

    void aboutBoxShowsEveryLineWhole() {
        TestProgram t;
        TAboutBox* box = t.program->AboutBox.get();
        t.term().actAbout->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(labels.size() >= 4);
        for (QLabel* l : labels) {
            if (l->text().isEmpty()) continue; // the icon
            // A label's position is relative to its parent, which need not be the box, so it is
            // mapped into the box's coordinates before the two are compared.
            const QRect inBox(l->mapTo(box, QPoint(0, 0)), l->size());
            QVERIFY2(box->rect().contains(inBox), qPrintable(l->text()));
            // Measures the text in the label's own width with a height no text here will reach. A
            // wrapped text that is too long then shows in the height, an unwrapped one in the
            // width.
            const QRect needed =
                l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000),
                                              (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
            QVERIFY2(needed.width() <= l->contentsRect().width(), qPrintable(l->text()));
            QVERIFY2(needed.height() <= l->contentsRect().height(), qPrintable(l->text()));
        }
        QVERIFY(box->findChild<QLabel*>("lblCopyright")->text().endsWith("www.kelpo-forth.example"));
    }

    // Tries both the menu command and the button. Neither may start a send or put up a message
    // when there is nothing to cancel.
    void cancelWithoutASendDoesNothing() {
        TestProgram t;
        t.term().actCancelSend->trigger();
        t.term().btnCancel->click();
        QVERIFY(!t.term().Sends().Running());
        QVERIFY(t.dialogs.messages.empty());
    }

    void activationMovesTheCaretToTheEndEveryTime() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.mmoTerm->setPlainText("first\nsecond");
        // The first round is the first activation, which clears FirstActivation; the second finds
        // it cleared and must move the caret all the same.
        for (int round = 0; round < 2; ++round) {
            // Takes the caret away from the end, so that FormActivate has to bring it back: from 0
            // to 12 for these twelve characters.
            w.mmoTerm->moveCursor(QTextCursor::Start);
            w.FormActivate();
            QCOMPARE(w.mmoTerm->textCursor().position(), w.mmoTerm->document()->characterCount() - 1);
            QCOMPARE(w.mmoTerm->toPlainText(), QString("first\nsecond"));
            QVERIFY(!t.bench.FirstActivation);
        }
    }

    void messageLogStylesTheAppendedLinesOnly() {
        TestProgram t;
        QPlainTextEdit* pane = t.term().rtMessages;
        pane->clear();
        QtRichPane& rich = static_cast<QtRichPane&>(t.term().Messages());
        MessageLog("green", Styles::None, Colours::Green, rich);
        // The leading CR starts a new line after "green", while the CR LF inside the text makes a
        // single break. That gives three lines, with no empty one between them.
        MessageLog("\rProcessing File: \r\nsecond", Styles::Bold, Colours::Red, rich);
        QCOMPARE(pane->toPlainText(), QString("green\nProcessing File: \nsecond"));
        QCOMPARE(rich.Length(), 5 + 2 + 17 + 2 + 6); // line breaks count as CR LF
        // Character 4 is the last of "green", the one next to the second message, and must keep
        // its own colour and weight.
        QCOMPARE(FormatAt(pane, 4).foreground().color(), QColor(0, 128, 0));
        QCOMPARE(FormatAt(pane, 4).fontWeight(), int(QFont::Normal));
        // In Qt's positions "green" takes 0 to 4 and the break 5, so the second message begins at
        // 6. Breaks inside it are passed over, since FormatAt may report the character after a
        // break instead.
        for (int q = 6; q < pane->document()->characterCount() - 1; ++q) {
            if (pane->document()->characterAt(q) == QChar::ParagraphSeparator) continue;
            QCOMPARE(FormatAt(pane, q).foreground().color(), QColor(255, 0, 0));
            QCOMPARE(FormatAt(pane, q).fontWeight(), int(QFont::Bold));
        }
        QCOMPARE(rich.Caret(), rich.Length());
    }

    void messageLogFocusRecoloursTheCharacterBefore() {
        TestProgram t;
        QPlainTextEdit* pane = t.term().rtMessages;
        pane->clear();
        QtRichPane& rich = static_cast<QtRichPane&>(t.term().Messages());
        MessageLogFocus("only", Styles::None, Colours::Blue, rich); // empty pane: the text alone
        QCOMPARE(FormatAt(pane, 0).foreground().color(), QColor(0, 0, 255));
        MessageLog("green", Styles::None, Colours::Green, rich);
        MessageLogFocus("black", Styles::None, Colours::Black, rich);
        // "only" takes 0 to 3, "green" 4 to 8 and "black" 9 to 13. The focus variant recolours 8,
        // the one character before its text, and leaves 7 green.
        QCOMPARE(FormatAt(pane, 7).foreground().color(), QColor(0, 128, 0));
        QCOMPARE(FormatAt(pane, 8).foreground().color(), QColor(0, 0, 0)); // the last green one
        QCOMPARE(FormatAt(pane, 9).foreground().color(), QColor(0, 0, 0));
        // The plain variant that wrote "green" left the last character of "only" blue.
        QCOMPARE(FormatAt(pane, 3).foreground().color(), QColor(0, 0, 255));
    }

    // The message pane is a QPlainTextEdit, the library manager's panes QTextEdits.
    void appendedMessagesLookAsTheCaretStepsMakeThem() {
        AppendedMessagesLookAsTheCaretStepsMakeThem<QTextEdit>();
        AppendedMessagesLookAsTheCaretStepsMakeThem<QPlainTextEdit>();
    }

private:
    // Sends the same messages to a pane with its own append and to one that takes the base class's
    // steps, then compares text, look and caret. It stands in a plain private section because the
    // test runner calls slots, and a template cannot be one.
    template <class Edit> void AppendedMessagesLookAsTheCaretStepsMakeThem() {
        Edit fastEdit, stepEdit;
        QtRichPane fast(fastEdit);
        StepwisePane steps(stepEdit);
        for (Edit* e : {&fastEdit, &stepEdit}) {
            // Read-only stops the user's typing, not changes made through a text cursor, so
            // appending must work on such a pane.
            e->setReadOnly(true);
            e->setPlainText("banner\n");
        }
        struct Message {
            const char* text;
            StyleSet style;
            ColourValue colour;
            bool focus;
        };
        // Mixes breaks at the start, a break alone, tabs, an empty text and neighbours of the same
        // and of different style, with and without the focus variant. Those are the places where a
        // shortcut could differ from the steps.
        const Message messages[] = {
            {"\rLoading library ", Styles::Bold, Colours::Purple, true},
            {"/tmp/a b.fth", Styles::None, Colours::WindowText, true},
            {"\tIndexing Library\t", Styles::None, Colours::Purple, true},
            {"Index Lines 3", Styles::None, Colours::Purple, true},
            {"\r\nSkipping ", Styles::Italic | Styles::Underline, Colours::Green, false},
            {"", Styles::Bold, Colours::Red, true},
            {"\r\n", Styles::None, Colours::Teal, true},
            {"end", Styles::Bold, Colours::Blue, false},
            {"Index Lines 4", Styles::None, Colours::Purple, true},
            {"\rLoading library ", Styles::Bold, Colours::Purple, true},
            {"/tmp/c.fth", Styles::None, Colours::WindowText, true},
        };
        // HeldInTurns: the held messages go in at every other message, as a paced send shows
        // them, so each piece starts at the look the one before left.
        enum Mode { Plain, Batched, Held, HeldInTurns };
        // The editors are not emptied between modes, so each mode starts from the text and look
        // that the one before left. The tests for mode >= Held rely on the two holding modes being
        // last in the enum.
        for (Mode mode : {Plain, Batched, Held, HeldInTurns}) {
            if (mode == Batched) fast.BeginBatch();
            int held = 0;
            const QString before = fastEdit.toPlainText();
            if (mode >= Held) fast.Hold([&held] { ++held; });
            for (std::size_t i = 0; i < std::size(messages); ++i) {
                const Message& m = messages[i];
                (m.focus ? MessageLogFocus : MessageLog)(m.text, m.style, m.colour, fast);
                (m.focus ? MessageLogFocus : MessageLog)(m.text, m.style, m.colour, steps);
                // The caret can be compared after each message in this mode alone; in the others
                // the messages have not all gone in yet.
                if (mode == Plain)
                    QCOMPARE(fastEdit.textCursor().position(), stepEdit.textCursor().position());
                // Flushes after the second, fourth and so on up to the tenth message. The eleventh
                // is left for Release to put in.
                if (mode == HeldInTurns && i % 2 == 1) {
                    fast.Flush();
                    QCOMPARE(EveryLook(fastEdit), EveryLook(stepEdit));
                }
            }
            if (mode == Batched) {
                QCOMPARE(fastEdit.textCursor().position(), 0); // left alone until the batch ends
                fast.EndBatch();
            }
            if (mode == Held) {
                // The callback runs once for each held message, the empty one included, which
                // makes eleven.
                QCOMPARE(held, int(std::size(messages)));
                QCOMPARE(fastEdit.toPlainText(), before); // nothing in until the flush
            }
            if (mode >= Held) fast.Release();
            // Compares the document as HTML as well as by its raw properties, so a difference
            // missing from one form can still show in the other.
            QCOMPARE(fastEdit.document()->toHtml(), stepEdit.document()->toHtml());
            QCOMPARE(EveryLook(fastEdit), EveryLook(stepEdit));
            QCOMPARE(fastEdit.textCursor().position(), stepEdit.textCursor().position());
            QVERIFY(!fastEdit.textCursor().hasSelection());
            QCOMPARE(fast.Caret(), fast.Length());
            // Puts the caret at the start, so the next mode cannot find the end by luck. The
            // batched mode also needs it there for its check that the caret stays at 0.
            fastEdit.moveCursor(QTextCursor::Start);
        }
        // What reads or moves the caret inside a batch finds it after the messages.
        fast.BeginBatch();
        MessageLog("x", Styles::None, Colours::Red, fast);
        // Read before EndBatch on purpose: Caret has to count the waiting "x" as already in.
        QCOMPARE(fast.Caret(), fast.Length());
        fast.EndBatch();
        // Held messages are taken in by whatever reads the pane, and dropped by a clearing.
        fast.Hold(nullptr);
        MessageLog("\rread", Styles::None, Colours::Red, fast);
        QVERIFY(fast.Text().ends_with("x\r\nread"));
        MessageLog("\rgone", Styles::None, Colours::Red, fast);
        // Drops the waiting "gone" along with the text already shown. If it survived, Release
        // would bring it back in front of "kept".
        fast.Clear();
        MessageLog("kept", Styles::None, Colours::Red, fast);
        fast.Release();
        QCOMPARE(fastEdit.toPlainText(), QString("kept"));
    }

private slots:
    void positionsCountLineBreaksAsTwo() {
        TestProgram t;
        QPlainTextEdit* pane = t.term().rtMessages;
        pane->setPlainText("ab\ncd\n\nef");
        QtRichPane& rich = static_cast<QtRichPane&>(t.term().Messages());
        // Three breaks of two and six letters make 12, where Qt counts 9.
        QCOMPARE(rich.Length(), 12);
        QCOMPARE(rich.Text(), std::string("ab\r\ncd\r\n\r\nef"));
        // Each pair is a pane position and its Qt position. Position 3 lies between the CR and the
        // LF of the first break and falls back to 2. Position 8, after two breaks, is 6 in Qt, and
        // the end, after three, is 12 against 9.
        const int pairs[][2] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {6, 5}, {8, 6}, {10, 7}, {12, 9}};
        for (auto [pos, qt] : pairs) {
            QCOMPARE(rich.ToQtPosition(pos), qt);
            // Two pane positions share Qt position 2, and the way back gives 2, so 3 cannot make
            // the round trip.
            if (pos != 3) QCOMPARE(rich.FromQtPosition(qt), pos);
        }
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because the test class, with its Q_OBJECT, is defined in this source and not in a header.
QTEST_MAIN(TermWindowTest)
#include "TermWindow_qtest.moc"
