// The application's general failure handling: an exception escaping any
// event handler is caught by the application object, shown in the failure
// box (application title, error icon, one OK button, message with the
// full-stop rule), and the program goes on with the next event.
#include "widgets/DialogSeam.h"
#include "app/QentraApplication.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Two private event types just above QEvent::User, used only by Thrower.
const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 1);
const QEvent::Type CountEvent = QEvent::Type(QEvent::User + 2);

// Handles ThrowEvent by calling raise and CountEvent by counting; both return true, and any other
// event goes to QObject.
class Thrower : public QObject
{
public:
    // Must be set before a ThrowEvent is delivered.
    std::function<void()> raise;
    int counted = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == ThrowEvent) {
            raise();
            return true;
        }
        if (e->type() == CountEvent) {
            ++counted;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

class TestFailureBox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        // The design shortcuts, whatever config.ini another run left behind.
        QVERIFY(m_configDir.isValid());
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
    }
    // Each row and test sees only the boxes it caused itself.
    void init() { DialogSeam::clearShown(); }

    // By last character: a full stop is added after a letter, digit or slash, but not after a full
    // stop, space, comma, hyphen, quote, closing parenthesis or line break; empty text stays
    // empty.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Out of memory" << "Out of memory.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "trailing " << "trailing ";
        QTest::newRow("comma U+002C") << "a," << "a,";
        QTest::newRow("hyphen U+002D") << "a-" << "a-";
        QTest::newRow("slash U+002F") << "a/" << "a/.";
        QTest::newRow("digit") << "code 7" << "code 7.";
        QTest::newRow("quote U+0022") << "file \"x\"" << "file \"x\"";
        QTest::newRow("apostrophe U+0027") << "'x' is not a valid integer value"
                                           << "'x' is not a valid integer value.";
        QTest::newRow("closing paren U+0029") << "(x)" << "(x)";
        QTest::newRow("non-Latin") << QString::fromUtf8("\u00dcbel") << QString::fromUtf8("\u00dcbel.");
        QTest::newRow("line break") << "a\n" << "a\n";
    }
    // Checks the text function alone, then the same text as recorded from the shown box, with the
    // application title.
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(FailureText(message), shown);
        ShowFailure(message);
        const auto boxes = DialogSeam::shown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, DialogSeam::Kind::Failure);
        QCOMPARE(boxes[0].title, QStringLiteral("Qentra Translator"));
        QCOMPARE(boxes[0].text, shown);
    }

    // Kind 3 reaches the default branch, which throws an int, standing for any exception not
    // derived from std::exception.
    void exceptionFromHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("std::exception") << 0 << "Cannot create file \"x.dll\". Access denied.";
        QTest::newRow("bad_alloc") << 1 << "Out of memory.";
        QTest::newRow("anything else") << 3 << "Unexpected error.";
    }
    void exceptionFromHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        Thrower t;
        bool changedBefore = false;
        t.raise = [&] {
            changedBefore = true;
            switch (kind) {
            case 0: throw std::runtime_error("Cannot create file \"x.dll\". Access denied.");
            case 1: throw std::bad_alloc();
            default: throw 42;
            }
        };
        // Both events are queued before delivery, so the count shows whether the second event
        // still runs after the first one throws.
        QCoreApplication::postEvent(&t, new QEvent(ThrowEvent));
        QCoreApplication::postEvent(&t, new QEvent(CountEvent));
        // The throw leaves the event handler and is caught by the application object built in
        // main, not by this test.
        QCoreApplication::sendPostedEvents(&t);
        // The handler's change before the failure stays; the next event runs.
        QVERIFY(changedBefore);
        QCOMPARE(t.counted, 1);
        const auto boxes = DialogSeam::shown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, DialogSeam::Kind::Failure);
        QCOMPARE(boxes[0].title, QStringLiteral("Qentra Translator"));
        QCOMPARE(boxes[0].text, shown);
    }

    // Two presses prove that the shortcut keeps working after its command has thrown once.
    void exceptionFromMenuCommandByKey()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        int runs = 0;
        connect(w.pmi_OpenSourceFromDLL, &QAction::triggered, &w, [&] {
            ++runs;
            throw std::runtime_error("Boom");
        });
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(runs, 2);
        // The command's own open dialog is recorded too; only failures count here.
        QList<DialogSeam::Shown> failures;
        for (const DialogSeam::Shown &s : DialogSeam::shown())
            if (s.kind == DialogSeam::Kind::Failure)
                failures << s;
        QCOMPARE(failures.size(), 2);
        // The full stop rule also applies to exception text, so "Boom" is shown as "Boom.".
        QCOMPARE(failures[1].text, QStringLiteral("Boom."));
        QVERIFY(w.isVisible());
    }

    void realBoxHasErrorIconAndOneOkButton()
    {
        // With test mode off a real modal box appears; the zero-delay timer fires inside its event
        // loop, reads its properties and clicks OK, so ShowFailure returns.
        DialogSeam::setTestMode(false);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = -1;
        QMessageBox::StandardButtons standard;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            standard = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        });
        ShowFailure(QStringLiteral("Disk full"));
        // Restored before the compares, so a failing compare does not leave later tests showing
        // real boxes.
        DialogSeam::setTestMode(true);
        QCOMPARE(title, QStringLiteral("Qentra Translator"));
        QCOMPARE(text, QStringLiteral("Disk full."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QCOMPARE(standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

int main(int argc, char *argv[])
{
    // A custom main, so that the application object is the one that catches handler exceptions.
    QentraApplication app(argc, argv);
    TestFailureBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_failurebox.moc"
