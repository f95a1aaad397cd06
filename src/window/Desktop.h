#pragma once

#include "search/RowText.h"

#include <QObject>
#include <QString>

#include <optional>

class QUrl;
class QWidget;

namespace kestrova {

class UrlOpener;

// Where and how to save the result list, as the save dialog was answered.
struct SaveChoice
{
    QString path;
    RowLayout layout = RowLayout::Shown; // chosen by the file type
    bool shownOnly = false;              // only the rows the filter shows
};

// What the window asks of the desktop: open an address in the default browser, the two modal boxes and the
// save dialog. Tests replace it to record instead of launching a browser or blocking on a box.
class Desktop : public QObject
{
    Q_OBJECT
public:
    Desktop();
    ~Desktop() override;

    // Hands the address to the desktop's opener; when that fails (too long to hand over, no opener, an
    // error status), openFailed says why, later. Nothing is ever cut short to fit.
    virtual void openUrl(const QUrl& url);
    // The opener program instead of xdg-open, where that is the opener; tests name a stand-in.
    void setOpenerProgram(const QString& program);
    // A plain modal message with one OK button, captioned with the application's title.
    virtual void showMessage(QWidget* parent, const QString& text);
    // The program's one error report: the error's text in a modal box, after which the program goes on.
    virtual void showError(QWidget* parent, const QString& text);
    // The save dialog for the result list, starting at `suggestedPath`: a file name, its type (the format,
    // unless the name's suffix says another) and, when `someHidden` (a filter hides rows), whether to save
    // only the rows shown, the box ticked at first as `shownOnly`. Nothing when the user cancels.
    virtual std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const QString& suggestedPath, bool someHidden,
                                                     bool shownOnly);

signals:
    // How a handing over ended: the opener took the address, or why not.
    void opened(const QString& address);
    void openFailed(const QString& address, const QString& reason);

private:
    UrlOpener* m_opener;
};

} // namespace kestrova
