#include "app/unMain.h"
#include "widgets/PanelSplitter.h"
#include "app/QentraApplication.h"
#include "app/UFormAbout.h"
#include "prefs/ProfileIni.h"
#include "widgets/HotKeyEdit.h"
#include "widgets/MemoScrollBar.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include "widgets/FormFont.h"
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>

namespace {

QFont formFont(int pixelSize, bool bold = false)
{
    return FormFont(pixelSize, bold);
}

// Hands key presses of one control to a handler; the key goes on to the
// control unchanged.
class KeyDownHook : public QObject
{
public:
    using Handler = std::function<void(QObject *, int, Qt::KeyboardModifiers)>;
    KeyDownHook(QObject *parent, Handler handler) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            m_handler(watched, ke->key(), ke->modifiers());
        }
        return false;
    }

private:
    Handler m_handler;
};

// The shortcut a key press stands for: its key code and shift state, as the
// hot-key field turns keys into shortcuts, so a key compares equal to the
// shortcut the preferences wrote for it however Qt names the key. A key held
// with the logo key is the desktop's, never one of ours.
TShortCut shortCutOf(const QKeyEvent *ke)
{
    if (ke->modifiers() & Qt::MetaModifier)
        return 0;
    return shortCutFromKeyCombination(ke->keyCombination());
}

bool hasKey(const QAction *a, TShortCut key)
{
    const QKeySequence seq = a->shortcut();
    return key != 0 && seq.count() == 1 && shortCutFromKeySequence(seq) == key;
}

// Application-wide key filter: while the main window has the keyboard, a key
// that belongs to a menu item or a record action is dispatched by the
// window's own rules instead of Qt's shortcut map, which would refuse
// ambiguous keys and let keys of disabled commands through to the control.
class ShortcutDispatcher : public QObject
{
public:
    explicit ShortcutDispatcher(TfrmMain *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyRelease)
            m_passedOn = nullptr;
        if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // A key let through to a control that does not use it travels on to
        // the control's parents as the same event. It was answered already:
        // the control's key handler may have enabled the action since, and
        // the one key press must not run it after all.
        if (t == QEvent::KeyPress && event == m_passedOn && m_passedAt && w->isAncestorOf(m_passedAt)) {
            m_passedAt = w;
            return false;
        }
        if (w->window() != m_form || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const TShortCut key = shortCutOf(ke);
        if (key == 0)
            return false;
        const bool known = m_form->menuItemForKey(key) != nullptr
                           || std::any_of(m_form->ActionList1.cbegin(), m_form->ActionList1.cend(),
                                          [&](const QAction *a) { return hasKey(a, key); });
        if (!known)
            return false;
        if (t == QEvent::ShortcutOverride) {
            // Claiming the override keeps Qt's shortcut map out; the key
            // press that follows is dispatched below.
            ke->accept();
            return true;
        }
        const bool used = m_form->dispatchShortcut(key);
        if (!used) {
            m_passedOn = event;
            m_passedAt = w;
        }
        return used;
    }

private:
    TfrmMain *m_form;
    const QEvent *m_passedOn = nullptr;
    QPointer<QWidget> m_passedAt;
};

// Finds the first menu item with key, depth-first in menu order; enabled
// tells whether it and every menu above it are enabled.
QAction *findMenuItem(const QList<QAction *> &actions, TShortCut key, bool parentsEnabled,
                      bool *enabled)
{
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        if (QMenu *sub = a->menu()) {
            if (QAction *found = findMenuItem(sub->actions(), key, parentsEnabled && a->isEnabled(), enabled))
                return found;
            continue;
        }
        if (hasKey(a, key)) {
            if (enabled)
                *enabled = parentsEnabled && a->isEnabled();
            return a;
        }
    }
    return nullptr;
}

