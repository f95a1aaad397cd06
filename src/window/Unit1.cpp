#include "window/Unit1.h"

#include "ui_Unit1.h"

#include "browser/BrowserTexts.h"
#include "browser/ChosenBrowser.h"
#include "browser/WebBrowser.h"
#include "search/EngineProfile.h"
#include "search/QueryInput.h"
#include "search/ResultFilter.h"
#include "search/SearchSession.h"
#include "search/engines/EngineRegistry.h"
#include "window/Anchors.h"
#include "window/BuildValues.h"
#include "window/GetLinks.h"
#include "window/ResultFilterBox.h"
#include "window/ResultListSaving.h"
#include "window/SearchChoices.h"
#include "window/SelectorAccessible.h"
#include "window/SpreadLabel.h"
#include "window/StatusPanel.h"
#include "window/StoredFaces.h"
#include "window/UnreadableSettings.h"
#include "window/UrlOpener.h"
#include "window/WindowSettings.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <utility>

namespace kestrova {

namespace {

// The width the window and its banner are stored at.
constexpr int storedWidth = 781;
// "打开" and Enter open every selected row, up to this many.
constexpr int maxRowsOpenedAtOnce = 20;

// The engine selector's entries, in its order: the registry's engines, then every one in turn.
QStringList engineChoices()
{
    return EngineRegistry::instance().names() << allEngines.toString();
}

// A list box's fixed item height.
class FixedRowHeight : public QStyledItemDelegate
{
public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// The row a list box has selected, or -1 when none is. With several selected, the current one counts if it
// is among them, else the first.
int selectedRow(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedIndexes())
        rows.append(index.row());
    return rows.isEmpty() ? -1 : *std::min_element(rows.cbegin(), rows.cend());
}

// Enter and Space activate a link label or the banner once the keyboard has put the focus there.
bool isActivationKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool isLeftClickInside(const QWidget* widget, const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

} // namespace

TForm1::TForm1(std::unique_ptr<WebBrowser> browser, std::unique_ptr<Desktop> desktop, std::unique_ptr<PageTimer> timer,
               QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>()), m_desktop(std::move(desktop))
{
    SubstituteStoredFamilies();
    InstallSelectorAccessibility();
    m_ui->setupUi(this);

    // The theme stands in for a skin: one style sheet for the window and everything on it.
    setAttribute(Qt::WA_StyledBackground);
    QFile theme(QStringLiteral(":/theme.qss"));
    if (theme.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(theme.readAll()));
    applyStoredFonts();

    // The stored size is the default and the smallest; the window grows and can be maximized, and the
    // list and the query box take the room.
    setMinimumSize(781, 580);
    resize(781, 580);
    if (const QScreen* desktopScreen = screen())
        move(desktopScreen->availableGeometry().center() - rect().center());

    m_ui->Label6->setText(QStringLiteral("Pellinor ") + build::HomeSiteDomain);
    m_ui->Label7->setText(build::ContactMail);
    // Labels size themselves to their text, as the platform's labels do: the faces standing in for the
    // stored fonts run wider and taller (a cut descender), and the build values may be long.
    for (QLabel* label : {m_ui->Label2, m_ui->Label3, m_ui->Label4, m_ui->Label5, m_ui->Label6, m_ui->Label7,
                          m_ui->Label_Engine, m_ui->Label_Browser, m_ui->Label_Filter})
        label->resize(std::max(label->width(), label->sizeHint().width()),
                      std::max(label->height(), label->sizeHint().height()));
    m_ui->StatusBar1Panel1->setText(QStringLiteral("Pellinor QQ群:") + build::ChatGroupNumber);

    fillEngineSelector();
    bindSearch(std::move(browser), std::move(timer));
    fitSelectors();
    anchorControls();
    showBanner();
    bindEvents();
    addResultMenu();
    addKeyboardPaths();
    RememberWindowPlace(this);
}

TForm1::~TForm1()
{
    // The children outlive this body: the session must report to no handler of a window half gone.
    m_session->close();
    m_session->disconnect(this);
    // The filter goes while the view and the actions that follow it are still there.
    delete m_filterBox;
}

void TForm1::setSearchHost(const QString& host)
{
    m_testHost = host;
    m_session->run().setSearchHost(host);
}

void TForm1::rememberChoicesIn(std::unique_ptr<QSettings> settings)
{
    // Stored again only once both selectors show what was read.
    m_settings.reset();
    m_listSaving->rememberIn(nullptr);
    // A file QSettings cannot read back would lose the user's lines at the first change: it goes aside first,
    // and the window starts from the defaults in a new one.
    const QString file = settings->fileName();
    const auto setAside =
        KeptInIniFile(*settings) ? SetAsideUnreadableSettings(file, QDate::currentDate()) : std::nullopt;
    if (setAside) {
        if (setAside->movedTo.isEmpty()) {
            sayOnceShown(
                QStringLiteral("设置文件无法读取，也无法改名移开（%1）：\n%2\n本次使用默认设置，不会改写这个文件。")
                    .arg(setAside->failure, QDir::toNativeSeparators(file)));
            return;
        }
        sayOnceShown(QStringLiteral("设置文件无法读取，已改名保存为：\n%1\n本次使用默认设置。")
                         .arg(QDir::toNativeSeparators(setAside->movedTo)));
        // What it read of the old file goes with it.
        settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    const SearchChoices choices = LoadSearchChoices(*settings);
    const int engine = engineChoices().indexOf(choices.engine);
    m_ui->ComboBox_Engine->setCurrentIndex(engine < 0 ? 0 : engine);
    m_ui->ComboBox_WangSu->setCurrentText(choices.speed);
    const BrowserKind kind = browserKindOr(choices.browser);
    if (m_chosenBrowser)
        m_chosenBrowser->setKind(kind);
    showBrowserKind(kind);
    m_history.load(*settings);
    m_settings = std::move(settings);
    showHistory(false);
    m_listSaving->rememberIn(m_settings.get());
}

void TForm1::fillEngineSelector()
{
    const EngineRegistry& registry = EngineRegistry::instance();
    const QStringList names = registry.displayNames();
    m_ui->ComboBox_Engine->addItems(names);
    m_ui->ComboBox_Engine->addItem(QStringLiteral("全部"));
    m_ui->ComboBox_Engine->setAccessibleDescription(
        QStringLiteral("在哪个搜索引擎查询：%1，或全部依次查询").arg(names.join(QStringLiteral("、"))));
    if (registry.refused().isEmpty())
        return;
    // A definition file of the user's that was refused is said once, at start: in the status bar's tooltip
    // and in a message, each with the file, the key and the reason.
    QStringList lines;
    for (const DefinitionRefusal& refusal : registry.refused())
        lines << QStringLiteral("%1：%2%3")
                     .arg(QDir::toNativeSeparators(refusal.path),
                          refusal.key.isEmpty() ? QString() : refusal.key + QStringLiteral("："), refusal.reason);
    const QString text = QStringLiteral("以下搜索引擎定义文件未被采用：\n") + lines.join(u'\n');
    m_ui->StatusBar1Panel1->setToolTip(text);
    QTimer::singleShot(0, this, [this, text] { m_desktop->showMessage(this, text); });
}

void TForm1::useBrowserForThisRun(BrowserKind kind)
{
    if (m_chosenBrowser)
        m_chosenBrowser->setKind(kind);
    showBrowserKind(kind);
}

BrowserKind TForm1::selectedBrowserKind() const
{
    return m_ui->ComboBox_Browser->currentIndex() == 0 ? BrowserKind::Chromium : BrowserKind::Light;
}

void TForm1::showBrowserKind(BrowserKind kind)
{
    const QSignalBlocker quiet(m_ui->ComboBox_Browser);
    m_ui->ComboBox_Browser->setCurrentIndex(kind == BrowserKind::Chromium ? 0 : 1);
}

void TForm1::storeChoices()
{
    if (!m_settings)
        return;
    const int engine = m_ui->ComboBox_Engine->currentIndex();
    SearchChoices choices{engineChoices().value(engine, EngineRegistry::instance().defaultName()),
                          m_ui->ComboBox_WangSu->currentText()};
    // The browser is stored once the user has chosen one here; until then the default follows the system.
    if (m_browserChosenHere)
        choices.browser = browserKindName(selectedBrowserKind());
    StoreSearchChoices(*m_settings, choices);
}

void TForm1::ComboBox_EngineChange()
{
    storeChoices();
}

void TForm1::ComboBox_BrowserChange()
{
    if (m_chosenBrowser)
        m_chosenBrowser->setKind(selectedBrowserKind());
    // A reason said for the other choice no longer holds.
    m_ui->ComboBox_Browser->setToolTip({});
    m_browserChosenHere = true;
    storeChoices();
}

void TForm1::applyEngineChoice()
{
    const EngineRegistry& registry = EngineRegistry::instance();
    auto engines = registry.makeChoice(engineChoices().value(m_ui->ComboBox_Engine->currentIndex()));
    if (engines.empty())
        engines = registry.makeChoice(registry.defaultName());
    // The build's search host is the default engine's.
    for (const auto& engine : engines) {
        if (!m_testHost.isEmpty())
            engine->setHost(m_testHost);
        else if (engine->name() == registry.defaultName())
            engine->setHost(build::SearchHost);
    }
    m_session->run().setEngines(std::move(engines));
}

void TForm1::showPanelDetail()
{
    QString detail = m_session->status().detail();
    if (!m_otherEnginesHint.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + m_otherEnginesHint;
    m_ui->StatusBar1Panel0->setDetail(detail);
}

void TForm1::sayOnceShown(const QString& text)
{
    // Over the window, once it stands on the screen.
    const auto say = [this, text] { m_desktop->showMessage(this, text); };
    if (isVisible())
        QTimer::singleShot(0, this, say);
    else
        m_sayWhenShown.append(text);
}

void TForm1::showNote(const QString& text)
{
    // In the run's panel beside the tally, which has room for a path (cut in its middle, whole in the
    // tooltip); the next search's progress takes the panel back.
    m_ui->StatusBar1Run->setElideMode(Qt::ElideMiddle);
    m_ui->StatusBar1Run->setFullText(text);
}

void TForm1::applyStoredFonts()
{
    // The layout stores font heights in pixels, which Designer's font property cannot hold. Every widget
    // gets the stored font of its nearest ancestor explicitly: with a style sheet set, fonts inherited
    // the ordinary way fall back to the application's family.
    QHash<const QWidget*, QFont> stored;
    QList<QWidget*> widgets = findChildren<QWidget*>();
    widgets.prepend(this);
    for (QWidget* widget : std::as_const(widgets)) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid())
            continue;
        QFont font;
        font.setFamilies(widget->font().families());
        font.setPixelSize(pixels.toInt());
        stored.insert(widget, font);
    }
    for (QWidget* widget : std::as_const(widgets)) {
        const QWidget* owner = widget;
        while (owner && !stored.contains(owner))
            owner = owner->parentWidget();
        if (owner)
            widget->setFont(stored.value(owner));
    }
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(m_ui->ListBox_Title), static_cast<QAbstractItemView*>(m_ui->ListBox_Link)}) {
        const QVariant height = list->property("itemHeight");
        if (height.isValid())
            list->setItemDelegate(new FixedRowHeight(height.toInt(), list));
    }
}

