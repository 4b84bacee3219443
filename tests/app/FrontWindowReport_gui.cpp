// The window stack a script reads to know which of the program's own windows is in front:
// written only when asked, front to back, in screen pixels, rewritten whenever it changes.
#include "app/FrontWindowReport.h"

#include <string>

#include "gui/MessageBox.h"
#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"
#include "tests/gui/TextBoxSupport.h"

namespace {

// With a font: a message box lays itself out from its texts.
class FrontWindowReportTest : public tbtest::TextBoxFixture {
protected:
    void TearDown() override
    {
        SetFrontWindowReportFile(nullptr);
        TextBoxFixture::TearDown();
    }
    std::string Report() const
    {
        std::vector<u8> bytes = ReadFile(folder / "front.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    TempFolder folder;
};

TEST_F(FrontWindowReportTest, NothingIsWrittenUnlessAsked)
{
    new wtest::Probe(wtest::kFramed, nullptr, "Editor");
    SetFrontWindowReportFile(nullptr);
    ReportFrontWindow();
    EXPECT_EQ(Report(), "");
    EXPECT_TRUE(ReadFile(folder / "front.txt").empty());
}

TEST_F(FrontWindowReportTest, ListsTheVisibleWindowsFrontToBackWithOnlyTheMenusOfTheMenuBar)
{
    // The menu bar lives in the popup layer and pushes layer 0 down by its height: frames are
    // reported where they are on the screen. Its hidden children are its closed menus.
    wtest::Probe* bar = new wtest::Probe(WF_VISIBLE | WF_POPUP, nullptr, "bar");
    bar->SetFrameXYWH(0, 0, 800, 20);
    new wtest::Probe(0, bar, "Tools");
    WindowSystem::SetMenuBar(bar);
    wtest::Probe* browser = new wtest::Probe(wtest::kFramed, nullptr, "Archive Browser");
    browser->SetFrameXYWH(10, 30, 300, 200);
    wtest::Probe* hidden = new wtest::Probe(wtest::kFramed, nullptr, "Hidden");
    hidden->SetVisible(0);
    wtest::Probe* spy = new wtest::Probe(wtest::kFramed, nullptr, "Window Spy");
    spy->SetFrameXYWH(64, 64, 512, 600);
    wtest::Probe* box = new wtest::Probe(wtest::kFramed | WF_POPUP, nullptr, "Enter Name\tfor Duplicate");
    box->SetFrameXYWH(300, 250, 200, 100);
    SetFrontWindowReportFile((folder / "front.txt").c_str());
    ReportFrontWindow();
    EXPECT_EQ(Report(),
              "Probe\tEnter Name for Duplicate\t300 250 200 100\n"
              "Probe\tWindow Spy\t64 84 512 600\n"
              "Probe\tArchive Browser\t10 50 300 200\n");

    // Brought forward, then closed: each change is written at the next step.
    browser->BringToFront();
    box->Close();
    ReportFrontWindow();
    EXPECT_EQ(Report(),
              "Probe\tArchive Browser\t10 50 300 200\n"
              "Probe\tWindow Spy\t64 84 512 600\n");

    // A menu open from the bar, with its submenu open, is in front of everything.
    wtest::Probe* file = new wtest::Probe(WF_VISIBLE, bar, "File");
    file->SetFrameXYWH(8, 16, 120, 80);
    wtest::Probe* recent = new wtest::Probe(WF_VISIBLE, file, "Recent");
    recent->SetFrameXYWH(110, 20, 100, 40);
    ReportFrontWindow();
    EXPECT_EQ(Report(),
              "Probe\tRecent\t118 36 100 40\n"
              "Probe\tFile\t8 16 120 80\n"
              "Probe\tArchive Browser\t10 50 300 200\n"
              "Probe\tWindow Spy\t64 84 512 600\n");
    WindowSystem::SetMenuBar(nullptr);
}

TEST_F(FrontWindowReportTest, AnEmptyStackIsWrittenTooSoThatNoOldFrontWindowIsRead)
{
    wtest::Probe* only = new wtest::Probe(wtest::kFramed, nullptr, "Tag Info");
    only->SetFrameXYWH(0, 0, 100, 50);
    SetFrontWindowReportFile((folder / "front.txt").c_str());
    ReportFrontWindow();
    EXPECT_EQ(Report(), "Probe\tTag Info\t0 0 100 50\n");
    only->SetVisible(0);
    ReportFrontWindow();
    EXPECT_EQ(Report(), "");
    EXPECT_TRUE(ReadFile(folder / "front.txt.new").empty()) << "the file is replaced whole, never left half-written";
}

// A script answering a question must know which button its Enter would press before it
// sends one: the box's line ends with that button's label, which follows the keyboard.
TEST_F(FrontWindowReportTest, AQuestionNamesTheButtonEnterWouldPress)
{
    SetFrontWindowReportFile((folder / "front.txt").c_str());
    const char* quit[] = {"Quit", "Don't Quit"};
    MessageBoxWindow* box = new MessageBoxWindow("Really Quit Tavik?", nullptr, nullptr, quit, 2);
    auto frontLine = [&] {
        ReportFrontWindow();
        std::string report = Report();
        return report.substr(0, report.find('\n'));
    };
    auto fieldsAfterFrame = [&](const std::string& line) {
        size_t frame = line.find('\t', line.find('\t') + 1);
        size_t after = line.find('\t', frame + 1);
        return after == std::string::npos ? std::string("(none)") : line.substr(after + 1);
    };
    const std::string first = frontLine();
    EXPECT_EQ(first.rfind("MessageBoxWindow\tReally Quit Tavik?\t", 0), 0u) << first;
    EXPECT_EQ(fieldsAfterFrame(first), "Quit");

    // Tab moves the keyboard, and Enter with it, to the next button.
    Window::SetFocus(box->GetButton(1), FOCUS_TAB);
    EXPECT_EQ(fieldsAfterFrame(frontLine()), "Don't Quit");

    // A disabled button with the keyboard takes no Enter: the line says so by ending at the
    // frame, as every line does of a window without a button for Enter.
    box->GetButton(1)->SetEnabled(0);
    EXPECT_EQ(fieldsAfterFrame(frontLine()), "(none)");
    box->Close();
    new wtest::Probe(wtest::kFramed, nullptr, "Archive Browser");
    EXPECT_EQ(frontLine().rfind("Probe\tArchive Browser\t", 0), 0u);
    EXPECT_EQ(fieldsAfterFrame(frontLine()), "(none)");
    wtest::Step();

    // An input box's line takes Enter for its first button.
    String name("Rocks copy");
    const char* labels[] = {"OK", "Cancel"};
    MessageBoxWindow* input = new MessageBoxWindow("Enter Name for Duplicate Tag", nullptr, &name, labels, 2);
    EXPECT_EQ(fieldsAfterFrame(frontLine()), "OK");
    input->Close();
    wtest::Step();
}

}  // namespace