// Whether a and every menu it sits in, up to the menu bar, are enabled.
// Items of no menu (the record actions) answer for themselves.
bool menuPathEnabled(const QAction *a)
{
    for (int depth = 0; a && depth < 16; ++depth) {
        if (!a->isEnabled())
            return false;
        const QMenu *menu = nullptr;
        for (QObject *o : a->associatedObjects())
            if ((menu = qobject_cast<QMenu *>(o)))
                break;
        if (!menu)
            return true;
        if (!menu->isEnabled())
            return false;
        a = menu->menuAction();
    }
    return a == nullptr;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    qentraInitResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Qentra Translator 1.1"));
    setWindowIcon(QIcon(QStringLiteral(":/qentra/qentra-translator.png")));
    setFont(formFont(11));

    // The find box searches on every keystroke: the table makes the search's
    // keys while files are read, so the first keystroke does not.
    Session.Records.KeepSearchKeys();
    Model = new RecordModel(Session, this);

    createActions();
    createMenus();

    ClientArea = new AnchorPanel(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(ClientArea);

    PanelTop = new AnchorPanel(ClientArea);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setAccessibleName(QStringLiteral("Record list"));
    PanelTop->resize(DesignWidth - FrameWidth, PanelTopDesignHeight);

    Splitter1 = new PanelSplitter(ClientArea);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setAccessibleName(QStringLiteral("Splitter between record list and editor"));

    PanelBottom = new AnchorPanel(ClientArea);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setAccessibleName(QStringLiteral("Record editor"));
    PanelBottom->resize(DesignWidth - FrameWidth, PanelBottomDesignHeight);

    sbStatus = statusBar();
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setAccessibleName(QStringLiteral("Status"));
    sbStatus->setFixedHeight(StatusHeight);

    createPanelTop();
    createPanelBottom();

    // Tab order: PanelTop (grid, name, ID, find), then PanelBottom
    // (translation, then the buttons in their own order).
    QWidget::setTabOrder(sgData, EditLangName);
    QWidget::setTabOrder(EditLangName, EditLangID);
    QWidget::setTabOrder(EditLangID, Edit_Find);
    QWidget::setTabOrder(Edit_Find, memTranslation);
    QWidget::setTabOrder(memTranslation, TntButton1);
    QWidget::setTabOrder(TntButton1, TntButton2);
    QWidget::setTabOrder(TntButton2, TntButton3);
    QWidget::setTabOrder(TntButton3, TntButton4);

    const QSize client = clientSizeFor(DesignWidth, DesignHeight);
    const QSize minClient = clientSizeFor(MinWidth, MinHeight);
    setMinimumSize(minClient);
    resize(client);
    ClientArea->resize(client.width(), client.height() - menuBarHeight(client.width()) - StatusHeight);
    layoutClient();

    Splitter1->limitedBottomHeight = [this](int dy) { return limitedBottomHeight(dy); };
    Splitter1->applyBottomHeight = [this](int h) { setBottomHeight(h); };
    ClientArea->onResize = [this] { layoutClient(); };
    PanelBottom->onResize = [this] { PanelBottomResize(); };

    wireEvents();
    centreOnScreen();

    m_dispatcher = new ShortcutDispatcher(this);
    qApp->installEventFilter(m_dispatcher);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (m_dispatcher)
        qApp->removeEventFilter(m_dispatcher);
}

QSize TfrmMain::clientSizeFor(int outerWidth, int outerHeight) const
{
    // The form's outer height holds the frame and a 20-pixel menu bar above
    // the panels; here the menu bar is part of the client area and takes the
    // height the style gives it.
    constexpr int DesignMenuHeight = 20;
    const int w = outerWidth - FrameWidth;
    return {w, outerHeight - FrameHeight - DesignMenuHeight + menuBarHeight(w)};
}

int TfrmMain::menuBarHeight(int width) const
{
    // The height the main window's layout gives the menu bar.
    const int h = TntMainMenu1->heightForWidth(qMax(width, TntMainMenu1->minimumWidth()));
    return h >= 0 ? h : TntMainMenu1->sizeHint().height();
}

void TfrmMain::centreOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    move(avail.x() + (avail.width() - DesignWidth) / 2, avail.y() + (avail.height() - DesignHeight) / 2);
}

