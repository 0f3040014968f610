/*
 * Checks the text transfer settings dialog: its layout, its start values, what it reads from and
 * writes to the [Transfer] section of KelpoTerm.ini, and the values it hands out while open. Cases
 * either build a TestProgram, optionally with an ini text, and take its frmTransfer, or construct
 * the dialog directly on a path of their own. The ini text has to be given at construction, since
 * the cases expect the controls filled right afterwards. Messages land in FakeDialogs instead of
 * on the screen. Each case builds its own program or folder, so no state passes between them.
 */
#include "platform/IniFile.h"
#include "support/TestProgram.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <filesystem>
#include <fstream>

namespace {

// Only the path is built here; the file need not exist, which some cases use to show that nothing
// was written.
std::string TransferFile(TestProgram& t) {
    return t.bench.SettingsPath("KelpoTerm.ini");
}

// The order goes by column, not by row: entries 0 to 3 are the file patterns, 4 to 7 the commands,
// 8 to 11 the waits. Row 4 of the dialog is thus entries 3, 7 and 11. FixedAutomation and the
// index pairs in everyKeyComesBack rely on this order.
std::vector<QLineEdit*> AutomationFields(TfrmTransfer& d) {
    return {d.txtFile1, d.txtFile2, d.txtFile3, d.txtFile4, d.txtSend1, d.txtSend2,
            d.txtSend3, d.txtSend4, d.txtWait1, d.txtWait2, d.txtWait3, d.txtWait4};
}

// Collecting the texts lets one QCOMPARE check all twelve fields against a list in the same order.
QStringList Texts(const std::vector<QLineEdit*>& fields) {
    QStringList out;
    for (QLineEdit* e : fields)
        out << e->text();
    return out;
}

// Same column order as AutomationFields: row 1 is entries 0, 4 and 8, that is *.MWB, LOADB and
// 500. These values apply without a file and also for each key that a file leaves out.
const QStringList FixedAutomation{"*.MWB", "*.HEX", "*.OBJ", "*.FTH", "LOADB", "LOADH",
                                  "LOADH", "LOADF", "500",   "500",   "500",   "500"};

// Maps into a common ancestor, because pos() is relative to the direct parent and widgets in
// different group boxes could not be compared. mapTo requires "in" to be an ancestor of w.
int Top(QWidget* w, QWidget* in) {
    return w->mapTo(in, QPoint(0, 0)).y();
}
int Left(QWidget* w, QWidget* in) {
    return w->mapTo(in, QPoint(0, 0)).x();
}

} // namespace

