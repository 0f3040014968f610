/*
 * Runs the terminal program inside a TestProgram, with or without a prepared KelpoTED.ini, and
 * checks what the settings do to windows, controls, serial values and Forth values, and what goes
 * back to disk. A typical case builds the TestProgram, calls Start, compares the live state,
 * closes the terminal window and then reads the file again, parsed through IniFile or as raw
 * bytes. The order matters: settings are applied by the first activation or by Program::Start,
 * closing writes them, and a close before they were applied leaves the file untouched. Later cases
 * feed in damaged values, unwritable places and unusual kinds of file, and look at the messages
 * collected in the dialogs object.
 */
#include "platform/IniFile.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TestProgram.h"
#include "terminal/MainSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <filesystem>
#include <fstream>

namespace {

// The stored port number equals the index in the port list, and index 0 there is not one of these
// entries: Port=2 selects COM2, and index 3 gives COM3.
const std::vector<PortEntry> ThreePorts{
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"COM3", "/dev/ttyUSB0"}};

std::string MainFile(TestProgram& t) {
    return t.bench.SettingsPath("KelpoTED.ini");
}

// Starts the program as the event loop does: the terminal window on screen, then activated.
void Start(TestProgram& t) {
    t.term().show();
    t.term().FormActivate();
}

// Includes the window frame, because the stored places are compared with outer rectangles.
// QWidget::setGeometry sets the inner area instead, so the two differ wherever the platform draws
// a frame.
QRect Outer(QWidget* w) {
    return w->frameGeometry();
}

// Asks the application for the palette of this kind of widget instead of reading the widget's own
// palette, so a colour set on mmoTerm itself does not alter the expected value.
QColor SystemColour(TfrmTerm& w, QPalette::ColorRole role) {
    return QApplication::palette(w.mmoTerm).color(role);
}

// Cuts from the key up to its line end and keeps the CRLF, so two files written at different
// moments can be compared. The text must contain the key and a line end after it; otherwise b or e
// is npos and substr throws std::out_of_range.
std::string WithoutDateLine(const std::string& file) {
    std::size_t b = file.find("LastUpdate=");
    std::size_t e = file.find("\r\n", b);
    return file.substr(0, b) + file.substr(e);
}

} // namespace

// Each private slot is one test and builds its own TestProgram, so no state passes from one to the
// next. A slot ending in _data fills the table of rows for the slot of the same name, which then
// runs once per row.
class TermSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutTheFile() {
        TestProgram t(ThreePorts);
        TfrmTerm& w = t.term();
        Program& p = *t.program;
        Start(t);
        // The default places sit side by side: the terminal window covers columns 506 to 880 and
        // the library manager begins at 882. The library list lies below the manager, whose last
        // row is 287 + 302 - 1 = 588, and begins at 592.
        QCOMPARE(Outer(&w), QRect(506, 287, 375, 512));
        QVERIFY(p.frmLibMan->isVisible());
        QCOMPARE(Outer(p.frmLibMan.get()), QRect(882, 287, 367, 302));
        QVERIFY(p.frmLibList->isVisible());
        QCOMPARE(Outer(p.frmLibList.get()), QRect(882, 592, 329, 205));
        QVERIFY(!p.frmEdit->isVisible());
        QVERIFY(!p.frmTransfer->isVisible());

