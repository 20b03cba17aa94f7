// Both programs name one version, the one the build was configured with, and
// the window program answers --version without ever needing a display (its
// other arguments: tst_commandline).

#include "app/QentraApplication.h"
#include "app/UFormAbout.h"
#include "app/unMain.h"
#include "QentraVersion.h"

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

class TestVersion : public QObject
{
    Q_OBJECT
private slots:
    void versionOption_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("window") << QStringLiteral(QENTRA_TRANSLATOR_PATH) << QStringLiteral("qentra-translator");
        QTest::newRow("command line") << QStringLiteral(QENTRA_LANG_PATH) << QStringLiteral("qentra-lang");
    }

    void versionOption()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        // No display of any kind: a window program that built its
        // application object before answering would abort here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), name + QLatin1Char(' ') + QLatin1String(QentraVersion) + QLatin1Char('\n'));
    }

    void aboutBoxShowsTheBuildVersion()
    {
        TFormAbout box;
        QCOMPARE(box.LabelProductName->text(), QStringLiteral("Qentra Translator ") + QLatin1String(QentraVersion));
        QCOMPARE(QCoreApplication::applicationVersion(), QLatin1String(QentraVersion));
        // The caption is a fixed text, whatever the version.
        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Qentra Translator 1.1"));
    }
};

int main(int argc, char **argv)
{
    QentraApplication app(argc, argv);
    TestVersion t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_version.moc"