// QTest runs the private slots in the order declared; a slot ending in _data only supplies rows
// for the slot it is named after. A failed QVERIFY or QCOMPARE returns from the function it stands
// in, which ends the case there.
class TransferWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Captions, flags and size are checked on the hidden dialog; positions only after show(),
    // because the layout need not have placed the widgets before that.
    void theDialogAsLaidOut() {
        TestProgram t;
        TfrmTransfer& d = *t.program->frmTransfer;
        QVERIFY(!d.isVisible());
        QVERIFY(!d.isModal());
        QCOMPARE(d.windowTitle(), QString("Text Transfer Settings"));
        QCOMPARE(d.size(), QSize(299, 380));
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(d.grpEndOfLine->title(), QString("End of line action"));
        QCOMPARE(d.grpAutomation->title(), QString("Text transfer automation"));
        // Listed from top to bottom: the caption check and the position loop further down both use
        // this order.
        const std::pair<QCheckBox*, QLineEdit*> rows[] = {{d.chkEolChar, d.txtEolChar},
                                                          {d.chkOnError, d.txtOnErrCH},
                                                          {d.chkEOPstr, d.txtEOPstr},
                                                          {d.chkEolDel, d.txtEolDel}};
        QStringList captions;
        for (auto [box, field] : rows)
            captions << box->text();
        QCOMPARE(captions, (QStringList{"End of line wait for Character", "On error Character",
                                        "Loading end string", "End of line wait delay ms"}));
        QCOMPARE(d.chkXferOpt->text(), QString("Activate transfer options"));
        QStringList labels;
        for (QLabel* l : d.grpAutomation->findChildren<QLabel*>())
            labels << l->text();
        // Comparing the whole list also shows that the group box holds no further label.
        QCOMPARE(labels, (QStringList{"For this file", "Send", "Then wait for ms"}));
        QCOMPARE(d.btnOk->text(), QString("Ok"));

        d.show();
        QCoreApplication::processEvents();
        QVERIFY(d.grpEndOfLine->isAncestorOf(d.chkEolChar) && d.grpEndOfLine->isAncestorOf(d.txtEolDel));
        QVERIFY(d.grpAutomation->isAncestorOf(d.chkXferOpt) && d.grpAutomation->isAncestorOf(d.txtWait4));
        QVERIFY(Top(d.grpEndOfLine, &d) < Top(d.grpAutomation, &d));
        QVERIFY(Top(d.grpAutomation, &d) + d.grpAutomation->height() <= Top(d.btnOk, &d));
        QVERIFY(Top(d.btnOk, &d) + d.btnOk->height() <= d.height());
        // Integer halves can be off by one: the width 299 gives a middle of 149, so a button 75
        // wide, with half 37, fits at left 112. One pixel of difference is therefore allowed.
        QVERIFY(qAbs(Left(d.btnOk, &d) + d.btnOk->width() / 2 - d.width() / 2) <= 1); // centred
        // Lies above every valid position, so the first row passes and each later one must be
        // lower than the row before it.
        int lastTop = -1;
        for (auto [box, field] : rows) {
            QVERIFY(Top(box, &d) > lastTop);
            lastTop = Top(box, &d);
            QVERIFY(Left(field, &d) >= Left(box, &d) + box->width()); // the field on the right
        }
        QVERIFY(Top(d.txtFile1, &d) < Top(d.txtFile2, &d) && Left(d.txtFile1, &d) < Left(d.txtSend1, &d) &&
                Left(d.txtSend1, &d) < Left(d.txtWait1, &d));
        // The search goes down into the group boxes too. The text is fetched as a property because
        // labels and check boxes have no common base class with a text() of its own.
        for (QWidget* w : d.findChildren<QWidget*>())
            if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))
                QVERIFY2(w->width() >= w->sizeHint().width(),
                         qPrintable(w->property("text").toString())); // not cut off
        for (QWidget* w : std::initializer_list<QWidget*>{d.grpEndOfLine, d.grpAutomation, d.btnOk})
            QVERIFY(QRect(QPoint(0, 0), d.size()).contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size())));
    }

    // With no ini file in the settings folder every control has to show its built-in default.
    void firstStartWithoutTheFile() {
        TestProgram t;
        TfrmTransfer& d = *t.program->frmTransfer;
        for (QCheckBox* on : {d.chkEolChar, d.chkOnError, d.chkEOPstr, d.chkXferOpt})
            QVERIFY(on->isChecked());
        QVERIFY(!d.chkEolDel->isChecked());
        QCOMPARE(d.txtEolChar->text(), QString("6"));
        QCOMPARE(d.txtOnErrCH->text(), QString("5"));
        QCOMPARE(d.txtEOPstr->text(), QString(";ss"));
        QCOMPARE(d.txtEolDel->text(), QString("100"));
        QCOMPARE(Texts(AutomationFields(d)), FixedAutomation);
        for (QLineEdit* e : AutomationFields(d))
            QVERIFY(e->isEnabled());
        QVERIFY(!std::filesystem::exists(TransferFile(t))); // reading creates nothing
    }

    // The rows spell the same settings in different ways, so one test body can check them all
    // against the same values.
    void everyKeyComesBack_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("all keys changed")
            << "[Transfer]\nchEolChar=0\nEolChar=13\nchOnError=0\nOnErrorCh=21\nEOPstrCH=0\nEOPstr="
               "bye\nchEolDel=1\n"
               "EolDel=7\nFile1=*.TXT\nSend1=RUN\nWait1=9\nFile4=*.F\nSend4=GO\nWait4=1\nActiveXfer=1\n";
        QTest::newRow("keys in other case")
            << "[TRANSFER]\nCHEOLCHAR=0\neolchar=13\nCHONERROR=0\nonerrorch=21\n"
               "eopstrch=0\neopstr=bye\nCHEOLDEL=1\neoldel=7\nfile1=*.TXT\nsend1=RUN\nWAIT1=9\n"
               "FILE4=*.F\nSEND4=GO\nwait4=1\n";
        QTest::newRow("behind a byte-order mark")
            << "\xEF\xBB\xBF[Transfer]\nchEolChar=0\nEolChar=13\nchOnError=0\nOnErrorCh=21\nEOPstrCH=0\n"
               "EOPstr=bye\nchEolDel=1\nEolDel=7\nFile1=*.TXT\nSend1=RUN\nWait1=9\nFile4=*.F\nSend4=GO\n"
               "Wait4=1\n";
    }
    void everyKeyComesBack() {
        QFETCH(QString, file);
        TestProgram t({}, {{"KelpoTerm.ini", file.toStdString()}});
        TfrmTransfer& d = *t.program->frmTransfer;
        QCOMPARE(d.txtEolChar->text(), QString("13"));
        QCOMPARE(d.txtEolDel->text(), QString("7"));
        // Starts from the defaults and replaces just the six entries the file names, so rows 2 and
        // 3 are checked to keep theirs. Entry 3 is File4, 7 is Send4 and 11 is Wait4.
        QStringList automation = FixedAutomation;
        for (auto [at, text] :
             {std::pair{0, "*.TXT"}, {3, "*.F"}, {4, "RUN"}, {7, "GO"}, {8, "9"}, {11, "1"}})
            automation[at] = text;
        QCOMPARE(Texts(AutomationFields(d)), automation);
        QCOMPARE(d.txtOnErrCH->text(), QString("21"));
        QCOMPARE(d.txtEOPstr->text(), QString("bye"));
        QVERIFY(!d.chkEolChar->isChecked());
        QVERIFY(!d.chkOnError->isChecked());
        QVERIFY(!d.chkEOPstr->isChecked());
        QVERIFY(d.chkEolDel->isChecked());
        QVERIFY(t.dialogs.messages.empty());
    }

    // Each value points away from the box's default or is empty, so a fallback can be told from a
    // reading of the word: "yes" leaves chkEolDel off, "no" leaves chkEolChar on, and the empty
    // ActiveXfer leaves its box on.
    void aWordWhereABoxIsKeptGivesItsDefault() {
        TestProgram t({}, {{"KelpoTerm.ini", "[Transfer]\nchEolDel=yes\nchEolChar=no\nActiveXfer=\n"}});
        TfrmTransfer& d = *t.program->frmTransfer;
        QVERIFY(!d.chkEolDel->isChecked());
        QVERIFY(d.chkEolChar->isChecked());
        QVERIFY(d.chkXferOpt->isChecked());
    }

    // The fields must follow the box in three situations: when the file is loaded, on a mouse
    // click and on a click from code.
    void activeXferOffDisablesTheTwelveFields() {
        TestProgram t({}, {{"KelpoTerm.ini", "[Transfer]\nActiveXfer=0\n"}});
        TfrmTransfer& d = *t.program->frmTransfer;
        QVERIFY(!d.chkXferOpt->isChecked());
        for (QLineEdit* e : AutomationFields(d))
            QVERIFY(!e->isEnabled());
        QCOMPARE(Texts(AutomationFields(d)), FixedAutomation); // disabled, text kept
        // The end-of-line controls do not depend on ActiveXfer and stay usable.
        for (QWidget* w :
             std::initializer_list<QWidget*>{d.chkEolChar, d.txtEolChar, d.chkOnError, d.txtOnErrCH,
                                             d.chkEOPstr, d.txtEOPstr, d.chkEolDel, d.txtEolDel})
            QVERIFY(w->isEnabled());
        d.show();
        // Aims 5 pixels from the left edge, at the box itself; the middle of a wide widget may lie
        // beyond the caption, where a check box does not react.
        QTest::mouseClick(d.chkXferOpt, Qt::LeftButton, {}, QPoint(5, d.chkXferOpt->height() / 2));
        QVERIFY(d.chkXferOpt->isChecked());
        for (QLineEdit* e : AutomationFields(d))
            QVERIFY(e->isEnabled());
        // Text entered while the fields are enabled must survive disabling them, not only text
        // that came from the file.
        d.txtSend2->setText("RUN");
        d.chkXferOpt->click();
        for (QLineEdit* e : AutomationFields(d))
            QVERIFY(!e->isEnabled());
        QCOMPARE(d.txtSend2->text(), QString("RUN"));
        // Unticking "End of line action" boxes disables nothing.
        d.chkEolChar->click();
        QVERIFY(d.txtEolChar->isEnabled());
    }

    void editsCountWithoutOkAndTheCloseBoxWritesNothing() {
        TestProgram t;
        TfrmTransfer& d = *t.program->frmTransfer;
        // A reference to the dialog itself, not a copy, so each read below sees what the controls
        // hold at that moment.
        TransferSettings& live = d;
        d.show();
        QCOMPARE(live.EolChar(), 6);
        // With the old text selected the first key replaces it, so the field ends as 269 and not
        // as digits added to the 6. The value read is then 269 - 256 = 13.
        d.txtEolChar->selectAll();
        QTest::keyClicks(d.txtEolChar, "269");
        QCOMPARE(live.EolChar(), 13); // low 8 bits of what is typed now
        d.chkOnError->click();
        QVERIFY(!live.OnErrorOn());
        d.txtSend4->setText("LOAD4");
        d.txtWait4->setText("1500");
        QCOMPARE(live.Row(4).command, std::string("LOAD4"));
        QCOMPARE(live.WaitMs(4), 1500);
        d.txtEolDel->setText("abc");
        try {
            // The conversion happens when the value is used, so the bad text raises no error until
            // this call. QFAIL is reached only if nothing is thrown.
            live.EolDelMs();
            QFAIL("no error for a delay that is no number");
        } catch (const ConversionError& e) {
            QCOMPARE(std::string(e.what()), std::string("'abc' is not a valid integer value"));
        }
        // Rows count from 1, as in the field names: Row(4) gave txtSend4 above, so 5 is the first
        // number past the end.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, live.Row(5));
        // Every box and field, read and then changed from code, gives its new state at once.
        using Box = TransferSettings::Box;
        using Field = TransferSettings::Field;
        const std::pair<Box, QCheckBox*> boxes[] = {{Box::EolChar, d.chkEolChar},
                                                    {Box::OnError, d.chkOnError},
                                                    {Box::EOPstr, d.chkEOPstr},
                                                    {Box::EolDel, d.chkEolDel},
                                                    {Box::XferOpt, d.chkXferOpt}};
        for (const auto& [box, control] : boxes) {
            // Works from whatever state the earlier steps left; chkOnError, for one, is already
            // off here.
            const bool was = live.Checked(box);
            control->setChecked(!was);
            QCOMPARE(live.Checked(box), !was);
        }
        const std::pair<Field, QLineEdit*> fields[] = {{Field::EolChar, d.txtEolChar},
                                                       {Field::OnErrCH, d.txtOnErrCH},
                                                       {Field::EOPstr, d.txtEOPstr},
                                                       {Field::EolDel, d.txtEolDel},
                                                       {Field::ReplyTimeout, d.txtReplyTimeout}};
        for (const auto& [field, control] : fields) {
            // The text is handed out unconverted: txtEolDel still holds "abc" at this point and
            // goes to "abc1" without an error.
            const std::string was = live.Text(field);
            control->setText(QString::fromStdString(was + "1"));
            QCOMPARE(live.Text(field), was + "1");
        }
        // The loop left "2691" in the field, so a known value is set before closing.
        d.txtEolChar->setText("13");

        d.close();
        QVERIFY(!d.isVisible());
        QVERIFY(!std::filesystem::exists(TransferFile(t)));
        QCOMPARE(live.EolChar(), 13); // still in effect after closing
        QVERIFY(t.dialogs.messages.empty());
    }

    // Compares the whole file byte for byte. Keys already there keep their place and spelling,
    // foreign sections and keys stay, and missing keys are added at the end of [Transfer] in a
    // fixed order with CRLF line ends.
    void okWritesEveryKeyAndHides() {
        const std::string before = "[Mine]\r\nx=1\r\n[Transfer]\r\nsend1=OLD\r\nnote=keep\r\n";
        TestProgram t({}, {{"KelpoTerm.ini", before}});
        TfrmTransfer& d = *t.program->frmTransfer;
        d.show();
        d.txtSend1->setText("RUN");
        d.txtWait4->setText("soon"); // stored as typed; only its use converts it
        d.chkEolDel->click();
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QVERIFY(t.dialogs.messages.empty());
        // Binary mode keeps the CRLF pairs as they are in the file; text mode would turn them into
        // LF on Windows.
        std::ifstream in(TransferFile(t), std::ios::binary);
        // The extra parentheses make this a variable; without them the line would declare a
        // function.
        std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Send1 is missing between File4 and Send2 because its value went into the existing send1
        // line further up.
        QCOMPARE(
            out,
            std::string(
                "[Mine]\r\nx=1\r\n[Transfer]\r\nsend1=RUN\r\nnote=keep\r\n"
                "chEolChar=1\r\nEolChar=6\r\nchOnError=1\r\nOnErrorCh=5\r\nEOPstrCH=1\r\nEOPstr=;ss\r\n"
                "chEolDel=1\r\nEolDel=100\r\nFile1=*.MWB\r\nFile2=*.HEX\r\nFile3=*.OBJ\r\nFile4=*.FTH\r\n"
                "Send2=LOADH\r\nSend3=LOADH\r\nSend4=LOADF\r\n"
                "Wait1=500\r\nWait2=500\r\nWait3=500\r\nWait4=soon\r\nActiveXfer=1\r\nReplyTimeout="
                "1000\r\n"));

        // The next start takes back the box and the command alike.
        TestProgram again({}, {{"KelpoTerm.ini", out}});
        QVERIFY(again.program->frmTransfer->chkEolDel->isChecked());
        QCOMPARE(again.program->frmTransfer->txtSend1->text(), QString("RUN"));
        QCOMPARE(again.program->frmTransfer->txtWait4->text(), QString("soon"));
    }

    // The dialog is built directly because its path must lie where no folder can exist. The single
    // expected message comes from Ok, so opening the dialog on such a path has to stay silent.
    void aFailedWriteNamesTheFileAndTheDialogStaysOpen() {
        QTemporaryDir dir;
        const std::string plain = dir.filePath("plain").toStdString();
        // The unnamed stream is closed at the end of the statement, so the file exists before the
        // path below it is used.
        std::ofstream(plain) << "x";
        const std::string path = plain + "/KelpoTerm.ini"; // below a regular file: no one can write it
        FakeDialogs dialogs;
        TfrmTransfer d(path, dialogs);
        d.show();
        d.txtEOPstr->setText("bye");
        d.btnOk->click();
        QCOMPARE(dialogs.messages, std::vector<std::string>{"Unable to write to " + path});
        QVERIFY(d.isVisible());
        QCOMPARE(d.txtEOPstr->text(), QString("bye"));
    }