        // No stored font: the system's fixed-width one, so that columns line up.
        QCOMPARE(w.mmoTerm->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(w.mmoTerm->font().pointSize(), 10);
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Text), QColor(100, 0, 0));
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Base), SystemColour(w, QPalette::Base));
        QCOMPARE(w.cboBaudRate->currentText(), QString("9600"));
        QCOMPARE(w.cboStopBits->currentText(), QString("2"));
        QCOMPARE(w.cboDataBits->currentText(), QString("8"));
        QCOMPARE(w.cboPort->currentIndex(), 1);
        QCOMPARE(t.serial.number, 1);
        QCOMPARE(t.serial.baud, 9600);
        QCOMPARE(t.serial.dataBits, 8);
        QVERIFY(t.serial.stopBits == StopBits::Two);
        QCOMPARE(w.dlgOpenFilterIndex, 1);
        QVERIFY(w.CurrentFileName().empty());
        QVERIFY(w.dlgOpenInitialDir.empty());
        for (QAction* a : {w.actDTRLow, w.actEcho, w.actSimpleMode})
            QVERIFY(!a->isChecked());
        // With no file to read, the Forth values must equal a default-constructed ForthValues, so
        // the reading may not blank them.
        QVERIFY(t.bench.forth == ForthValues{});
        QVERIFY(t.dialogs.messages.empty());

        // Later activations leave the user's choices alone.
        w.cboBaudRate->setCurrentIndex(0);
        w.FormActivate();
        QCOMPARE(w.cboBaudRate->currentText(), QString("110"));
        // Puts the default rate back. The comparison with a default MainSettingsValues further
        // down covers the written rate too and would fail with index 0 still selected.
        w.cboBaudRate->setCurrentIndex(6);

        w.close();
        QVERIFY(t.dialogs.messages.empty());
        IniFile written = IniFile::Load(MainFile(t));
        // The vector comparison checks the order as well as the names, so this also fixes the
        // sequence in which sections are added to a file that did not exist.
        QCOMPARE(written.SectionNames(),
                 (std::vector<std::string>{"Date", "Comms", "Window", "File", "Form", "Term", "Transfer",
                                           "SID", "Forth", "Library"}));
        std::vector<std::string> comms;
        // Collects the keys of one section in file order. A header line switches the flag on or
        // off; other lines count while it is on. A blank line inside the section would add an
        // empty string and fail the comparison, so the keys must follow one another without gaps.
        bool inComms = false;
        for (const std::string& line : written.Lines()) {
            if (!line.empty() && line[0] == '[')
                inComms = line == "[Comms]";
            else if (inComms)
                comms.push_back(line.substr(0, line.find('=')));
        }
        // The port by name and device follows the fixed entries.
        QCOMPARE(comms, (std::vector<std::string>{"Baud", "Port", "StopBits", "DataBits", "DTRLow",
                                                  "PortName", "PortDevice"}));
        QVERIFY(!written.ReadString("Date", "LastUpdate", "").empty());
        // What was applied is what is written back: the defaults, system colour included, and
        // the fixed-width font that stood in for a font never stored.
        MainSettingsValues applied;
        applied.Font = QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString();
        QVERIFY(ReadMainSettings(written) == applied);
        // The window showed the system's Base colour, yet a negative number is stored and not that
        // colour's RGB value. The entry thus goes on meaning the system colour when the system's
        // palette changes.
        QCOMPARE(written.ReadInteger("Window", "Colour", 0), -16777211);
    }

    // Covers the path through Program::Start, where the helper Start above is not used. Baud and
    // Port are list indices, so 12 stands for 115200 and 2 for COM2.
    void theSettingsApplyAtStartWhetherOrNotTheWindowIsActivated() {
        const std::string file = "[Comms]\r\nBaud=12\r\nPort=2\r\nStopBits=0\r\n[Form]\r\nwidthTERM=500\r\n"
                                 "heightTERM=400\r\nleftTERM=40\r\ntopTERM=50\r\nshowLM=0\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", file}});
        TfrmTerm& w = t.term();
        t.program->Start(); // as main does; no activation has been delivered yet
        QCOMPARE(w.cboBaudRate->currentText(), QString("115200"));
        QCOMPARE(w.cboPort->currentText(), QString("COM2"));
        QCOMPARE(t.serial.number, 2);
        QCOMPARE(Outer(&w), QRect(40, 50, 500, 400));
        QVERIFY(!t.program->frmLibMan->isVisible());
        QVERIFY(t.program->frmLibList->isVisible());
        w.FormActivate(); // a later activation applies nothing again
        QCOMPARE(Outer(&w), QRect(40, 50, 500, 400));
        w.close();
        IniFile written = IniFile::Load(MainFile(t));
        // -9 is the fallback for a missing key and matches none of the expected values, so an
        // entry that was not written fails here instead of passing by chance.
        QCOMPARE(written.ReadInteger("Comms", "Baud", -9), 12);
        QCOMPARE(written.ReadInteger("Comms", "Port", -9), 2);
        QCOMPARE(written.ReadInteger("Form", "widthTERM", -9), 500);
    }

    // Guards a user's file against being overwritten with defaults. If closing wrote the controls'
    // initial state before the file had been applied, Baud=12 would be lost.
    void settingsThatWereNeverReadAreNeverWritten() {
        const std::string file = "[Comms]\r\nBaud=12\r\nPort=2\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", file}});
        // Shows the window without the FormActivate call that the helper Start adds, so nothing
        // has applied the settings yet.
        t.term().show();
        t.term().close(); // closed before the settings were applied
        // Compares raw bytes, so even a new date line or an added section would be noticed.
        QCOMPARE(ReadBytes(MainFile(t)), file);
        QVERIFY(t.dialogs.messages.empty());
    }

    // Uses extreme numbers on purpose: 2147483647 is the largest 32-bit int, so adding a left edge
    // of 5000 to that width would overflow. The limiting has to cope with this before it forms a
    // right or bottom edge.
    void storedPlacesAreKeptOnTheScreen() {
        const std::string file =
            "[Form]\r\nleftTERM=5000\r\nwidthTERM=2147483647\r\nheightTERM=2147483647\r\n"
            "leftLL=-9000\r\ntopLL=-9000\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", file}});
        TfrmTerm& w = t.term();
        // Has to be set before Program::Start, because that call places the windows.
        w.Settings().availableScreens = DefaultAvailableScreens; // the screen Qt reports, not the tests' desktop
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        t.program->Start();
        for (QWidget* window :
             {static_cast<QWidget*>(&w), static_cast<QWidget*>(t.program->frmLibList.get())}) {
            QRect outer = Outer(window);
            QVERIFY2(outer.width() <= screen.width() && outer.height() <= screen.height(),
                     qPrintable(window->objectName()));
            // At least 100 pixels of the width, or the whole window if it is narrower, must lie on
            // the screen so that the user can still grab it. A library list left at -9000 would
            // give an empty intersection and fail.
            QVERIFY2(outer.intersected(screen).width() >= std::min(outer.width(), 100),
                     qPrintable(window->objectName()));
            // A top edge above the screen would put the title bar out of reach, even with enough
            // of the window's width visible.
            QVERIFY2(outer.top() >= screen.top(), qPrintable(window->objectName()));
        }
        w.close();
        IniFile written = IniFile::Load(MainFile(t));
        // What goes back to the file is the corrected size, not the huge number that was read, so
        // the next start begins from a usable value.
        QCOMPARE(written.ReadInteger("Form", "widthTERM", -9), screen.width());
        QVERIFY(written.ReadInteger("Form", "leftTERM", -9) < screen.right());
    }

    // The editor is not visible after a first start, so its place has to be ready by the time the
    // action shows it. Columns 98 to 503 put it just left of the terminal window at 506.
    void aHiddenWindowOpensWhereTheSettingsPutIt() {
        TestProgram t;
        Start(t);
        t.term().actEditor->trigger();
        QCOMPARE(Outer(t.program->frmEdit.get()), QRect(98, 287, 406, 474));
    }

    void whatIsWrittenComesBackAtTheNextStart() {
        std::string file;
        QRect term, editor;
        {
            // The inner block destroys the first program before the second is built. Only the
            // file's bytes and the two rectangles outlive it, so whatever the second program shows
            // must have come from the file.
            TestProgram t(ThreePorts);
            TfrmTerm& w = t.term();
            Program& p = *t.program;
            Start(t);
            // Each control gets a value other than its default, since a setting left at its
            // default would look restored even if it had never been stored. The indices stand for
            // 115200 baud, 1 stop bit, 7 data bits and COM3.
            w.cboBaudRate->setCurrentIndex(12);
            w.cboStopBits->setCurrentIndex(0);
            w.cboDataBits->setCurrentIndex(3);
            w.cboPort->setCurrentIndex(3);
            // These hooks stand in for the dialogs: they change the value through the reference,
            // and returning true reports that the user accepted it.
            w.pickFont = [](QFont& f, QColor&) {
                f.setFamily("Courier");
                return true;
            };
            w.actFont->trigger();
            w.pickColour = [](QColor& c) {
                c = QColor(1, 2, 3);
                return true;
            };
            w.actBackground->trigger();
            w.pickFontColour = [](QColor& c) {
                c = QColor(250, 240, 10);
                return true;
            };
            w.actFontColour->trigger();
            QCOMPARE(w.mmoTerm->palette().color(QPalette::Text), QColor(250, 240, 10));
            w.SetCurrentFileName("/home/kp/src/blink.fth");
            w.dlgOpenFilterIndex = 2;
            // The three actions start unchecked, so a single trigger switches each one on.
            for (QAction* a : {w.actDTRLow, w.actEcho, w.actSimpleMode})
                a->trigger();
            w.setGeometry(30, 40, 500, 600);
            w.actEditor->trigger();
            p.frmEdit->setGeometry(10, 20, 300, 310);
            p.frmLibMan->hide();
            p.frmLibList->move(700, 500);
            // Lets pending move and resize events arrive before the outer rectangles are taken;
            // otherwise they might not yet match what closing the window stores.
            QCoreApplication::processEvents();
            term = Outer(&w);
            editor = Outer(p.frmEdit.get());
            // Makes sure that both windows really left their default places. Without this, the
            // comparisons after the second start could pass with the stored places ignored.
            QVERIFY(term != QRect(506, 287, 375, 512) && editor != QRect(98, 287, 406, 474));
            t.bench.forth.CurrentSid = 3; // as a send leaves it
            t.bench.forth.DefinerWords[7] = "value";
            w.close();
            QVERIFY(t.dialogs.messages.empty());
            file = ReadBytes(MainFile(t));
        }
        TestProgram t(ThreePorts, {{"KelpoTED.ini", file}});
        TfrmTerm& w = t.term();
        Program& p = *t.program;
        Start(t);
        QCOMPARE(w.cboBaudRate->currentText(), QString("115200"));
        QCOMPARE(w.cboStopBits->currentText(), QString("1"));
        QCOMPARE(w.cboDataBits->currentText(), QString("7"));
        QCOMPARE(w.cboPort->currentText(), QString("COM3"));
        QCOMPARE(t.serial.number, 3);
        QCOMPARE(t.serial.baud, 115200);
        QCOMPARE(t.serial.dataBits, 7);
        QVERIFY(t.serial.stopBits == StopBits::One);
        QCOMPARE(w.mmoTerm->font().family(), QString("Courier"));
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Base), QColor(1, 2, 3));
        QCOMPARE(w.CurrentFileName(), std::string("/home/kp/src/blink.fth"));
        // The folder for the open dialog is derived from the restored file name, up to and
        // including the last slash.
        QCOMPARE(w.dlgOpenInitialDir, std::string("/home/kp/src/"));
        QCOMPARE(w.dlgOpenFilterIndex, 2);
        for (QAction* a : {w.actDTRLow, w.actEcho, w.actSimpleMode})
            QVERIFY(a->isChecked());
        QCOMPARE(Outer(&w), term);
        QVERIFY(p.frmEdit->isVisible());
        QCOMPARE(Outer(p.frmEdit.get()), editor);
        QVERIFY(!p.frmLibMan->isVisible());
        QVERIFY(p.frmLibList->isVisible());
        // Only the corner is compared, because the first run moved this window without resizing
        // it.
        QCOMPARE(Outer(p.frmLibList.get()).topLeft(), QPoint(700, 500));
        QCOMPARE(t.bench.forth.CurrentSid, 3);
        QCOMPARE(t.bench.forth.DefinerWords[7], std::string("value"));
        QVERIFY(t.dialogs.messages.empty());

        // Nothing drifts: closing at once writes the same file again.
        w.close();
        QCOMPARE(WithoutDateLine(ReadBytes(MainFile(t))), WithoutDateLine(file));
    }

    // The file spells the section [comms] and the key BAUD, unlike the program. Updating must
    // change the value in place, keep the user's spelling, comments, blank lines and unknown
    // entries, and add missing keys at the end of their section.
    void handWrittenLinesSurviveAndKeysMatchInAnyCase() {
        const std::string file = "; my notes\r\n[comms]\r\nBAUD=7\r\n\r\n[Ports]\r\nCOM7=/dev/ttyUSB0\r\n"
                                 "[Window]\r\nFontColour=-16777208\r\nmine=1\r\n[Mine]\r\nx = y\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", file}});
        TfrmTerm& w = t.term();
        Start(t);
        QCOMPARE(w.cboBaudRate->currentText(), QString("14400"));
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Text), SystemColour(w, QPalette::Text));
        w.cboBaudRate->setCurrentIndex(8);
        w.close();
        std::string out = ReadBytes(MainFile(t));
        // rfind with position 0 tests for a prefix. Port=1 directly after BAUD=8 shows that new
        // keys go in above the blank line that closes the section.
        QVERIFY2(out.rfind("; my notes\r\n[comms]\r\nBAUD=8\r\nPort=1\r\n", 0) == 0, out.c_str());
        // FontColour and the user's own key stay where they were, and the missing Font, Colour and
        // FontSize follow them. The leading CRLF pair checks that the blank line before [Ports]
        // survived.
        QVERIFY2(
            out.find("\r\n\r\n[Ports]\r\nCOM7=/dev/ttyUSB0\r\n[Window]\r\nFontColour=-16777208\r\nmine=1\r\n"
                     "Font=" +
                     w.mmoTerm->font().family().toStdString() + "\r\nColour=-16777211\r\nFontSize=10\r\n") !=
                std::string::npos,
            out.c_str());
        // Ten sections belong to the program, and [Ports] and [Mine] are the user's. A count of 13
        // would mean that [comms] or [Window] had been added a second time.
        QCOMPARE(IniFile::Parse(out).SectionNames().size(), std::size_t(12)); // with [Library]
        QVERIFY(out.find("Baud=") == std::string::npos);
    }

    // Files that each steer one step of the reading; the check sees the window afterwards.
    void entriesThatNeedCare_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("which");
        // The rows end their lines with a bare newline, unlike the CRLF files of the other tests,
        // so they also show that the reader accepts both. The number at the end selects the case
        // in the switch below.
        QTest::newRow("StopBits=1: the message at activation") << "[Comms]\nStopBits=1\n" << 0;
        QTest::newRow("DataBits=0: four bits, no message") << "[Comms]\nDataBits=0\n" << 1;
        QTest::newRow("Port=5 with three entries") << "[Comms]\nPort=5\n" << 2;
        QTest::newRow("Baud=15: the default rate") << "[Comms]\nBaud=15\n" << 3;
        QTest::newRow("Baud=-1: the default rate") << "[Comms]\nBaud=-1\n" << 3;
        QTest::newRow("empty definers, Term1=315") << "[Forth]\nDefine1=\nDefine6=\nTerm1=315\n" << 4;
        QTest::newRow("SID values") << "[SID]\ndefault=-2\ndelay=x\ntext=\n" << 5;
        QTest::newRow("Port=2 with the port open") << "[Comms]\nPort=2\n" << 6;
    }
    void entriesThatNeedCare() {
        QFETCH(QString, content);
        QFETCH(int, which);
        // Two ports make a list of three entries, indices 0 to 2, so Port=5 lies past the end
        // while Port=2 is still valid.
        TestProgram t({{"COM1", ""}, {"COM2", ""}}, {{"KelpoTED.ini", content.toStdString()}});
        TfrmTerm& w = t.term();
        t.serial.number = 9; // to see that the settings set it
        t.serial.open = which == 6;
        Start(t);
        const std::vector<std::string> none;
        switch (which) {
        case 0:
            QCOMPARE(t.dialogs.messages,
                     std::vector<std::string>{"Sorry 1.5 stop bits not available at this time, using 2"});
            // The list keeps showing the stored choice although the port was given two stop bits,
            // so the control and the serial value differ here on purpose.
            QCOMPARE(w.cboStopBits->currentText(), QString("1.5"));
            QVERIFY(t.serial.stopBits == StopBits::Two);
            break;
        case 1:
            QCOMPARE(t.dialogs.messages, none);
            QCOMPARE(w.cboDataBits->currentText(), QString("4"));
            QCOMPARE(t.serial.dataBits, 4);
            break;
        case 2:
            // An index past the end selects nothing and sets port number 0. No neighbouring port
            // is chosen in its place, and no message appears.
            QCOMPARE(t.serial.number, 0);
            QCOMPARE(w.cboPort->currentIndex(), -1);
            QCOMPARE(t.dialogs.messages, none);
            break;
        case 3:
            // Rates on either side of the list's range fall back to the default, and the port
            // number is still set afterwards, so one bad entry does not stop the rest from being
            // applied.
            QCOMPARE(w.cboBaudRate->currentText(), QString("9600"));
            QCOMPARE(t.serial.baud, 9600);
            QCOMPARE(t.serial.number, 1);
            break;
        case 4:
            // A key that is present but empty empties the definer, while Define2, which is absent,
            // keeps its default "constant". Define1 fills element 0, so the keys count from one
            // and the array from zero.
            QCOMPARE(t.bench.forth.DefinerWords[0], std::string());
            QCOMPARE(t.bench.forth.DefinerWords[5], std::string());
            QCOMPARE(t.bench.forth.DefinerWords[1], std::string("constant"));
            // 315 - 256 = 59, the character code of ';', so the low byte of the stored number
            // gives the expected terminator.
            QCOMPARE(int(t.bench.forth.DefinerTerminators[0]), int(';'));
            break;
        case 5:
            // A negative number is taken as it stands, the delay "x" is no number and yields the
            // default 150, and an empty text stays empty.
            QCOMPARE(t.bench.forth.CurrentSid, -2);
            QCOMPARE(t.bench.forth.SidDelay, 150);
            QCOMPARE(t.bench.forth.SidCommand, std::string());
            break;
        case 6: // an open port keeps its number; the list shows the entry all the same
            QCOMPARE(t.serial.number, 9);
            QCOMPARE(w.cboPort->currentText(), QString("COM2"));
            QCOMPARE(t.dialogs.messages, none);
            break;
        }
    }

    void aFolderThatCannotBeWrittenIsReportedAndTheProgramStillEnds() {
        TestProgram t(ThreePorts);
        // A folder below a regular file cannot be created or written, not even by root.
        std::ofstream(t.bench.settingsFolder + "plain") << "x";
        // Redirected before Start, so both the reading and the writing meet the impossible folder.
        // The single message expected below shows that the missing file is not reported at start,
        // only the failed write at the end.
        t.bench.settingsFolder += "plain/";
        Start(t);
        t.term().close();
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"Cant update settings"});
        QVERIFY(!t.term().isVisible());
    }

