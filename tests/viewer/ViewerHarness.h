// The viewer window as the tests drive it: shown offscreen, its dialogs scripted, its error
// display, confirmation and desktop hand-over observed.
#pragma once

#include <ctime>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "Unit1.h"

namespace viewer_test {

inline std::string DataFile(const char* name)
{
    return std::string(VIEWER_TEST_DATA_DIR) + "/" + name;
}

// A fixture shared with the component's and mimedump's tests.
inline std::string SharedDataFile(const char* name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

inline QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The bytes of report.eml's attachment, as the message's sender made them.
inline std::string FiguresBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

inline const QString kReportHeaderStart = QStringLiteral(
    "FROM=Anna Berg <anna@example.org>\n"
    "TO=Carl Dahl <carl@example.com>\n"
    "SUBJECT=Quarterly figures\n"
    "DATE=");
inline const QString kReportBody = QStringLiteral(
    "This is a multi-part message in MIME format.\n"
    "Hello Carl,\n"
    "the figures are attached.\n"
    "<attached file:figures.bin APPLICATION/OCTET-STREAM>");

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates or empties `path` and writes `bytes` into it; false when it cannot be opened.
[[nodiscard]] inline bool WriteBytes(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return true;
}

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Points the temporary folder (TMPDIR) elsewhere for its lifetime.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path)
        : wasSet_(qEnvironmentVariableIsSet("TMPDIR")), saved_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolder()
    {
        if (wasSet_)
            qputenv("TMPDIR", saved_);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    bool wasSet_;
    QByteArray saved_;
};

// What the user does in one dialog: each run takes the next answer; nullopt cancels.
struct DialogScript {
    std::deque<std::optional<QString>> answers;
    QStringList proposed;     // the name the dialog held when it was run
    QStringList initialDirs;  // the folder it opened in
};

class ScriptedDialog final : public viewer::FileDialog {
public:
    explicit ScriptedDialog(DialogScript& script) : script_(script) {}

    bool Execute() override
    {
        script_.proposed.push_back(fileName_);
        script_.initialDirs.push_back(InitialDir());
        if (script_.answers.empty())
            return false;
        const auto answer = script_.answers.front();
        script_.answers.pop_front();
        if (!answer)
            return false;
        fileName_ = *answer;
        return true;
    }
    QString FileName() const override { return fileName_; }
    void SetFileName(const QString& fileName) override { fileName_ = fileName; }

private:
    DialogScript& script_;
    QString fileName_;
};

// A shown window whose dialogs are scripted and whose errors are collected.
struct Harness {
    viewer::TForm1 form;
    DialogScript open;
    DialogScript save;
    DialogScript folder;
    QStringList errors;
    bool cursorDuringError = false;
    // The confirmation's questions and the answers it gives (no, unless told otherwise).
    QStringList questions;
    bool answerYes = false;
    // What was handed to the desktop.
    QList<QUrl> opened;
    // Where Print writes its PDF; empty: the print dialog is cancelled.
    QString printTo;

    Harness()
    {
        form.OpenDialog1 = std::make_unique<ScriptedDialog>(open);
        form.SaveDialog1 = std::make_unique<ScriptedDialog>(save);
        form.FolderDialog = std::make_unique<ScriptedDialog>(folder);
        form.ShowError = [this](const QString& text) {
            errors.append(text);
            cursorDuringError = cursorDuringError || QApplication::overrideCursor() != nullptr;
        };
        form.Confirm = [this](const QString& question) {
            questions.append(question);
            return answerYes;
        };
        form.OpenWith = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        form.PrintDialog1 = [this](QPrinter& printer) {
            if (printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            return true;
        };
        form.show();
    }

    // Opens the file the bytes `fileName` name, chosen in the open dialog.
    void Open(const std::string& fileName)
    {
        open.answers.push_back(QFile::decodeName(QByteArray::fromStdString(fileName)));
        form.Button1Click();
    }

    // Makes the window the active one, which keys go to; false when it does not become so.
    [[nodiscard]] bool Activate()
    {
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    void ClickAt(QPoint at)
    {
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
    }

    void ClickRow(int row)
    {
        QListWidgetItem* item = form.ListBox1->item(row);
        QVERIFY(item != nullptr);
        ClickAt(form.ListBox1->visualItemRect(item).center());
    }

    void DoubleClickRow(int row)
    {
        QListWidgetItem* item = form.ListBox1->item(row);
        QVERIFY(item != nullptr);
        DoubleClickAt(form.ListBox1->visualItemRect(item).center());
    }

    // A point below the last item, where no item is.
    QPoint EmptyArea() const { return {5, form.ListBox1->viewport()->height() - 3}; }

    void DoubleClickEmptyArea()
    {
        const QPoint at = EmptyArea();
        QVERIFY(form.ListBox1->itemAt(at) == nullptr);
        DoubleClickAt(at);
    }

    // As a mouse delivers it: the first click, then the second press as a double-click.
    void DoubleClickAt(QPoint at)
    {
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
    }

    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            items.append(form.ListBox1->item(i)->text());
        return items;
    }
};

// Runs `show`, which shows a modal message box and waits for its answer, and `answer` on
// that box once it is up: the checks of the box, and the click or key that closes it.
inline void AnswerMessageBox(const std::function<void()>& show,
                             const std::function<void(QMessageBox& box)>& answer)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        seen = true;
        answer(*box);
    });
    show();
    QVERIFY(seen);
}

// The window's tests, run as one Qt Test class per binary. The DATE value is local time in
// the user's format: both are pinned.
template <typename Test>
int RunViewerTest(int argc, char* argv[])
{
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mimeview"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace viewer_test

#define VIEWER_TEST_MAIN(Test)                                                                     \
    int main(int argc, char* argv[]) { return viewer_test::RunViewerTest<Test>(argc, argv); }
