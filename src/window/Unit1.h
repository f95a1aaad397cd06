#pragma once

#include "search/PageTimer.h"
#include "search/QueryInput.h"
#include "search/SearchRun.h"
#include "window/Desktop.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QProgressBar;
class QPushButton;
class QSettings;
class QShortcut;

namespace Ui {
class TForm1;
}

namespace kestrova {

class Anchors;
class ResultFilterBox;
class ResultListSaving;
class SearchSession;
class WebBrowser;
struct NavigateFailure;

// The main window. Its controls come from the stored layout (Unit1.ui) under their own names; the
// handlers are named after control and event, each a thin call into the search session.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The browser loads the engine's pages out of sight; the desktop opens addresses and shows the boxes;
    // the timer paces the run. main passes the network browser, the real desktop and a real timer; tests
    // pass their own.
    explicit TForm1(std::unique_ptr<WebBrowser> browser, std::unique_ptr<Desktop> desktop = std::make_unique<Desktop>(),
                    std::unique_ptr<PageTimer> timer = std::make_unique<PageTimer>(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Where searches go; a fixed value of the build, changed only by tests that serve their own engine
    // (every engine then asks that host).
    void setSearchHost(const QString& host);
    // Reads the remembered engine and speed from settings and stores them there whenever they change;
    // without it the window remembers nothing. main passes the user's settings, tests a temporary store.
    // A settings file that cannot be read back as written is first moved aside, and the window says so.
    void rememberChoicesIn(std::unique_ptr<QSettings> settings);
    SearchSession& session() { return *m_session; }

public slots:
    void Button_Search1Click();
    void WebBrowser1DownloadComplete(quint64 navigation);
    void Button_Search2Click();
    void ListBox_LinkDblClick();
    void ListBox_TitleDblClick();
    void WebBrowser1NewWindow2(bool& cancel);
    void Timer1Timer();
    void Button4Click();
    void ComboBox_SearchEnter();
    void ComboBox_SearchChange();
    void ComboBox_SearchDblClick();
    void Label2Click();
    void Button3Click();
    void Button1Click();
    void Label4Click();
    void Image1Click();
    void WebBrowser1DownloadBegin(quint64 navigation);
    // The hidden browser could not load a page.
    void WebBrowser1NavigateError(const QString& address, const kestrova::NavigateFailure& failure, quint64 navigation);
    // The result list's context menu ("复制地址" also on Ctrl+C).
    void MenuItem_CopyAddressClick();
    void MenuItem_OpenClick();
    // "保存列表..." in the result list's menu, also on Ctrl+S.
    void MenuItem_SaveListClick();
    // Ends the run under way; Escape does the same.
    void Button_StopClick();
    // The status bar's way out when the engine would not answer: the search in the default browser.
    void Button_OpenInBrowserClick();
    // The engine or the speed was chosen: remembered for the next start.
    void ComboBox_EngineChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyStoredFonts();
    void bindSearch(std::unique_ptr<WebBrowser> browser, std::unique_ptr<PageTimer> timer);
    void showProgress(int permille);
    void bindEvents();
    void addResultMenu();
    void addKeyboardPaths();
    // The banner drawn for the window's current pixel ratio and width.
    void showBanner();
    void fitSelectors();
    void anchorControls();
    // Runs a handler that guards nothing itself: any error it raises ends up in the error report
    // instead of crossing the event loop.
    template <typename Step> void reportErrors(Step&& step);
    void linkOut(const QString& prefix, const QString& path);
    // Opens a row of the result list in the default browser, when it names a web address.
    void openRow(int row);
    // The result list's menu, opened from the keyboard.
    void showResultMenu();
    // The query box's list shows the history; stored in the settings when asked.
    void showHistory(bool store);
    void showQueryBoxMenu(const QPoint& where);
    void showEmptyList();
    // The engine selector's entries from the registry, and the definition files it refused.
    void fillEngineSelector();
    // Gives the run the engines chosen, each on its host.
    void applyEngineChoice();
    void showPanelDetail();
    // A message box over the window as soon as it is shown (at once when it already is).
    void sayOnceShown(const QString& text);
    // A passing note in the status area ("已保存 N 行：..."), until the run says more.
    void showNote(const QString& text);

    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<Desktop> m_desktop;
    SearchSession* m_session = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_openInBrowser = nullptr;
    QAction* m_copyAddress = nullptr;
    QAction* m_open = nullptr;
    QAction* m_saveList = nullptr;
    QShortcut* m_stopKey = nullptr;
    ResultFilterBox* m_filterBox = nullptr;
    ResultListSaving* m_listSaving = nullptr;
    QWidget* m_bannerFocus = nullptr;
    qreal m_bannerRatio = 0;
    int m_bannerWidth = 0;
    Anchors* m_anchors = nullptr;
    bool m_screenWatched = false;
    QPointer<QAbstractButton> m_defaultButton;
    std::unique_ptr<QSettings> m_settings;
    QString m_testHost;
    QueryHistory m_history;
    bool m_runEnded = false;
    RunOutcome m_lastOutcome;
    // Said under the reason when a run on one engine ended because that engine stopped.
    QString m_otherEnginesHint;
    QStringList m_sayWhenShown;
};

} // namespace kestrova