void TForm1::bindSearch(std::unique_ptr<WebBrowser> browser, std::unique_ptr<PageTimer> timer)
{
    // The session owns the browser, the lists, the status line and the timer; as a child of the window it
    // goes before the controls that show them. The browser's reports and the timer's ticks enter through the
    // handlers below, each a thin call back into the session.
    m_session = new SearchSession(std::move(browser), std::move(timer), this);
    m_session->setObjectName(QStringLiteral("SearchSession"));
    m_session->setRoutes({
        [this](NavigationId navigation) { WebBrowser1DownloadBegin(navigation); },
        [this](const QString& address, const NavigateFailure& failure, NavigationId navigation) {
            WebBrowser1NavigateError(address, failure, navigation);
        },
        [this](NavigationId navigation) { WebBrowser1DownloadComplete(navigation); },
        [this] { Timer1Timer(); },
    });
    connect(m_session, &SearchSession::errorReported, this,
            [this](const QString& message) { m_desktop->showError(this, message); });
    // The choice of browser is the browser's own business. A browser that is no choice (a test's) is kept;
    // the selector then only remembers what is chosen, for the next start.
    m_chosenBrowser = qobject_cast<ChosenBrowser*>(&m_session->browser());
    if (m_chosenBrowser) {
        showBrowserKind(m_chosenBrowser->kind());
        // Why Chromium stands aside, said once where the choice is.
        connect(m_chosenBrowser, &ChosenBrowser::fellBack, this, [this](const QString& text) {
            m_ui->ComboBox_Browser->setToolTip(text);
            m_ui->ComboBox_Browser->setAccessibleDescription(text);
        });
    }
    connect(m_desktop.get(), &Desktop::openFailed, this, [this](const QString& address, const QString& reason) {
        m_desktop->showError(this, OpenFailureText(address, reason));
    });
    SearchRun& run = m_session->run();
    run.setSearchHost(build::SearchHost);
    run.setSpeedTextSource([this] { return m_ui->ComboBox_WangSu->currentText(); });
    run.setEventPump([] { QCoreApplication::processEvents(); });
    // The list shows the rows through the filter box's filter.
    m_filterBox = new ResultFilterBox(m_ui->Edit_Filter, m_ui->Label_FilterCount, m_ui->ListBox_Title,
                                      m_session->results(), this);
    m_ui->ListBox_Link->setModel(&m_session->pageQueue());
    // The list area says when it is empty after a run, or when the filter hides every row.
    connect(&m_filterBox->filter(), &QAbstractItemModel::modelReset, this, &TForm1::showEmptyList);
    connect(&m_filterBox->filter(), &ResultFilter::filterChanged, this, &TForm1::showEmptyList);
    // Rows that come only ever end what the empty list says: nothing to do for each row of a walk.
    connect(&m_filterBox->filter(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_ui->ListBox_Title->emptyText().isEmpty())
            showEmptyList();
    });
    connect(&m_filterBox->filter(), &QAbstractItemModel::rowsRemoved, this, &TForm1::showEmptyList);

    m_ui->Button_Search1->setEnabled(run.searchEnabled());
    connect(&run, &SearchRun::searchEnabledChanged, m_ui->Button_Search1, &QWidget::setEnabled);
    // Stop, and Escape anywhere in the window, only while a run is under way.
    m_stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopKey->setObjectName(QStringLiteral("Shortcut_Stop"));
    m_stopKey->setEnabled(run.running());
    m_ui->Button_Stop->setEnabled(run.running());
    connect(&run, &SearchRun::runningChanged, m_ui->Button_Stop, &QWidget::setEnabled);
    connect(&run, &SearchRun::runningChanged, m_stopKey, &QShortcut::setEnabled);
    connect(m_stopKey, &QShortcut::activated, this, &TForm1::Button_StopClick);
    StatusLine& status = m_session->status();
    // Panel 0 is 180 pixels wide and grows for a longer text, up to two fifths of the bar: beyond that it is
    // cut, whole in its tooltip and its name. The whole reason follows in the tooltip.
    m_ui->StatusBar1Panel0->growWithText(180, 0.4);
    m_ui->StatusBar1Panel0->setPlainDescription(m_ui->StatusBar1Panel0->accessibleDescription());
    connect(&status, &StatusLine::activityChanged, m_ui->StatusBar1Panel0, &StatusPanel::setFullText);
    connect(&status, &StatusLine::detailChanged, this, &TForm1::showPanelDetail);
    connect(&run, &SearchRun::runningChanged, this, [this](bool running) {
        // What was said of the last run goes with it.
        if (running) {
            m_otherEnginesHint.clear();
            showPanelDetail();
        }
    });
    connect(&run, &SearchRun::runningChanged, this, [this](bool running) {
        if (running) {
            m_runEnded = false;
            showEmptyList();
        }
    });
    connect(&run, &SearchRun::runEnded, this, [this](const RunOutcome& outcome) {
        m_runEnded = true;
        m_lastOutcome = outcome;
        showEmptyList();
        const bool stopped = outcome.kind == RunOutcome::Kind::Challenge ||
                             outcome.kind == RunOutcome::Kind::EmptySkeleton ||
                             outcome.kind == RunOutcome::Kind::NoMorePages;
        if (stopped && m_session->run().engineCount() == 1)
            m_otherEnginesHint = QStringLiteral("选择“全部”时，查询会接着在其他搜索引擎进行");
        showPanelDetail();
    });
    connect(&status, &StatusLine::tallyChanged, m_ui->StatusBar1Panel1, &QLabel::setText);

    // Beside them, what the run is doing ("正在载入 360搜索 第3页 / 共10页"), then how it ended, which stays
    // until the next search; it takes the room the panels leave.
    m_ui->StatusBar1Run->setPlainDescription(m_ui->StatusBar1Run->accessibleDescription());
    connect(&status, &StatusLine::runTextChanged, this, [this](const QString& text) {
        m_ui->StatusBar1Run->setElideMode(Qt::ElideRight);
        m_ui->StatusBar1Run->setFullText(text);
    });

    // How far the run is over all its engines, at the right end; hidden while no run is under way.
    m_progress = new QProgressBar(m_ui->StatusBar1);
    m_progress->setObjectName(QStringLiteral("StatusBar1Progress"));
    m_progress->setAccessibleName(QStringLiteral("查询进度"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(96, 11);
    m_progress->hide();
    connect(&status, &StatusLine::runPermilleChanged, this, &TForm1::showProgress);

    // When the engine will not answer this client, the user can open the very search in a real browser and
    // pass its check there. It stands at the right end, hidden until it is offered.
    m_openInBrowser = new QPushButton(QStringLiteral("在浏览器中打开"), m_ui->StatusBar1);
    m_openInBrowser->setObjectName(QStringLiteral("Button_OpenInBrowser"));
    m_openInBrowser->setAccessibleName(QStringLiteral("在浏览器中打开这次搜索"));
    m_openInBrowser->setToolTip(QStringLiteral("搜索引擎没有回答本程序：在默认浏览器中打开这次搜索，可在那里通过验证"));
    m_openInBrowser->setAccessibleDescription(m_openInBrowser->toolTip());
    m_openInBrowser->setFlat(true);
    m_openInBrowser->setCursor(Qt::PointingHandCursor);
    m_openInBrowser->setFixedHeight(m_ui->StatusBar1->height() - 2);
    m_openInBrowser->hide();
    connect(m_openInBrowser, &QPushButton::clicked, this, &TForm1::Button_OpenInBrowserClick);
    connect(&run, &SearchRun::browserOfferChanged, m_openInBrowser, &QWidget::setVisible);
    m_ui->StatusBar1Layout->addWidget(m_openInBrowser);
    m_ui->StatusBar1Layout->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_ui->StatusBar1Layout->addSpacing(4);
}

void TForm1::showProgress(int permille)
{
    if (permille < 0) {
        m_progress->hide();
        return;
    }
    m_progress->setValue(permille);
    m_progress->setAccessibleDescription(QStringLiteral("已完成 %1%").arg(permille / 10));
    m_progress->show();
}

void TForm1::bindEvents()
{
    connect(m_ui->Button_Search1, &QPushButton::clicked, this, &TForm1::Button_Search1Click);
    connect(m_ui->Button_Search2, &QPushButton::clicked, this, &TForm1::Button_Search2Click);
    connect(m_ui->Button_Stop, &QPushButton::clicked, this, &TForm1::Button_StopClick);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(m_ui->ComboBox_Engine, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox_EngineChange);
    connect(m_ui->ComboBox_WangSu, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox_EngineChange);
    connect(m_ui->ComboBox_Browser, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox_BrowserChange);
    connect(m_ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(m_ui->ComboBox_Search, &QComboBox::editTextChanged, this, &TForm1::ComboBox_SearchChange);
    // The history is offered by the drop-down list, not completed into what is being typed.
    m_ui->ComboBox_Search->setCompleter(nullptr);
    for (QWidget* queryBox :
         {static_cast<QWidget*>(m_ui->ComboBox_Search), static_cast<QWidget*>(m_ui->ComboBox_Search->lineEdit())}) {
        queryBox->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(queryBox, &QWidget::customContextMenuRequested, this,
                [this, queryBox](const QPoint& at) { showQueryBoxMenu(queryBox->mapToGlobal(at)); });
    }
    connect(&m_session->browser(), &WebBrowser::NewWindow2, this, &TForm1::WebBrowser1NewWindow2, Qt::DirectConnection);

    // Clicks on pictures and labels, focus and double clicks have no signal of their own.
    for (QObject* watched : std::initializer_list<QObject*>{
             m_ui->Image1, m_ui->Label2, m_ui->Label4, m_ui->ComboBox_Search, m_ui->ComboBox_Search->lineEdit(),
             m_ui->ListBox_Title->viewport(), m_ui->ListBox_Link->viewport()})
        watched->installEventFilter(this);
}

void TForm1::addResultMenu()
{
    // The list shows its actions as its context menu; Ctrl+C copies while the list has the focus.
    m_copyAddress = new QAction(QStringLiteral("复制地址"), m_ui->ListBox_Title);
    m_copyAddress->setObjectName(QStringLiteral("MenuItem_CopyAddress"));
    m_copyAddress->setShortcut(QKeySequence::Copy);
    m_copyAddress->setShortcutContext(Qt::WidgetShortcut);
    m_open = new QAction(QStringLiteral("打开"), m_ui->ListBox_Title);
    m_open->setObjectName(QStringLiteral("MenuItem_Open"));
    // Saving takes Ctrl+S wherever the focus is in the window.
    m_saveList = new QAction(QStringLiteral("保存列表..."), m_ui->ListBox_Title);
    m_saveList->setObjectName(QStringLiteral("MenuItem_SaveList"));
    m_saveList->setShortcut(QKeySequence::Save);
    m_saveList->setShortcutContext(Qt::WindowShortcut);
    m_ui->ListBox_Title->addActions({m_copyAddress, m_open, m_saveList});
    connect(m_copyAddress, &QAction::triggered, this, &TForm1::MenuItem_CopyAddressClick);
    connect(m_open, &QAction::triggered, this, &TForm1::MenuItem_OpenClick);
    connect(m_saveList, &QAction::triggered, this, &TForm1::MenuItem_SaveListClick);
    m_listSaving = new ResultListSaving(this, *m_desktop, m_filterBox->filter());
    connect(m_listSaving, &ResultListSaving::saved, this, [this](int rows, const QString& path) {
        showNote(QStringLiteral("已保存 %1 行：%2").arg(rows).arg(QDir::toNativeSeparators(path)));
    });

    const auto followSelection = [this] {
        const bool any = m_ui->ListBox_Title->selectionModel()->hasSelection();
        m_copyAddress->setEnabled(any);
        m_open->setEnabled(any);
    };
    connect(m_ui->ListBox_Title->selectionModel(), &QItemSelectionModel::selectionChanged, this, followSelection);
    // Clearing the list (a new search) or a new filter resets the selection without a selectionChanged.
    connect(&m_filterBox->filter(), &QAbstractItemModel::modelReset, this, followSelection);
    followSelection();
    const auto followRows = [this] { m_saveList->setEnabled(m_session->results().count() > 0); };
    connect(&m_session->results(), &QAbstractItemModel::rowsInserted, this, followRows);
    connect(&m_session->results(), &QAbstractItemModel::modelReset, this, followRows);
    followRows();
}

void TForm1::addKeyboardPaths()
{
    // The two link labels and the banner take the focus from the keyboard only.
    for (QWidget* link : {m_ui->Label2, m_ui->Label4, m_ui->Image1})
        link->setFocusPolicy(Qt::TabFocus);
    // Tab goes as the eye reads the window: the banner and the version, the tabs, the query row and the
    // selectors, the filter and the list, the bottom row, then the status bar's way out.
    const QList<QWidget*> order{
        m_ui->Image1,        m_ui->Edit_SoftVer,    m_ui->PageControl1,    m_ui->ComboBox_Search,  m_ui->Button_Search1,
        m_ui->Button_Stop,   m_ui->ComboBox_WangSu, m_ui->ComboBox_Engine, m_ui->ComboBox_Browser, m_ui->Edit_Filter,
        m_ui->ListBox_Title, m_ui->Label2,          m_ui->Label4,          m_ui->Button1,          m_ui->Button3,
        m_ui->Button4,       m_openInBrowser};
    for (qsizetype index = 1; index < order.size(); ++index)
        setTabOrder(order.at(index - 1), order.at(index));
    // The query box is where a search begins.
    m_ui->ComboBox_Search->setFocus(Qt::OtherFocusReason);

    // Every control says what it does when the pointer rests on it: its description, unless it has a
    // tooltip of its own (the status panels make theirs as they go).
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->toolTip().isEmpty() && !widget->accessibleDescription().isEmpty() &&
            !qobject_cast<StatusPanel*>(widget))
            widget->setToolTip(widget->accessibleDescription());
    }
    // The selectors are announced by what they choose, their item as the value.
    for (QComboBox* selector : {m_ui->ComboBox_WangSu, m_ui->ComboBox_Engine, m_ui->ComboBox_Browser}) {
        selector->setProperty("kestrovaSelector", true);
        // Qt makes (and keeps) an interface for it while the layout is built, the platform's own one.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(selector))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

    // Enter opens the selected rows; Shift+F10 and the menu key open the rows' menu.
    m_ui->ListBox_Title->installEventFilter(this);

    // The banner has no room for a frame of its own: a ring drawn over it shows where the focus is.
    m_bannerFocus = new QFrame(m_ui->Image1);
    m_bannerFocus->setObjectName(QStringLiteral("Image1FocusRing"));
    m_bannerFocus->setGeometry(m_ui->Image1->rect());
    m_bannerFocus->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bannerFocus->setFocusPolicy(Qt::NoFocus);
    m_bannerFocus->hide();
}

void TForm1::showBanner()
{
    // The 200% picture for screens with more than one pixel per unit, scaled to ratios in between.
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_bannerRatio && m_ui->Image1->width() == m_bannerWidth)
        return;
    m_bannerRatio = ratio;
    m_bannerWidth = m_ui->Image1->width();
    QPixmap banner(ratio > 1 ? QStringLiteral(":/banner@2x.png") : QStringLiteral(":/banner.png"));
    const QSize units(storedWidth, m_ui->Image1->height());
    const QSize pixels(qRound(units.width() * ratio), qRound(units.height() * ratio));
    if (!banner.isNull() && banner.size() != pixels && ratio > 1)
        banner = banner.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!banner.isNull() && m_bannerWidth > storedWidth) {
        // A wider window continues the picture's right edge (its sky) to the window's edge.
        QPixmap wide(qRound(m_bannerWidth * ratio), banner.height());
        wide.fill(Qt::transparent);
        QPainter painter(&wide);
        painter.drawPixmap(0, 0, banner);
        painter.drawPixmap(QRect(banner.width(), 0, wide.width() - banner.width(), banner.height()), banner,
                           QRect(banner.width() - 1, 0, 1, banner.height()));
        painter.end();
        banner = wide;
    }
    banner.setDevicePixelRatio(ratio > 1 ? ratio : 1);
    m_ui->Image1->setPixmap(banner);
}

