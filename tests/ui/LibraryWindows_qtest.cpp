#include "library/ui/ChoicePane.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"
#include "support/TestProgram.h"
#include "terminal/MainSettings.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

namespace {

void Define(Library& library, const std::string& name, std::int32_t type,
            const std::vector<std::string>& text) {
    if (library.LoadedLibraries.empty()) library.LoadedLibraries.push_back("/lib/core.fth+1.1.2026 10:00:00");
    TLibIndex entry;
    entry.Name = name;
    entry.Ends = ";";
    entry.WordType = type;
    entry.Line = static_cast<std::int32_t>(library.LibraryLines.size() + text.size() - 1);
    library.LibraryLines.insert(library.LibraryLines.end(), text.begin(), text.end());
    library.LibraryIndex.push_back(entry);
}

QString Plain(const QTextEdit* pane) {
    return pane->toPlainText();
}

} // namespace

class LibraryWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // The whole way from the initials to a definition without the mouse.
    void managerByKeyboardAlone() {
        TestProgram t;
        Define(t.bench.library, "ALPHA", 1, {": alpha 1 ;"});
        Define(t.bench.library, "BETA", 1, {"// the second letter", ": beta 2 ;"});
        Define(t.bench.library, "BRAVO", 1, {"// a word for B", ": bravo 3 ;"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        QApplication::setActiveWindow(&m);
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QCOMPARE(Plain(m.rtTop), QString("A  B  "));
        QCOMPARE(QApplication::focusWidget(), m.rtTop);

        QTest::keyClick(m.rtTop, Qt::Key_Right);
        QCOMPARE(m.rtTop->textCursor().selectedText(), QString("B"));
        QTest::keyClick(m.rtTop, Qt::Key_Right); // no initial after B
        QCOMPARE(m.rtTop->textCursor().selectedText(), QString("B"));
        QTest::keyClick(m.rtTop, Qt::Key_Return);
        QCOMPARE(Plain(m.rtLeft), QString("BETA\nBRAVO\n"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.rtLeft);
        QTest::keyClick(m.rtLeft, Qt::Key_Down);
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("BRAVO"));
        QTest::keyClick(m.rtLeft, Qt::Key_Down); // the empty line after the last word is skipped
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("BRAVO"));
        QTest::keyClick(m.rtLeft, Qt::Key_Enter);
        QCOMPARE(Plain(m.rtRight), QString("// a word for B\n: bravo 3 ;\n"));
        QCOMPARE(m.lbl1->text(), QString("/lib/core.fth+1.1.2026 10:00:00"));
        QCOMPARE(t.bench.send.SendLines, (std::vector<std::string>{": bravo 3 ;"}));

        QTest::keyClick(m.rtLeft, Qt::Key_Up);
        QTest::keyClick(m.rtLeft, Qt::Key_Return);
        QCOMPARE(Plain(m.rtRight), QString("// the second letter\n: beta 2 ;\n"));

        QTest::keyClick(m.rtLeft, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.rtRight);
        QTest::keyClick(m.rtRight, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.btnSend);
        QTest::keyClick(m.btnSend, Qt::Key_Backtab);
        QTest::keyClick(m.rtRight, Qt::Key_Backtab);
        QTest::keyClick(m.rtLeft, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m.rtTop);
        QTest::keyClick(m.rtTop, Qt::Key_Left);
        QTest::keyClick(m.rtTop, Qt::Key_Enter);
        QCOMPARE(Plain(m.rtLeft), QString("ALPHA\n"));
        QVERIFY(t.dialogs.messages.empty());
    }

    // Clicks, including the blanks between initials and below the last word.
    void managerByMouse() {
        TestProgram t;
        Define(t.bench.library, "ALPHA", 1, {": alpha ;"});
        Define(t.bench.library, "BETA", 1, {": beta ;"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        m.FormActivate();
        m.rtTopChosen(4); // beside B
        QCOMPARE(Plain(m.rtLeft), QString("BETA\n"));
        m.rtTopChosen(2); // between the blanks
        QCOMPARE(Plain(m.rtLeft), QString(""));

        m.rtTopChosen(0);
        QTest::mouseClick(m.rtLeft->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(Plain(m.rtRight), QString(": alpha ;\n"));
        QTest::mouseClick(m.rtLeft->viewport(), Qt::RightButton, {},
                          QPoint(10, m.rtLeft->viewport()->height() - 3));
        QCOMPARE(t.dialogs.messages, (std::vector<std::string>{"Cant find \n"}));
        QCOMPARE(Plain(m.rtRight), QString(": alpha ;\n"));
    }

    // The words keep their type's look through the pane's one-edit append.
    void wordsInTheirTypesLook() {
        TestProgram t;
        WordTypeTable& types = t.bench.wordTypes;
        types.SetEntry(2, {2, "variable", "#13", Styles::Italic | Styles::Underline, Colours::Teal});
        Define(t.bench.library, "BETA", 1, {": beta ;"});
        Define(t.bench.library, "BRAVO", 2, {"variable bravo"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.RefreshLibraryManager();
        m.Manager().ShowWordsFor("B");
        QTextCursor c(m.rtLeft->document());
        c.setPosition(1);
        QTextCharFormat beta = c.charFormat();
        QCOMPARE(beta.fontWeight(), int(types.Entry(1).style & Styles::Bold ? QFont::Bold : QFont::Normal));
        c.setPosition(m.rtLeft->document()->findBlockByNumber(1).position() + 1);
        QTextCharFormat bravo = c.charFormat();
        QVERIFY(bravo.fontItalic());
        QVERIFY(bravo.fontUnderline());
        QCOMPARE(bravo.foreground().color(), QColor(0, 128, 128));

        c.setPosition(1, QTextCursor::MoveAnchor);
        QTextCursor top(m.rtTop->document());
        top.setPosition(1);
        QCOMPARE(top.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(top.charFormat().foreground().color(), QColor(0, 0, 255));
    }

    // Every control a screen reader meets says what it is.
    void accessibleNames() {
        TestProgram t;
        for (QWidget* window : {static_cast<QWidget*>(t.program->frmLibMan.get()),
                                static_cast<QWidget*>(t.program->frmLibList.get())})
            for (QWidget* w : window->findChildren<QWidget*>())
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTextEdit*>(w) ||
                    qobject_cast<QLineEdit*>(w))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        TfrmLibList& l = *t.program->frmLibList;
        QCOMPARE(l.btnFile->toolTip(), QString("Add single file"));
        QCOMPARE(l.btnDir->toolTip(), QString("Add directory using mask"));
        QCOMPARE(l.ToolButton2->toolTip(), QString("Remove Files"));
        QCOMPARE(l.btnExit->toolTip(), QString("Close"));
        QCOMPARE(l.txtMask->text(), QString("*.fth"));
        QVERIFY(l.rtLibNames->isReadOnly());
        QCOMPARE(t.program->frmLibMan->ToolButton2->toolTip(), QString("Syntax Colouring"));
        QCOMPARE(t.program->frmLibMan->ToolButton3->toolTip(), QString("Refresh"));
        QCOMPARE(Plain(t.program->frmLibMan->rtTop), QString("Index of Words"));
    }

    // Closing hides both windows with their contents; the main settings keep where they were.
    void closeAndReopen() {
        TestProgram t;
        Define(t.bench.library, "SQ", 1, {": sq dup * ;"});
        t.bench.library.LoadedLibraries = {"/lib/a.fth+1.1.2026 10:00:00", "/lib/b.fth+1.1.2026 10:00:00"};
        t.term().show();
        t.term().FormActivate();
        TfrmLibMan& m = *t.program->frmLibMan;
        TfrmLibList& l = *t.program->frmLibList;
        m.RefreshLibraryManager();
        l.ShowLibraries();
        m.move(40, 50);
        l.move(60, 70);
        QVERIFY(m.close());
        l.btnExitClick();
        QVERIFY(!m.isVisible());
        QVERIFY(!l.isVisible());
        t.term().WriteSettings();
        MainSettingsValues v = ReadMainSettings(IniFile::Load(t.bench.SettingsPath("KelpoTED.ini")));
        QVERIFY(!v.showLM);
        QVERIFY(!v.showLL);
        QCOMPARE(QPoint(v.LibMan.left, v.LibMan.top), QPoint(40, 50));
        QCOMPARE(QPoint(v.LibList.left, v.LibList.top), QPoint(60, 70));

        t.term().LibraryManager1Click();
        t.term().LibraryList1Click();
        QVERIFY(m.isVisible() && l.isVisible());
        QCOMPARE(Plain(m.rtTop), QString("S  "));
        QCOMPARE(Plain(l.rtLibNames), QString("/lib/a.fth+1.1.2026 10:00:00\n/lib/b.fth+1.1.2026 10:00:00"));
        QCOMPARE(m.pos(), QPoint(40, 50));
    }

    void removeFilesIsRefusedDuringASend() {
        TestProgram t;
        Define(t.bench.library, "SQ", 1, {": sq dup * ;"});
        TfrmLibList& l = *t.program->frmLibList;
        l.ShowLibraries();
        t.bench.send.Running = true;
        l.ToolButton2Click();
        QCOMPARE(t.dialogs.messages, (std::vector<std::string>{"A send is running - cancel it first"}));
        QCOMPARE(t.bench.library.IndexCount(), 1);
        QCOMPARE(Plain(l.rtLibNames), QString("/lib/core.fth+1.1.2026 10:00:00"));
    }
};

QTEST_MAIN(LibraryWindowsTest)
#include "LibraryWindows_qtest.moc"
