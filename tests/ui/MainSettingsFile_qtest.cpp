// The main settings file without the terminal window: read once, written only when read, the
// stored list entries and port made usable, and the places of the windows kept.
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakePortControl.h"
#include "support/FakeRichPane.h"
#include "support/FakeSerialLink.h"
#include "support/TempFolder.h"
#include "terminal/PortControl.h"
#include "terminal/ui/MainSettingsFile.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <functional>

namespace {

struct Settings : FakePortControl {
    TempFolder dir;
    std::string folder = dir.Dir();
    bool firstActivation = true;
    ForthValues forth;
    QWidget term, editor, libMan, libList;
    MainSettingsFile file{folder, firstActivation, forth, dialogs, port, term};

    // What the window was given, and what it says it shows.
    int shows = 0, applied = 0;
    MainSettingsValues shown;
    TermOptions shownOptions;
    int shownPort = -2;
    MainSettingsValues showing;
    TermOptions showingOptions;

    Settings() {
        link.ports = {{"COM1", "/dev/ttyS0", 1}, {"COM2", "/dev/ttyUSB0", 2, "/dev/ttyUSB0"}};
        port.RefreshList();
        file.SetPeers(&editor, &libMan, &libList);
        file.availableScreens = [] { return std::vector<WindowPlace>{{1920, 1080, 0, 0}}; };
        file.show = [this](const MainSettingsValues& v, const TermOptions& o, int entry) {
            ++shows;
            shown = v;
            shownOptions = o;
            shownPort = entry;
        };
        file.collect = [this](MainSettingsValues& v, TermOptions& o) {
            const std::string stamp = v.LastUpdate;
            v = showing;
            v.LastUpdate = stamp;
            o = showingOptions;
        };
        file.applied = [this] { ++applied; };
    }
    std::string Path() const { return folder + SettingsFiles::Main; }
    void Store(const MainSettingsValues& v, const TermOptions& o) const {
        IniFile ini = IniFile::LoadForUpdate(Path());
        WriteMainSettings(ini, v);
        WriteTermOptions(ini, o);
        ini.Save(Path());
    }
};

} // namespace

class MainSettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void readOnceAndNeverWrittenUnread() {
        Settings s;
        s.file.WriteSettings(); // nothing read yet: the defaults must not take the user's place
        QVERIFY(!std::filesystem::exists(s.Path()));
        QVERIFY(!s.file.WasRead());