void TfrmMain::createActions()
{
    struct Def
    {
        QAction **slot;
        const char *name;
        const char *caption;
        const char *menuItem; // its menu item shows the action's own design key
    };
    const Def defs[] = {
        {&Action_Save_Next_Empty, "Action_Save_Next_Empty", "Save and Go Next Empty Record",
         "SaveandGoNextEmptyRecord1"},
        {&Action_Save_Next, "Action_Save_Next", "Save and Go Next Record", "SaveandGoNextRecord1"},
        {&Action_Next_Empty, "Action_Next_Empty", "Go Next Empty Record", "GoNextEmptyRecord1"},
        {&Action_Next, "Action_Next", "Go Next Record", "GoNextRecord1"},
    };
    for (const Def &d : defs) {
        // Not added to any widget: the window's dispatcher, not Qt's shortcut
        // map, answers their keys.
        auto *a = new QAction(QString::fromLatin1(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setShortcut(shortCutToKeySequence(DesignShortCut(QLatin1StringView(d.menuItem))));
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setEnabled(false);
        *d.slot = a;
        ActionList1.append(a);
    }
}

QAction *TfrmMain::mirrorAction(QAction *action, const char *name)
{
    auto *item = new QAction(action->text(), this);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(action->shortcut());
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, item, [action, item] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    return item;
}

QPushButton *TfrmMain::actionButton(QAction *action, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(action->text(), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(action->isEnabled());
    b->setAutoDefault(false);
    connect(action, &QAction::changed, b, [action, b] {
        b->setText(action->text());
        b->setEnabled(action->isEnabled());
    });
    connect(b, &QPushButton::clicked, action, [action] { action->trigger(); });
    return b;
}

void TfrmMain::createMenus()
{
    TntMainMenu1 = menuBar();
    TntMainMenu1->setObjectName(QStringLiteral("TntMainMenu1"));
    TntMainMenu1->setAccessibleName(QStringLiteral("Main menu"));

    // Each item starts with its design shortcut, if the preferences list it.
    auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        const QKeySequence key = shortCutToKeySequence(DesignShortCut(QLatin1StringView(name)));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Shown in the menu; the dispatcher answers the key.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        return a;
    };
    auto submenu = [](QMenu *menu, const char *name, const QString &caption) {
        QMenu *m = menu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto separator = [](QMenu *menu, const char *name) {
        QAction *a = menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    File1 = TntMainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setObjectName(QStringLiteral("File1"));
    pmi_OpenSource = submenu(File1, "pmi_OpenSource", QStringLiteral("Open source language"));
    pmi_OpenSourceFromDLL = item(pmi_OpenSource, "pmi_OpenSourceFromDLL", QStringLiteral("DLL"));
    pmi_OpenSourceFromText = item(pmi_OpenSource, "pmi_OpenSourceFromText", QStringLiteral("Text file"));
    pmi_OpenDestLanguage = submenu(File1, "pmi_OpenDestLanguage", QStringLiteral("Open destination language"));
    pmi_OpenDestFromDLL = item(pmi_OpenDestLanguage, "pmi_OpenDestFromDLL", QStringLiteral("DLL"));
    pmi_OpenDestFromText = item(pmi_OpenDestLanguage, "pmi_OpenDestFromText", QStringLiteral("Text file"));
    pmi_OpenDestLanguage->setEnabled(false);
    pmi_OpenDestLanguage->menuAction()->setEnabled(false);
    // Descriptions cannot be opened: the item stays hidden and disabled, kept
    // so the File menu has its full list of items.
    pmi_OpenDescriptions = item(File1, "pmi_OpenDescriptions", QStringLiteral("Open descriptions"));
    pmi_OpenDescriptions->setEnabled(false);
    pmi_OpenDescriptions->setVisible(false);
    N1 = separator(File1, "N1");
    pmi_LastSaving = item(File1, "pmi_LastSaving", QStringLiteral("Repeat last saving"));
    pmi_LastSaving->setEnabled(false);
    pmi_SaveToText = item(File1, "pmi_SaveToText", QStringLiteral("Save to Text file..."));
    pmi_SaveToText->setEnabled(false);
    // Two periods, exact on purpose.
    pmi_SaveToDLL = item(File1, "pmi_SaveToDLL", QStringLiteral("Save to DLL.."));
    pmi_SaveToDLL->setEnabled(false);
    N3 = separator(File1, "N3");
    Preferences1 = item(File1, "Preferences1", QStringLiteral("Preferences..."));
    N2 = separator(File1, "N2");
    pmi_Exit = item(File1, "pmi_Exit", QStringLiteral("Exit"));

    Records1 = TntMainMenu1->addMenu(QStringLiteral("Actions"));
    Records1->setObjectName(QStringLiteral("Records1"));
    Records1->menuAction()->setObjectName(QStringLiteral("Records1"));
    SaveandGoNextEmptyRecord1 = mirrorAction(Action_Save_Next_Empty, "SaveandGoNextEmptyRecord1");
    SaveandGoNextRecord1 = mirrorAction(Action_Save_Next, "SaveandGoNextRecord1");
    GoNextEmptyRecord1 = mirrorAction(Action_Next_Empty, "GoNextEmptyRecord1");
    GoNextRecord1 = mirrorAction(Action_Next, "GoNextRecord1");
    Records1->addAction(SaveandGoNextEmptyRecord1);
    Records1->addAction(SaveandGoNextRecord1);
    N4 = separator(Records1, "N4");
    Records1->addAction(GoNextEmptyRecord1);
    Records1->addAction(GoNextRecord1);
    N5 = separator(Records1, "N5");
    // The doubled spaces are exact on purpose.
    AutoFillTheSameRecords1 =
        item(Records1, "AutoFillTheSameRecords1", QStringLiteral("Auto Fill  The Same  Records"));
    AutoFillTheSameRecords1->setEnabled(false);

    Halp1 = TntMainMenu1->addMenu(QStringLiteral("Help"));
    Halp1->setObjectName(QStringLiteral("Halp1"));
    Halp1->menuAction()->setObjectName(QStringLiteral("Halp1"));
    About1 = item(Halp1, "About1", QStringLiteral("About..."));
}

void TfrmMain::createPanelTop()
{
    auto &A = PanelTop->anchors;
    auto label = [this](const char *name, const QString &text, const QRect &r, bool bold) {
        auto *l = new QLabel(text, PanelTop);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(formFont(11, bold));
        l->setGeometry(r);
        return l;
    };
    auto edit = [this](const char *name, const QRect &r, const QString &accessible) {
        auto *e = new QLineEdit(PanelTop);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        e->setEnabled(false);
        e->setAccessibleName(accessible);
        return e;
    };

    TntLabel1 = label("TntLabel1", QStringLiteral("Destination language name:"), {9, 8, 158, 13}, true);
    EditLangName = edit("EditLangName", {169, 6, 126, 21}, QStringLiteral("Destination language name"));
    TntLabel4 = label("TntLabel4", QStringLiteral("LanguageID:"), {311, 8, 73, 13}, true);
    EditLangID = edit("EditLangID", {386, 6, 80, 21}, QStringLiteral("LanguageID"));
    Label_Find = label("Label_Find", QStringLiteral("Find:"), {760, 9, 23, 13}, false);
    Label_Find->setWordWrap(true);
    Label_Find->setEnabled(false);
    Edit_Find = edit("Edit_Find", {786, 6, 129, 21}, QStringLiteral("Find record"));
    TntLabel1->setBuddy(EditLangName);
    TntLabel4->setBuddy(EditLangID);
    Label_Find->setBuddy(Edit_Find);

    sgData = new RecordGrid(Model, PanelTop);
    sgData->setObjectName(QStringLiteral("sgData"));
    sgData->setAccessibleName(QStringLiteral("Translation records"));
    sgData->setGeometry(8, 32, 910, 292);
    sgData->setEnabled(false);

    A.add(TntLabel1, AnchorLayout::Left | AnchorLayout::Top);
    A.add(EditLangName, AnchorLayout::Left | AnchorLayout::Top);
    A.add(TntLabel4, AnchorLayout::Left | AnchorLayout::Top);
    A.add(EditLangID, AnchorLayout::Left | AnchorLayout::Top);
    A.add(Label_Find, AnchorLayout::Top | AnchorLayout::Right);
    A.add(Edit_Find, AnchorLayout::Top | AnchorLayout::Right);
    A.add(sgData, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right | AnchorLayout::Bottom);
}

void TfrmMain::createPanelBottom()
{
    auto &A = PanelBottom->anchors;
    auto label = [this](const char *name, const QString &text, const QRect &r) {
        auto *l = new QLabel(text, PanelBottom);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(formFont(13, true));
        l->setGeometry(r);
        return l;
    };
    auto memo = [this](const char *name, const QRect &r, const QString &accessible) {
        auto *m = new QPlainTextEdit(PanelBottom);
        m->setObjectName(QString::fromLatin1(name));
        m->setFont(formFont(13));
        m->setGeometry(r);
        m->setVerticalScrollBar(new MemoScrollBar(Qt::Vertical, m));
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m->setTabChangesFocus(true);
        m->setAccessibleName(accessible);
        return m;
    };

    TntLabel2 = label("TntLabel2", QStringLiteral("Source Text"), {10, 21, 137, 17});
    TntLabel3 = label("TntLabel3", QStringLiteral("Translation"), {393, 21, 285, 17});
    Label_Descr = label("Label_Descr", QStringLiteral("Description"), {8, 205, 185, 23});
    Label_Descr->hide();

    memEnglish = memo("memEnglish", {9, 51, 345, 62}, QStringLiteral("Source Text"));
    memEnglish->setReadOnly(true);
    memEnglish->setEnabled(false);
    memEnglish->setFocusPolicy(Qt::ClickFocus);
    memTranslation = memo("memTranslation", {490, 52, 385, 69}, QStringLiteral("Translation"));
    memTranslation->setEnabled(false);
    // Hidden, as nothing fills it; it stays because its bottom edge is where
    // the memos and buttons above it end.
    memDescription = memo("memDescription", {8, 235, 902, 49}, QStringLiteral("Description"));
    memDescription->setReadOnly(true);
    memDescription->setFocusPolicy(Qt::ClickFocus);
    {
        QPalette pal = memDescription->palette();
        pal.setColor(QPalette::Base, QColor(255, 251, 240));
        memDescription->setPalette(pal);
    }
    memDescription->hide();

    TntButton2 = actionButton(Action_Save_Next_Empty, "TntButton2", PanelBottom);
    TntButton2->setGeometry(400, 141, 185, 25);
    TntButton3 = actionButton(Action_Save_Next, "TntButton3", PanelBottom);
    TntButton3->setGeometry(400, 181, 185, 25);
    TntButton4 = actionButton(Action_Next, "TntButton4", PanelBottom);
    TntButton4->setGeometry(716, 140, 138, 25);
    TntButton1 = actionButton(Action_Next_Empty, "TntButton1", PanelBottom);
    TntButton1->setGeometry(716, 171, 138, 25);

    A.add(TntLabel2, AnchorLayout::Left);
    A.add(TntLabel3, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
    A.add(Label_Descr, AnchorLayout::Left | AnchorLayout::Bottom);
    A.add(memEnglish, AnchorLayout::Left);
    A.add(memTranslation, 0);
    A.add(memDescription, AnchorLayout::Left | AnchorLayout::Right | AnchorLayout::Bottom);
    A.add(TntButton2, AnchorLayout::Left | AnchorLayout::Top);
    A.add(TntButton3, AnchorLayout::Left | AnchorLayout::Top);
    A.add(TntButton4, AnchorLayout::Right);
    A.add(TntButton1, AnchorLayout::Right);
}

void TfrmMain::wireEvents()
{
    // A menu command runs only while it and every menu above it are enabled,
    // however it is triggered: by the menu, its key, an assistive technology
    // or the program.
    auto click = [this](QAction *a, void (TfrmMain::*handler)(QObject *)) {
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (menuPathEnabled(a))
                (this->*handler)(a);
        });
    };
    click(pmi_OpenSourceFromDLL, &TfrmMain::pmi_OpenSourceFromDLLClick);
    click(pmi_OpenSourceFromText, &TfrmMain::pmi_OpenSourceFromTextClick);
    click(pmi_OpenDestFromDLL, &TfrmMain::pmi_OpenDestFromDLLClick);
    click(pmi_OpenDestFromText, &TfrmMain::pmi_OpenDestFromTextClick);
    click(pmi_LastSaving, &TfrmMain::pmi_LastSavingClick);
    click(pmi_SaveToText, &TfrmMain::pmi_SaveToTextClick);
    click(pmi_SaveToDLL, &TfrmMain::pmi_ExportToDLLClick);
    click(Preferences1, &TfrmMain::Preferences1Click);
    click(AutoFillTheSameRecords1, &TfrmMain::AutoFillTheSameRecords1Click);
    click(Action_Save_Next_Empty, &TfrmMain::Action_Save_Next_EmptyExecute);
    click(Action_Save_Next, &TfrmMain::Action_Save_NextExecute);
    click(Action_Next_Empty, &TfrmMain::Action_Next_EmptyExecute);
    click(Action_Next, &TfrmMain::Action_NextExecute);
    connect(pmi_Exit, &QAction::triggered, this, &TfrmMain::pmi_ExitClick);
    connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);

    connect(sgData, &RecordGrid::cellClick, this, [this] { sgDataClick(sgData); });
    connect(sgData, &RecordGrid::cellDblClick, this, [this] { sgDataDblClick(sgData); });
    connect(sgData, &RecordGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers mods) { sgDataKeyDown(sgData, key, mods); });

    auto *memoKeys = new KeyDownHook(this, [this](QObject *s, int key, Qt::KeyboardModifiers mods) {
        memTranslationKeyDown(s, key, mods);
    });
    memEnglish->installEventFilter(memoKeys);
    memTranslation->installEventFilter(memoKeys);

    auto *findKeys = new KeyDownHook(this, [this](QObject *s, int key, Qt::KeyboardModifiers mods) {
        Edit_FindKeyDown(s, key, mods);
    });
    // The language boxes show the session's texts: a typed text goes to the
    // session before the search runs, a text the session sets (while a
    // destination is read, or at a reset) is shown and runs the same search.
    connect(EditLangID, &QLineEdit::textChanged, this,
            [this](const QString &text) { Session.SetLanguageBox(TranslationSession::Box::LanguageId, text); });
    connect(EditLangName, &QLineEdit::textChanged, this,
            [this](const QString &text) { Session.SetLanguageBox(TranslationSession::Box::LanguageName, text); });
    for (QLineEdit *e : {EditLangName, EditLangID, Edit_Find}) {
        e->installEventFilter(findKeys);
        connect(e, &QLineEdit::textChanged, this, [this, e] { Edit_FindChange(e); });
    }
    connect(&Session, &TranslationSession::boxChanged, this,
            [this](TranslationSession::Box box, const QString &text) { showLanguageBox(box, text); });
    connect(&Session, &TranslationSession::reset, this, &TfrmMain::workspaceEmptied);

    connect(Splitter1, &PanelSplitter::moved, this, &TfrmMain::OnSplitterMove);
    // FillMemo sets the mark again after its own change of the text.
    connect(memTranslation->document(), &QTextDocument::contentsChanged, this, [this] { m_unedited.reset(); });
}

QList<QAction *> TfrmMain::hotKeyItems() const
{
    return {pmi_OpenSourceFromDLL, pmi_OpenDestFromDLL, pmi_LastSaving, SaveandGoNextEmptyRecord1,
            SaveandGoNextRecord1,  GoNextEmptyRecord1,  GoNextRecord1};
}

void TfrmMain::layoutClient()
{
    const int w = ClientArea->width();
    const int h = ClientArea->height();
    // The lower panel keeps its height; the upper one takes the rest but
    // never less than the splitter's minimum.
    const int bottom = qMax(PanelMinHeight, qMin(m_bottomHeight, h - SplitterHeight - PanelMinHeight));
    const int top = h - SplitterHeight - bottom;
    PanelTop->setGeometry(0, 0, w, top);
    Splitter1->setGeometry(0, top, w, SplitterHeight);
    PanelBottom->setGeometry(0, top + SplitterHeight, w, bottom);
}

int TfrmMain::limitedBottomHeight(int dy) const
{
    const int h = ClientArea->height();
    const int wanted = PanelBottom->height() - dy;
    return qMax(PanelMinHeight, qMin(wanted, h - SplitterHeight - PanelMinHeight));
}

void TfrmMain::setBottomHeight(int height)
{
    m_bottomHeight = height;
    layoutClient();
}

void TfrmMain::FormCreate()
{
    // The session starts with nothing saved.
    sgData->setColumnWidth(ColID, 30);
    sgData->setColumnWidth(ColSource, 350);
    sgData->setColumnWidth(ColDest, 350);
    SetHeaderCaptions();
    OnSplitterMove();
    LoadHotKeys();
}

void TfrmMain::OnSplitterMove()
{
    m_laidOutSize = PanelBottom->size();
    AnchorLayout &A = PanelBottom->anchors;
    const int half = PanelBottom->width() / 2;
    const int lowerLimit = memDescription->y() + memDescription->height();

    // In this order: each line reads positions the lines before it set.
    // The two memos split the width in halves and end above the two rows
    // of buttons, which end where the hidden description memo ends.
    A.setTop(memEnglish, TntLabel2->y() + TntLabel2->height() + 10);
    A.setWidth(memEnglish, half - 15);
    A.setHeight(memEnglish, lowerLimit - memEnglish->y() - TntButton1->height() - TntButton3->height() - 6);
    A.setTop(memTranslation, memEnglish->y());
    A.setWidth(memTranslation, half - 15);
    A.setHeight(memTranslation, memEnglish->height());
    A.setLeft(memTranslation, half + 10);
    // The captions sit above their memos.
    A.setTop(TntLabel2, 5);
    A.setTop(TntLabel3, 5);
    A.setLeft(TntLabel3, memTranslation->x());
    // Two rows of two buttons under the memos; TntButton2 and TntButton3
    // line up with the translation memo, TntButton1 and TntButton4 keep
    // their own left edge.
    A.setTop(TntButton2, memTranslation->y() + memTranslation->height() + 5);
    A.setLeft(TntButton2, memTranslation->x());
    A.setTop(TntButton1, TntButton2->y());
    A.setTop(TntButton3, TntButton2->y() + TntButton2->height() + 5);
    A.setTop(TntButton4, TntButton3->y());
    A.setLeft(TntButton3, TntButton2->x());
    A.setLeft(TntButton4, TntButton1->x());
}

void TfrmMain::PanelBottomResize()
{
    // Only a change of size lays out again: the resize events Qt delivers
    // when the window is first shown, at the size FormCreate laid out, are
    // none, so the first layout stays as it was.
    if (PanelBottom->size() == m_laidOutSize)
        return;
    OnSplitterMove();
}

bool TfrmMain::TntFormCloseQuery()
{
    // Unsaved translations are not asked about: closing is never refused.
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (TntFormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::pmi_ExitClick()
{
    close();
}

void TfrmMain::About1Click()
{
    auto *box = new TFormAbout(this);
    DialogSeam::execModal(box);
    delete box;
}

QAction *TfrmMain::menuItemForKey(TShortCut key) const
{
    return findMenuItem(TntMainMenu1->actions(), key, true, nullptr);
}

bool TfrmMain::dispatchShortcut(TShortCut key)
{
    bool enabled = false;
    if (QAction *item = findMenuItem(TntMainMenu1->actions(), key, true, &enabled)) {
        // The menu owns the key even while the item cannot run.
        if (enabled)
            item->trigger();
        return true;
    }
    for (QAction *a : std::as_const(ActionList1)) {
        if (hasKey(a, key)) {
            if (!a->isEnabled())
                return false;
            a->trigger();
            return true;
        }
    }
    return false;
}

// --- record table, window side ---

void TfrmMain::ResetWorkspace()
{
    // The session empties the work and announces it: workspaceEmptied, the
    // grid and the language boxes follow, in that order.
    Session.Reset();
}

void TfrmMain::workspaceEmptied()
{
    sgData->setEnabled(false);
    memTranslation->setEnabled(false);
    memEnglish->setEnabled(false);
    for (QAction *a : std::as_const(ActionList1))
        a->setEnabled(false);
    memEnglish->setPlainText(QString());
    memTranslation->setPlainText(QString());
    memDescription->setPlainText(QString());
    pmi_OpenDestLanguage->setEnabled(false);
    pmi_OpenDestLanguage->menuAction()->setEnabled(false);
    pmi_OpenDescriptions->setEnabled(false);
    pmi_SaveToText->setEnabled(false);
    pmi_SaveToDLL->setEnabled(false);
    pmi_LastSaving->setEnabled(false);
    EditLangID->setEnabled(false);
    EditLangName->setEnabled(false);
}

void TfrmMain::showLanguageBox(TranslationSession::Box box, const QString &text)
{
    QLineEdit *edit = box == TranslationSession::Box::LanguageId ? EditLangID : EditLangName;
    // Only a changed text is set, so the change handler runs when the text
    // changes and the user's cursor and undo stay put otherwise.
    if (edit->text() != text)
        edit->setText(text);
}

void TfrmMain::SetHeaderCaptions()
{
    Session.SetHeaderCaptions();
}

int TfrmMain::RecordCount() const
{
    return Records.RecordCount();
}

QString TfrmMain::CellText(int row, int col) const
{
    return Records.CellText(row, col);
}

int TfrmMain::CurrentRow() const
{
    return sgData->CurrentRow();
}
