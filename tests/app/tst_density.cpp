// The window on a dense screen and its titles: the application object runs
// on a screen that reports 144 dots per inch, as a desktop set to 150 % does,
// and the window, its controls and its fonts keep the pixel sizes they have
// at 96; window titles are exactly the captions, with nothing added.
#include "widgets/DialogSeam.h"
#include "app/QentraApplication.h"
#include "app/UFormAbout.h"
#include "app/unMain.h"
#include "prefs/ProfileIni.h"
#include "app/UFormPreferences.h"
#include "widgets/RecordGrid.h"
#include "widgets/AnchorLayout.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QSize kScreen(1600, 1000);

// The pixel height a font of the given points has at 96 dots per inch.
int pixelsAt96(qreal points)
{
    return qRound(points * 96.0 / 72.0);
}

} // namespace

class TestDensity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configDir;

private slots:
    void initTestCase()
    {
        DialogSeam::setTestMode(true);
        QVERIFY(m_configDir.isValid());
        SetConfigFilePathOverride(m_configDir.filePath(QStringLiteral("config.ini")));
        // The dense screen is the one configured in main(), not a default one.
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("dense"));
    }

    void windowKeepsPixelSizes()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.devicePixelRatio(), 1.0);
        QCOMPARE(w.windowHandle()->devicePixelRatio(), 1.0);
        const int menu = w.TntMainMenu1->height();
        QCOMPARE(w.size(), QSize(925, menu + 651));
        QCOMPARE(w.PanelBottom->geometry(), QRect(0, 340, 925, 292));
        QCOMPARE(w.sgData->geometry(), QRect(8, 32, 910, 292));
        QCOMPARE(QFontInfo(w.memTranslation->font()).pixelSize(), 13);
        QCOMPARE(QFontInfo(w.TntLabel1->font()).pixelSize(), 11);
        // Fonts given in points (menus, status bar) are sized as at 96 dpi.
        const QFont menuFont = w.File1->font();
        if (menuFont.pointSizeF() > 0)
            QCOMPARE(QFontInfo(menuFont).pixelSize(), pixelsAt96(menuFont.pointSizeF()));
        const QFont appFont = QApplication::font();
        QVERIFY(appFont.pointSizeF() > 0);
        QCOMPARE(QFontInfo(appFont).pixelSize(), pixelsAt96(appFont.pointSizeF()));
    }

    void titlesAreTheCaptions()
    {
        // A display name would be appended to every title the window system
        // shows; none is set, so the display name is only the plain name.
        const QString name = QCoreApplication::applicationName();
        QCOMPARE(name, QentraApplication::title());
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString shown = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(shown, QStringLiteral("probe"));

        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Qentra Translator 1.1"));
        TFormAbout about(&w);
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        TFormPreferences prefs(w.hotKeyItems(), QString(), &w);
        QCOMPARE(prefs.windowTitle(), QStringLiteral("Preferences"));
    }
};

int main(int argc, char **argv)
{
    // One screen that reports 144 dots per inch, as the offscreen platform
    // takes it from a configuration file.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
        return 2;
    f.write(QStringLiteral(R"({"screens": [{"name": "dense", "x": 0, "y": 0, "width": %1, "height": %2,
                            "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(kScreen.width())
                .arg(kScreen.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QentraApplication app(argc, argv);
    TestDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_density.moc"