        s.file.ApplyOnce();
        s.file.ApplyOnce();
        QCOMPARE(s.shows, 1);
        QCOMPARE(s.applied, 1);
        QVERIFY(!s.firstActivation);
        QVERIFY(s.file.WasRead());
        QCOMPARE(s.shown, MainSettingsValues{}); // no file: the defaults
        QCOMPARE(s.shownPort, 1);                // the first port after "<none>"
        QVERIFY(s.dialogs.messages.empty());
    }

    void storedEntriesAreBroughtIntoTheListsAndThePortGoesByName() {
        Settings s;
        MainSettingsValues v;
        v.Baud = 99;
        v.DataBits = 7;
        v.StopBits = -2;
        v.Port = 1;
        v.forth.SidDelay = 321;
        TermOptions o;
        o.PortName = "COM2";
        s.Store(v, o);
        const IniFile* seen = nullptr;
        s.file.onSettingsRead = [&](const IniFile& ini) {
            seen = &ini;
            QCOMPARE(s.shows, 1); // the others read once the window shows the file
        };
        s.file.getSettings();
        QVERIFY(seen);
        QCOMPARE(s.shown.Baud, MainSettingsValues{}.Baud); // a rate not in the list: 9600
        QCOMPARE(s.shown.DataBits, -1);
        QCOMPARE(s.shown.StopBits, -1);
        QCOMPARE(s.shownPort, 2); // COM2 by its name, not the stored place
        QCOMPARE(s.shownOptions.PortName, std::string("COM2"));
        QCOMPARE(s.link.number, 2);
        QCOMPARE(s.forth.SidDelay, 321);

        // An open port stays the one in use.
        Settings open;
        open.Store(v, o);
        open.link.number = 1;
        open.link.open = true;
        open.file.getSettings();
        QCOMPARE(open.link.number, 1);
        QCOMPARE(open.shownPort, 2);
    }

    void whatTheWindowsShowIsWrittenAndReadBack() {
        Settings s;
        s.file.getSettings();
        s.showing.Baud = 12;
        s.showing.Echo = true;
        s.showing.LastFile = "/src/blink.fth";
        s.showingOptions.ScrollbackLines = 5000;
        s.forth.SidCommand = "SET-SID";
        s.term.setGeometry(100, 120, 400, 300);
        s.libMan.setGeometry(600, 120, 300, 200);
        s.libMan.show();
        s.editor.hide();
        bool wrote = false;
        s.file.onSettingsWrite = [&](IniFile& ini) {
            wrote = true;
            ini.WriteString("Mine", "Key", "kept");
        };
        s.file.WriteSettings();
        QVERIFY(wrote);
        QVERIFY(s.dialogs.messages.empty());

        const IniFile ini = IniFile::Load(s.Path());
        const MainSettingsValues back = ReadMainSettings(ini);
        QCOMPARE(back.Baud, 12);
        QVERIFY(back.Echo);
        QCOMPARE(back.LastFile, std::string("/src/blink.fth"));
        QCOMPARE(back.forth.SidCommand, std::string("SET-SID"));
        QCOMPARE(back.Term, (WindowPlace{400, 300, s.term.pos().x(), s.term.pos().y()}));
        QCOMPARE(back.LibMan.width, s.libMan.frameGeometry().width()); // the outer size, frame and all
        QVERIFY(back.showLM);
        QVERIFY(!back.showED);
        QVERIFY(!ini.ReadString("Date", "LastUpdate", "").empty());
        QCOMPARE(ReadTermOptions(ini).ScrollbackLines, 5000);
        QCOMPARE(ini.ReadString("Mine", "Key", ""), std::string("kept"));

        // Read again, the places come back on the screen at hand.
        Settings again;
        std::filesystem::copy_file(s.Path(), again.Path());
        again.file.getSettings();
        QCOMPARE(again.term.size(), QSize(400, 300));
        QCOMPARE(again.libMan.pos(), s.libMan.pos());
        QVERIFY(again.libMan.isVisible()); // shown beside the terminal window
        QVERIFY(!again.editor.isVisible());
    }

    // An X11 window manager frames a window only after it is mapped, so the windows are placed
    // again once their frames are known; a change the program made in between stands.
    void placedAgainOnceFramedKeepingWhatWasChangedMeanwhile() {
        const QSize frame(2, 25);
        const QSize client = QSize(375, 512) - frame; // the default outer size, less the frame
        const QPoint corner(506, 287);
        struct Case {
            const char* name;
            std::function<void(QWidget&)> change;
            QSize size;
            QPoint pos;
        } cases[] = {
            {"as placed", [](QWidget&) {}, client, corner},
            {"resized", [](QWidget& w) { w.resize(700, 500); }, QSize(700, 500), corner},
            {"moved", [](QWidget& w) { w.move(40, 50); }, client, QPoint(40, 50)},
            // The manager takes the window over with the geometry it was mapped with and says so
            // after the program's resize.
            {"resized, then reported as it was",
             [](QWidget& w) {
                 const QRect mapped = w.geometry();
                 w.resize(700, 500);
                 w.windowHandle()->setGeometry(mapped);
                 QCoreApplication::processEvents();
                 QCOMPARE(w.size(), mapped.size());
             },
             QSize(700, 500), corner},
        };
        for (const Case& c : cases) {
            Settings s;
            QSize known(0, 0); // none until the manager has framed the window
            s.file.framesLate = true;
            s.file.frameOf = [&known](const QWidget*) { return known; };
            s.term.show(); // as the program shows it before the file is read
            s.file.getSettings();
            c.change(s.term);
            known = frame;
            s.file.FrameMaybeKnown(&s.term);
            QCoreApplication::processEvents();
            QVERIFY2(s.term.size() == c.size, c.name);
            QVERIFY2(s.term.pos() == c.pos, c.name);
        }

        // Never framed (no window manager): what the program made of a window is written.
        Settings s;
        s.file.framesLate = true;
        s.file.frameOf = [](const QWidget*) { return QSize(0, 0); };
        s.file.getSettings();
        s.libMan.resize(500, 400);
        s.file.WriteSettings();
        const MainSettingsValues back = ReadMainSettings(IniFile::Load(s.Path()));
        QCOMPARE(back.Term, MainSettingsValues{}.Term); // as placed: the stored place
        QCOMPARE(back.LibMan,
                 (WindowPlace{500, 400, MainSettingsValues{}.LibMan.left, MainSettingsValues{}.LibMan.top}));
    }

    void aFileThatCannotBeWrittenIsSaid() {
        Settings s;
        s.file.getSettings();
        std::filesystem::create_directory(s.Path()); // a folder where the file should go
        s.file.WriteSettings();
        QCOMPARE(s.dialogs.messages, std::vector<std::string>{"Cant update settings"});
    }
};

QTEST_MAIN(MainSettingsFileTest)
#include "MainSettingsFile_qtest.moc"