#ifndef _WIN32
    void aWriteThatFailsPartWayLeavesTheOldFileWhole() {
        const std::string old = "[Ports]\r\nCOM7=/dev/ttyUSB0\r\n[Comms]\r\nBaud=3\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", old}});
        Start(t);
        {
            // The limit object lives only for the close, so the write breaks off part way while
            // the checks below run after it is gone.
            FileSizeLimit limit(200);
            t.term().close();
        }
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"Cant update settings"});
        // The old text must be complete, including the [Ports] section, which the program could
        // not rebuild from its own values.
        QCOMPARE(ReadBytes(MainFile(t)), old);
        QCOMPARE(QDir(t.folder.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
    }

    // On POSIX, renaming a new file over an old one needs write permission on the folder, not on
    // the file. The read-only mark would therefore not stop such a replacement by itself, and the
    // program has to respect it explicitly.
    void aReadOnlyFileIsNotReplaced() {
        const std::string old = "[Comms]\r\nBaud=3\r\n";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", old}});
        std::filesystem::permissions(MainFile(t), std::filesystem::perms::owner_read);
        Start(t);
        t.term().close();
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"Cant update settings"});
        QCOMPARE(ReadBytes(MainFile(t)), old);
        // The mode is checked as well, because a replacement with the same contents could still
        // carry different permissions.
        QCOMPARE(std::filesystem::status(MainFile(t)).permissions(), std::filesystem::perms::owner_read);
    }

    void whatIsNoRegularFileIsNeitherReadNorReplaced_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a FIFO") << true;
        QTest::newRow("a link to /dev/zero") << false;
    }
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no end.
    // The kind of file must therefore be known before its contents are read.
    void whatIsNoRegularFileIsNeitherReadNorReplaced() {
        QFETCH(bool, fifo);
        TestProgram t(ThreePorts);
        const std::string path = MainFile(t);
        if (fifo)
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", path);
        Start(t); // neither waits for a writer nor reads without end
        // The start reports the path once and carries on with the defaults, so the rate is still
        // 9600.
        QCOMPARE(t.dialogs.messages.size(), std::size_t(1));
        QVERIFY(t.dialogs.messages[0].find(path) != std::string::npos);
        QCOMPARE(t.term().cboBaudRate->currentText(), QString("9600"));
        t.term().close();
        // Looks at the last message, since the one from the start is still in the list.
        QCOMPARE(t.dialogs.messages.back(), std::string("Cant update settings"));
        // is_symlink examines the link itself and not its target, so a regular file put in the
        // link's place would fail here.
        QVERIFY(fifo ? std::filesystem::is_fifo(path) : std::filesystem::is_symlink(path));
    }

    // If the mark were taken as part of the first line, that line would not begin with '[' and
    // Baud=3 would belong to no section.
    void aByteOrderMarkKeepsTheFirstSection() {
        const std::string bom = "\xEF\xBB\xBF";
        TestProgram t(ThreePorts, {{"KelpoTED.ini", bom + "[Comms]\r\nBaud=3\r\n"}});
        Start(t);
        QCOMPARE(t.term().cboBaudRate->currentIndex(), 3);
        t.term().close();
        const std::string out = ReadBytes(MainFile(t));
        QVERIFY(out.rfind(bom + "[Comms]\r\n", 0) == 0);
        // The mark takes bytes 0 to 2 and the first header begins at 3, so searching from 4 skips
        // that header and finds only a second one.
        QCOMPARE(out.find("[Comms]", 4), std::string::npos); // no second section appended
    }

    void aFileNameShowsThroughTheFileNameEncoding() {
        // The literal is split because 'f' is a hexadecimal digit: written in one piece, \xBCf
        // would be read as a single, longer escape.
        const std::string path = "/home/u/Pr\xC3\xBC"
                                 "fung/\xE2\x82\xAC.fth"; // UTF-8, as the system names it
        TestProgram t(ThreePorts, {{"KelpoTED.ini", "[File]\r\nLastFile=" + path + "\r\n"}});
        Start(t);
        // The panel shows decoded characters, while CurrentFileName and the folder keep the raw
        // bytes. A conversion there could change the name that is later used to open or store the
        // file.
        QCOMPARE(t.term().staPanels[0]->text(), QString::fromUtf8("/home/u/Pr\u00FCfung/\u20AC.fth"));
        QCOMPARE(t.term().CurrentFileName(), path);
        QCOMPARE(t.term().dlgOpenInitialDir, std::string("/home/u/Pr\xC3\xBC"
                                                         "fung/"));
        t.term().close();
        QVERIFY(ReadBytes(MainFile(t)).find("LastFile=" + path + "\r\n") != std::string::npos);
    }
#endif
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it
// for the slots to be found and linked.
QTEST_MAIN(TermSettingsTest)
#include "TermSettings_qtest.moc"