void TForm1::fitSelectors()
{
    // Each selector is as wide as its longest item needs (at least as stored); the second row then follows
    // from left to right: the engine with its label, the browser with its label.
    for (QComboBox* box : {m_ui->ComboBox_WangSu, m_ui->ComboBox_Engine, m_ui->ComboBox_Browser}) {
        int widest = 0;
        for (int item = 0; item < box->count(); ++item)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(item)));
        // The text's padding and the drop-down arrow, as the theme draws them.
        const int needed = widest + 28;
        if (!box->property("kestrovaStoredWidth").isValid())
            box->setProperty("kestrovaStoredWidth", box->width());
        // An engine of the user's with a very long name keeps the row inside its group: the box stops at a
        // quarter of the stored width, and its list still shows every name whole.
        const int most = std::max(box->property("kestrovaStoredWidth").toInt(), storedWidth / 4);
        box->resize(std::clamp(needed, box->property("kestrovaStoredWidth").toInt(), most), box->height());
        box->view()->setMinimumWidth(std::max(box->width(), needed));
    }
    const int gap = 16;
    m_ui->Label_Browser->move(m_ui->ComboBox_Engine->geometry().right() + 1 + gap, m_ui->Label_Browser->y());
    m_ui->Label_Browser->resize(std::max(m_ui->Label_Browser->width(), m_ui->Label_Browser->sizeHint().width()),
                                m_ui->Label_Browser->height());
    m_ui->ComboBox_Browser->move(m_ui->Label_Browser->geometry().right() + 5, m_ui->ComboBox_Browser->y());
}

