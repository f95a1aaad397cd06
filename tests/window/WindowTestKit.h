#pragma once

#include "FakeBrowser.h"
#include "search/ResultList.h"
#include "window/Desktop.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace kestrova::test {

// Records what the window asks of the desktop instead of launching a browser or blocking on a box.
// Every request also lands in one log, in order, so tests can tell what came first.
class RecordingDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    QStringList messages;
    QStringList errors;
    QStringList log;
    // When set, showMessage runs the real modal box and this runs while it is up.
    std::function<void()> whileMessageShown;
    bool realMessageBox = false;
    // When set, openUrl also hands the address to the real opener (give it a stand-in program).
    bool realOpener = false;

    // How the save dialog is answered (nothing: cancelled), and what it was offered each time: the path,
    // whether a filter hid rows and whether the box "只保存显示的行" was ticked at first.
    std::optional<SaveChoice> saveAnswer;
    QStringList saveOffered;
    QList<bool> saveSomeHidden;
    QList<bool> saveShownOnly;

    void openUrl(const QUrl& url) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const QString& suggestedPath, bool someHidden,
                                             bool shownOnly) override;
};

// Adds a row as a listed entry reads: the text up to its last "<|>", the address after it (an entry without
// one is all text). Returns whether the list took it.
bool appendEntry(ResultList& results, const QString& entry, int page = 1);

// A control of the window by its object name; fails the test when it is missing.
template <typename T> T* control(const QWidget& form, const char* name)
{
    auto* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace kestrova::test
