#pragma once
#include "widgets/AnchorLayout.h"
#include "widgets/DialogSeam.h"
#include "prefs/ShortCut.h"
#include "records/RecordTable.h"
#include "session/TranslationSession.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class PanelSplitter;
class RecordGrid;
class RecordModel;

// The translator's main window. Components are public members under their
// component names; the commands of each area live in their own files
// (unMain_records.cpp, unMain_files.cpp, unMain_prefs.cpp).
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Frame around the client area included in the window's outer design size.
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 29;
    static constexpr int DesignWidth = 933;
    static constexpr int DesignHeight = 700;
    static constexpr int MinWidth = 800;
    static constexpr int MinHeight = 700;
    static constexpr int SplitterHeight = 10;
    static constexpr int StatusHeight = 19;
    static constexpr int PanelTopDesignHeight = 330;
    static constexpr int PanelBottomDesignHeight = 292;
    static constexpr int PanelMinHeight = 150;

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // --- the work this window shows ---
    // The session owns the table, the language boxes, the counts and the
    // last saving; the window calls its operations and follows what it
    // announces (the grid model its rows, the edit boxes its language texts).
    TranslationSession Session;

    // The session's fields under the names the commands share.
    const qint32 &SourceCount = Session.SourceCount;
    const qint32 &EmptyDestCount = Session.EmptyDestCount;
    const bool &LastSavingAvailable = Session.LastSavingAvailable;
    const QString &LastSavingFileName = Session.LastSavingFileName;
    const RecordTable &Records = Session.Records;

    // --- components ---
    AnchorPanel *ClientArea = nullptr;
    AnchorPanel *PanelTop = nullptr;
    PanelSplitter *Splitter1 = nullptr;
    AnchorPanel *PanelBottom = nullptr;
    QStatusBar *sbStatus = nullptr;

    QLabel *TntLabel1 = nullptr;
    QLineEdit *EditLangName = nullptr;
    QLabel *TntLabel4 = nullptr;
    QLineEdit *EditLangID = nullptr;
    QLabel *Label_Find = nullptr;
    QLineEdit *Edit_Find = nullptr;
    RecordGrid *sgData = nullptr;

    QLabel *TntLabel2 = nullptr;
    QLabel *TntLabel3 = nullptr;
    QLabel *Label_Descr = nullptr;
    QPlainTextEdit *memEnglish = nullptr;
    QPlainTextEdit *memTranslation = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QPushButton *TntButton1 = nullptr;
    QPushButton *TntButton2 = nullptr;
    QPushButton *TntButton3 = nullptr;
    QPushButton *TntButton4 = nullptr;

    // The shared open and save dialogs (title, filter, last name).
    DialogSeam::FileDialogState odRead;
    DialogSeam::FileDialogState sdSave;

    // ActionList1: the record actions, in list order.
    QList<QAction *> ActionList1;
    QAction *Action_Save_Next_Empty = nullptr;
    QAction *Action_Save_Next = nullptr;
    QAction *Action_Next_Empty = nullptr;
    QAction *Action_Next = nullptr;

    QMenuBar *TntMainMenu1 = nullptr;
    QMenu *File1 = nullptr;
    QMenu *pmi_OpenSource = nullptr;
    QAction *pmi_OpenSourceFromDLL = nullptr;
    QAction *pmi_OpenSourceFromText = nullptr;
    QMenu *pmi_OpenDestLanguage = nullptr;
    QAction *pmi_OpenDestFromDLL = nullptr;
    QAction *pmi_OpenDestFromText = nullptr;
    QAction *pmi_OpenDescriptions = nullptr;
    QAction *N1 = nullptr;
    QAction *pmi_LastSaving = nullptr;
    QAction *pmi_SaveToText = nullptr;
    QAction *pmi_SaveToDLL = nullptr;
    QAction *N3 = nullptr;
    QAction *Preferences1 = nullptr;
    QAction *N2 = nullptr;
    QAction *pmi_Exit = nullptr;
    QMenu *Records1 = nullptr;
    QAction *SaveandGoNextEmptyRecord1 = nullptr;
    QAction *SaveandGoNextRecord1 = nullptr;
    QAction *N4 = nullptr;
    QAction *GoNextEmptyRecord1 = nullptr;
    QAction *GoNextRecord1 = nullptr;
    QAction *N5 = nullptr;
    QAction *AutoFillTheSameRecords1 = nullptr;
    QMenu *Halp1 = nullptr;
    QAction *About1 = nullptr;

    // The seven menu items whose shortcut the user may change, in the order
    // of the preferences.
    QList<QAction *> hotKeyItems() const;

    // --- record table (the grid's model views the session's table) ---
    RecordModel *Model = nullptr;

    void ResetWorkspace();
    void SetHeaderCaptions();
    int RecordCount() const;
    QString CellText(int row, int col) const;
    int CurrentRow() const;

    // --- this window's own handlers ---
    void FormCreate();
    void OnSplitterMove();
    void PanelBottomResize();
    bool TntFormCloseQuery();
    void pmi_ExitClick();
    void About1Click();

    // Runs the shortcut rules for one key: the main menu first, depth-first
    // in menu order, then the action list. True when the key is used up.
    bool dispatchShortcut(TShortCut key);
    // The menu item that owns key, searching in menu order, or null.
    QAction *menuItemForKey(TShortCut key) const;

    // --- record navigation and editing (unMain_records.cpp) ---
    void sgDataClick(QObject *Sender);
    void sgDataDblClick(QObject *Sender);
    void sgDataKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift);
    void memTranslationKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift);
    void FillMemo(QPlainTextEdit *memo, const QString &text);
    void StoreCurrentRecord();
    void SelectRow(int row);
    void UpdateCommandState();
    void Action_Save_Next_EmptyExecute(QObject *Sender);
    void Action_Save_NextExecute(QObject *Sender);
    void Action_Next_EmptyExecute(QObject *Sender);
    void Action_NextExecute(QObject *Sender);
    void Edit_FindChange(QObject *Sender);
    void Edit_FindKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift);
    void FindRecord(const QString &needle, bool FindNext);
    void AutoFillTheSameRecords1Click(QObject *Sender);
    void AutoFillSameRecords();

    // --- open and save commands, status bar (unMain_files.cpp) ---
    void pmi_OpenSourceFromDLLClick(QObject *Sender);
    void pmi_OpenSourceFromTextClick(QObject *Sender);
    void pmi_OpenDestFromDLLClick(QObject *Sender);
    void pmi_OpenDestFromTextClick(QObject *Sender);
    void UpdateStatusBar();
    bool LoadLanguageDLL(bool IsSource);
    bool LoadLanguageText(bool IsSource);
    // The same loads for a name already chosen, without the dialog.
    bool LoadLanguageDLL(bool IsSource, const QString &FileName);
    bool LoadLanguageText(bool IsSource, const QString &FileName);
    // A file named on the command line: opened as the source language the
    // way File > Open source language opens it after its dialog, ".dll" as
    // a DLL and any other name as a text file, with the same boxes.
    void OpenSourceFile(const QString &FileName);
    void pmi_SaveToTextClick(QObject *Sender);
    void pmi_ExportToDLLClick(QObject *Sender);
    void pmi_LastSavingClick(QObject *Sender);

    // --- hot-key preferences (unMain_prefs.cpp) ---
    void Preferences1Click(QObject *Sender);
    void LoadHotKeys();

    // Client size (menu bar included) that gives the panels their design
    // sizes for an outer window size.
    QSize clientSizeFor(int outerWidth, int outerHeight) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What the window does when the session empties the work: nothing can be
    // edited, saved or merged until a source with records is open.
    void workspaceEmptied();
    void showLanguageBox(TranslationSession::Box box, const QString &text);
    bool openLanguage(const FileForm &form, bool IsSource, const QString &title);
    bool readLanguage(const FileForm &form, bool IsSource, const QString &fileName);
    bool reportSaving(const TranslationSession::Saved &saved, const FileForm &form);
    void createMenus();
    void createActions();
    void createPanelTop();
    void createPanelBottom();
    void wireEvents();
    void layoutClient();
    void setBottomHeight(int height);
    int limitedBottomHeight(int dy) const;
    void centreOnScreen();
    int menuBarHeight(int width) const;
    QAction *mirrorAction(QAction *action, const char *name);
    QPushButton *actionButton(QAction *action, const char *name, QWidget *parent);

    int m_bottomHeight = PanelBottomDesignHeight;
    // PanelBottom's size at its last layout.
    QSize m_laidOutSize;
    // The destination text memTranslation shows as FillMemo left it, and its
    // row; cleared by the first change of the memo's text.
    struct ShownRecord
    {
        int row = 0;
        QString text;
    };
    std::optional<ShownRecord> m_unedited;
    QObject *m_dispatcher = nullptr;
};