void TForm1::anchorControls()
{
    // As stored, for the window at its stored size; what grows with it, and what moves with its right and
    // bottom edges.
    using E = Anchors::Edge;
    m_anchors = new Anchors(this);
    const auto all = E::Left | E::Top | E::Right | E::Bottom;
    m_anchors->anchor(m_ui->Image1, E::Left | E::Top | E::Right);
    m_anchors->anchor(m_ui->PageControl1, all);
    for (QWidget* bottomRight :
         std::initializer_list<QWidget*>{m_ui->Button1, m_ui->Button3, m_ui->Button4, m_ui->Label2, m_ui->Label4})
        m_anchors->anchor(bottomRight, E::Right | E::Bottom);
    m_anchors->anchor(m_ui->StatusBar1, E::Left | E::Right | E::Bottom);
    // The hidden queue and browser stay beyond the right edge, however wide the window.
    m_anchors->anchor(m_ui->ListBox_Link, E::Right | E::Top);
    m_anchors->anchor(m_ui->WebBrowser1, E::Right | E::Top);

    // The pages are laid out for 773x394 whatever size the tab widget has before it is first shown.
    m_anchors->setStoredSize(m_ui->TabSheet1, {773, 394});
    m_anchors->setStoredSize(m_ui->TabSheet2, {773, 394});
    m_anchors->anchor(m_ui->GroupBox3, E::Left | E::Top | E::Right);
    m_anchors->anchor(m_ui->GroupBox2, all);
    m_anchors->anchor(m_ui->GroupBox1, all);
    m_anchors->anchor(m_ui->Label1, E::Left | E::Top | E::Right);
    m_anchors->anchor(m_ui->ComboBox_Search, E::Left | E::Top | E::Right);
    for (QWidget* right :
         std::initializer_list<QWidget*>{m_ui->Button_Search1, m_ui->Button_Stop, m_ui->ComboBox_WangSu})
        m_anchors->anchor(right, E::Right | E::Top);
    m_anchors->anchor(m_ui->ListBox_Title, all);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window moved to a screen of another pixel ratio gets the banner drawn for it.
    if (QWindow* window = windowHandle(); window && !m_screenWatched) {
        m_screenWatched = true;
        connect(window, &QWindow::screenChanged, this, &TForm1::showBanner);
    }
    showBanner();
    for (const QString& text : std::exchange(m_sayWhenShown, {}))
        QTimer::singleShot(0, this, [this, text] { m_desktop->showMessage(this, text); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->ListBox_Title && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            MenuItem_OpenClick();
            return true;
        }
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            showResultMenu();
            return true;
        }
    }
    if (watched == m_ui->Image1 && event->type() == QEvent::Resize)
        showBanner();
    if (watched == m_ui->Image1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_bannerFocus->setVisible(event->type() == QEvent::FocusIn);
    if (watched == m_ui->Image1 && isActivationKey(event)) {
        Image1Click();
        return true;
    }
    if (watched == m_ui->Label2 && isActivationKey(event)) {
        Label2Click();
        return true;
    }
    if (watched == m_ui->Label4 && isActivationKey(event)) {
        Label4Click();
        return true;
    }
    if (watched == m_ui->Image1 && isLeftClickInside(m_ui->Image1, event))
        Image1Click();
    else if (watched == m_ui->Label2 && isLeftClickInside(m_ui->Label2, event))
        Label2Click();
    else if (watched == m_ui->Label4 && isLeftClickInside(m_ui->Label4, event))
        Label4Click();
    else if (watched == m_ui->ComboBox_Search && event->type() == QEvent::FocusIn)
        ComboBox_SearchEnter();
    else if ((watched == m_ui->ComboBox_Search || watched == m_ui->ComboBox_Search->lineEdit()) &&
             event->type() == QEvent::MouseButtonDblClick)
        ComboBox_SearchDblClick();
    else if (watched == m_ui->ListBox_Title->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListBox_TitleDblClick();
    else if (watched == m_ui->ListBox_Link->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListBox_LinkDblClick();
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control takes: a focused button is pressed, otherwise the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* target = focused ? focused : m_defaultButton.data();
        if (target && target->isEnabled() && target->isVisible()) {
            target->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

template <typename Step> void TForm1::reportErrors(Step&& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        m_desktop->showError(this, QString::fromUtf8(error.what()));
    } catch (...) {
        m_desktop->showError(this, QStringLiteral("Unknown error"));
    }
}

void TForm1::Button_Search1Click()
{
    const QString query = m_ui->ComboBox_Search->currentText();
    if (IsBlankQuery(query)) {
        // Nothing to search for: the engine is left alone, and the box is where to type.
        m_session->status().setActivity(BlankQueryText());
        m_ui->ComboBox_Search->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_otherEnginesHint.clear();
    reportErrors([this] { applyEngineChoice(); });
    if (m_history.add(query))
        showHistory(true);
    m_session->startSearch(query);
}

void TForm1::showHistory(bool store)
{
    // The box keeps what is typed in it; its list is the history, newest first.
    QComboBox* box = m_ui->ComboBox_Search;
    const QSignalBlocker quiet(box);
    const QString typed = box->currentText();
    box->clear();
    box->addItems(m_history.queries());
    box->setCurrentIndex(-1);
    box->setEditText(typed);
    if (store && m_settings)
        m_history.store(*m_settings);
}

void TForm1::showQueryBoxMenu(const QPoint& where)
{
    QLineEdit* edit = m_ui->ComboBox_Search->lineEdit();
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("Menu_QueryBox"));
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("清除历史"));
    clear->setObjectName(QStringLiteral("MenuItem_ClearHistory"));
    clear->setEnabled(!m_history.queries().isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        m_history.clear();
        showHistory(true);
    });
    menu->exec(where);
}

void TForm1::showEmptyList()
{
    const QString text = EmptyListText(m_runEnded, m_lastOutcome, m_session->results().count(),
                                       m_filterBox->filter().rowCount(), m_filterBox->filter().words().join(u' '));
    m_ui->ListBox_Title->setEmptyText(text);
}

void TForm1::WebBrowser1DownloadComplete(quint64 navigation)
{
    m_session->downloadComplete(navigation);
}

void TForm1::Button_Search2Click()
{
    m_session->pageStep();
}

void TForm1::ListBox_LinkDblClick()
{
    const int row = selectedRow(m_ui->ListBox_Link);
    if (row >= 0)
        m_session->loadQueuedPage(row);
}

void TForm1::ListBox_TitleDblClick()
{
    reportErrors([this] {
        const int row = m_filterBox->listRow(m_ui->ListBox_Title->model()->index(selectedRow(m_ui->ListBox_Title), 0));
        if (row >= 0)
            openRow(row);
    });
}

void TForm1::openRow(int row)
{
    // The entry comes from a web page: only a web address is handed to the desktop, never a file, a script
    // or a piece of the link text.
    const QUrl url(ResultEntryAddress(m_session->results().line(row)));
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        m_desktop->openUrl(url);
}

void TForm1::WebBrowser1NewWindow2(bool& cancel)
{
    cancel = true;
}

void TForm1::Timer1Timer()
{
    // The paging step is the hidden second-search button's click.
    reportErrors([this] { m_ui->Button_Search2->click(); });
}

void TForm1::Button4Click()
{
    reportErrors([this] { close(); });
}

void TForm1::ComboBox_SearchEnter()
{
    reportErrors([this] {
        m_defaultButton = m_ui->Button_Search1;
        m_ui->Button_Search1->setDefault(true);
    });
}

void TForm1::ComboBox_SearchChange()
{
    m_session->setSearchEnabled(true);
}

void TForm1::ComboBox_SearchDblClick()
{
    // The text goes; the history stays ("清除历史" in the box's menu empties it).
    reportErrors([this] { m_ui->ComboBox_Search->clearEditText(); });
}

void TForm1::Label2Click()
{
    reportErrors([this] { linkOut(build::SiblingSiteUrl, QStringLiteral("/?qq=tamsolo")); });
}

void TForm1::Button3Click()
{
    reportErrors([this] { linkOut(build::HomeSiteUrl, QStringLiteral("/?qq=tamsolo")); });
}

void TForm1::Button1Click()
{
    reportErrors([this] {
        m_desktop->showMessage(this,
                               QStringLiteral("Pellinor ") + build::HomeSiteDomain + QStringLiteral(" 原创软件栏目"));
        m_desktop->openUrl(QUrl(build::PromotionUrl));
    });
}

void TForm1::Label4Click()
{
    reportErrors([this] { linkOut(build::HomeSiteUrl, QStringLiteral("/XiaZai/?cls=12&qq=tamsolo")); });
}

void TForm1::Image1Click()
{
    reportErrors([this] { linkOut(build::BannerSiteUrl, QStringLiteral("/?qq=tamsolo")); });
}

void TForm1::WebBrowser1NavigateError(const QString& address, const NavigateFailure& failure, quint64 navigation)
{
    m_session->navigateError(address, failure, navigation);
}

void TForm1::WebBrowser1DownloadBegin(quint64 navigation)
{
    m_session->downloadBegin(navigation);
}

void TForm1::MenuItem_CopyAddressClick()
{
    reportErrors([this] {
        const QList<int> rows = m_filterBox->selectedListRows();
        // Each address is read as a double click reads it, in the list's order, one a line.
        QStringList addresses;
        for (int row : std::as_const(rows)) {
            const QString address = ResultEntryAddress(m_session->results().line(row));
            if (!address.isEmpty())
                addresses.append(address);
        }
        if (!addresses.isEmpty())
            QGuiApplication::clipboard()->setText(addresses.join(u'\n'));
    });
}

void TForm1::Button_OpenInBrowserClick()
{
    reportErrors([this] {
        // Exactly the address the hidden browser was sent to for the first page; nothing before a search.
        const QUrl address = m_session->run().searchAddress();
        if (address.isValid() && !address.isEmpty())
            m_desktop->openUrl(address);
    });
}

void TForm1::MenuItem_OpenClick()
{
    reportErrors([this] {
        // Each selected row in its own browser tab; a whole list selected by mistake opens none.
        const QList<int> rows = m_filterBox->selectedListRows();
        if (rows.size() > maxRowsOpenedAtOnce) {
            m_desktop->showMessage(this, QStringLiteral("一次最多打开 %1 个页面：已选中 %2 行，请少选几行")
                                             .arg(maxRowsOpenedAtOnce)
                                             .arg(rows.size()));
            return;
        }
        for (int row : rows)
            openRow(row);
    });
}

void TForm1::showResultMenu()
{
    // The menu opens under the current row (or at the list's top), as the pointer's would under the pointer.
    QListView* list = m_ui->ListBox_Title;
    const QRect current = list->visualRect(list->currentIndex());
    const QPoint at = current.isValid() ? current.bottomLeft() + QPoint(16, 0) : QPoint(16, 16);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list, &menu);
}

void TForm1::MenuItem_SaveListClick()
{
    reportErrors([this] { m_listSaving->save(m_ui->ComboBox_Search->currentText()); });
}

void TForm1::Button_StopClick()
{
    m_session->stop();
}

void TForm1::linkOut(const QString& prefix, const QString& path)
{
    // The query key "qq" carries the finder's tag followed directly by its version text.
    m_desktop->openUrl(QUrl(prefix + path + m_ui->Edit_SoftVer->text()));
}

} // namespace kestrova
