// The library windows against the simulated board: a library file added through the list
// window, a word browsed and sent from the manager, the library emptied under a later send.
#include "library/ui/ChoicePane.h"
#include "support/GTestQtMain.h"
#include "support/ProgramOverPty.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class LibraryOverPty : public ProgramOverPty {
protected:
    void SetUp() override {
        StartProgram();
        term().FormActivate();
        ASSERT_NO_FATAL_FAILURE(Connect());

        library = home.filePath("core.fth").toStdString();
        std::ofstream(library, std::ios::binary) << "// squares\r\n// n -- n*n\r\n: sq dup * ;\r\n"
                                                 << ": cube dup sq * ;\r\n";
        list().dlgOpen = [this](const std::string&) -> std::optional<std::string> { return library; };
    }
    TfrmLibList& list() { return *program->frmLibList; }
    TfrmLibMan& manager() { return *program->frmLibMan; }
    // Through the pane's writer: messages a send holds back for its pace are in it, as the user
    // sees them soon after.
    std::string Messages() { return term().Messages().Text(); }

    std::string library;
};

} // namespace

TEST_F(LibraryOverPty, AddBrowseAndSendAWordTwice) {
    list().btnFileClick();
    EXPECT_EQ(term().CurrentFileName(), library);
    ASSERT_EQ(bench.library.LoadedLibraries.size(), 1u);
    EXPECT_EQ(list().rtLibNames->toPlainText().toStdString(), bench.library.LoadedLibraries[0]);
    EXPECT_EQ(manager().rtTop->toPlainText().toStdString(), "C  S  ");

    list().btnFileClick(); // unchanged: skipped
    EXPECT_NE(Messages().find("Skipping Library " + library + " already loaded"), std::string::npos)
        << Messages();
    EXPECT_EQ(bench.library.LoadedLibraries.size(), 1u);

    manager().rtTopChosen(3); // beside S
    EXPECT_EQ(manager().rtLeft->toPlainText().toStdString(), "SQ\n");
    manager().rtLeftChosen(0);
    EXPECT_EQ(manager().rtRight->toPlainText().toStdString(), "// squares\n// n -- n*n\n: sq dup * ;\n");

    manager().btnSendClick();
    ASSERT_TRUE(WaitFor([&] { return Count(ReadBytes(record), ": sq dup * ;\r") == 1; }))
        << ReadBytes(record);
    // The message pane is paced: its text may come a tick after the line went out.
    EXPECT_TRUE(WaitFor([&] { return Messages().find("Processing Word") != std::string::npos; }, 2000))
        << Messages();
    ASSERT_TRUE(WaitFor([&] { return !term().Sends().Running(); }));
    manager().btnSendClick(); // the first run sent it all: reloaded from the library
    ASSERT_TRUE(WaitFor([&] { return Count(ReadBytes(record), ": sq dup * ;\r") == 2; }))
        << ReadBytes(record);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

TEST_F(LibraryOverPty, RemoveFilesThenASendThatNeedsTheLibrary) {
    list().btnFileClick();
    ASSERT_EQ(bench.library.IndexCount(), 2);
    list().ToolButton2Click();
    EXPECT_EQ(bench.library.IndexCount(), 0);
    EXPECT_TRUE(bench.library.LoadedLibraries.empty());
    EXPECT_EQ(list().rtLibNames->toPlainText().toStdString(), "");
    EXPECT_EQ(manager().rtTop->toPlainText().toStdString(), "");

    const std::string source = home.filePath("main.fth").toStdString();
    std::ofstream(source, std::ios::binary) << "3 sq .\r\n";
    term().SetCurrentFileName(source);
    const std::optional<SendResult> result = SendAndWait(FileJob(source));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::WordNotInLibrary);
    EXPECT_EQ(result->word, "sq");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
