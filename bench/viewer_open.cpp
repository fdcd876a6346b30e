// Time of opening a message in the viewer window: the Open command with its dialog answered
// by the file name (load, parse, fill the text boxes and the list), then the events that
// command left (layout and paint of the shown window), each run in a new window.
//
// usage: viewer_open FILE [RUNS]   (offscreen unless QT_QPA_PLATFORM says otherwise)
// Prints one line per run and the median, in seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QListWidget>

#include "Unit1.h"

namespace {

// The open dialog's seam: answers every run with one file name.
class FixedDialog final : public viewer::TFileDialog {
public:
    explicit FixedDialog(std::string fileName) : fileName_(std::move(fileName)) {}
    bool Execute() override { return true; }
    std::string FileName() const override { return fileName_; }
    void SetFileName(std::string fileName) override { fileName_ = std::move(fileName); }

private:
    std::string fileName_;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: viewer_open FILE [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string file = argv[1];
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;

    using Clock = std::chrono::steady_clock;
    std::vector<double> command, total;
    for (int run = 0; run < runs; ++run) {
        auto form = std::make_unique<viewer::TForm1>();
        form->OpenDialog1 = std::make_unique<FixedDialog>(file);
        bool failed = false;
        form->ShowError = [&failed](const QString& text) {
            std::fprintf(stderr, "error: %s\n", qPrintable(text));
            failed = true;
        };
        form->show();
        QApplication::processEvents();

        const auto start = Clock::now();
        form->Button1Click();
        const auto clicked = Clock::now();
        QApplication::processEvents();
        const auto settled = Clock::now();
        if (failed)
            return 1;
        command.push_back(std::chrono::duration<double>(clicked - start).count());
        total.push_back(std::chrono::duration<double>(settled - start).count());
        std::printf("run %d: open command %.4f s, with its events %.4f s (%d body characters, "
                    "%d attachments)\n",
                    run + 1, command.back(), total.back(),
                    static_cast<int>(form->Memo2->toPlainText().size()), form->ListBox1->count());
        std::fflush(stdout);
    }
    std::printf("median of %d: open command %.4f s, with its events %.4f s\n", runs,
                Median(command), Median(total));
    return 0;
}