#ifndef _WIN32
    // POSIX lets a new file be renamed over a read-only one when the folder is writable. Content
    // and permission bits are therefore both compared after the refused save.
    void aReadOnlyFileIsNotReplaced() {
        const std::string before = "[Transfer]\r\nEOPstr=mine\r\n";
        TestProgram t({}, {{"KelpoTerm.ini", before}});
        const std::string path = TransferFile(t);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        TfrmTransfer& d = *t.program->frmTransfer;
        d.show();
        d.txtEOPstr->setText("bye");
        d.btnOk->click();
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"Unable to write to " + path});
        QVERIFY(d.isVisible());
        std::ifstream in(path, std::ios::binary);
        QCOMPARE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
        QCOMPARE(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read);
    }

    // The dialog has to notice that the path is no regular file before it opens it, then name the
    // path in one message and go on with the defaults.
    void aFifoInPlaceOfTheFileIsNotOpened() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("KelpoTerm.ini").toStdString();
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0); // opening it to read would wait for a writer
        FakeDialogs dialogs;
        TfrmTransfer d(path, dialogs);
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages[0].find(path) != std::string::npos);
        QCOMPARE(d.txtEOPstr->text(), QString(";ss"));
    }
#endif
};

// The class is declared in this source file, so its moc output must be included here; without it
// the meta-object that lists the slots would be undefined.
QTEST_MAIN(TransferWindowTest)
#include "TransferWindow_qtest.moc"
