// Line re-send mode with a full scrollback: what one key costs, from the key event until the pane
// has been painted again, in the shown terminal window connected to a board that stays silent.
// The pane is filled as a board fills it (received text, in pieces), with some lines far wider
// than the pane.
// Usage: terminal_resend_bench [--lines N] [--keys N]
// Run it under a real X server (DISPLAY set, QT_QPA_PLATFORM unset) for figures that include
// painting.
#include "BenchSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Milliseconds from the key until its effects have been painted.
double KeyMs(QWidget& pane, int key) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&pane, &press);
    QApplication::sendEvent(&pane, &release);
    QCoreApplication::processEvents(); // the repaint the key asked for
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void Report(const char* what, const std::vector<double>& ms) {
    std::printf("%-28s median %7.3f ms  max %7.3f ms  (%zu keys)\n", what, Median(ms),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    long lines = 100000, keys = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        long v = std::strtol(argv[i + 1], nullptr, 10);
        if (opt == "--lines") lines = v;
        if (opt == "--keys") keys = v;
    }
    PtyBoard board([](const std::string&) { return std::string(); });
    setenv("KELPOTERM_PORTS", ("COM99=" + board.slave).c_str(), 1);
    QApplication app(argc, argv);
    QTemporaryDir home;
    const std::string folder = home.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    ShownWindow shown(folder);
    TfrmTerm& term = shown.p.term;
    term.resize(900, 700);
    if (!shown.Ready("COM99")) return 2;

    // Every 100th line wraps to many rows.
    std::string piece;
    const std::string wide(1500, 'w');
    for (long i = 0; i < lines; ++i) {
        piece += i % 100 == 50 ? wide : ": w" + std::to_string(i) + " dup * over + swap drop ; \x06";
        piece += "\r\n";
        if (piece.size() > 64 * 1024 || i + 1 == lines) {
            term.showText(piece);
            term.FlushTerm();
            QCoreApplication::processEvents();
            piece.clear();
        }
    }
    RunEventsUntil([] { return false; }, 500);
    QPlainTextEdit& pane = *term.mmoTerm;
    PrintPlatform();
    std::printf("pane                         %d x %d pixels; %d paragraphs, %d rows laid out or counted\n",
                pane.viewport()->width(), pane.viewport()->height(), pane.document()->blockCount(),
                pane.document()->lineCount());

    std::vector<double> enter{KeyMs(pane, Qt::Key_Up)}, up, down, esc;
    for (long i = 0; i < keys; ++i)
        up.push_back(KeyMs(pane, Qt::Key_Up));
    for (long i = 0; i < keys; ++i)
        down.push_back(KeyMs(pane, Qt::Key_Down));
    esc.push_back(KeyMs(pane, Qt::Key_Escape));
    for (int round = 0; round < 10; ++round) {
        enter.push_back(KeyMs(pane, Qt::Key_Up));
        esc.push_back(KeyMs(pane, Qt::Key_Escape));
    }
    Report("Up entering the mode", enter);
    Report("Up in the mode", up);
    Report("Down in the mode", down);
    Report("Escape leaving the mode", esc);
    return 0;
}
