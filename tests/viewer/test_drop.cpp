// A message file dropped on the window or on a text box.
#include <cstdio>
#include <string>

#include <unistd.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QListWidget>
#include <QToolTip>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "CommandLine.h"
#include "ViewerHarness.h"

using namespace viewer_test;

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void droppedFile();
    void nameThatIsNotUtf8();
    void dropIsTakenAsACopy();
    void dragOutGivesTheSavedFile();
};

void DropTest::droppedFile()
{
    Harness h;
    const auto drop = [](QWidget* target, const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        data.setText(QString::fromStdString(file));
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        QVERIFY(dropped.isAccepted());
        QCoreApplication::processEvents();
    };

    drop(&h.form, DataFile("report.eml"));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);

    // Dropped on a text box, the file opens too rather than its name being pasted there.
    drop(h.form.Memo1->viewport(), DataFile("second.eml"));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});
    QVERIFY(h.form.Memo1->toPlainText().contains(QStringLiteral("SUBJECT=Re: Quarterly figures")));

    // A drag without a local file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(&h.form, &enter);
    QVERIFY(!enter.isAccepted());
}

// A message whose file name is not UTF-8 (a Latin-1 "é") opens from the command line and
// from a drop, where a QString of its name would have lost the byte.
void DropTest::nameThatIsNotUtf8()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string file = QFile::encodeName(dir.path()).toStdString() + "/caf\xe9.eml";
    {
        QFile copy(QFile::decodeName(QByteArray::fromStdString(DataFile("report.eml"))));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray bytes = copy.readAll();
        FILE* out = std::fopen(file.c_str(), "wb");
        QVERIFY(out != nullptr);
        QCOMPARE(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out),
                 static_cast<std::size_t>(bytes.size()));
        std::fclose(out);
    }

    Harness started;
    started.form.OpenFile(viewer::ReadStartArguments({file}).file);
    QCOMPARE(started.errors, QStringList());
    QCOMPARE(started.form.Memo2->toPlainText(), kReportBody);

    Harness dropped;
    QMimeData data;
    data.setUrls(
        {QUrl::fromEncoded("file://" + QByteArray::fromStdString(file).toPercentEncoding("/"))});
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&dropped.form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&dropped.form, &drop);
    QCoreApplication::processEvents();
    QCOMPARE(dropped.errors, QStringList());
    QCOMPARE(dropped.form.Memo2->toPlainText(), kReportBody);
    // QTemporaryDir cannot spell this name to remove it.
    QCOMPARE(::unlink(file.c_str()), 0);
}

// A drag source that offers a move as well is told the drop was a copy, so that it keeps the
// message file; one that offers only a move is refused, on the window and on a text box.
void DropTest::dropIsTakenAsACopy()
{
    Harness h;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(DataFile("report.eml")))});
    const QPoint at(10, 10);
    for (QWidget* target : {static_cast<QWidget*>(&h.form), h.form.Memo2->viewport()}) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

        QDragEnterEvent moveOnly(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &moveOnly);
        QVERIFY(!moveOnly.isAccepted());
    }
    QCoreApplication::processEvents();
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
}

// An item dragged out of the list carries its file, written when the drag starts under its
// saved name into the private folder, offered as a copy only; each drag its own file, the
// name exact. A file the desktop could run is not offered, and its tooltip says so.
void DropTest::dragOutGivesTheSavedFile()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const TemporaryFolder folder(temporary.path());
    Harness h;
    QVERIFY(h.form.ListBox1->dragEnabled());
    QCOMPARE(h.form.ListBox1->model()->supportedDragActions(), Qt::DropActions(Qt::CopyAction));
    QCOMPARE(h.form.ListBox1->defaultDropAction(), Qt::CopyAction);
    h.Open(DataFile("report.eml"));
    QStringList paths;
    for (int drag = 0; drag < 2; ++drag) {
        const std::unique_ptr<QMimeData> data(h.form.NewDragData(0));
        QVERIFY(data != nullptr);
        QCOMPARE(data->urls().size(), 1);
        const QString path = data->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("figures.bin"));
        QCOMPARE(ReadBytes(path), QByteArray::fromStdString(FiguresBytes()));
        QVERIFY2(path.startsWith(temporary.path() + QStringLiteral("/mimeview-")),
                 qPrintable(path));
        paths.append(path);
    }
    QVERIFY(paths.at(0) != paths.at(1));

    // Dropped back on the window or a box, as when a drag out goes only a little way, the
    // attachment is not opened as a message; from another process's list it would be.
    const std::unique_ptr<QMimeData> own(h.form.NewDragData(0));
    for (QWidget* target : std::initializer_list<QWidget*>{&h.form, h.form.Memo1->viewport(),
                                                           h.form.Memo2->viewport()}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, own.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPoint(10, 10), Qt::CopyAction, own.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(!drop.isAccepted());
    }
    QCoreApplication::processEvents();
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.form.windowTitle(), QStringLiteral("Form1 — report.eml"));
    QMimeData other;
    other.setUrls(own->urls());
    other.setData(QStringLiteral("application/x-mimeview-drag-source"), QByteArray("1"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, {});
    QApplication::sendEvent(&h.form, &enter);
    QVERIFY(enter.isAccepted());

    const QString script = temporary.filePath(QStringLiteral("script.eml"));
    QVERIFY(WriteBytes(script,
                       "Subject: setup\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                       "Content-Type: application/octet-stream; name=\"setup.sh\"\r\n\r\n"
                       "#!/bin/sh\r\necho hi\r\n--b--\r\n"));
    h.Open(Bytes(script));
    const int runnable = 0;
    QCOMPARE(h.Items(), QStringList{QStringLiteral("setup.sh")});
    const int before =
        QDir(QFileInfo(paths.first()).absolutePath() + QStringLiteral("/..")).count();
    QVERIFY(h.form.NewDragData(runnable) == nullptr);
    QCOMPARE(QDir(QFileInfo(paths.first()).absolutePath() + QStringLiteral("/..")).count(), before);
    QCOMPARE(h.errors, QStringList());
    QListWidgetItem* item = h.form.ListBox1->item(runnable);
    const QPoint at = h.form.ListBox1->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, h.form.ListBox1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h.form.ListBox1->viewport(), &help);
    QVERIFY2(QToolTip::text().contains(QStringLiteral("use Save As")),
             qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

VIEWER_TEST_MAIN(DropTest)

#include "test_drop.moc"
